#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Where JUCE is built with its checks, a failed JUCE assertion fails the test that made
    it; one after the tests (the leak detector reports at exit) fails the whole run. */
void failTestsOnJuceAssertions();

/** For a test that feeds JUCE deliberately broken data: JUCE's assertions from the named
    source file are expected while this lives, and counted instead of failing the test. */
class ExpectedJuceAssertions
{
public:
    explicit ExpectedJuceAssertions (const char* sourceFileName);
    ~ExpectedJuceAssertions();
    ExpectedJuceAssertions (const ExpectedJuceAssertions&) = delete;
    ExpectedJuceAssertions& operator= (const ExpectedJuceAssertions&) = delete;
};
} // namespace testsupport
