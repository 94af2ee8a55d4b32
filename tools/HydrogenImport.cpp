#include "HydrogenImport.h"

#include "DrumNoteMapping.h"
#include "HydrogenSfz.h"
#include "KitLevel.h"
#include "KitMetadata.h"
#include "NewKitFolder.h"
#include "StagePlacement.h"
#include "kits/DrumVocabulary.h"
#include "kits/KitDiscovery.h"
#include "kits/KitLoader.h"

#include <cmath>
#include <filesystem>
#include <map>

namespace
{
/** Sample files get names of safe characters only, unique within the kit. */
class SampleNames
{
public:
    juce::String nameFor (const juce::File& source)
    {
        const auto path = source.getFullPathName();
        if (const auto known = bySource.find (path); known != bySource.end())
            return known->second;
        auto name = safeName (source.getFileNameWithoutExtension());
        const auto extension = safeName (source.getFileExtension());
        auto candidate = name + extension;
        for (int n = 2; used.contains (candidate, true); ++n)
            candidate = name + "-" + juce::String (n) + extension;
        used.add (candidate);
        bySource[path] = candidate;
        return candidate;
    }

    const std::map<juce::String, juce::String>& all() const { return bySource; }

private:
    std::map<juce::String, juce::String> bySource;
    juce::StringArray used;

    static juce::String safeName (const juce::String& text)
    {
        juce::String result;
        for (const auto c : text)
        {
            const bool safe =
                (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '.' || c == '-';
            result << juce::String::charToString (safe ? c : '_');
        }
        return result;
    }
};

/** Links the file that a symbolic link names, not the link, whose relative target would
    point nowhere from the new folder. */
bool placeSample (const juce::File& source, const juce::File& target)
{
    std::error_code failed;
    const auto file = std::filesystem::canonical (source.getFullPathName().toStdString(), failed);
    if (failed)
        return false;
    std::filesystem::create_hard_link (file, target.getFullPathName().toStdString(), failed);
    return ! failed || source.copyFileTo (target);
}

juce::String firstOf (std::initializer_list<juce::String> texts)
{
    for (const auto& text : texts)
        if (text.isNotEmpty())
            return text;
    return {};
}

juce::String infoJson (const hydrogen::Kit& kit, const KitMap& map, const HydrogenImportOptions& options)
{
    const auto displayName = kit.name.replaceCharacter ('_', ' ').trim();
    auto* info = new juce::DynamicObject();
    info->setProperty ("id", firstOf ({ options.id, map.id, kitmetadata::identifierFor (displayName) }));
    info->setProperty ("name", firstOf ({ options.name, map.name, displayName, "Hydrogen-Kit" }));
    info->setProperty ("author", kit.author);
    const auto licenseName = kitmetadata::licenseName (kit.license);
    info->setProperty ("license", licenseName);
    if (licenseName != kit.license.trim())
        info->setProperty ("licenseText", kit.license.trim());
    info->setProperty ("licenseUrl", kitmetadata::licenseUrl (kit.license));
    info->setProperty (
        "url",
        firstOf (
            { map.url, kitmetadata::firstWebAddress (kit.author), kitmetadata::firstWebAddress (kit.info) }));
    info->setProperty ("finish", firstOf ({ options.finish, map.finish }));
    return juce::JSON::toString (juce::var (info)) + "\n";
}

/** The loudest hit at full velocity of the drums and cymbals peaks here before the master
    level: at the master's default of -3 dB that is -8.5 dBFS, room for hits that meet (a
    kick with a crash and a hi-hat) and for the room. */
constexpr double loudestHitDb = -5.5;

/** Brings the loudest hit of the drums and cymbals to loudestHitDb with a level for the whole
    kit, which it returns, and turns down each instrument that is still louder than that (a
    percussion instrument far above the drums). Measured on the kit as written into sfz; 0
    and no change when it does not load. */
double levelKit (const juce::File& sfz,
                 hydrogen::Kit& kit,
                 const std::vector<std::vector<int>>& notes,
                 juce::StringArray& remarks)
{
    juce::String error;
    const auto loaded = drums::loadKit (drums::infoForSfz (sfz), error, {});
    if (loaded == nullptr)
    {
        remarks.add (
            juce::String::fromUTF8 ("Der Pegel des Kits ließ sich nicht messen; es bleibt beim Pegel "
                                    "des Hydrogen-Kits. ")
            + error);
        return 0.0;
    }
    const auto peaks = kitlevel::loudestHitPeaks (*loaded);
    constexpr int percussionChannel = drums::numChannels - 1;
    float drums = 0.0f, any = 0.0f;
    for (int note = 0; note < 128; ++note)
    {
        const float peak = peaks[static_cast<size_t> (note)];
        any = std::max (any, peak);
        if (drums::channelForNote (note) != percussionChannel)
            drums = std::max (drums, peak);
    }
    const float reference = drums > 0.0f ? drums : any;
    if (reference <= 0.0f)
        return 0.0;
    for (size_t i = 0; i < kit.instruments.size(); ++i)
        if (! notes[i].empty())
            if (const float peak = peaks[static_cast<size_t> (notes[i].front())]; peak > reference)
                kit.instruments[i].gain *= static_cast<double> (reference / peak);
    return loudestHitDb - 20.0 * std::log10 (static_cast<double> (reference));
}

bool writeKitFolder (const juce::File& folder,
                     hydrogen::Kit kit,
                     const std::vector<std::vector<int>>& notes,
                     const juce::String& info,
                     juce::StringArray& remarks)
{
    SampleNames names;
    const auto sampleName = [&] (const juce::File& file) { return names.nameFor (file); };
    const auto sfz = folder.getChildFile ("kit.sfz");
    const auto samples = folder.getChildFile ("samples");
    if (! sfz.replaceWithText (hydrogensfz::kitText (kit, notes, sampleName)) || ! samples.createDirectory())
        return false;
    for (const auto& [source, name] : names.all())
        if (! placeSample (juce::File (source), samples.getChildFile (name)))
            return false;
    const auto levelDb = levelKit (sfz, kit, notes, remarks);
    return sfz.replaceWithText (hydrogensfz::kitText (kit, notes, sampleName, levelDb))
        && folder.getChildFile ("info.json").replaceWithText (info);
}

/** Kits made with Hydrogen's defaults sit in the middle, give or take a touch. */
constexpr double centredPan = 0.2;

/** A kit without a stereo image of its own gets the stage's: each instrument where its
    piece stands, seen from the drummer's seat. */
void placeAsOnStage (hydrogen::Kit& kit, const std::vector<int>& drumNotes)
{
    const bool centred =
        std::all_of (kit.instruments.begin(),
                     kit.instruments.end(),
                     [] (const auto& instrument) { return std::abs (instrument.pan) < centredPan; });
    if (! centred)
        return;
    for (size_t i = 0; i < kit.instruments.size(); ++i)
        kit.instruments[i].pan = drumNotes[i] >= 0 ? stageplacement::drummerPan (drumNotes[i]) : 0.0;
}

void noteUnknownMapNames (const KitMap& map, const hydrogen::Kit& kit, juce::StringArray& notes)
{
    for (const auto& entry : map.notes)
    {
        const bool known =
            std::any_of (kit.instruments.begin(),
                         kit.instruments.end(),
                         [&] (const auto& instrument) { return instrument.name == entry.first; });
        if (! known)
            notes.add ("Instrument der Zuordnung fehlt im Kit: " + entry.first);
    }
}
} // namespace

bool importHydrogenKit (const HydrogenImportOptions& options, juce::String& error, juce::StringArray& notes)
{
    auto kit = hydrogen::readKit (options.source, error);
    if (! kit)
        return false;
    notes.addArray (kit->notes);

    KitMap map;
    if (options.mapFile != juce::File())
    {
        const auto read = readKitMap (options.mapFile, error);
        if (! read)
            return false;
        map = *read;
        noteUnknownMapNames (map, *kit, notes);
    }
    const auto drumNotes = assignDrumNotes (kit->instruments, map);
    if (std::all_of (drumNotes.begin(), drumNotes.end(), [] (int note) { return note < 0; }))
    {
        error = "Das Hydrogen-Kit hat kein Instrument mit Samples: " + options.source.getFullPathName();
        return false;
    }
    placeAsOnStage (*kit, drumNotes);
    const auto info = infoJson (*kit, map, options);
    return createKitFolder (
        options.destination,
        [&] (const juce::File& folder)
        { return writeKitFolder (folder, *kit, withStandIns (drumNotes), info, notes); },
        error);
}
