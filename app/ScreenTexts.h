#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the program's windows have said, for the start test: while the environment variable
    TRUMBEL_SCREEN_TEXTS names a file, every text shown on screen since the start (window
    titles, buttons, labels, combo boxes, text fields, menu items) is kept in that file, one
    per line, looked up twice a second. Without the variable it does nothing. */
class ScreenTexts : private juce::Timer
{
public:
    ScreenTexts();
    ~ScreenTexts() override;

private:
    void timerCallback() override;
    void collect (juce::Component& component);

    juce::File file;
    juce::StringArray seen;
};
