#include "editor/TrumbelEditor.h"
#include "kits/DrumVocabulary.h"
#include "kits/KitDiscovery.h"
#include "processor/TrumbelProcessor.h"

#include <algorithm>

namespace
{
constexpr int ownKitId = 999;
constexpr int chooseId = 1000;

bool existsAsFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

bool isOwnKitAvailable (const drums::KitInfo& kit) { return ! kit.builtIn && existsAsFile (kit.sfzFile); }

/** Kit files are written by anyone: only web addresses are opened, never files, scripts
    or other programs' schemes. */
bool isWebAddress (const juce::String& address)
{
    const auto lower = address.trim().toLowerCase();
    return (lower.startsWith ("https://") || lower.startsWith ("http://"))
        && juce::URL (address.trim()).isWellFormed();
}

juce::String infoLine (const drums::Kit& kit)
{
    const auto& info = kit.info;
    const auto dot = juce::String::fromUTF8 (" · ");
    auto text = info.name;
    if (info.author.isNotEmpty())
        text << dot << "Samples: " << info.author;
    if (info.license.isNotEmpty())
        text << dot << "Lizenz " << info.license << ", bearbeitet";
    if (! info.builtIn)
        text << dot << info.sfzFile.getFullPathName();
    if (kit.missingSamples > 0)
        text << dot << juce::String (kit.missingSamples) << " Samples fehlen";
    return text;
}

/** Tells the author of an own kit which of its opcodes do not play, so that a kit that sounds
    other than meant explains itself; the most used ones are named first. */
juce::String ignoredOpcodesText (const drums::Kit& kit)
{
    if (kit.info.builtIn || kit.ignoredOpcodes.empty())
        return {};
    auto byUse = kit.ignoredOpcodes;
    std::stable_sort (byUse.begin(),
                      byUse.end(),
                      [] (const auto& a, const auto& b) { return a.second > b.second; });
    constexpr size_t named = 8;
    juce::StringArray names;
    for (size_t i = 0; i < std::min (named, byUse.size()); ++i)
        names.add (byUse[i].first);
    auto list = names.joinIntoString (", ");
    if (byUse.size() > named)
        list << " und " << juce::String (byUse.size() - named) << " weitere";
    const auto count = byUse.size();
    return juce::String (count) + (count == 1 ? " Opcode dieses Kits wird" : " Opcodes dieses Kits werden")
        + juce::String::fromUTF8 (" nicht unterstützt: ") + list;
}
} // namespace

void TrumbelEditor::fillKitMenu()
{
    kitBox.clear (juce::dontSendNotification);
    // A kit without a name gets no item (a combo box item needs a text), but the later
    // kits keep their IDs.
    for (int k = 0; k < processor.kits.size(); ++k)
        if (processor.kits.getReference (k).name.isNotEmpty())
            kitBox.addItem (processor.kits.getReference (k).name, k + 1);
    const auto selected = processor.getSelectedKit();
    if (isOwnKitAvailable (selected))
    {
        kitBox.addSeparator();
        kitBox.addItem (selected.name + " (eigenes Kit)", ownKitId);
    }
    kitBox.addSeparator();
    kitBox.addItem (juce::String::fromUTF8 ("Eigenes SFZ-Kit laden …"), chooseId);

    int selectedId = 0;
    for (int k = 0; k < processor.kits.size(); ++k)
        if (processor.kits.getReference (k).id == selected.id)
            selectedId = k + 1;
    if (selectedId == 0 && isOwnKitAvailable (selected))
        selectedId = ownKitId;
    kitBox.setSelectedId (selectedId, juce::dontSendNotification);
    if (selectedId == 0 && processor.kits.isEmpty())
        kitBox.setTextWhenNothingSelected ("Keine Kits installiert");
}

void TrumbelEditor::kitPicked()
{
    const int id = kitBox.getSelectedId();
    if (id == chooseId)
        chooseOwnKit();
    else if (id >= 1 && id <= processor.kits.size())
    {
        const auto& kit = processor.kits.getReference (id - 1);
        if (kit.id != processor.getSelectedKit().id)
        {
            processor.selectKit (kit);
            stage.repaint(); // shows at once that the kit is loading
        }
    }
}

void TrumbelEditor::chooseOwnKit()
{
    chooser = std::make_unique<juce::FileChooser> (juce::String::fromUTF8 ("Drum-Kit im SFZ-Format wählen"),
                                                   juce::File(),
                                                   "*.sfz",
                                                   true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& finished)
                          { ownKitChosen (finished.getResult()); });
}

void TrumbelEditor::ownKitChosen (const juce::File& file)
{
    if (existsAsFile (file))
    {
        processor.selectKit (drums::infoForSfz (file));
        stage.repaint();
    }
    fillKitMenu();
}

void TrumbelEditor::refreshKit()
{
    std::shared_ptr<const drums::Kit> kit;
    {
        const juce::ScopedLock lock (processor.stateLock);
        kit = processor.loadedKit;
    }
    const auto finish =
        kit != nullptr && kit->info.finish.isNotEmpty() ? kit->info.finish : juce::String ("black");
    stage.setKit (kit, finish, kit != nullptr ? kit->info.name : juce::String());
    keyboard.kit = kit;
    keyboard.repaint();
    fillKitMenu();
    if (kit != nullptr)
        showKitInfo (*kit);
    else
        infoLink.setButtonText ({});
    showOpcodeWarning (kit.get());
    dimStrips (kit.get());
    content.repaint();
}

void TrumbelEditor::showKitInfo (const drums::Kit& kit)
{
    const auto& info = kit.info;
    infoLink.setButtonText (infoLine (kit));
    const auto address = isWebAddress (info.url) ? info.url.trim() : juce::String();
    infoLink.setURL (address.isNotEmpty() ? juce::URL (address) : juce::URL());
    auto tip = info.licenseUrl.isNotEmpty() ? address + "\n" + info.licenseUrl : address;
    for (const auto& line : { info.licenseText, ignoredOpcodesText (kit) })
        if (line.isNotEmpty())
            tip = tip.isEmpty() ? line : tip + "\n" + line;
    infoLink.setTooltip (tip);
    infoLink.setEnabled (address.isNotEmpty());
}

/** The tooltip names the opcodes; the line itself, in the palette's brightest warm colour,
    only invites a look, without crowding the information line. */
void TrumbelEditor::showOpcodeWarning (const drums::Kit* kit)
{
    const auto ignored = kit != nullptr ? ignoredOpcodesText (*kit) : juce::String();
    const auto count = kit != nullptr ? kit->ignoredOpcodes.size() : 0;
    opcodeWarning.setText (ignored.isEmpty() ? juce::String()
                                             : juce::String (count) + (count == 1 ? " Opcode" : " Opcodes")
                                   + juce::String::fromUTF8 (" nicht unterstützt"),
                           juce::dontSendNotification);
    opcodeWarning.setTooltip (ignored);
    opcodeWarning.setVisible (ignored.isNotEmpty());
    layoutInfoLine();
}

void TrumbelEditor::dimStrips (const drums::Kit* kit)
{
    std::array<bool, 9> lit{};
    for (int note = 0; note < 128; ++note)
        if (drums::isMapped (kit, note))
            lit[static_cast<size_t> (drums::channelForNote (note))] = true;
    for (size_t c = 0; c < strips.size(); ++c)
    {
        const float alpha = lit[c] ? 1.0f : 0.4f;
        auto& strip = strips[c];
        strip.play.setAlpha (alpha);
        strip.mute.setAlpha (alpha);
        for (auto& knob : strip.knobs)
            knob.slider.setAlpha (alpha);
    }
}
