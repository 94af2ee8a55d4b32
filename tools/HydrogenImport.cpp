#include "HydrogenImport.h"

#include "DrumNoteMapping.h"
#include "HydrogenSfz.h"
#include "KitMetadata.h"
#include "NewKitFolder.h"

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
    info->setProperty ("license", kit.license);
    info->setProperty ("licenseUrl", kitmetadata::licenseUrl (kit.license));
    info->setProperty (
        "url",
        firstOf (
            { map.url, kitmetadata::firstWebAddress (kit.author), kitmetadata::firstWebAddress (kit.info) }));
    info->setProperty ("finish", firstOf ({ options.finish, map.finish }));
    return juce::JSON::toString (juce::var (info)) + "\n";
}

bool writeKitFolder (const juce::File& folder,
                     const hydrogen::Kit& kit,
                     const std::vector<int>& notes,
                     const juce::String& info)
{
    SampleNames names;
    const auto sfz =
        hydrogensfz::kitText (kit, notes, [&] (const juce::File& file) { return names.nameFor (file); });
    const auto samples = folder.getChildFile ("samples");
    if (! samples.createDirectory())
        return false;
    for (const auto& [source, name] : names.all())
        if (! placeSample (juce::File (source), samples.getChildFile (name)))
            return false;
    return folder.getChildFile ("kit.sfz").replaceWithText (sfz)
        && folder.getChildFile ("info.json").replaceWithText (info);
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
    const auto kit = hydrogen::readKit (options.source, error);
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
    const auto info = infoJson (*kit, map, options);
    return createKitFolder (
        options.destination,
        [&] (const juce::File& folder) { return writeKitFolder (folder, *kit, drumNotes, info); },
        error);
}
