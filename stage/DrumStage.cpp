#include "stage/DrumStage.h"

#include "editor/Orvo.h"
#include "kits/DrumVocabulary.h"
#include "processor/TrumbelProcessor.h"
#include "stage/StageGeometry.h"

namespace gm = drums::gm;

namespace
{
using namespace stage;

const char* const titles[] = { "China", "Ride", "Crash 2", "Splash", "Crash 1", "Floor Tom", "Tom 2",
                               "Tom 1", "Kick", "Cowbell", "Snare",  "HiHat",   "HiHat" };

/** The note that decides whether the loaded kit has the piece. */
constexpr int pieceNote[] = { gm::china,    gm::ride,        gm::crash2,     gm::splash, gm::crash1,
                              gm::floorTom, gm::tom2,        gm::tom1,       gm::kick,   gm::cowbell,
                              gm::snare,    gm::hiHatClosed, gm::hiHatClosed };

constexpr DrumStage::Piece hitTestOrder[] = {
    DrumStage::HiHatTop, DrumStage::Snare,  DrumStage::Cowbell,  DrumStage::Kick,
    DrumStage::Tom1,     DrumStage::Tom2,   DrumStage::FloorTom, DrumStage::Crash1,
    DrumStage::Splash,   DrumStage::Crash2, DrumStage::Ride,     DrumStage::China,
};

/** The point's normalised radius in a tilted ellipse: 0 at the centre, 1 on the outline. */
float ellipseRadius (juce::Point<float> p, float cx, float cy, float rx, float ry, float tilt)
{
    const auto turned =
        p.transformedBy (juce::AffineTransform::rotation (juce::degreesToRadians (-tilt), cx, cy));
    const float x = (turned.x - cx) / rx;
    const float y = (turned.y - cy) / ry;
    return std::sqrt (x * x + y * y);
}

juce::Rectangle<float> cymbalBounds (const CymbalGeo& g, bool withClutch)
{
    const float s = std::abs (std::sin (juce::degreesToRadians (g.tilt)));
    const auto box = juce::Rectangle<float> (g.cx - g.rx,
                                             g.cy - g.ry - g.rx * s,
                                             2.0f * g.rx,
                                             2.0f * g.ry + 2.0f * g.rx * s)
                         .expanded (8.0f, 10.0f);
    // Room above the cymbal for the stand's top, or for the hi-hat's pull rod and clutch.
    const float top = g.cy - g.ry - (withClutch ? 70.0f : 14.0f);
    return box.withTop (top).withHeight (juce::jmax (0.0f, box.getBottom() - top));
}

juce::Rectangle<float> drumBounds (const DrumGeo& g, bool reachesFloor)
{
    const float s = std::abs (std::sin (juce::degreesToRadians (g.tilt)));
    auto box =
        juce::Rectangle<float> (g.cx - g.rx, g.cy - g.ry, 2.0f * g.rx, 2.0f * g.ry + g.depth).expanded (8.0f);
    if (reachesFloor)
        box.setBottom (stageHeight);
    return box.expanded (g.depth * s, 0.0f);
}

juce::Path cymbalHitArea (const CymbalGeo& g)
{
    juce::Path path;
    path.addEllipse (-g.rx - 3.0f, -g.ry - 4.0f, 2.0f * g.rx + 6.0f, 2.0f * g.ry + 8.0f);
    path.applyTransform (
        juce::AffineTransform::rotation (juce::degreesToRadians (g.tilt)).translated (g.cx, g.cy));
    return path;
}

juce::Path drumHitArea (const DrumGeo& g)
{
    juce::Path path;
    path.addEllipse (g.cx - g.rx - 3.0f, g.cy - g.ry - 3.0f, 2.0f * g.rx + 6.0f, 2.0f * g.ry + 6.0f);
    path.addRectangle (g.cx - g.rx - 3.0f, g.cy, 2.0f * g.rx + 6.0f, g.depth);
    path.addEllipse (g.cx - g.rx - 3.0f, g.cy + g.depth - g.ry, 2.0f * g.rx + 6.0f, 2.0f * g.ry);
    path.applyTransform (
        juce::AffineTransform::rotation (juce::degreesToRadians (g.tilt), g.cx, g.cy + g.depth));
    return path;
}

bool insidePedal (juce::Point<float> p)
{
    return p.x >= hihatPedal.getX() && p.y >= hihatPedal.getY() && p.x < hihatPedal.getRight()
        && p.y < hihatPedal.getBottom();
}

// How the tooltip names the gesture for the alternative note (see mouseDown): Linux and
// Windows keyboards have no option key, and the right button works everywhere.
#if JUCE_MAC
const char* const alternativeGesture = "  ·  ⌥-Klick: ";
#else
const char* const alternativeGesture = "  ·  Rechtsklick: ";
#endif
} // namespace

const CymbalGeo* DrumStage::cymbalGeometry (int piece)
{
    switch (piece)
    {
        case China:
            return &chinaGeo;
        case Ride:
            return &rideGeo;
        case Crash2:
            return &crash2Geo;
        case Splash:
            return &splashGeo;
        case Crash1:
            return &crash1Geo;
        case HiHatBottom:
        case HiHatTop:
            return &hihatGeo;
        default:
            return nullptr;
    }
}

const DrumGeo* DrumStage::drumGeometry (int piece)
{
    switch (piece)
    {
        case FloorTom:
            return &floorTomGeo;
        case Tom2:
            return &tom2Geo;
        case Tom1:
            return &tom1Geo;
        case Snare:
            return &snareGeo;
        default:
            return nullptr;
    }
}

DrumStage::DrumStage (TrumbelProcessor& owner) : processor (owner)
{
    // Hits from before the stage existed are not shown.
    for (size_t note = 0; note < seenHits.size(); ++note)
        seenHits[note] = processor.engine.hitCount[note].load();
    setOpaque (false);
    startTimerHz (60);
}

DrumStage::~DrumStage() = default;

void DrumStage::setKit (std::shared_ptr<const drums::Kit> newKit,
                        juce::String newFinish,
                        juce::String newKitName)
{
    kit = std::move (newKit);
    finish = std::move (newFinish);
    kitName = std::move (newKitName);
    layersDirty = true;
    repaint();
}

juce::String DrumStage::pieceTitle (int piece)
{
    return piece >= 0 && piece < numPieces ? titles[piece] : "";
}

bool DrumStage::isPresent (int piece) const { return drums::isMapped (kit.get(), pieceNote[piece]); }

juce::Rectangle<float> DrumStage::pieceBounds (Piece piece)
{
    if (const auto* cymbal = cymbalGeometry (piece))
        return cymbalBounds (*cymbal, piece == HiHatTop);
    if (const auto* drum = drumGeometry (piece))
        return drumBounds (*drum, piece == FloorTom);
    if (piece == Kick)
        return { 396.0f, 176.0f, 276.0f, 224.0f };
    if (piece == Cowbell)
        return cowbellArea.expanded (10.0f);
    return {};
}

juce::Path DrumStage::hitArea (Piece piece) const
{
    juce::Path path;
    if (const auto* cymbal = cymbalGeometry (piece))
    {
        path = cymbalHitArea (*cymbal);
        if (piece == HiHatTop)
            path.addRectangle (hihatPedal);
    }
    else if (const auto* drum = drumGeometry (piece))
        path = drumHitArea (*drum);
    else if (piece == Kick)
        path.addEllipse (kickCentreX - kickHitRadius,
                         kickCentreY - kickHitRadius,
                         2 * kickHitRadius,
                         2 * kickHitRadius);
    else if (piece == Cowbell)
        path.addRectangle (cowbellArea.expanded (3.0f));
    return path;
}

int DrumStage::pieceAt (juce::Point<float> point) const
{
    for (const auto piece : hitTestOrder)
        if (hitArea (piece).contains (point))
            return piece;
    return -1;
}

int DrumStage::noteAt (juce::Point<float> point, bool alternative) const
{
    const int piece = pieceAt (point);
    if (piece < 0 || ! isPresent (piece))
        return -1;
    const auto ifMapped = [this] (int note, int otherwise)
    { return drums::isMapped (kit.get(), note) ? note : otherwise; };
    const auto in = [point] (const CymbalGeo& g)
    { return ellipseRadius (point, g.cx, g.cy, g.rx, g.ry, g.tilt); };
    switch (piece)
    {
        case China:
            return alternative ? ifMapped (gm::chinaChoke, gm::china) : gm::china;
        case Ride:
            return alternative ? ifMapped (gm::ride2, gm::ride)
                               : (in (rideGeo) < 0.26f ? ifMapped (gm::rideBell, gm::ride) : gm::ride);
        case Crash2:
            return alternative ? ifMapped (gm::crash2Choke, gm::crash2) : gm::crash2;
        case Splash:
            return gm::splash;
        case Crash1:
            return alternative ? ifMapped (gm::crash1Choke, gm::crash1) : gm::crash1;
        case FloorTom:
            return alternative ? ifMapped (gm::floorTomLow, gm::floorTom) : gm::floorTom;
        case Tom2:
            return alternative ? ifMapped (gm::tom2Low, gm::tom2) : gm::tom2;
        case Tom1:
            return alternative ? ifMapped (gm::tom1High, gm::tom1) : gm::tom1;
        case Kick:
            return alternative ? ifMapped (gm::kick2, gm::kick) : gm::kick;
        case Cowbell:
            return gm::cowbell;
        case Snare:
        {
            const CymbalGeo head{ snareGeo.cx, snareGeo.cy, snareGeo.rx, snareGeo.ry, snareGeo.tilt };
            if (alternative)
                return ifMapped (gm::sidestick, gm::snare);
            return in (head) > 0.8f && point.y < 296.0f ? ifMapped (gm::snareRim, gm::snare) : gm::snare;
        }
        case HiHatTop:
            if (insidePedal (point))
                return ifMapped (gm::hiHatPedal, gm::hiHatClosed);
            if (alternative)
                return ifMapped (gm::hiHatHalfOpen, gm::hiHatClosed);
            return in (hihatGeo) > 0.72f ? ifMapped (gm::hiHatOpen, gm::hiHatClosed) : gm::hiHatClosed;
        default:
            return gm::hiHatClosed;
    }
}

juce::String DrumStage::describe (int note) const
{
    juce::String name;
    if (kit != nullptr && note >= 0 && note <= 127)
        name = kit->noteLabels[static_cast<size_t> (note)];
    if (name.isEmpty() && (kit == nullptr || (note >= 0 && note <= 127)))
        name = drums::drumNoteName (note);
    return name + juce::String::fromUTF8 (" · ") + interfaceNoteName (note) + " (" + juce::String (note)
        + ")";
}

void DrumStage::mouseMove (const juce::MouseEvent& event)
{
    const auto point = event.position;
    const int piece = pieceAt (point);
    const int newHover = piece >= 0 && isPresent (piece) ? piece : -1;
    if (newHover != hover)
    {
        hover = newHover;
        repaint();
    }
    if (piece < 0)
        setTooltip ({});
    else if (! isPresent (piece))
        setTooltip (pieceTitle (piece) + juce::String::fromUTF8 (" – in diesem Kit nicht vorhanden"));
    else
    {
        const int plain = noteAt (point, false);
        const int alternative = noteAt (point, true);
        auto text = describe (plain);
        if (alternative != -1 && alternative != plain)
            text << juce::String::fromUTF8 (alternativeGesture) << describe (alternative);
        setTooltip (text);
    }
}

void DrumStage::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void DrumStage::mouseDown (const juce::MouseEvent& event)
{
    // The popup-menu test counts control only on the Mac, and many window managers keep
    // the option (alt) click for themselves: control, option and the right button all ask.
    const bool alternative = event.mods.isCtrlDown() || event.mods.isAltDown() || event.mods.isPopupMenu();
    const int note = noteAt (event.position, alternative);
    if (note < 0)
        return;
    // Higher up the piece is a harder hit: 127 at the top edge, 72 at the bottom.
    const auto bounds = hitArea (static_cast<Piece> (pieceAt (event.position))).getBounds();
    const float rel = (event.position.y - bounds.getY()) / juce::jmax (bounds.getHeight(), 1.0f);
    const float raw = rel < 0.0f ? 127.0f : 72.0f + 55.0f * (1.0f - juce::jmin (rel, 1.0f));
    const int velocity = juce::jlimit (40, 127, juce::roundToInt (raw));
    processor.keyboardState.noteOn (10, note, static_cast<float> (velocity) / 127.0f);
    processor.keyboardState.noteOff (10, note, 0.0f);
}

juce::String DrumStage::statusText() const
{
    juce::String error;
    {
        const juce::ScopedLock lock (processor.stateLock);
        error = processor.loadError;
    }
    // Read once: the loader may finish between two readings, and one message must not mix
    // the two states.
    const bool loading = processor.loading.load();
    if (! loading && kit != nullptr)
        return error;
    if (error.isNotEmpty())
        return error;
    return loading ? juce::String::fromUTF8 ("Kit wird geladen …")
                   : juce::String ("Kein Kit gefunden. Installiere die Kits oder lade ein eigenes SFZ-Kit.");
}

void DrumStage::paintStatus (juce::Graphics& g) const
{
    const auto text = statusText();
    if (text.isEmpty())
        return;
    const auto font = orvo::font (13.0f, 1);
    const float w = juce::GlyphArrangement::getStringWidth (font, text) + 30.0f;
    const juce::Rectangle<float> box (534.0f - w / 2.0f, 7.0f, w, 30.0f);
    g.setColour (orvo::navyDeep.withAlpha (static_cast<juce::uint8> (0xd9)));
    g.fillRoundedRectangle (box, 15.0f);
    g.setColour (orvo::sky);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, true);
}

void DrumStage::resized() { layersDirty = true; }
