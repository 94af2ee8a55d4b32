#include "ProcessorFixture.h"
#include "editor/TrumbelEditor.h"

namespace
{
class InputMapMenuTest : public ProcessorTest
{
protected:
    std::unique_ptr<TrumbelProcessor> processorWithMaps()
    {
        auto maps = drums::builtInInputMaps();
        folder.write ("Maps/doppelt.json", R"({"notes": [{"in": 22, "out": 42}, {"in": 22, "out": 46}]})");
        maps.add (drums::readInputMapFile (folder.file ("Maps/doppelt.json")));
        return std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{}, OutputLayout::stereo, maps);
    }
};
} // namespace

TEST_F (InputMapMenuTest, TheMenuListsTheMapsAndABrokenOneWithItsReason)
{
    const auto processor = processorWithMaps();
    TrumbelEditor editor (*processor);
    const juce::StringArray texts{ "General MIDI",
                                   "Roland V-Drums",
                                   "Alesis",
                                   "Yamaha DTX",
                                   juce::String::fromUTF8 (
                                       "doppelt – unbrauchbar: Die Note 22 ist zweimal eingetragen.") };
    ASSERT_EQ (editor.mapBox.getNumItems(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ (editor.mapBox.getItemText (i), texts[i]);
        EXPECT_EQ (editor.mapBox.isItemEnabled (i + 1), i < 4) << i;
    }
    EXPECT_EQ (editor.mapBox.getText(), "General MIDI") << "what plays without a choice";
}

TEST_F (InputMapMenuTest, PickingAMapPlaysThroughItAndARestoredStateShowsItsMap)
{
    const auto processor = processorWithMaps();
    TrumbelEditor editor (*processor);
    editor.mapBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->getSelectedInputMap(), "Roland V-Drums");
    juce::MemoryBlock roland;
    processor->getStateInformation (roland);

    editor.mapBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor->getSelectedInputMap(), "Yamaha DTX");
    processor->setStateInformation (roland.getData(), static_cast<int> (roland.getSize()));
    processor->kitChanged.dispatchPendingMessages();
    EXPECT_EQ (editor.mapBox.getText(), "Roland V-Drums");
}
