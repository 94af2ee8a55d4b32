#pragma once

#include "kits/Kit.h"
#include "processor/OutputBuses.h"

#include <juce_graphics/juce_graphics.h>

/** Pictures of the editor's controls for people to review, drawn offscreen. */
namespace snapshots
{
/** The drum keyboard at 1068 × 132, showing the kit (none when empty) with the notes
    held down, at the scale. With a hovered note (not -1) the keyboard opens as a window
    and the pointer rests on that key, which needs an X server. */
juce::Image keyboard (std::shared_ptr<const drums::Kit> kit,
                      const std::vector<int>& pressed,
                      int hovered,
                      float scale);

/** One white and one black key in every state: unmapped, mapped, hovered, pressed, each
    without and with a kit. */
juce::Image keyStates (float scale);

/** A panel of knobs (bipolar at centre and at +0.5, unipolar at 0 and 0.7, disabled, the
    thin and the thick variant, and one more) and a combo box, in the editor's look and
    feel. With hovering, the panel opens as a window and the pointer rests on the last
    knob, which needs an X server. */
juce::Image controls (float scale, bool hovering);

/** The drum stage at the scale, three animation steps after the notes (with their
    velocities) were played, optionally with the pointer's outline on a piece. */
juce::Image stageAfterHits (const std::vector<std::pair<int, int>>& hits, int hoveredPiece, float scale);

/** The whole editor of the instrument with the layout in a window of 1100 × 800 times the
    scale, with the sample kit on the stage, three animation steps after the notes (with
    their velocities) were played. */
juce::Image editorAfterHits (const std::vector<std::pair<int, int>>& hits,
                             float scale,
                             OutputLayout layout = OutputLayout::stereo);

/** The whole editor at the scale with an own kit that uses opcodes the engine does not
    play, as the information line and its warning show it. */
juce::Image editorWithOwnKit (float scale);

/** A kit that maps the usual drum notes, for the pictures. */
std::shared_ptr<const drums::Kit> sampleKit();
} // namespace snapshots
