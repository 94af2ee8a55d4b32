#include "RenderOptions.h"

#include "CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <string>

const char* const renderUsage =
    "Aufruf: trumbel-render --kit KIT --midi DATEI.mid [--out DATEI.wav] [--stems ORDNER]\n"
    "                      [--rate 48000] [--block 8192] [--set PARAMETER=WERT]... [--tail SEKUNDEN]\n"
    "                      [--max-minutes 60] [--allow-missing] [--map NAME|DATEI]\n"
    "        trumbel-render --list-parameters   die Parameter für --set mit ihren Bereichen\n"
    "        trumbel-render --help | -h | --version\n"
    "  KIT: eine .sfz-Datei oder ein Ordner mit kit.sfz\n"
    "  --out: die Stereo-Mischung; --stems: je Ausgang von Trumbel Multi eine Datei im ORDNER\n"
    "         (Kick.wav, Snare.wav, … Raum.wav), der angelegt wird, wenn es ihn nicht gibt;\n"
    "         eines von beiden ist nötig, beide zusammen entstehen in einem Durchgang\n"
    "  --rate: 8000 bis 384000 Hz, --block: 16 bis 65536 Abtastwerte\n"
    "  --tail: so lange nach dem letzten Ereignis, 0 bis 600 s; ohne Angabe, bis alles unter\n"
    "         -90 dBFS verklungen ist, höchstens 30 s\n"
    "  --max-minutes: längste erlaubte Aufnahme, 1 bis 600 Minuten (ohne Angabe 60)\n"
    "  --allow-missing: auch rechnen, wenn Samples des Kits fehlen\n"
    "  --map: die Noten eines E-Drum-Moduls, eine eingebaute Map (\"Roland V-Drums\", \"Alesis\",\n"
    "         \"Yamaha DTX\"), eine eigene oder eine Map-Datei; ohne Angabe \"General MIDI\"\n"
    "  --set: PARAMETER ist eine ID aus trumbel-render --list-parameters, WERT eine Zahl in\n"
    "         deren Bereich\n"
    "  Zahlen mit Punkt oder Komma (0.5 oder 0,5); --name=WERT gilt wie --name WERT\n";

namespace
{
juce::File fileArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

int wholeNumber (const juce::String& option, const juce::String& text, int lowest, int highest)
{
    const double value = strictNumber (option, text, lowest, highest);
    if (value != std::floor (value))
        throw UsageError{ juce::String::fromUTF8 ("Ganze Zahl nötig für ") + option + ": " + text };
    return static_cast<int> (value);
}

void setOption (RenderOptions& options, const juce::String& name, const juce::String& value)
{
    if (name == "--kit")
        options.kit = fileArgument (value);
    else if (name == "--midi")
        options.midi = fileArgument (value);
    else if (name == "--out")
        options.out = fileArgument (value);
    else if (name == "--stems")
        options.stems = fileArgument (value);
    else if (name == "--rate")
        options.settings.sampleRate = wholeNumber (name, value, 8000, 384000);
    else if (name == "--block")
        options.settings.blockSize = wholeNumber (name, value, 16, 65536);
    else if (name == "--tail")
        options.settings.tailSeconds = strictNumber (name, value, 0.0, 600.0);
    else if (name == "--map")
        options.inputMap = value;
    else if (name == "--max-minutes")
        options.maxMinutes = strictNumber (name, value, 1.0, 600.0);
    else if (name == "--set" && value.containsChar ('='))
        options.parameters.set (value.upToFirstOccurrenceOf ("=", false, false),
                                value.fromFirstOccurrenceOf ("=", false, false));
    else
        throw UsageError{ "Unbekannte Angabe: " + name + " " + value };
}

/** The task that a lone option asks for instead of a render, if any. */
std::optional<RenderOptions::Task> taskAskedFor (const juce::String& argument)
{
    if (commandline::asksForHelp (argument))
        return RenderOptions::Task::showHelp;
    if (commandline::asksForVersion (argument))
        return RenderOptions::Task::showVersion;
    if (argument == "--list-parameters")
        return RenderOptions::Task::listParameters;
    return std::nullopt;
}
} // namespace

size_t skipDigits (const std::string& text, size_t i)
{
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i;
}

/** A plain decimal: an optional sign, digits with an optional point (at least one digit),
    and an optional exponent with digits. No hexadecimal, nan, inf or trailing characters,
    all of which strtod would take. */
bool isPlainDecimal (const std::string& text)
{
    size_t i = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const size_t integerEnd = skipDigits (text, i);
    size_t end = integerEnd;
    if (end < text.size() && text[end] == '.')
        end = skipDigits (text, end + 1);
    if (end == i || (end == i + 1 && text[i] == '.'))
        return false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
    {
        const size_t exponent =
            end + 1 < text.size() && (text[end + 1] == '+' || text[end + 1] == '-') ? end + 2 : end + 1;
        end = skipDigits (text, exponent);
        if (end == exponent)
            return false;
    }
    return end == text.size();
}

double strictNumber (const juce::String& option, const juce::String& text, double lowest, double highest)
{
    // The tools write German decimals, so they read them too; a second point or comma is refused.
    const auto trimmed = text.trim().replaceCharacter (',', '.').toStdString();
    const double value = isPlainDecimal (trimmed) ? std::strtod (trimmed.c_str(), nullptr) : NAN;
    if (! (value >= lowest && value <= highest))
        throw UsageError{ juce::String::fromUTF8 ("Ungültiger Wert für ") + option + ": " + text
                          + " (erlaubt: " + juce::String (lowest) + " bis " + juce::String (highest) + ")" };
    return value;
}

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions options;
    for (int i = 0; i < args.size(); ++i)
    {
        if (const auto task = taskAskedFor (args[i]))
        {
            options.task = *task;
            return options;
        }
        const auto [name, value] = commandline::split (args[i]);
        if (name == "--allow-missing")
        {
            if (value)
                throw UsageError{ "--allow-missing nimmt keinen Wert." };
            options.allowMissing = true;
        }
        else if (value)
            setOption (options, name, *value);
        else if (++i < args.size())
            setOption (options, name, args[i]);
        else
            throw UsageError{ "Zu " + name + " fehlt der Wert." };
    }
    if (options.kit == juce::File() || options.midi == juce::File()
        || (options.out == juce::File() && options.stems == juce::File()))
        throw UsageError{ juce::String::fromUTF8 ("--kit, --midi und --out oder --stems sind nötig.") };
    if (options.kit.isDirectory())
        options.kit = options.kit.getChildFile ("kit.sfz");
    return options;
}
