#include "app/SettingsGuard.h"

#include "kits/PlainXml.h"
#include "kits/RegularFile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
/** The wrapper writes a few kilobytes: the devices, and the saved state. */
constexpr juce::int64 maxSettingsBytes = 1024 * 1024;

/** Settings nest three levels deep (PROPERTIES, VALUE, the device setup's XML). */
constexpr int maxSettingsNesting = 16;

/** The text as JUCE's XML reader sees a file: bytes in UTF-8, a UTF-8 byte order mark
    skipped. UTF-16, which the wrapper never writes, is left to fail the check. */
juce::String xmlTextOf (const juce::MemoryBlock& bytes)
{
    const auto* start = static_cast<const char*> (bytes.getData());
    auto size = static_cast<int> (bytes.getSize());
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        size -= 3;
    }
    return juce::String::fromUTF8 (start, size);
}

/** Whether the wrapper's decoding (MemoryBlock::fromBase64Encoding) can take the text: it
    must be just what MemoryBlock::toBase64Encoding writes. The size before the dot is
    checked first, since the decoder allocates it unchecked. */
bool isBase64Block (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');
    const auto sizeText = text.substring (0, dot);
    if (dot <= 0 || dot > 9 || ! sizeText.containsOnly ("0123456789")
        || sizeText.getLargeIntValue() > text.length())
        return false;
    juce::MemoryBlock block;
    return block.fromBase64Encoding (text) && block.toBase64Encoding() == text;
}

/** The value that JUCE's PropertiesFile reads from a VALUE element. */
juce::String propertyValueOf (const juce::XmlElement& value)
{
    if (const auto* element = value.getFirstChildElement())
        return element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return value.getStringAttribute ("val");
}

/** Renames the file so that the wrapper starts without it; a link is renamed, not what it
    points to. */
void setAside (const juce::File& settings)
{
    settings.moveFileTo (
        settings.getSiblingFile (settings.getFileName() + ".unreadable").getNonexistentSibling (false));
}

/** Whether the wrapper can take the value. A saved state must decode, and a value that
    begins like XML is parsed (the devices' setup at start, and every value whenever the
    file is written again), so it must be plain XML. */
bool isReadableValue (const juce::String& name, const juce::String& value)
{
    if (name == "filterState")
        return isBase64Block (value);
    return ! value.trimStart().startsWithChar ('<') || drums::isPlainXml (value, maxSettingsNesting);
}

/** Takes every value out that the wrapper could not read; true when the file is fine now. */
bool dropUnreadableValues (const juce::File& settings, juce::XmlElement& properties)
{
    juce::Array<juce::XmlElement*> unreadable;
    for (auto* value : properties.getChildWithTagNameIterator ("VALUE"))
        if (! isReadableValue (value->getStringAttribute ("name"), propertyValueOf (*value)))
            unreadable.add (value);
    if (unreadable.isEmpty())
        return true;
    for (auto* value : unreadable)
        properties.removeChildElement (value, true);
    return properties.writeTo (settings);
}
} // namespace

juce::PropertiesFile::Options standaloneSettings (const juce::String& programName)
{
    // As JUCE's own standalone application (juce_audio_plugin_client_Standalone.cpp) sets
    // them, so that the program keeps the settings file it always had.
    juce::PropertiesFile::Options options;
    options.applicationName = programName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options;
}

void guardSettingsFile (const juce::File& settings)
{
    if (! settings.exists())
        return;
    const auto bytes = drums::readRegularFile (settings, maxSettingsBytes);
    const auto text = bytes ? xmlTextOf (*bytes) : juce::String();
    if (! drums::isPlainXml (text, maxSettingsNesting))
    {
        setAside (settings);
        return;
    }
    const auto properties = juce::parseXML (text);
    if (properties == nullptr || ! dropUnreadableValues (settings, *properties))
        setAside (settings);
}
