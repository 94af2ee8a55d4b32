#include "DrumKeyboard.h"

#include "Orvo.h"
#include "kits/DrumVocabulary.h"

namespace
{
constexpr int whiteKeys = 46;
} // namespace

DrumKeyboard::DrumKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
{
    setAvailableRange (lowestNote, highestNote);
    setLowestVisibleKey (lowestNote);
    setOctaveForMiddleC (3);
    setScrollButtonsVisible (false);
    setWantsKeyboardFocus (false);
    setMidiChannel (10);
    setColour (blackNoteColourId, juce::Colour (0xff030a18));
    setColour (keySeparatorLineColourId, orvo::cardLine2.withAlpha (static_cast<juce::uint8> (0x8c)));
    setColour (textLabelColourId, orvo::navyTop);
    setColour (shadowColourId, juce::Colour (0x59000000));
    setKeyWidth (1068.0f / static_cast<float> (whiteKeys));
}

DrumKeyboard::~DrumKeyboard() = default;

void DrumKeyboard::drawWhiteNote (int note,
                                  juce::Graphics& g,
                                  juce::Rectangle<float> area,
                                  bool isDown,
                                  bool isOver,
                                  juce::Colour lineColour,
                                  juce::Colour textColour)
{
    const bool mapped = drums::isMapped (kit.get(), note);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (juce::Colour (mapped ? 0xfff4f8ff : 0xffaab4c4));
    g.fillRect (area);
    if (mapped && kit != nullptr)
    {
        g.setColour (channelColour (drums::channelForNote (note)));
        g.fillRect (x + 2.0f, y + h - 6.0f, juce::jmax (0.0f, w - 4.0f), 5.0f);
    }
    if (isOver)
    {
        g.setColour (orvo::softBlue.withAlpha (static_cast<juce::uint8> (0x59)));
        g.fillRect (area);
    }
    if (isDown)
    {
        g.setColour (orvo::sunOrange);
        g.fillRect (area);
    }
    if (const auto text = getWhiteNoteText (note); text.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (orvo::font (11.0f, 1));
        g.drawText (text,
                    juce::Rectangle<float> (x + 2.0f, y, w - 2.0f, h - 9.0f),
                    juce::Justification::centredBottom,
                    false);
    }
    g.setColour (lineColour);
    g.fillRect (x, y, 1.0f, h);
    if (note == highestNote)
        g.fillRect (x + w - 1.0f, y, 1.0f, h);
}

void DrumKeyboard::drawBlackNote (int note,
                                  juce::Graphics& g,
                                  juce::Rectangle<float> area,
                                  bool isDown,
                                  bool isOver,
                                  juce::Colour noteFillColour)
{
    const bool mapped = drums::isMapped (kit.get(), note);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (isDown ? orvo::sunOrange : (mapped ? noteFillColour : juce::Colour (0xff3b4658)));
    g.fillRect (area);
    if (isOver && ! isDown)
    {
        g.setColour (orvo::softBlue.withAlpha (static_cast<juce::uint8> (0x73)));
        g.fillRect (area);
    }
    if (mapped && ! isDown && kit != nullptr)
    {
        g.setColour (channelColour (drums::channelForNote (note)));
        g.fillRect (x + 2.5f, y + h - 5.0f, w - 5.0f, 4.0f);
    }
    g.setColour (juce::Colour (0x1fffffff));
    g.fillRect (x + 0.18f * w, y, 1.0f, 0.85f * h);
}

juce::String DrumKeyboard::getWhiteNoteText (int note)
{
    return note % 12 == 0 ? interfaceNoteName (note) : juce::String();
}

juce::String DrumKeyboard::getTooltip()
{
    const auto position = getLocalPoint (nullptr, juce::Desktop::getMousePosition()).toFloat();
    if (! getLocalBounds().toFloat().contains (position))
        return {};
    const int note = getNoteAndVelocityAtPosition (position).note;
    return note >= 0 ? describeNote (note) : juce::String();
}

juce::String DrumKeyboard::describeNote (int note) const
{
    const auto prefix = interfaceNoteName (note) + " (" + juce::String (note) + "): ";
    const juce::String gmName = drums::drumNoteName (note);
    if (kit != nullptr && drums::isMapped (kit.get(), note))
    {
        const auto& label = kit->noteLabels[static_cast<size_t> (note)];
        return prefix + (label.isNotEmpty() ? label : gmName) + juce::String::fromUTF8 (" · Kanal ")
            + drums::channelName (drums::channelForNote (note));
    }
    if (gmName.isNotEmpty())
        return prefix + gmName + juce::String::fromUTF8 (" – in diesem Kit nicht belegt");
    return prefix + "nicht belegt";
}
