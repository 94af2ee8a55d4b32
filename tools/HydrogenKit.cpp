#include "HydrogenKit.h"

#include "RegularFile.h"
#include "UntrustedDocuments.h"
#include "kits/NumberText.h"

#include <cmath>

namespace hydrogen
{
namespace
{
// The largest description of a real kit is a few hundred kilobytes.
constexpr size_t maxDescriptionBytes = 4 * 1024 * 1024;

const juce::XmlElement* child (const juce::XmlElement& parent, const char* name)
{
    for (const auto* element : parent.getChildIterator())
        if (element->hasTagNameIgnoringNamespace (name))
            return element;
    return nullptr;
}

juce::String childText (const juce::XmlElement& parent, const char* name)
{
    const auto* element = child (parent, name);
    return element != nullptr ? element->getAllSubText().trim() : juce::String();
}

/** A finite number from the child's text, else the fallback. */
double childNumber (const juce::XmlElement& parent, const char* name, double fallback)
{
    const auto text = childText (parent, name);
    if (text.isEmpty())
        return fallback;
    const auto value = juce::String (drums::withBoundedExponents (text.toStdString())).getDoubleValue();
    return std::isfinite (value) ? value : fallback;
}

int childInteger (const juce::XmlElement& parent, const char* name, int fallback)
{
    const auto value = childNumber (parent, name, fallback);
    return std::abs (value) < 1.0e6 ? static_cast<int> (value) : fallback;
}

class InstrumentReader
{
public:
    InstrumentReader (const juce::File& kitFolder, juce::StringArray& kitNotes)
        : folder (kitFolder), notes (kitNotes)
    {
    }

    Instrument read (const juce::XmlElement& element)
    {
        Instrument instrument;
        instrument.name = childText (element, "name");
        if (instrument.name.isEmpty())
            instrument.name = "Instrument " + childText (element, "id");
        instrument.gain = childNumber (element, "volume", 1.0) * childNumber (element, "gain", 1.0);
        instrument.pan = pan (element);
        instrument.muteGroup = childInteger (element, "muteGroup", -1);
        instrument.midiOutNote = childInteger (element, "midiOutNote", -1);

        // Old kits name one file per instrument, newer ones list layers, the newest wrap
        // those in one instrumentComponent per microphone.
        addComponent (instrument, element, 1.0);
        for (const auto* wrapper : element.getChildIterator())
            if (wrapper->hasTagNameIgnoringNamespace ("instrumentComponent"))
                addComponent (instrument, *wrapper, childNumber (*wrapper, "gain", 1.0));
        if (instrument.components.empty() && child (element, "filename") != nullptr)
        {
            Component single;
            addLayer (single, instrument.name, element);
            if (! single.layers.empty())
                instrument.components.push_back (std::move (single));
        }
        return instrument;
    }

private:
    const juce::File& folder;
    juce::StringArray& notes;

    static double pan (const juce::XmlElement& element)
    {
        if (child (element, "pan") != nullptr)
            return juce::jlimit (-1.0, 1.0, childNumber (element, "pan", 0.0));
        // Older kits keep a gain per side, the louder side at 1.
        return juce::jlimit (-1.0,
                             1.0,
                             childNumber (element, "pan_R", 1.0) - childNumber (element, "pan_L", 1.0));
    }

    void addComponent (Instrument& instrument, const juce::XmlElement& parent, double gain)
    {
        Component component;
        component.gain = gain;
        for (const auto* layer : parent.getChildIterator())
            if (layer->hasTagNameIgnoringNamespace ("layer"))
                addLayer (component, instrument.name, *layer);
        if (! component.layers.empty())
            instrument.components.push_back (std::move (component));
    }

    void addLayer (Component& component, const juce::String& instrumentName, const juce::XmlElement& element)
    {
        const auto name = childText (element, "filename");
        if (name.isEmpty())
            return;
        const auto file = folder.getChildFile (name.replaceCharacter ('\\', '/'));
        if (! file.isAChildOf (folder))
        {
            notes.add (juce::String::fromUTF8 ("Sample außerhalb des Kit-Ordners ausgelassen: ") + name + " ("
                       + instrumentName + ")");
            return;
        }
        if (! file.existsAsFile())
        {
            notes.add ("Sample fehlt: " + name + " (" + instrumentName + ")");
            return;
        }
        if (! drums::isRegularFile (file))
        {
            notes.add (juce::String::fromUTF8 ("Sample ist keine gewöhnliche Datei, ausgelassen: ") + name
                       + " (" + instrumentName + ")");
            return;
        }
        Layer layer;
        layer.file = file;
        layer.min = juce::jlimit (0.0, 1.0, childNumber (element, "min", 0.0));
        layer.max = juce::jlimit (layer.min, 1.0, childNumber (element, "max", 1.0));
        layer.gain = juce::jmax (0.0, childNumber (element, "gain", 1.0));
        layer.pitch = juce::jlimit (-48.0, 48.0, childNumber (element, "pitch", 0.0));
        component.layers.push_back (layer);
    }
};

juce::String licenseText (const juce::XmlElement& root)
{
    const auto license = childText (root, "license");
    return license.isNotEmpty() ? license : childText (root, "licence");
}
} // namespace

std::optional<Kit> readKit (const juce::File& folder, juce::String& error)
{
    const auto file = folder.getChildFile ("drumkit.xml");
    if (! file.exists() || file.isDirectory())
    {
        error = "Kein Hydrogen-Kit: drumkit.xml fehlt in " + folder.getFullPathName();
        return std::nullopt;
    }
    juce::String problem;
    const auto root = untrusted::readXml (file, maxDescriptionBytes, problem);
    if (root == nullptr || ! root->hasTagNameIgnoringNamespace ("drumkit_info"))
    {
        error = "drumkit.xml ist kein lesbares Hydrogen-Kit: " + file.getFullPathName()
            + (problem.isNotEmpty() ? " (" + problem + ")" : juce::String());
        return std::nullopt;
    }

    Kit kit;
    kit.name = childText (*root, "name");
    kit.author = childText (*root, "author");
    kit.license = licenseText (*root);
    kit.info = childText (*root, "info");
    InstrumentReader reader (folder, kit.notes);
    if (const auto* list = child (*root, "instrumentList"))
        for (const auto* element : list->getChildIterator())
            if (element->hasTagNameIgnoringNamespace ("instrument"))
            {
                auto instrument = reader.read (*element);
                if (instrument.components.empty())
                    kit.notes.add ("Instrument ohne Samples ausgelassen: " + instrument.name);
                else
                    kit.instruments.push_back (std::move (instrument));
            }
    return kit;
}
} // namespace hydrogen
