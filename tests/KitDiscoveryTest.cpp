#include "kits/KitDiscovery.h"
#include "HostileFiles.h"
#include "TimeLimit.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

using testsupport::TempFolder;

namespace
{
void addKit (const TempFolder& root, const juce::String& path, const juce::String& infoJson = {})
{
    root.write (path + "/kit.sfz", "<region> sample=a.wav");
    if (infoJson.isNotEmpty())
        root.write (path + "/info.json", infoJson);
}

juce::StringArray idsOf (const juce::Array<drums::KitInfo>& kits)
{
    juce::StringArray ids;
    for (const auto& kit : kits)
        ids.add (kit.id);
    return ids;
}
} // namespace

TEST (KitDiscovery, OnlyTheFirstFolderWithKitsCounts)
{
    TempFolder root;
    addKit (root, "user/Kick Only");
    addKit (root, "machine/Other");
    root.file ("machine/not a kit").createDirectory();
    const auto kits = drums::findKitsIn (
        { root.file ("missing"), root.file ("empty"), root.file ("user"), root.file ("machine") });
    EXPECT_EQ (idsOf (kits), juce::StringArray ("Kick Only"));

    root.file ("empty").createDirectory();
    root.file ("user/Kick Only/kit.sfz").deleteFile();
    root.file ("user/Kick Only/kit.sfz").createDirectory(); // a folder named kit.sfz is no kit
    EXPECT_EQ (idsOf (drums::findKitsIn ({ root.file ("empty"), root.file ("user"), root.file ("machine") })),
               juce::StringArray ("Other"));
}

TEST (KitDiscovery, MetadataFillsTheDescriptorAndBrokenFilesKeepTheDefaults)
{
    TempFolder root;
    addKit (
        root,
        "kits/full",
        R"({"id": "my-kit", "name": "Mein Kit", "author": "A. Autor", "license": "CC0", "licenseUrl": "https://l",
                "licenseText": "Creative Commons Zero", "url": "https://u", "finish": "red", "volume": 3})");
    addKit (root, "kits/array", "[1, 2]");
    addKit (root, "kits/blank", "   \n");
    addKit (root, "kits/broken", "{\"id\": ");
    addKit (root, "kits/emptyid", R"({"id": "", "name": "", "author": 7, "finish": true})");
    addKit (root, "kits/.hidden");

    std::map<juce::String, drums::KitInfo> byFolder;
    for (const auto& kit : drums::findKitsIn ({ root.file ("kits") }))
        byFolder[kit.sfzFile.getParentDirectory().getFileName()] = kit;
    ASSERT_EQ (byFolder.size(), 6u);

    const auto& full = byFolder["full"];
    EXPECT_EQ (full.id, "my-kit");
    EXPECT_EQ (full.name, "Mein Kit");
    EXPECT_EQ (full.author, "A. Autor");
    EXPECT_EQ (full.license, "CC0");
    EXPECT_EQ (full.licenseUrl, "https://l");
    EXPECT_EQ (full.licenseText, "Creative Commons Zero");
    EXPECT_EQ (full.url, "https://u");
    EXPECT_EQ (full.finish, "red");
    EXPECT_TRUE (full.builtIn);
    EXPECT_EQ (full.sfzFile, root.file ("kits/full/kit.sfz"));

    for (const auto* folder : { "array", "blank", "broken" })
    {
        const auto& kit = byFolder[folder];
        EXPECT_EQ (kit.id, folder);
        EXPECT_EQ (kit.name, folder);
        EXPECT_TRUE (kit.author.isEmpty() && kit.license.isEmpty() && kit.url.isEmpty()
                     && kit.finish.isEmpty());
    }
    EXPECT_EQ (byFolder["emptyid"].id, "emptyid");
    EXPECT_EQ (byFolder["emptyid"].name, "emptyid");
    EXPECT_EQ (byFolder["emptyid"].author, "7");
    EXPECT_EQ (byFolder["emptyid"].finish, "1") << "the text form of a JSON true";
    EXPECT_EQ (byFolder[".hidden"].id, ".hidden");
}

TEST (KitDiscovery, BuiltInKitsComeFirstThenTheRestByName)
{
    TempFolder root;
    for (const auto* id : { "zeta", "Alpha", "salamander", "vadazava-vovaduz", "ruzav-odezu", "beta" })
        addKit (root, juce::String ("kits/") + id);
    addKit (root, "kits/renamed", R"({"id": "vad-idizudur", "name": "zzz"})");
    EXPECT_EQ (
        idsOf (drums::findKitsIn ({ root.file ("kits") })),
        juce::StringArray (
            { "ruzav-odezu", "vad-idizudur", "salamander", "vadazava-vovaduz", "Alpha", "beta", "zeta" }));
}

TEST (KitDiscovery, UserSfzFilesGetADescriptorOfTheirOwn)
{
    const juce::File file ("/somewhere/My_Rock_Kit.sfz");
    const auto kit = drums::infoForSfz (file);
    EXPECT_EQ (kit.id, "user:/somewhere/My_Rock_Kit.sfz");
    EXPECT_EQ (kit.name, "My Rock Kit");
    EXPECT_EQ (kit.finish, "natural");
    EXPECT_EQ (kit.sfzFile, file);
    EXPECT_FALSE (kit.builtIn);
    EXPECT_TRUE (kit.author.isEmpty() && kit.url.isEmpty());
}

namespace
{
struct HostileMetadata
{
    const char* folder;
    std::function<void (const juce::File& infoJson)> make;
};

void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
}

const std::vector<HostileMetadata> hostileMetadata{
    { "nested", [] (const juce::File& f) { writeText (f, juce::String::repeatedString ("[", 60000)); } },
    // JUCE's reader takes the character after a minus sign as a digit, even a quote, so a
    // scanner that saw a string here would miss the nesting behind it.
    { "minusquote",
      [] (const juce::File& f) { writeText (f, "[-\", " + juce::String::repeatedString ("[", 60000)); } },
    { "minusatend", [] (const juce::File& f) { writeText (f, "[-"); } }, // read past the end
    { "fifo", hostile::makeFifo },
    { "endless", hostile::makeEndless },
    { "huge",
      [] (const juce::File& f) { hostile::makeHuge (f, R"({"id": "huge", "author": "A"})", 300u << 20); } },
};
} // namespace

TEST (KitDiscovery, HostileMetadataFilesLeaveTheDefaultsAndNeverHang)
{
    for (const auto& hostileCase : hostileMetadata)
    {
        SCOPED_TRACE (hostileCase.folder);
        TempFolder root;
        addKit (root, "kits/good", R"({"id": "good-kit", "author": "B"})");
        addKit (root, juce::String ("kits/") + hostileCase.folder);
        hostileCase.make (root.file (juce::String ("kits/") + hostileCase.folder + "/info.json"));

        const auto kits = finishedWithin (std::chrono::seconds (10),
                                          [&root] { return drums::findKitsIn ({ root.file ("kits") }); });
        ASSERT_TRUE (kits.has_value()) << "discovery hangs";
        ASSERT_EQ (kits->size(), 2);
        const auto& hostileKit = (*kits)[(*kits)[0].id == "good-kit" ? 1 : 0];
        EXPECT_EQ (hostileKit.id, hostileCase.folder);
        EXPECT_EQ (hostileKit.name, hostileCase.folder);
        EXPECT_TRUE (hostileKit.author.isEmpty());
        EXPECT_TRUE (idsOf (*kits).contains ("good-kit"));
    }
}

// Whoever opens a FIFO in place of kit.sfz waits for a writer, and a link to a device never
// ends: neither is a kit.
TEST (KitDiscovery, AKitFileThatIsNoOrdinaryFileIsNoKit)
{
    TempFolder root;
    addKit (root, "kits/good");
    hostile::makeFifo (root.file ("kits/fifo/kit.sfz"));
    hostile::makeEndless (root.file ("kits/endless/kit.sfz"));
    const auto kits = finishedWithin (std::chrono::seconds (10),
                                      [&root] { return drums::findKitsIn ({ root.file ("kits") }); });
    ASSERT_TRUE (kits.has_value()) << "discovery hangs";
    EXPECT_EQ (idsOf (*kits), juce::StringArray ("good"));
}

TEST (KitDiscovery, BracketsInsideTextsAreNoNesting)
{
    TempFolder root;
    addKit (root, "kits/deep", R"({"id": "deep", "extra": [[[[{"a": ["]]]]]]"]}]]]]})");
    EXPECT_EQ (idsOf (drums::findKitsIn ({ root.file ("kits") })), juce::StringArray ("deep"));
}
