#include "kits/KitDiscovery.h"

#include "kits/RegularFile.h"
#include "kits/ShallowJson.h"

#include <algorithm>

namespace drums
{
namespace
{
const char* const kitsSubfolder = "Orvo Zuze/Trumbel/Kits";

const juce::StringArray presentationOrder{ "ruzav-odezu",
                                           "vad-idizudur",
                                           "salamander",
                                           "viziri-zev",
                                           "vadazava-vovaduz" };

int rank (const KitInfo& kit)
{
    const int position = presentationOrder.indexOf (kit.id); // exact and case-sensitive
    return position >= 0 ? position : 99;
}

/** A metadata file holds a few hundred bytes; anything far larger is no metadata file. */
constexpr juce::int64 maxMetadataBytes = 256 * 1024;

/** Metadata is one flat object. JUCE's JSON reader recurses once per bracket, so a deep
    nesting would use up the stack long before it ends. */
constexpr int maxMetadataNesting = 16;

/** Fills the descriptor from the kit folder's info.json, when it holds a JSON object. */
void readMetadata (const juce::File& folder, KitInfo& kit)
{
    const auto bytes = readRegularFile (folder.getChildFile ("info.json"), maxMetadataBytes);
    if (! bytes)
        return;
    const auto text =
        juce::String::createStringFromData (bytes->getData(), static_cast<int> (bytes->getSize()));
    if (! isShallowJson (text, maxMetadataNesting))
        return;
    const auto metadata = juce::JSON::parse (text);
    if (! metadata.isObject())
        return;
    const auto textOf = [&metadata] (const char* key) { return metadata.getProperty (key, {}).toString(); };
    if (textOf ("id").isNotEmpty())
        kit.id = textOf ("id");
    if (textOf ("name").isNotEmpty())
        kit.name = textOf ("name");
    kit.author = textOf ("author");
    kit.license = textOf ("license");
    kit.licenseUrl = textOf ("licenseUrl");
    kit.licenseText = textOf ("licenseText");
    kit.url = textOf ("url");
    kit.finish = textOf ("finish");
}

juce::Array<KitInfo> kitsIn (const juce::File& searchFolder)
{
    juce::Array<KitInfo> kits;
    // Hidden folders count too.
    for (const auto& folder : searchFolder.findChildFiles (juce::File::findDirectories, false))
    {
        // A FIFO or device in its place would hold up whoever loads the kit.
        const auto sfz = folder.getChildFile ("kit.sfz");
        if (! isRegularFile (sfz))
            continue;
        KitInfo kit;
        kit.sfzFile = sfz;
        kit.builtIn = true;
        kit.id = kit.name = folder.getFileName();
        readMetadata (folder, kit);
        kits.add (kit);
    }
    return kits;
}

juce::Array<juce::File> installedKitFolders()
{
    return {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile (kitsSubfolder),
        juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
            .getChildFile (kitsSubfolder),
    };
}
} // namespace

juce::Array<KitInfo> findKitsIn (const juce::Array<juce::File>& searchFolders)
{
    juce::Array<KitInfo> kits;
    for (const auto& folder : searchFolders)
        if (folder.isDirectory() && kits.isEmpty())
            kits = kitsIn (folder);

    std::sort (kits.begin(),
               kits.end(),
               [] (const KitInfo& a, const KitInfo& b)
               {
                   if (rank (a) != rank (b))
                       return rank (a) < rank (b);
                   return a.name < b.name; // by code point, so upper case first
               });
    return kits;
}

juce::Array<KitInfo> findBuiltInKits()
{
    auto folders = installedKitFolders();
    folders.add (juce::File (TRUMBEL_DEVELOPMENT_KITS_FOLDER));
    return findKitsIn (folders);
}

juce::Array<KitInfo> findInstalledKits() { return findKitsIn (installedKitFolders()); }

KitInfo infoForSfz (const juce::File& sfzFile)
{
    KitInfo kit;
    kit.id = "user:" + sfzFile.getFullPathName();
    kit.name = sfzFile.getFileNameWithoutExtension().replaceCharacter ('_', ' ');
    kit.finish = "natural";
    kit.sfzFile = sfzFile;
    kit.builtIn = false;
    return kit;
}
} // namespace drums
