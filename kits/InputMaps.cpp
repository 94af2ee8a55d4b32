#include "kits/InputMaps.h"

#include "BinaryData.h"

#include <algorithm>

namespace drums
{
namespace
{
InputMap builtIn (const char* json, int size) { return parseInputMap (juce::String::fromUTF8 (json, size)); }
} // namespace

juce::Array<InputMap> builtInInputMaps()
{
    return { builtIn (BinaryData::general_midi_json, BinaryData::general_midi_jsonSize),
             builtIn (BinaryData::roland_v_drums_json, BinaryData::roland_v_drums_jsonSize),
             builtIn (BinaryData::alesis_json, BinaryData::alesis_jsonSize),
             builtIn (BinaryData::yamaha_dtx_json, BinaryData::yamaha_dtx_jsonSize) };
}

juce::File userInputMapFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvo Zuze/Trumbel/Maps");
}

juce::Array<InputMap> findInputMapsIn (const juce::File& userFolder)
{
    auto maps = builtInInputMaps();
    if (! userFolder.isDirectory())
        return maps;
    auto files = userFolder.findChildFiles (juce::File::findFiles, false, "*.json");
    files.sort();
    for (const auto& file : files)
    {
        auto map = readInputMapFile (file);
        const bool taken = std::any_of (maps.begin(),
                                        maps.end(),
                                        [&map] (const InputMap& other) { return other.name == map.name; });
        if (map.usable() && taken)
            map.problem = "Eine andere Map heisst schon \"" + map.name + "\".";
        maps.add (map);
    }
    return maps;
}

juce::Array<InputMap> findInputMaps() { return findInputMapsIn (userInputMapFolder()); }

InputMap inputMapNamed (const juce::Array<InputMap>& maps, const juce::String& name)
{
    for (const auto& map : maps)
        if (map.usable() && map.name == name)
            return map;
    InputMap generalMidi;
    generalMidi.name = generalMidiMapName;
    return generalMidi;
}
} // namespace drums
