#include "editor/Orvo.h"
#include "editor/TrumbelEditor.h"
#include "processor/TrumbelProcessor.h"
#include "testsupport/MemoryKits.h"

#include <gtest/gtest.h>

namespace
{
/** The note-ons that reach the keyboard state. */
struct NoteOns : juce::MidiKeyboardState::Listener
{
    std::vector<int> notes;
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { notes.push_back (note); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
};

/** What reaches the host about one parameter: gestures and values, in order. */
struct HostRecord : juce::AudioProcessorListener
{
    explicit HostRecord (int parameterIndex) : index (parameterIndex) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameter, float value) override
    {
        if (parameter == index)
            events.push_back ("set " + juce::String (value, 2));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameter) override
    {
        if (parameter == index)
            events.push_back ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameter) override
    {
        if (parameter == index)
            events.push_back ("end");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int index;
    std::vector<juce::String> events;
};

/** Whether the text shows whole in the box: a text drawn to fit is squeezed sideways down to
    the scale before it is curtailed with an ellipsis, one drawn plainly (scale 1) at once. */
bool fits (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, float scale)
{
    return juce::GlyphArrangement::getStringWidth (font, text) * scale <= box.getWidth()
        && font.getHeight() <= box.getHeight();
}

/** The least sideways scale of a text drawn to fit: the label's own, or JUCE's default. */
float fittedScale (float ownScale)
{
    return ownScale > 0.0f ? ownScale : juce::Font::getDefaultMinimumHorizontalScaleFactor();
}

/** The room a text button leaves its text, as the look and feel's drawButtonText measures it. */
juce::Rectangle<float> buttonTextArea (const juce::TextButton& button, const juce::Font& font)
{
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int corner = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int left = juce::jmin (fontHeight, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int right = juce::jmin (fontHeight, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    return juce::Rectangle<int> (left,
                                 yIndent,
                                 button.getWidth() - left - right,
                                 button.getHeight() - 2 * yIndent)
        .toFloat();
}

/** The editor's fixed texts that an ellipsis would cut off in the font they are drawn in:
    labels, the knobs' value boxes, buttons and the cards' column labels. */
std::vector<juce::String> cutOffTexts (TrumbelEditor& editor)
{
    std::vector<juce::String> cut;
    auto& look = editor.lookAndFeel;
    const auto checkLabel = [&] (juce::Label& label)
    {
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
        if (label.isVisible()
            && ! fits (look.getLabelFont (label),
                       label.getText(),
                       area,
                       fittedScale (label.getMinimumHorizontalScale())))
            cut.push_back (label.getText());
    };
    for (auto* child : editor.content.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            checkLabel (*label);
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            for (auto* box : slider->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (box))
                    checkLabel (*label);
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            const auto font = look.getTextButtonFont (*button, button->getHeight());
            if (! fits (font, button->getButtonText(), buttonTextArea (*button, font), fittedScale (0.0f)))
                cut.push_back (button->getButtonText());
        }
    }
    for (const auto& label : editor.content.columnLabels())
        if (! fits (orvo::font (10.0f, 1), label.text, label.box, 1.0f))
            cut.push_back (label.text);
    return cut;
}

/** The design scales as a whole, so the smallest and the largest window show the same. */
void expectNoTextCutOff (TrumbelEditor& editor)
{
    for (const int width : { 825, 2200 })
    {
        editor.setSize (width, juce::roundToInt (static_cast<float> (width) / 1.375f));
        EXPECT_EQ (cutOffTexts (editor), std::vector<juce::String>()) << width;
    }
}

class EditorTest : public ::testing::Test
{
protected:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
    TrumbelEditor editor{ processor };

    float parameterValue (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The note that channel's play button plays with a kit mapping the notes, or -1. */
    int playedNote (int channel, std::initializer_list<int> mapped)
    {
        {
            const juce::ScopedLock lock (processor.stateLock);
            processor.loadedKit = testsupport::kitMapping (mapped);
        }
        NoteOns heard;
        processor.keyboardState.addListener (&heard);
        editor.strips[static_cast<size_t> (channel)].play.onClick();
        processor.keyboardState.removeListener (&heard);
        return heard.notes.empty() ? -1 : heard.notes.back();
    }
};
} // namespace

TEST_F (EditorTest, ControlsSitWhereTheLayoutSays)
{
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1100, 800));
    EXPECT_EQ (editor.kitBox.getBounds(), juce::Rectangle<int> (662, 12, 420, 30));
    EXPECT_EQ (editor.viewButtons[1].getBounds(), juce::Rectangle<int> (962, 48, 120, 26));
    EXPECT_EQ (editor.infoLink.getBounds(), juce::Rectangle<int> (442, 80, 640, 20));
    EXPECT_EQ (editor.stage.getBounds(), juce::Rectangle<int> (16, 112, 1068, 400));
    EXPECT_EQ (editor.keyboard.getBounds(), juce::Rectangle<int> (16, 654, 1068, 132));

    const int cardX[] = { 16, 123, 230, 336, 443, 550, 657, 764, 870 };
    for (size_t i = 0; i < 9; ++i)
    {
        const int x = cardX[i];
        EXPECT_EQ (editor.content.cards[i], juce::Rectangle<int> (x + 3, 522, 101, 122)) << i;
        EXPECT_EQ (editor.strips[i].play.getBounds(), juce::Rectangle<int> (x + 7, 529, 67, 20)) << i;
        EXPECT_EQ (editor.strips[i].mute.getBounds(), juce::Rectangle<int> (x + 76, 529, 22, 20)) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (editor.strips[i].knobs[static_cast<size_t> (k)].slider.getBounds(),
                       juce::Rectangle<int> (x + 5 + 31 * k, 554, 35, 70))
                << i << " " << k;
    }
    EXPECT_EQ (editor.content.cards[9], juce::Rectangle<int> (980, 522, 101, 122));
    EXPECT_EQ (editor.masterKnobs[2].slider.getBounds(), juce::Rectangle<int> (1044, 554, 35, 70));
}

TEST_F (EditorTest, TheDesignScalesWithTheWindowWithinItsLimits)
{
    const auto* constrainer = editor.getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1600);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.375);
    for (const auto& [width, scale] : { std::pair (825, 0.75f), std::pair (2200, 2.0f) })
    {
        editor.setSize (width, juce::roundToInt (static_cast<float> (width) / 1.375f));
        EXPECT_EQ (editor.content.getTransform(), juce::AffineTransform::scale (scale)) << width;
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1100, 800));
    }
}

TEST_F (EditorTest, EveryControlMovesItsParameterAndFollowsIt)
{
    const char* const suffixes[] = { "_level", "_pan", "_tune" };
    for (size_t c = 0; c < 9; ++c)
    {
        auto& strip = editor.strips[c];
        const juce::String id = channelIds[c];
        for (size_t k = 0; k < 3; ++k)
        {
            auto& slider = strip.knobs[k].slider;
            const auto parameterId = id + suffixes[k];
            slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (parameterValue (parameterId), static_cast<float> (slider.getMinimum()))
                << parameterId;
            setParameter (parameterId, static_cast<float> (slider.getMaximum()));
            EXPECT_DOUBLE_EQ (slider.getValue(), slider.getMaximum()) << parameterId;
        }
        strip.mute.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (parameterValue (id + "_mute"), 1.0f) << id;
        setParameter (id + "_mute", 0.0f);
        EXPECT_FALSE (strip.mute.getToggleState()) << id;
    }
    const char* const masterIds[] = { "human", "room", "volume" };
    for (size_t k = 0; k < 3; ++k)
    {
        auto& slider = editor.masterKnobs[k].slider;
        slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (parameterValue (masterIds[k]), static_cast<float> (slider.getMinimum()))
            << masterIds[k];
    }
    EXPECT_EQ (editor.strips[5].knobs[0].slider.getTooltip(), "Floor Tom: Pegel");
    EXPECT_EQ (editor.strips[5].knobs[1].slider.getTooltip(), "Floor Tom: Panorama");
    EXPECT_EQ (editor.strips[5].knobs[2].slider.getTooltip(),
               juce::String::fromUTF8 ("Floor Tom: Stimmung in Halbtönen"));
    EXPECT_EQ (editor.strips[0].play.getTooltip(), "Kick anspielen");
}

TEST_F (EditorTest, TheViewSwitchFollowsTheParameterWhoeverChangesIt)
{
    EXPECT_EQ (editor.viewButtons[0].getButtonText(), "Publikum");
    EXPECT_EQ (editor.viewButtons[1].getButtonText(), "Drummer");
    setParameter ("view", 1.0f); // as a host would
    EXPECT_TRUE (editor.viewButtons[1].getToggleState());
    EXPECT_FALSE (editor.viewButtons[0].getToggleState());
    editor.viewButtons[0].onClick();
    EXPECT_EQ (parameterValue ("view"), 0.0f);
    EXPECT_TRUE (editor.viewButtons[0].getToggleState());
    editor.viewButtons[0].onClick(); // already on: the parameter stays, the buttons too
    EXPECT_TRUE (editor.viewButtons[0].getToggleState());
    EXPECT_FALSE (editor.viewButtons[1].getToggleState());
}

TEST_F (EditorTest, EveryClickOnTheViewSwitchReachesTheHostAsOneGesture)
{
    HostRecord host (processor.parameters.getParameter ("view")->getParameterIndex());
    processor.addListener (&host);
    editor.viewButtons[1].onClick();
    editor.viewButtons[1].onClick(); // already on: one more gesture all the same
    editor.viewButtons[0].onClick();
    processor.removeListener (&host);

    const std::vector<juce::String> expected{ "begin", "set 1.00", "end",      "begin", "set 1.00",
                                              "end",   "begin",    "set 0.00", "end" };
    EXPECT_EQ (host.events, expected);
    EXPECT_TRUE (editor.viewButtons[0].getToggleState());
    EXPECT_FALSE (editor.viewButtons[1].getToggleState());
}

TEST_F (EditorTest, PlayButtonsPlayTheChannelsRepresentativeNote)
{
    EXPECT_EQ (playedNote (1, { 37, 40 }), 37);
    EXPECT_EQ (playedNote (8, { 39, 56 }), 56);
    EXPECT_EQ (playedNote (8, { 31, 54 }), 54);
    EXPECT_EQ (playedNote (8, { 20, 110 }), 20);
    EXPECT_EQ (playedNote (0, { 20, 110 }), -1);
    EXPECT_EQ (playedNote (4, { 45 }), 45);
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedKit = nullptr;
    }
    NoteOns heard;
    processor.keyboardState.addListener (&heard);
    editor.strips[0].play.onClick();
    processor.keyboardState.removeListener (&heard);
    EXPECT_TRUE (heard.notes.empty());
}

TEST_F (EditorTest, NoTextIsCutOffAtTheSmallestOrTheLargestSize) { expectNoTextCutOff (editor); }

TEST_F (EditorTest, TrumbelNamesNoOutputs)
{
    EXPECT_EQ (editor.content.title, "TRUMBEL");
    for (auto* child : editor.content.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_FALSE (label->getText().contains ("Ausgang") || label->getText().contains ("Raum"))
                << label->getText();
        }
    }
    for (const auto& strip : editor.strips)
        EXPECT_EQ (strip.output.getParentComponent(), nullptr);
    EXPECT_EQ (editor.roomOutput.getParentComponent(), nullptr);
}

namespace
{
class MultiEditorTest : public ::testing::Test
{
protected:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{}, OutputLayout::multi };
    TrumbelEditor editor{ processor };

    bool shown (const juce::Label& label) const
    {
        return label.isVisible() && label.getParentComponent() == &editor.content;
    }

    /** Whether the label shows its whole text on one line in the font it is drawn in. Every
        window size scales the design as a whole, so what fits here fits from 825 × 600 to
        2200 × 1600. */
    bool showsWholeText (juce::Label& label)
    {
        const auto text = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
        return fits (editor.lookAndFeel.getLabelFont (label), label.getText(), text, 1.0f);
    }
};
} // namespace

TEST_F (MultiEditorTest, TheCardsNameTheHostsPortsOfEachChannelAndTheRoom)
{
    EXPECT_EQ (editor.content.title, "TRUMBEL MULTI");
    const char* const texts[] = { "Ausgang 1–2",   "Ausgang 3–4",   "Ausgang 5–6",
                                  "Ausgang 7–8",   "Ausgang 9–10",  "Ausgang 11–12",
                                  "Ausgang 13–14", "Ausgang 15–16", "Ausgang 17–18" };
    for (size_t c = 0; c < 9; ++c)
    {
        auto& output = editor.strips[c].output;
        EXPECT_EQ (output.getText(), juce::String::fromUTF8 (texts[c])) << c;
        EXPECT_TRUE (shown (output)) << c;
        EXPECT_TRUE (editor.content.cards[c].contains (output.getBounds())) << c;
        EXPECT_TRUE (showsWholeText (output)) << c;
    }
    EXPECT_EQ (editor.strips[8].output.getTooltip(),
               juce::String::fromUTF8 ("Eigener Stereo-Ausgang „Percussion“: Kanäle 17–18"));

    EXPECT_EQ (editor.roomOutput.getText(), juce::String::fromUTF8 ("Raum → 19–20"));
    EXPECT_EQ (editor.roomOutput.getTooltip(),
               juce::String::fromUTF8 ("Eigener Stereo-Ausgang „Raum“: Kanäle 19–20"));
    EXPECT_TRUE (shown (editor.roomOutput));
    EXPECT_TRUE (editor.content.cards[9].contains (editor.roomOutput.getBounds()));
    EXPECT_TRUE (showsWholeText (editor.roomOutput));
}

TEST_F (MultiEditorTest, NoTextIsCutOffAtTheSmallestOrTheLargestSize) { expectNoTextCutOff (editor); }

TEST_F (MultiEditorTest, TheOutputLineTakesItsRoomFromTheKeyboard)
{
    // The knobs stay where Trumbel has them; the cards grow down and the keyboard gives way.
    EXPECT_EQ (editor.strips[4].knobs[2].slider.getBounds(),
               juce::Rectangle<int> (443 + 5 + 62, 554, 35, 70));
    const auto keyboard = editor.keyboard.getBounds();
    EXPECT_EQ (keyboard.getBottom(), 786);
    EXPECT_NEAR (editor.keyboard.getKeyWidth(), 1068.0f / 46.0f, 1e-4f);
    for (const auto& card : editor.content.cards)
    {
        EXPECT_EQ (card.getY(), 522);
        EXPECT_GT (card.getBottom(), 644);
        EXPECT_LE (card.getBottom() + 10, keyboard.getY());
    }
}
