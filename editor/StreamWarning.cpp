#include "editor/TrumbelEditor.h"
#include "processor/TrumbelProcessor.h"

namespace
{
juce::String countOf (uint32_t count, const char* one, const char* many)
{
    return juce::String (count) + " " + juce::String::fromUTF8 (count == 1 ? one : many);
}

/** The loaded kit's streamed samples whose rest could not be read. */
uint32_t unreadableSamples (TrumbelProcessor& processor)
{
    std::shared_ptr<const drums::Kit> kit;
    {
        const juce::ScopedLock lock (processor.stateLock);
        kit = processor.loadedKit;
    }
    uint32_t count = 0;
    if (kit != nullptr)
        for (const auto& sample : kit->samples)
            count += sample->stream != nullptr && sample->stream->hasFailed() ? 1 : 0;
    return count;
}
} // namespace

/** Quiet until the first trouble, then a short count in the warning colour, explained by
    its tooltip: what was missed, and what helps. */
void TrumbelEditor::showStreamWarning()
{
    const auto underruns = processor.engine.underruns.load();
    const auto problems = unreadableSamples (processor);
    juce::StringArray texts, tips;
    if (underruns > 0)
    {
        texts.add (countOf (underruns, "Aussetzer", "Aussetzer"));
        tips.add (
            juce::String::fromUTF8 ("Trumbel liest lange Samples beim Spielen von der Festplatte nach. ")
            + countOf (underruns, "Mal", "Mal")
            + juce::String::fromUTF8 (" kam eine Stimme dem Lesen zuvor und spielte kurz Stille. Eine "
                                      "schnellere Platte oder mehr Speicher (TRUMBEL_STREAM_MEMORY_MB) "
                                      "hilft."));
    }
    if (problems > 0)
    {
        texts.add (countOf (problems, "Sample unlesbar", "Samples unlesbar"));
        tips.add (countOf (problems,
                           "Sample-Datei fehlte beim Nachladen oder hatte sich seit dem Laden des Kits "
                           "verändert; ihr Rest bleibt stumm, bis das Kit neu geladen wird.",
                           "Sample-Dateien fehlten beim Nachladen oder hatten sich seit dem Laden des Kits "
                           "verändert; ihre Reste bleiben stumm, bis das Kit neu geladen wird."));
    }
    const auto text = texts.joinIntoString (juce::String::fromUTF8 (" · "));
    if (text == streamWarning.getText() && streamWarning.isVisible() == text.isNotEmpty())
        return;
    streamWarning.setText (text, juce::dontSendNotification);
    streamWarning.setTooltip (tips.joinIntoString ("\n"));
    streamWarning.setVisible (text.isNotEmpty());
    layoutInfoLine();
}
