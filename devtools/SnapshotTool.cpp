// trumbel-snapshots: writes PNG pictures of the editor's controls for review.

#include "Snapshots.h"
#include "kits/DrumVocabulary.h"
#include "stage/DrumStage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace gm = drums::gm;

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

/** "@2x.png", or "@0.75x.png" for the smallest window. */
juce::String scaleSuffix (float scale) { return "@" + juce::String (scale, scale < 1.0f ? 2 : 0) + "x.png"; }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Aufruf: trumbel-snapshots ORDNER\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder =
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    bool written = folder.createDirectory();
    const std::vector<std::pair<int, int>> groove = { { gm::kick, 127 },         { gm::snare, 100 },
                                                      { gm::hiHatHalfOpen, 90 }, { gm::ride, 110 },
                                                      { gm::tom1, 80 },          { gm::tom2, 120 },
                                                      { gm::floorTom, 127 },     { gm::cowbell, 70 } };
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto suffix = scaleSuffix (scale);
        written = written
            && writePng (snapshots::keyboard (nullptr, {}, -1, scale),
                         folder.getChildFile ("keyboard-no-kit" + suffix))
            && writePng (
                      snapshots::keyboard (snapshots::sampleKit(), { gm::snare, gm::hiHatClosed }, 45, scale),
                      folder.getChildFile ("keyboard-kit-pressed-hovered" + suffix))
            && writePng (snapshots::keyStates (scale), folder.getChildFile ("key-states" + suffix))
            && writePng (snapshots::controls (scale, true), folder.getChildFile ("controls" + suffix))
            && writePng (snapshots::stageAfterHits (
                             { { gm::snare, 127 }, { gm::crash1, 127 }, { gm::hiHatOpen, 100 } },
                             -1,
                             scale),
                         folder.getChildFile ("stage-snare-crash-open-hihat" + suffix))
            && writePng (snapshots::stageAfterHits (
                             { { gm::crash2, 120 }, { gm::crash2Choke, 100 }, { gm::splash, 110 } },
                             -1,
                             scale),
                         folder.getChildFile ("stage-choke-and-top-labels" + suffix))
            && writePng (snapshots::stageAfterHits ({}, DrumStage::Snare, scale),
                         folder.getChildFile ("stage-hover" + suffix))
            && writePng (snapshots::stageAfterHits ({}, -1, scale),
                         folder.getChildFile ("stage-at-rest" + suffix))
            && writePng (snapshots::editorAfterHits ({}, scale),
                         folder.getChildFile ("editor-at-rest" + suffix))
            && writePng (snapshots::editorAfterHits (groove, scale),
                         folder.getChildFile ("editor-kick-snare-hihat-ride-toms" + suffix));
    }
    // The editor's texts at all three sizes: the smallest window shows the design at 0.75.
    for (const float scale : { 0.75f, 1.0f, 2.0f })
        written = written
            && writePng (snapshots::editorAfterHits ({}, scale, OutputLayout::multi),
                         folder.getChildFile ("editor-multi-at-rest" + scaleSuffix (scale)))
            && writePng (snapshots::editorWithOwnKit (scale),
                         folder.getChildFile ("editor-own-kit" + scaleSuffix (scale)))
            && (scale >= 1.0f
                || writePng (snapshots::editorAfterHits ({}, scale),
                             folder.getChildFile ("editor-at-rest" + scaleSuffix (scale))));
    if (! written)
    {
        std::cerr << "Die Bilder konnten nicht geschrieben werden: " << folder.getFullPathName() << "\n";
        return 1;
    }
    std::cout << folder.getFullPathName() << "\n";
    return 0;
}
