#include "processor/TrumbelProcessor.h"

#include "kits/NumberText.h"
#include "kits/PlainXml.h"

#include <cmath>

namespace
{
/** A saved state is a few kilobytes of text; a limit far above that keeps a host's or a
    file's garbage from freezing the restore. */
constexpr int maxStateTextBytes = 1024 * 1024;

/** The state nests two levels deep; the rest is room for what later versions may add. */
constexpr int maxStateNesting = 16;

/** The XML text inside the framework's wrapper for state data, cut as getXmlFromBinary
    cuts it (at most the stated count, never more than the data holds); empty when the
    data is no wrapper or its text is far too long for a saved state. */
juce::String wrappedXmlText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};
    const auto statedLength =
        static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    const auto length = std::min (sizeInBytes - 8, statedLength);
    if (length <= 0 || length > maxStateTextBytes)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, length);
}

/** JUCE's number reader takes "nan" and "inf" (any letter case, after white space and one
    sign) for values that no parameter may hold. Digits with a huge exponent are a number
    all the same and end at the range's limits. */
bool namesNonFiniteNumber (const juce::String& value)
{
    auto text = value.trimStart();
    if (text.startsWithChar ('-') || text.startsWithChar ('+'))
        text = text.substring (1);
    return text.startsWithIgnoreCase ("nan") || text.startsWithIgnoreCase ("inf");
}

/** The saved tree as the parameters may take it. JUCE reads the value of every child that
    names a parameter as a number, whatever the child's tag. A value that is no finite
    number is replaced by the parameter's current value (a child without a value would
    give the parameter its default), and exponents of many digits are shortened, since
    JUCE's reader overflows on them. */
juce::ValueTree restorableState (const juce::XmlElement& xml,
                                 const juce::AudioProcessorValueTreeState& parameters)
{
    auto state = juce::ValueTree::fromXml (xml);
    for (auto child : state)
    {
        if (! child.hasProperty ("value"))
            continue;
        const auto value = child.getProperty ("value").toString();
        if (! namesNonFiniteNumber (value))
            child.setProperty ("value",
                               juce::String (drums::withBoundedExponents (value.toStdString())),
                               nullptr);
        else if (const auto* current = parameters.getRawParameterValue (child.getProperty ("id").toString()))
            child.setProperty ("value", current->load(), nullptr);
    }
    return state;
}
} // namespace

void TrumbelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    if (! state.isValid())
        return;
    // A host may set a parameter to NaN; such a value is never saved, and a restore gives
    // the parameter its default instead.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (! std::isfinite (static_cast<double> (state.getChild (i).getProperty ("value"))))
            state.removeChild (i, nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TrumbelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's XML reader recurses once per nested element; it sees only plain, shallow text.
    const auto text = wrappedXmlText (data, sizeInBytes);
    if (! drums::isPlainXml (text, maxStateNesting))
        return;
    const auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    parameters.replaceState (restorableState (*xml, parameters));
    // A state from before there were maps plays General MIDI, and so does one whose map is
    // gone; a state that names a map names the one that plays.
    const auto map = drums::inputMapNamed (inputMaps, getSelectedInputMap());
    inputMapping.offer (map.table);
    if (parameters.state.hasProperty ("inputMap"))
        parameters.state.setProperty ("inputMap", map.name, nullptr);
    // The editor shows the map with the kit's news, and a state may keep the kit.
    kitChanged.sendChangeMessage();
    const auto kitId = parameters.state.getProperty ("kitId").toString();
    const auto kitPath = parameters.state.getProperty ("kitPath").toString();

    if (const auto kit = kitToRestore (kitId, kitPath))
    {
        if (kit->sfzFile.existsAsFile() && kit->id != getSelectedKit().id)
        {
            selectKit (*kit);
            return;
        }
    }
    // The state always names the kit that is really selected.
    const auto selected = getSelectedKit();
    parameters.state.setProperty ("kitId", selected.id, nullptr);
    parameters.state.setProperty ("kitPath",
                                  selected.builtIn ? juce::String() : selected.sfzFile.getFullPathName(),
                                  nullptr);
}

std::optional<drums::KitInfo> TrumbelProcessor::kitToRestore (const juce::String& kitId,
                                                              const juce::String& kitPath) const
{
    for (const auto& kit : kits)
        if (kit.id == kitId)
            return kit;
    if (kitPath.startsWithChar ('/') || kitPath.startsWithChar ('~'))
        return drums::infoForSfz (juce::File (kitPath));
    return std::nullopt;
}
