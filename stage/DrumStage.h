#pragma once

#include "kits/Kit.h"
#include "stage/LayerRenderThread.h"
#include "stage/PieceMotion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

class TrumbelProcessor;
struct Finish;

namespace stage
{
struct CymbalGeo;
struct DrumGeo;
} // namespace stage

/** The painted drum kit: thirteen pieces that name and play the note under the pointer
    and move with every note the engine plays. Everything is in the stage's own units,
    1068 × 400; the editor scales the whole design.

    Where it lives: the kit, hit testing, notes and tooltips in DrumStage.cpp; the vector
    drawing of the pieces in PieceRendering.cpp and of the room in BackgroundRendering.cpp;
    the cached layers and paint() in LayerCache.cpp; motion, glow, hover and labels in
    StageAnimation.cpp. One paint pass: paint() draws the cached background and pieces,
    each moved by animationTransform(), then glow, hover, labels and the status line. */
class DrumStage : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    enum Piece
    {
        China,
        Ride,
        Crash2,
        Splash,
        Crash1,
        FloorTom,
        Tom2,
        Tom1,
        Kick,
        Cowbell,
        Snare,
        HiHatBottom,
        HiHatTop,
        numPieces
    };

    /** A cached picture of part of the stage. */
    struct Layer
    {
        juce::Image image;
        juce::Rectangle<float> area;
        /** The pixels of the image that are drawn: all but its fully transparent margins. */
        juce::Rectangle<int> visible;
    };

    /** The background and the thirteen piece pictures, all at one scale. */
    struct LayerSet
    {
        Layer background;
        std::array<Layer, numPieces> pieces;
        float scale = 0.0f;
    };

    // The kit shown, the pieces, hit testing and the notes of clicks (DrumStage.cpp).
    explicit DrumStage (TrumbelProcessor& owner);
    ~DrumStage() override;

    /** Shows the kit (empty: none) with its shell finish and its name on the bass drum. */
    void setKit (std::shared_ptr<const drums::Kit> newKit, juce::String newFinish, juce::String newKitName);

    static juce::String pieceTitle (int piece);
    /** The geometry of a cymbal piece (both hi-hat pieces: the hi-hat's), else null. */
    static const stage::CymbalGeo* cymbalGeometry (int piece);
    /** The geometry of a drum piece (toms and snare), else null. */
    static const stage::DrumGeo* drumGeometry (int piece);

    /** The area of the stage that the piece's picture covers. */
    static juce::Rectangle<float> pieceBounds (Piece piece);
    /** The clickable outline of the piece. */
    juce::Path hitArea (Piece piece) const;
    /** The piece under the point, or -1. */
    int pieceAt (juce::Point<float> point) const;
    /** The note that a click at the point plays (an alternative click: option, control
        or right button), or -1. */
    int noteAt (juce::Point<float> point, bool alternative) const;
    /** The name of a note for labels and tooltips. */
    juce::String describe (int note) const;
    /** The message over the stage: the load error, the load in progress, or that there is
        no kit; empty while a kit plays without error. */
    juce::String statusText() const;

    // Painting: the pieces (PieceRendering.cpp), the room (BackgroundRendering.cpp) and
    // the layer cache (LayerCache.cpp).
    /** Paints one piece in its resting pose, in stage units, in the kit's finish. */
    void renderPiece (juce::Graphics& g, Piece piece) const;
    /** Paints the room, the floor, the rug, the stands and the light, in stage units. */
    static void renderBackground (juce::Graphics& g);
    /** Renders the background and the thirteen piece layers at renderScale. */
    void renderLayers();
    /** Renders all fourteen pictures of a kit's look at the scale; safe on any thread, as
        it reads nothing of a stage. Nothing when abandoned part way. */
    static std::optional<LayerSet> renderLayerSet (const juce::String& finishKeyword,
                                                   const juce::String& name,
                                                   float scale,
                                                   const std::function<bool()>& abandoned);
    // Motion and labels (StageAnimation.cpp).
    /** Where the label of a hit on the piece sits, for a text box of that width. */
    juce::Rectangle<float> labelBox (int piece, float width) const;
    /** How a piece's picture moves with its latest hit (at rest: not at all). */
    juce::AffineTransform animationTransform (Piece piece) const;

    // Mouse and resizing in DrumStage.cpp, paint() in LayerCache.cpp, the animation
    // timer in StageAnimation.cpp.
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    TrumbelProcessor& processor;
    std::shared_ptr<const drums::Kit> kit;
    juce::String finish = "black";
    juce::String kitName;
    Layer background;
    std::array<Layer, numPieces> layers;
    float renderScale = 0.0f;
    bool layersDirty = true;
    /** The room with every piece at rest over it, dimmed where the kit lacks it: where
        nothing moves, paint copies this one picture. Empty until a paint needs it. */
    Layer restingKit;
    std::array<PieceMotion, numPieces> motion;
    std::array<int, 128> seenHits{};
    float hatOpen = 0.0f;
    float hatTarget = 0.0f;
    int hover = -1;
    bool wasAnimating = true;
    /** How a piece was drawn at the latest animation step, to tell what a step moved. */
    struct PieceLook
    {
        juce::AffineTransform movement;
        float glow = 0.0f;
        bool labelled = false;
    };
    std::array<PieceLook, numPieces> lookAtLastStep{};
    /** A piece's label as last painted. */
    struct ShownLabel
    {
        int note = -1;
        juce::Rectangle<float> box;
    };
    std::array<ShownLabel, numPieces> shownLabels{};
    /** What the latest animation step repainted: per piece the area of the piece, its glow
        and outline, and that of its label; empty where nothing changed. */
    std::array<juce::Rectangle<int>, 2 * numPieces> repaintedAreas{};
    /** The scale of the layers being rendered off the message thread; 0 when none is. */
    float pendingScale = 0.0f;
    LayerRenderThread layerRenderThread;

private:
    bool isPresent (int piece) const;
    void paintStatus (juce::Graphics& g) const;
    void paintGlow (juce::Graphics& g, Piece piece) const;
    void paintHover (juce::Graphics& g) const;
    void paintLabels (juce::Graphics& g);
    PieceLook lookNow (Piece piece) const;
    /** Where the piece, its glow and its hover outline lie at rest. */
    juce::Rectangle<float> reach (Piece piece) const;
    juce::Rectangle<float> labelArea (int piece) const;
    void repaintWhatMoved();

    static void paintPiece (juce::Graphics& g, Piece piece, const Finish& look, const juce::String& name);

    float currentRenderScale() const;
    void renderLayersAtCurrentScale();
    void followRenderScale();
    void useLayers (const LayerSet& set);
    void drawLayer (juce::Graphics& g, const Layer& layer, const juce::AffineTransform& movement) const;
    /** The thirteen pieces back to front, moved and glowing as now, or at rest. */
    void drawPieces (juce::Graphics& g, bool moved) const;
    void renderRestingKit();
    bool isAtRest (Piece piece) const;
    /** Limits drawing to the stage's rounded outline. */
    void clipToFrame (juce::Graphics& g) const;
};
