#include "ProcessorFixture.h"
#include "editor/Orvo.h"
#include "editor/TrumbelEditor.h"
#include "kits/KitDiscovery.h"
#include "testsupport/MemoryKits.h"

namespace
{
/** The IDs of the menu's items in order (separators are not items). */
std::vector<int> itemIds (const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));
    return ids;
}

std::shared_ptr<drums::Kit> loadedKit (const drums::KitInfo& info, int missingSamples = 0)
{
    auto kit = testsupport::kitMapping ({ 36, 38 });
    kit->info = info;
    kit->missingSamples = missingSamples;
    return kit;
}

/** The contrast ratio of two opaque colours, as the web's accessibility guidelines define it. */
double contrast (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 value)
        {
            const double v = value / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const double la = luminance (a);
    const double lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

class KitMenuTest : public ProcessorTest
{
protected:
    std::unique_ptr<TrumbelProcessor> processorWith (std::initializer_list<const char*> names)
    {
        juce::Array<drums::KitInfo> kits;
        for (const auto* name : names)
        {
            auto kit = writeKit (juce::String (name).isEmpty() ? "unnamed" : name, { { 36, 0.5f } });
            kit.name = name;
            kits.add (kit);
        }
        auto processor = std::make_unique<TrumbelProcessor> (kits);
        waitForLoad (*processor);
        return processor;
    }

    static void show (TrumbelProcessor& processor, std::shared_ptr<drums::Kit> kit)
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedKit = std::move (kit);
    }
};
} // namespace

TEST_F (KitMenuTest, TheMenuListsInstalledKitsTheOwnKitAndTheChooser)
{
    {
        const auto none = processorWith ({});
        TrumbelEditor editor (*none);
        EXPECT_EQ (itemIds (editor.kitBox), (std::vector<int>{ 1000 }));
        EXPECT_EQ (editor.kitBox.getItemText (0), juce::String::fromUTF8 ("Eigenes SFZ-Kit laden …"));
        EXPECT_EQ (editor.kitBox.getSelectedId(), 0);
        EXPECT_EQ (editor.kitBox.getTextWhenNothingSelected(), "Keine Kits installiert");
    }

    const auto processor = processorWith ({ "Alpha", "Beta", "Gamma" });
    TrumbelEditor editor (*processor);
    EXPECT_EQ (itemIds (editor.kitBox), (std::vector<int>{ 1, 2, 3, 1000 }));
    EXPECT_EQ (editor.kitBox.getSelectedId(), 1);

    const auto own = folder.write ("mine/x.sfz", "<region> key=36 sample=../Alpha/k36.wav");
    editor.ownKitChosen (own);
    EXPECT_EQ (processor->getSelectedKit().id, "user:" + own.getFullPathName());
    EXPECT_EQ (itemIds (editor.kitBox), (std::vector<int>{ 1, 2, 3, 999, 1000 }));
    EXPECT_EQ (editor.kitBox.getItemText (3), "x (eigenes Kit)");
    EXPECT_EQ (editor.kitBox.getSelectedId(), 999);
    waitForLoad (*processor);

    own.deleteFile();
    editor.fillKitMenu();
    EXPECT_EQ (itemIds (editor.kitBox), (std::vector<int>{ 1, 2, 3, 1000 }));
    EXPECT_EQ (editor.kitBox.getSelectedId(), 0);
}

TEST_F (KitMenuTest, AnEmptyKitNameKeepsTheLaterIds)
{
    const auto processor = processorWith ({ "Alpha", "", "Gamma" });
    TrumbelEditor editor (*processor);
    EXPECT_EQ (itemIds (editor.kitBox), (std::vector<int>{ 1, 3, 1000 }));
}

TEST_F (KitMenuTest, PickingLoadsOnlyAnotherKitAndTheChooserOnlyFiles)
{
    const auto processor = processorWith ({ "Alpha", "Beta" });
    TrumbelEditor editor (*processor);
    const auto before = processor->loadedKit;

    editor.kitBox.setSelectedId (1, juce::sendNotificationSync); // already selected
    EXPECT_FALSE (processor->loading);
    EXPECT_EQ (processor->loadedKit, before);

    for (const auto& file : { folder.file ("Beta"), folder.file ("missing.sfz"), juce::File() })
    {
        editor.ownKitChosen (file); // a folder, a missing file, a cancel
        EXPECT_EQ (processor->getSelectedKit().id, "Alpha");
        EXPECT_EQ (editor.kitBox.getSelectedId(), 1);
    }

    editor.kitBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->getSelectedKit().id, "Beta");
    waitForLoad (*processor);
    EXPECT_NE (processor->loadedKit, before);
}

TEST_F (KitMenuTest, TheInformationLineNamesTheKitAndOpensOnlyWebAddresses)
{
    const auto processor = processorWith ({ "Alpha" });
    TrumbelEditor editor (*processor);

    drums::KitInfo studio;
    studio.name = "Studio";
    studio.author = "A";
    studio.license = "L";
    studio.builtIn = true;
    show (*processor, loadedKit (studio));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getButtonText(),
               juce::String::fromUTF8 ("Studio · Samples: A · Lizenz L, bearbeitet"));
    EXPECT_FALSE (editor.infoLink.isEnabled());

    auto own = drums::infoForSfz (folder.file ("K.sfz"));
    show (*processor, loadedKit (own, 3));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getButtonText(),
               "K" + juce::String::fromUTF8 (" · ") + folder.file ("K.sfz").getFullPathName()
                   + juce::String::fromUTF8 (" · 3 Samples fehlen"));

    studio.url = "https://kits.example/studio";
    studio.licenseUrl = "https://creativecommons.org/licenses/by/4.0/";
    show (*processor, loadedKit (studio));
    editor.refreshKit();
    EXPECT_TRUE (editor.infoLink.isEnabled());
    EXPECT_EQ (editor.infoLink.getURL().toString (false), "https://kits.example/studio");
    EXPECT_EQ (editor.infoLink.getTooltip(),
               "https://kits.example/studio\nhttps://creativecommons.org/licenses/by/4.0/");

    // A short licence name on the line, its full wording in the tooltip.
    studio.license = "CC BY 4.0";
    studio.licenseText = "Creative Commons Attribution 4.0 International";
    show (*processor, loadedKit (studio));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getButtonText(),
               juce::String::fromUTF8 ("Studio · Samples: A · Lizenz CC BY 4.0, bearbeitet"));
    EXPECT_EQ (editor.infoLink.getTooltip(),
               "https://kits.example/studio\nhttps://creativecommons.org/licenses/by/4.0/\n"
               "Creative Commons Attribution 4.0 International");
    studio.licenseText = {};

    for (const char* refused : { "file:///etc/passwd",
                                 "javascript:alert(1)",
                                 "ftp://kits.example/",
                                 "kits/page.html",
                                 "steam://run/1",
                                 "http//kits.example" })
    {
        studio.url = refused;
        studio.licenseUrl = {};
        show (*processor, loadedKit (studio));
        editor.refreshKit();
        EXPECT_FALSE (editor.infoLink.isEnabled()) << refused;
        EXPECT_TRUE (editor.infoLink.getURL().isEmpty()) << refused;
        EXPECT_EQ (editor.infoLink.getTooltip(), "") << refused;
    }

    show (*processor, nullptr);
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getButtonText(), "");
}

TEST_F (KitMenuTest, TheTooltipOfAnOwnKitNamesTheOpcodesItIgnores)
{
    const auto processor = processorWith ({ "Alpha" });
    TrumbelEditor editor (*processor);
    const auto withIgnored = [] (drums::KitInfo info, std::vector<std::pair<juce::String, int>> ignored)
    {
        auto kit = loadedKit (info);
        kit->ignoredOpcodes = std::move (ignored);
        return kit;
    };
    const std::vector<std::pair<juce::String, int>> three = { { "ampeg_attack", 4 },
                                                              { "eqN_freq", 1 },
                                                              { "loop_mode", 9 } };

    auto own = drums::infoForSfz (folder.file ("K.sfz"));
    show (*processor, withIgnored (own, three));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getTooltip(),
               juce::String::fromUTF8 (
                   "3 Opcodes dieses Kits werden nicht unterstützt: loop_mode, ampeg_attack, eqN_freq"));

    show (*processor, withIgnored (own, { { "loop_mode", 1 } }));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getTooltip(),
               juce::String::fromUTF8 ("1 Opcode dieses Kits wird nicht unterstützt: loop_mode"));

    std::vector<std::pair<juce::String, int>> many;
    for (int i = 0; i < 12; ++i)
        many.emplace_back ("opcode" + juce::String (i), 1);
    show (*processor, withIgnored (own, many));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getTooltip(),
               juce::String::fromUTF8 ("12 Opcodes dieses Kits werden nicht unterstützt: opcode0, opcode1, "
                                       "opcode2, opcode3, opcode4, opcode5, opcode6, opcode7 und 4 weitere"));

    drums::KitInfo studio;
    studio.name = "Studio";
    studio.builtIn = true;
    studio.url = "https://kits.example/studio";
    show (*processor, withIgnored (studio, three));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getTooltip(), "https://kits.example/studio")
        << "an installed kit is as it is meant";

    own.url = "https://kits.example/own";
    show (*processor, withIgnored (own, { { "loop_mode", 1 } }));
    editor.refreshKit();
    EXPECT_EQ (editor.infoLink.getTooltip(),
               juce::String::fromUTF8 (
                   "https://kits.example/own\n1 Opcode dieses Kits wird nicht unterstützt: loop_mode"));
}

TEST_F (KitMenuTest, AnOwnKitsUnsupportedOpcodesShowAsAReadableWarning)
{
    const auto processor = processorWith ({ "Alpha" });
    TrumbelEditor editor (*processor);
    const juce::Rectangle<int> line (442, 80, 640, 20);
    auto& warning = editor.opcodeWarning;
    auto own = loadedKit (drums::infoForSfz (folder.file ("K.sfz")));
    own->ignoredOpcodes = { { "ampeg_decay", 2 }, { "ampeg_sustain", 2 }, { "loop_mode", 9 } };
    show (*processor, own);
    editor.refreshKit();
    EXPECT_TRUE (warning.isVisible());
    EXPECT_EQ (warning.getText(), juce::String::fromUTF8 ("3 Opcodes nicht unterstützt"));
    EXPECT_EQ (warning.getTooltip(),
               juce::String::fromUTF8 ("3 Opcodes dieses Kits werden nicht unterstützt: loop_mode, "
                                       "ampeg_decay, ampeg_sustain"));
    EXPECT_EQ (editor.infoLink.getRight(), line.getRight());
    EXPECT_GT (warning.getX(), line.getX()) << "just before the short line's text";

    // A line too long for the row leaves the warning its room at the row's start.
    auto longPath =
        loadedKit (drums::infoForSfz (folder.file (juce::String::repeatedString ("Ordner/", 30) + "K.sfz")));
    longPath->ignoredOpcodes = own->ignoredOpcodes;
    show (*processor, longPath);
    editor.refreshKit();
    EXPECT_EQ (warning.getX(), line.getX());
    for (auto lineWith : { own, longPath })
    {
        show (*processor, lineWith);
        editor.refreshKit();
        EXPECT_TRUE (line.contains (warning.getBounds()));
        EXPECT_TRUE (line.contains (editor.infoLink.getBounds()));
        EXPECT_FALSE (warning.getBounds().intersects (editor.infoLink.getBounds()));
        EXPECT_GE (static_cast<float> (warning.getWidth()),
                   juce::GlyphArrangement::getStringWidth (editor.lookAndFeel.getLabelFont (warning),
                                                           warning.getText()));
    }
    // Against the lightest ground behind it, the top of the window's gradient.
    EXPECT_GE (contrast (warning.findColour (juce::Label::textColourId), orvo::navyTop), 4.5);

    auto studio = loadedKit ({});
    studio->info.builtIn = true;
    studio->ignoredOpcodes = own->ignoredOpcodes;
    for (const auto& kit :
         { studio, loadedKit (drums::infoForSfz (folder.file ("K.sfz"))), std::shared_ptr<drums::Kit>() })
    {
        show (*processor, kit);
        editor.refreshKit();
        EXPECT_FALSE (warning.isVisible());
        EXPECT_EQ (editor.infoLink.getBounds(), line);
    }
}

TEST_F (KitMenuTest, ChannelsTheKitDoesNotPlayAreDimmed)
{
    const auto processor = processorWith ({ "Alpha" });
    TrumbelEditor editor (*processor);
    show (*processor, testsupport::kitMapping ({ 36, 38, 42, 48, 43, 49, 51, 56 }));
    editor.refreshKit();
    for (size_t c = 0; c < 9; ++c)
    {
        const float expected = c == 4 ? 0.4f : 1.0f;
        EXPECT_EQ (editor.strips[c].play.getAlpha(), expected) << c;
        EXPECT_EQ (editor.strips[c].mute.getAlpha(), expected) << c;
        EXPECT_EQ (editor.strips[c].knobs[2].slider.getAlpha(), expected) << c;
    }
    show (*processor, nullptr);
    editor.refreshKit();
    for (const auto& strip : editor.strips)
        EXPECT_EQ (strip.play.getAlpha(), 1.0f);
}

// Underruns and samples whose rest could not be read show as a warning before the
// information line, beside the opcode warning, and explain themselves in the tooltip.
TEST_F (KitMenuTest, StreamingTroubleShowsAsAWarningBeforeTheInformationLine)
{
    const auto processor = processorWith ({ "Alpha" });
    TrumbelEditor editor (*processor);
    const juce::Rectangle<int> line (442, 80, 640, 20);
    auto& warning = editor.streamWarning;
    editor.showStreamWarning();
    EXPECT_FALSE (warning.isVisible()) << "quiet without trouble";

    testsupport::writeConstantSample (folder.file ("long/s.wav"), 0.5f, 48000);
    const auto info = drums::infoForSfz (folder.write ("long/K.sfz", "<region> key=36 sample=s.wav\n"));
    juce::String error;
    std::shared_ptr<drums::Kit> kit =
        drums::loadKit (info, error, {}, drums::defaultSampleMemoryBudget(), drums::streamingPreloadFrames);
    ASSERT_NE (kit, nullptr) << error;
    kit->ignoredOpcodes = { { "loop_mode", 1 } };
    folder.file ("long/s.wav").deleteFile();
    auto& sample = *kit->samples.at (0);
    sample.stream->readRest (sample, drums::SampleStream::Reader::offline);
    show (*processor, kit);
    editor.refreshKit();
    processor->engine.underruns = 3;
    editor.showStreamWarning();
    EXPECT_TRUE (warning.isVisible());
    EXPECT_EQ (warning.getText(), juce::String::fromUTF8 ("3 Aussetzer · 1 Sample unlesbar"));
    EXPECT_TRUE (warning.getTooltip().contains ("3 Mal kam eine Stimme dem Lesen zuvor"));
    EXPECT_TRUE (warning.getTooltip().contains ("1 Sample-Datei fehlte"));
    const std::array<juce::Component*, 3> pieces{ &warning, &editor.opcodeWarning, &editor.infoLink };
    for (size_t a = 0; a < pieces.size(); ++a)
    {
        EXPECT_TRUE (line.contains (pieces[a]->getBounds())) << a;
        for (size_t b = a + 1; b < pieces.size(); ++b)
            EXPECT_FALSE (pieces[a]->getBounds().intersects (pieces[b]->getBounds())) << a << b;
    }
    EXPECT_LT (warning.getX(), editor.opcodeWarning.getX());

    processor->engine.underruns = 0;
    show (*processor, loadedKit (drums::infoForSfz (folder.file ("K.sfz"))));
    editor.refreshKit();
    editor.showStreamWarning();
    EXPECT_FALSE (warning.isVisible()) << "another kit whose samples are all there";
    EXPECT_EQ (editor.infoLink.getBounds(), line);
}
