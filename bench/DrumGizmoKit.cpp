#include "DrumGizmoKit.h"

#include "DrumNoteMapping.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
int channelsOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? static_cast<int> (reader->numChannels) : 0;
}

juce::String instrumentXml (const hydrogen::Instrument& instrument, const juce::File& hydrogenKit)
{
    juce::XmlElement root ("instrument");
    root.setAttribute ("version", "2.0");
    root.setAttribute ("name", instrument.name);
    auto* samples = root.createNewChildElement ("samples");
    int number = 0;
    for (const auto& component : instrument.components)
        for (const auto& layer : component.layers)
        {
            // DrumGizmo picks the sample whose power lies nearest to the hit's velocity.
            auto* sample = samples->createNewChildElement ("sample");
            sample->setAttribute ("name", instrument.name + " " + juce::String (++number));
            sample->setAttribute ("power", (layer.min + layer.max) * 0.5 * layer.gain);
            const auto path = "../samples/" + layer.file.getRelativePathFrom (hydrogenKit);
            const bool stereo = channelsOf (layer.file) >= 2;
            for (const auto* channel : { "Left", "Right" })
            {
                auto* audio = sample->createNewChildElement ("audiofile");
                audio->setAttribute ("channel", channel);
                audio->setAttribute ("file", path);
                audio->setAttribute ("filechannel", stereo && juce::String (channel) == "Right" ? 2 : 1);
            }
        }
    return root.toString();
}

juce::String kitXml (const std::vector<std::pair<juce::String, juce::String>>& instruments,
                     const juce::String& name)
{
    juce::XmlElement root ("drumkit");
    root.setAttribute ("name", name);
    root.setAttribute ("version", "2.0");
    root.setAttribute ("samplerate", 44100);
    auto* channels = root.createNewChildElement ("channels");
    for (const auto* channel : { "Left", "Right" })
        channels->createNewChildElement ("channel")->setAttribute ("name", channel);
    auto* list = root.createNewChildElement ("instruments");
    for (const auto& [instrumentName, file] : instruments)
    {
        auto* instrument = list->createNewChildElement ("instrument");
        instrument->setAttribute ("name", instrumentName);
        instrument->setAttribute ("file", file);
        for (const auto* channel : { "Left", "Right" })
        {
            auto* map = instrument->createNewChildElement ("channelmap");
            map->setAttribute ("in", channel);
            map->setAttribute ("out", channel);
            map->setAttribute ("main", "true");
        }
    }
    return root.toString();
}
} // namespace

bool writeDrumGizmoKit (const juce::File& hydrogenKit, const juce::File& folder, juce::String& error)
{
    const auto kit = hydrogen::readKit (hydrogenKit, error);
    if (! kit)
        return false;
    const auto notes = assignDrumNotes (kit->instruments, {});

    folder.deleteRecursively();
    bool written = folder.getChildFile ("instruments").createDirectory()
        && hydrogenKit.createSymbolicLink (folder.getChildFile ("samples"), true);
    std::vector<std::pair<juce::String, juce::String>> instruments;
    juce::XmlElement midimap ("midimap");
    for (size_t i = 0; i < kit->instruments.size() && written; ++i)
    {
        if (notes[i] < 0)
            continue;
        const auto& instrument = kit->instruments[i];
        const auto file = "instruments/" + juce::String (static_cast<int> (i)) + ".xml";
        written = folder.getChildFile (file).replaceWithText (instrumentXml (instrument, hydrogenKit));
        instruments.emplace_back (instrument.name, file);
        auto* map = midimap.createNewChildElement ("map");
        map->setAttribute ("note", notes[i]);
        map->setAttribute ("instr", instrument.name);
    }
    written = written && folder.getChildFile ("drumkit.xml").replaceWithText (kitXml (instruments, kit->name))
        && folder.getChildFile ("midimap.xml").replaceWithText (midimap.toString());
    if (! written)
        error = "Das DrumGizmo-Kit konnte nicht geschrieben werden: " + folder.getFullPathName();
    return written;
}
