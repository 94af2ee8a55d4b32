#pragma once

#include "kits/Kit.h"

#include <juce_audio_utils/juce_audio_utils.h>

/** The on-screen keyboard along the bottom of the editor. It plays notes into the
    processor's keyboard state on channel 10 and shows the loaded kit: mapped keys are
    bright with a stripe in their channel's colour, unmapped ones greyed, and each key's
    tooltip names its drum and channel. */
class DrumKeyboard : public juce::MidiKeyboardComponent, public juce::TooltipClient
{
public:
    explicit DrumKeyboard (juce::MidiKeyboardState& keyboardState);
    ~DrumKeyboard() override;

    void drawWhiteNote (int note,
                        juce::Graphics& g,
                        juce::Rectangle<float> area,
                        bool isDown,
                        bool isOver,
                        juce::Colour lineColour,
                        juce::Colour textColour) override;
    void drawBlackNote (int note,
                        juce::Graphics& g,
                        juce::Rectangle<float> area,
                        bool isDown,
                        bool isOver,
                        juce::Colour noteFillColour) override;
    juce::String getWhiteNoteText (int note) override;
    juce::String getTooltip() override;

    /** The tooltip of a key, as getTooltip gives it for the key under the pointer. */
    juce::String describeNote (int note) const;

    std::shared_ptr<const drums::Kit> kit;

    static constexpr int lowestNote = 24;
    static constexpr int highestNote = 101;
};
