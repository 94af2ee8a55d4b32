// The program's entry: Trumbel, or Trumbel Multi with "--multi", once its settings file is
// safe for JUCE's standalone wrapper to read.

#include "app/SettingsGuard.h"
#include "app/StandaloneApplication.h"

#include <string_view>

namespace
{
OutputLayout layoutAskedFor (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view (argv[i]) == "--multi")
            return OutputLayout::multi;
    return OutputLayout::stereo;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto layout = layoutAskedFor (argc, argv);
    guardSettingsFile (standaloneSettings (instrumentName (layout)).getDefaultFile());
    return runStandaloneApplication (layout, argc, const_cast<const char**> (argv));
}
