#include "Snapshots.h"

#include "VirtualPointer.h"
#include "editor/DrumKeyboard.h"
#include "editor/Orvo.h"
#include "editor/OrvoLookAndFeel.h"
#include "editor/TrumbelEditor.h"
#include "kits/DrumVocabulary.h"
#include "kits/KitDiscovery.h"
#include "processor/TrumbelProcessor.h"
#include "stage/DrumStage.h"
#include "testsupport/MemoryKits.h"

namespace gm = drums::gm;

namespace snapshots
{
namespace
{
juce::Image paint (juce::Component& component, float scale, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (component.getHeight()) * scale),
                       true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

/** Reports the hits as the audio thread would, each followed by a step of the stage's
    animation, and three more steps. */
void playOnStage (TrumbelProcessor& processor, DrumStage& stage, const std::vector<std::pair<int, int>>& hits)
{
    for (const auto& [note, velocity] : hits)
    {
        processor.engine.hitVelocity[static_cast<size_t> (note)] = static_cast<uint8_t> (velocity);
        ++processor.engine.hitCount[static_cast<size_t> (note)];
        stage.timerCallback();
    }
    for (int step = 0; step < 3; ++step)
        stage.timerCallback();
}

struct Knob
{
    const char* caption;
    double minimum, maximum, value;
    int size;
    bool enabled;
};

class ControlPanel : public juce::Component
{
public:
    ControlPanel()
    {
        setLookAndFeel (&lookAndFeel);
        const Knob knobs[] = {
            { "bipolar 0", -1.0, 1.0, 0.0, 70, true }, { "bipolar +0.5", -1.0, 1.0, 0.5, 70, true },
            { "unipolar 0", 0.0, 1.0, 0.0, 70, true }, { "unipolar 0.7", 0.0, 1.0, 0.7, 70, true },
            { "disabled", 0.0, 1.0, 0.7, 70, false },  { "thin", -60.0, 6.0, -6.0, 48, true },
            { "thick", -60.0, 6.0, -6.0, 96, true },   { "hovered", 0.0, 1.0, 0.4, 70, true },
        };
        int x = 10;
        for (const auto& knob : knobs)
        {
            auto& slider = sliders.emplace_back (
                std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                juce::Slider::TextBoxBelow));
            slider->setRange (knob.minimum, knob.maximum, 0.01);
            slider->setValue (knob.value, juce::dontSendNotification);
            slider->setEnabled (knob.enabled);
            slider->setBounds (x, 10, 80, knob.size + 14);
            addAndMakeVisible (*slider);
            x += 90;
        }
        box.addItem ("Black Pearl", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (10, 130, 260, 30);
        addAndMakeVisible (box);
        setSize (x + 10, 170);
    }

    ~ControlPanel() override { setLookAndFeel (nullptr); }

    void pointAtLastKnob()
    {
        virtualpointer::showOnDesktop (*this);
        virtualpointer::pointAt (*this, sliders.back()->getBounds().getCentre().toFloat());
    }

    void paint (juce::Graphics& g) override { g.fillAll (orvo::navyDeep); }

private:
    OrvoLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    juce::ComboBox box;
};
} // namespace

juce::Image keyboard (std::shared_ptr<const drums::Kit> kit,
                      const std::vector<int>& pressed,
                      int hovered,
                      float scale)
{
    juce::MidiKeyboardState state;
    for (const int note : pressed)
        state.noteOn (10, note, 1.0f);
    DrumKeyboard drumKeyboard (state);
    drumKeyboard.kit = std::move (kit);
    drumKeyboard.setSize (1068, 132);
    if (hovered >= 0)
    {
        virtualpointer::showOnDesktop (drumKeyboard);
        const auto x = drumKeyboard.getKeyStartPosition (hovered) + drumKeyboard.getKeyWidth() / 2.0f;
        virtualpointer::pointAt (drumKeyboard,
                                 { x, juce::MidiMessage::isMidiNoteBlack (hovered) ? 40.0f : 120.0f });
    }
    return paint (drumKeyboard, scale, orvo::navyDeep);
}

juce::Image keyStates (float scale)
{
    juce::MidiKeyboardState keyboardState;
    DrumKeyboard drumKeyboard (keyboardState);
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt (8 * 34 * scale),
                       juce::roundToInt (2 * 110 * scale),
                       true);
    juce::Graphics g (image);
    g.fillAll (orvo::navyDeep);
    g.addTransform (juce::AffineTransform::scale (scale));
    int column = 0;
    for (const bool withKit : { false, true })
        for (const int state : { 0, 1, 2, 3 }) // unmapped, mapped, hovered, pressed
        {
            auto kit = std::make_shared<drums::Kit>();
            if (state > 0)
                kit->mappedNotes.set (gm::snare).set (gm::hiHatClosed);
            drumKeyboard.kit = withKit || state == 0 ? kit : nullptr;
            const auto x = static_cast<float> (column++ * 34 + 2);
            drumKeyboard.drawWhiteNote (gm::snare,
                                        g,
                                        { x, 2.0f, 30.0f, 100.0f },
                                        state == 3,
                                        state == 2,
                                        juce::Colours::grey,
                                        orvo::navyTop);
            drumKeyboard.drawBlackNote (gm::hiHatClosed,
                                        g,
                                        { x + 6.0f, 112.0f, 18.0f, 100.0f },
                                        state == 3,
                                        state == 2,
                                        juce::Colour (0xff030a18));
        }
    return image;
}

juce::Image controls (float scale, bool hovering)
{
    ControlPanel panel;
    if (hovering)
        panel.pointAtLastKnob();
    return paint (panel, scale, orvo::navyDeep);
}

juce::Image stageAfterHits (const std::vector<std::pair<int, int>>& hits, int hoveredPiece, float scale)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    DrumStage stage (processor);
    stage.stopTimer();
    stage.setBounds (0, 0, 1068, 400);
    // Shown at the scale, the stage renders its pictures at that scale, as in a window
    // of that size, instead of enlarging those of scale 1.
    stage.setTransform (juce::AffineTransform::scale (scale));
    stage.setKit (sampleKit(), "red", "Snapshot");
    playOnStage (processor, stage, hits);
    stage.hover = hoveredPiece;
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt (1068 * scale),
                       juce::roundToInt (400 * scale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    stage.paint (g);
    return image;
}

juce::Image editorAfterHits (const std::vector<std::pair<int, int>>& hits, float scale, OutputLayout layout)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{}, layout);
    TrumbelEditor editor (processor);
    editor.setSize (juce::roundToInt (1100 * scale), juce::roundToInt (800 * scale));
    editor.stage.stopTimer();
    editor.stage.setKit (sampleKit(), "red", "Snapshot");
    playOnStage (processor, editor.stage, hits);
    return paint (editor, 1.0f, orvo::navyDeep);
}

juce::Image editorWithOwnKit (float scale)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    auto kit = testsupport::kitMapping ({ gm::kick, gm::snare, gm::hiHatClosed });
    kit->info = drums::infoForSfz (juce::File ("/home/musiker/Kits/Proberaum/proberaum.sfz"));
    kit->ignoredOpcodes = { { "ampeg_decay", 12 }, { "ampeg_sustain", 12 }, { "loop_mode", 3 } };
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedKit = kit;
    }
    TrumbelEditor editor (processor);
    editor.setSize (juce::roundToInt (1100 * scale), juce::roundToInt (800 * scale));
    editor.stage.stopTimer();
    return paint (editor, 1.0f, orvo::navyDeep);
}

std::shared_ptr<const drums::Kit> sampleKit()
{
    auto kit = testsupport::kitMapping ({ gm::kick,
                                          gm::sidestick,
                                          gm::snare,
                                          gm::snareRim,
                                          gm::hiHatClosed,
                                          gm::hiHatPedal,
                                          gm::hiHatOpen,
                                          gm::floorTom,
                                          gm::tom2,
                                          gm::tom1,
                                          gm::crash1,
                                          gm::ride,
                                          gm::china,
                                          gm::rideBell,
                                          gm::splash,
                                          gm::cowbell,
                                          gm::crash2,
                                          gm::ride2 });
    kit->noteLabels[gm::snare] = "Snare";
    return kit;
}
} // namespace snapshots
