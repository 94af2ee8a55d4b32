#include "PluginCheckHome.h"

#include "testsupport/DiskKits.h"

#include <cstdlib>

namespace plugincheck
{
PrivateHome::PrivateHome()
{
    // Constant samples: a level read anywhere in a note is the sample's value through the
    // gains. The two kits differ in level, and the second maps one more note.
    const juce::String kits = ".config/Orvo Zuze/Trumbel/Kits/";
    testsupport::writeConstantKit (folder, kits + firstKit.id, { { kickNote, 0.5f }, { snareNote, 0.5f } });
    testsupport::writeConstantKit (
        folder,
        kits + secondKit.id,
        { { kickNote, 0.25f }, { snareNote, 0.125f }, { secondKit.probeNote, 0.25f } });
    // JUCE finds the user's application data in ~/.config whatever XDG_CONFIG_HOME says;
    // both point there, for anything else that reads the variable.
    const auto config = folder.file (".config");
    setenv ("HOME", folder.root().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
}
} // namespace plugincheck
