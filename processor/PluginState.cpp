#include "processor/TrumbelProcessor.h"

#include "kits/NumberText.h"

void TrumbelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (! state.isValid())
        return;
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TrumbelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;
    // JUCE reads the value of every child that names a parameter as a number, whatever the
    // child's tag, and overflows on exponents of many digits.
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value"))
            child->setAttribute (
                "value",
                drums::withBoundedExponents (child->getStringAttribute ("value").toStdString()));

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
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
