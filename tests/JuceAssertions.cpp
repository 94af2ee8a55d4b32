#include "JuceAssertions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace testsupport
{
namespace
{
std::mutex expectedLock;
juce::String expectedSource; // guarded by expectedLock

bool isExpected (const juce::String& message)
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    return expectedSource.isNotEmpty() && message.contains (" " + expectedSource + ":");
}

class AssertionsFailTests : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (! message.startsWith ("JUCE Assertion failure") || isExpected (message))
            return;
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << message;
        else
            std::_Exit (EXIT_FAILURE);
    }
};
} // namespace

void failTestsOnJuceAssertions()
{
    // Never deleted: the leak detector reports during static destruction.
    juce::Logger::setCurrentLogger (new AssertionsFailTests);
}

ExpectedJuceAssertions::ExpectedJuceAssertions (const char* sourceFileName)
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    expectedSource = sourceFileName;
}

ExpectedJuceAssertions::~ExpectedJuceAssertions()
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    expectedSource.clear();
}
} // namespace testsupport
