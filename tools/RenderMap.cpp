#include "RenderMap.h"

#include "RenderOptions.h"
#include "kits/InputMaps.h"

drums::InputMap renderInputMap (const juce::String& nameOrFile)
{
    const auto maps = drums::findInputMaps();
    for (const auto& map : maps)
        if (map.usable() && map.name == nameOrFile)
            return map;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    if (! file.exists() && ! file.isSymbolicLink())
    {
        juce::StringArray names;
        for (const auto& map : maps)
            if (map.usable())
                names.add (map.name);
        throw UsageError{ "Keine Map namens \"" + nameOrFile
                          + "\" und keine solche Datei. Maps: " + names.joinIntoString (", ") };
    }
    auto map = drums::readInputMapFile (file);
    if (! map.usable())
        throw UsageError{ "Die Map " + file.getFullPathName() + " ist unbrauchbar: " + map.problem };
    return map;
}
