#include "ProgressLine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>

namespace
{
constexpr double secondsBetweenDrawings = 0.2;
constexpr int barWidth = 40;

double counterSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }
} // namespace

ProgressLine::ProgressLine (std::ostream& stream, bool isTerminal, std::function<double()> clockSeconds)
    : out (stream), onTerminal (isTerminal), clock (clockSeconds ? std::move (clockSeconds) : counterSeconds)
{
}

void ProgressLine::show (double done)
{
    if (! onTerminal)
        return;
    const double share = std::clamp (done, 0.0, 1.0);
    const int percent = static_cast<int> (share * 100.0);
    const double now = clock();
    // The end is always shown, however soon after the last drawing it comes.
    const bool tooSoon = lastPercent >= 0 && percent < 100 && now - lastDrawn < secondsBetweenDrawings;
    if (percent == lastPercent || tooSoon)
        return;
    const auto filled = static_cast<size_t> (share * barWidth);
    out << "\r[" << std::string (filled, '#') << std::string (barWidth - filled, '.') << "] " << percent
        << " %" << std::flush;
    lastDrawn = now;
    lastPercent = percent;
}

void ProgressLine::finish()
{
    if (lastPercent >= 0)
        out << "\n";
}
