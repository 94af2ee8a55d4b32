// Names Trumbel Multi's audio ports after their buses in the LV2 description that JUCE
// wrote ("Kick L", symbol "kick_l", instead of "Audio Out 1"): jalv names its JACK ports by
// the symbol and shows the name, Ardour lists the names and reads a group's rdfs:label.
// Ardour takes a port's channel in its group from the group's pg:element of the port's
// designation; without elements it puts both ports of a bus on the first channel, so its
// "fan out" would feed left and right into one input of the bus. Hosts connect ports by
// index, so renaming changes nothing else.

#include "processor/OutputBuses.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
const juce::String outputPortSymbol ("audio_out_");
const juce::String outputPortName ("Audio Out ");

struct PortName
{
    juce::String symbol;
    juce::String name;
};

/** The symbol and name of the audio output with JUCE's one-based number. */
PortName portNamed (const std::vector<OutputBus>& buses, int number)
{
    const auto& bus = buses[static_cast<size_t> ((number - 1) / 2)];
    const bool left = (number - 1) % 2 == 0;
    const juce::String id = bus.signal == OutputBus::room ? "room" : channelIds[bus.signal];
    return { id + (left ? "_l" : "_r"), juce::String (bus.name) + (left ? " L" : " R") };
}

/** The number in a line `lv2:<key> "<prefix>N" ;`, or 0. */
int numberIn (const juce::String& line, const juce::String& key, const juce::String& prefix)
{
    const auto text = line.trim();
    const auto start = key + " \"" + prefix;
    if (! text.startsWith (start) || ! text.endsWith ("\" ;"))
        return 0;
    const auto digits =
        text.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf ("\"", false, false);
    return digits.containsOnly ("0123456789") ? digits.getIntValue() : 0;
}

/** A stereo group's two channels, by the designations JUCE gives its ports. */
juce::StringArray stereoElements (const juce::String& indent)
{
    return { indent + "pg:element [", indent + "\tlv2:index 0 ;", indent + "\tlv2:designation pg:left ;",
             indent + "] , [",        indent + "\tlv2:index 1 ;", indent + "\tlv2:designation pg:right ;",
             indent + "] ;" };
}

juce::String renamed (const juce::StringArray& lines, const std::vector<OutputBus>& buses, int& renamedPorts)
{
    juce::StringArray out;
    const int numPorts = static_cast<int> (buses.size()) * 2;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto indent = line.upToFirstOccurrenceOf ("lv2:", false, false);
        if (const int n = numberIn (line, "lv2:symbol", outputPortSymbol); n >= 1 && n <= numPorts)
        {
            out.add (indent + "lv2:symbol \"" + portNamed (buses, n).symbol + "\" ;");
            continue;
        }
        if (const int n = numberIn (line, "lv2:name", outputPortName); n >= 1 && n <= numPorts)
        {
            out.add (indent + "lv2:name \"" + portNamed (buses, n).name + "\" ;");
            ++renamedPorts;
            continue;
        }
        out.add (line);
        if (i > 0 && lines[i - 1].trim() == "a pg:OutputGroup ;" && line.trim().startsWith ("lv2:name "))
        {
            out.add (indent + "rdfs:label " + line.trim().fromFirstOccurrenceOf ("lv2:name ", false, false));
            out.addArray (stereoElements (indent));
        }
    }
    return out.joinIntoString ("\n");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "Aufruf: trumbel_lv2_port_names DSP.TTL\n";
        return 2;
    }
    const juce::File description (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::StringArray lines;
    lines.addLines (description.loadFileAsString());
    const auto& buses = instrumentBuses (OutputLayout::multi);
    int renamedPorts = 0;
    const auto text = renamed (lines, buses, renamedPorts);
    if (renamedPorts != static_cast<int> (buses.size()) * 2 || ! description.replaceWithText (text + "\n"))
    {
        std::cerr << "Die Ports in " << description.getFullPathName() << " liessen sich nicht benennen.\n";
        return 1;
    }
    return 0;
}
