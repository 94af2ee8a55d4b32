#include "editor/Orvo.h"
#include "kits/DrumVocabulary.h"
#include "processor/TrumbelProcessor.h"
#include "stage/DrumStage.h"
#include "stage/StageGeometry.h"

namespace gm = drums::gm;

namespace
{
using namespace stage;

/** The piece a note moves, or -1. */
int pieceForNote (int note)
{
    switch (note)
    {
        case gm::kick2:
        case gm::kick:
            return DrumStage::Kick;
        case gm::sidestick:
        case gm::snare:
        case gm::snareRim:
        case gm::snareOff:
            return DrumStage::Snare;
        case gm::floorTomLow:
        case gm::floorTom:
        case gm::floorTomRim:
            return DrumStage::FloorTom;
        case gm::hiHatClosed:
        case gm::hiHatPedal:
        case gm::hiHatOpen:
        case gm::hiHatHalfOpen:
            return DrumStage::HiHatTop;
        case gm::tom2Low:
        case gm::tom2:
        case gm::tomRim:
            return DrumStage::Tom2;
        case gm::tom1:
        case gm::tom1High:
            return DrumStage::Tom1;
        case gm::crash1:
        case gm::crash1Choke:
        case gm::crash3:
            return DrumStage::Crash1;
        case gm::ride:
        case gm::rideBell:
        case gm::ride2:
        case gm::rideChoke:
        case gm::rideCrash:
            return DrumStage::Ride;
        case gm::china:
        case gm::china2:
        case gm::chinaChoke:
            return DrumStage::China;
        case gm::splash:
            return DrumStage::Splash;
        case gm::cowbell:
            return DrumStage::Cowbell;
        case gm::crash2:
        case gm::crash2Choke:
            return DrumStage::Crash2;
        default:
            return -1;
    }
}

bool isChoke (int note)
{
    return note == gm::crash1Choke || note == gm::crash2Choke || note == gm::rideChoke
        || note == gm::chinaChoke;
}

float hatOpening (int note)
{
    return note == gm::hiHatOpen ? 1.0f : (note == gm::hiHatHalfOpen ? 0.55f : 0.0f);
}

/** How a hit swings a piece: strength k, decay per step D, phase step P. */
struct Swing
{
    float strength, decay, phaseStep;
};

Swing swingOf (int piece)
{
    switch (piece)
    {
        case DrumStage::HiHatTop:
            return { 1.6f, 0.93f, 0.5f };
        case DrumStage::Ride:
            return { 2.2f, 0.975f, 0.5f };
        case DrumStage::Splash:
            return { 3.6f, 0.95f, 0.75f };
        case DrumStage::China:
        case DrumStage::Crash2:
        case DrumStage::Crash1:
            return { 3.6f, 0.975f, 0.5f };
        default:
            return { 0.0f, 0.975f, 0.5f };
    }
}

void take (PieceMotion& m, int note, float velocity)
{
    m.note = note;
    m.labelLife = 1.0f;
    if (isChoke (note))
    {
        m.swing *= 0.15f;
        m.impact = juce::jmax (m.impact, 0.3f);
        return;
    }
    m.impact = juce::jmax (m.impact, 0.35f + 0.65f * velocity);
}

/** Decays one record; true while it still moves or shows its label. */
bool decay (PieceMotion& m, const Swing& swing)
{
    m.impact *= 0.86f;
    if (m.impact < 0.005f)
        m.impact = 0.0f;
    m.labelLife = m.labelLife > 0.0f ? m.labelLife - 1.0f / 90.0f : 0.0f;
    if (m.swing > 0.01f)
    {
        m.swing *= swing.decay;
        m.phase += swing.phaseStep;
    }
    else
        m.swing = 0.0f;
    return m.impact >= 0.005f || m.swing > 0.0f || m.labelLife > 0.0f;
}
} // namespace

void DrumStage::timerCallback()
{
    for (size_t n = 0; n < seenHits.size(); ++n)
    {
        const int count = processor.engine.hitCount[n].load();
        if (count == seenHits[n])
            continue;
        seenHits[n] = count;
        const float velocity = static_cast<float> (processor.engine.hitVelocity[n].load()) / 127.0f;
        const int note = static_cast<int> (n);
        const int piece = pieceForNote (note);
        if (piece < 0)
            continue;
        if (piece == HiHatTop)
            hatTarget = hatOpening (note);
        auto& m = motion[static_cast<size_t> (piece)];
        take (m, note, velocity);
        if (DrumStage::cymbalGeometry (piece) != nullptr && ! isChoke (note))
        {
            m.swing = juce::jmax (m.swing, (0.4f + 0.6f * velocity) * swingOf (piece).strength);
            m.phase = 0.0f;
        }
    }

    // An e-drum's pedal holds the hi-hat where it is, whatever was struck.
    if (const int travel = processor.inputMapping.pedalTravel.load (std::memory_order_relaxed); travel >= 0)
        hatTarget = 1.0f - static_cast<float> (travel) / 127.0f;

    bool animating = false;
    for (int i = 0; i < numPieces; ++i)
        animating = decay (motion[static_cast<size_t> (i)], swingOf (i)) || animating;
    if (std::abs (hatOpen - hatTarget) > 0.002f)
    {
        hatOpen += (hatTarget - hatOpen) * (hatTarget > hatOpen ? 0.35f : 0.6f);
        animating = true;
    }
    if (animating || wasAnimating)
        repaintWhatMoved();
    wasAnimating = animating;
}

DrumStage::PieceLook DrumStage::lookNow (Piece piece) const
{
    const auto& m = motion[static_cast<size_t> (piece)];
    return { animationTransform (piece),
             piece != HiHatBottom && m.impact > 0.01f ? m.impact : 0.0f,
             m.labelLife > 0.02f && m.note >= 0 };
}

bool DrumStage::isAtRest (Piece piece) const
{
    const auto look = lookNow (piece);
    return look.movement.isIdentity() && juce::exactlyEqual (look.glow, 0.0f);
}

juce::Rectangle<float> DrumStage::reach (Piece piece) const
{
    const auto bounds = pieceBounds (piece);
    return piece == HiHatTop && hover == HiHatTop ? bounds.getUnion (hihatPedal.expanded (3.0f)) : bounds;
}

juce::Rectangle<float> DrumStage::labelArea (int piece) const
{
    const auto& shown = shownLabels[static_cast<size_t> (piece)];
    if (shown.note == motion[static_cast<size_t> (piece)].note)
        return shown.box;
    // Until a paint has measured the new text, the label's whole row.
    return labelBox (piece, 0.0f).withX (0.0f).withWidth (stageWidth);
}

void DrumStage::repaintWhatMoved()
{
    // Only what moves is repainted: the window then redraws neither the rest of the kit
    // nor the editor behind the stage.
    for (int i = 0; i < numPieces; ++i)
    {
        const auto piece = static_cast<Piece> (i);
        const auto now = lookNow (piece);
        auto& before = lookAtLastStep[static_cast<size_t> (i)];
        juce::Rectangle<float> pieceArea, label;
        if (now.movement != before.movement || ! juce::exactlyEqual (now.glow, before.glow))
            pieceArea = reach (piece)
                            .transformedBy (now.movement)
                            .getUnion (reach (piece).transformedBy (before.movement));
        if (now.labelled || before.labelled)
            label = labelArea (i);
        before = now;
        const auto outward = [] (juce::Rectangle<float> area)
        { return area.isEmpty() ? juce::Rectangle<int>() : area.getSmallestIntegerContainer().expanded (2); };
        repaintedAreas[static_cast<size_t> (i)] = outward (pieceArea);
        repaintedAreas[static_cast<size_t> (numPieces + i)] = outward (label);
    }
    for (const auto& area : repaintedAreas)
        if (! area.isEmpty())
            repaint (area);
}

juce::AffineTransform DrumStage::animationTransform (Piece piece) const
{
    const auto& r = motion[static_cast<size_t> (piece == HiHatBottom ? HiHatTop : piece)];
    if (const auto* cymbal = DrumStage::cymbalGeometry (piece))
    {
        const float angle = std::sin (r.phase) * r.swing * (piece == HiHatBottom ? 0.4f : 1.0f);
        const auto turn =
            juce::AffineTransform::rotation (juce::degreesToRadians (angle), cymbal->cx, cymbal->cy);
        return piece == HiHatTop ? turn.translated (0.0f, -11.0f * hatOpen) : turn;
    }
    if (const auto* drum = DrumStage::drumGeometry (piece))
        return juce::AffineTransform::scale (1.0f + 0.006f * r.impact,
                                             1.0f - 0.022f * r.impact,
                                             drum->cx,
                                             drum->cy + drum->depth);
    if (piece == Kick)
    {
        const float s = 1.0f + 0.012f * r.impact;
        return juce::AffineTransform::scale (s, s, kickCentreX, 390.0f);
    }
    return {};
}

void DrumStage::paintGlow (juce::Graphics& g, Piece piece) const
{
    const float impact = motion[static_cast<size_t> (piece)].impact;
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (animationTransform (piece));
    if (const auto* c = DrumStage::cymbalGeometry (piece))
    {
        g.addTransform (
            juce::AffineTransform::rotation (juce::degreesToRadians (c->tilt)).translated (c->cx, c->cy));
        const juce::Colour warm (0xfffff4cc);
        g.setGradientFill (juce::ColourGradient (warm.withAlpha (0.55f * impact),
                                                 0.0f,
                                                 0.0f,
                                                 warm.withAlpha (0.0f),
                                                 c->rx,
                                                 0.0f,
                                                 true));
        g.fillEllipse (-c->rx, -c->ry, 2.0f * c->rx, 2.0f * c->ry);
    }
    else if (const auto* d = DrumStage::drumGeometry (piece))
    {
        g.addTransform (
            juce::AffineTransform::rotation (juce::degreesToRadians (d->tilt), d->cx, d->cy + d->depth));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.6f * impact),
                                                 d->cx,
                                                 d->cy,
                                                 juce::Colours::white.withAlpha (0.0f),
                                                 d->cx + d->rx,
                                                 d->cy,
                                                 true));
        g.fillEllipse (d->cx - d->rx, d->cy - d->ry, 2.0f * d->rx, 2.0f * d->ry);
    }
    else if (piece == Kick)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f * impact),
                                                 kickCentreX,
                                                 kickCentreY,
                                                 juce::Colours::white.withAlpha (0.0f),
                                                 kickCentreX + kickHeadRadius,
                                                 kickCentreY,
                                                 true));
        g.fillEllipse (kickHead());
    }
    else if (piece == Cowbell)
    {
        g.setColour (juce::Colours::white.withAlpha (0.35f * impact));
        g.fillRoundedRectangle (cowbellArea, 3.0f);
    }
}

void DrumStage::paintHover (juce::Graphics& g) const
{
    const auto piece = static_cast<Piece> (hover);
    const auto outline = hitArea (piece);
    const auto movement = animationTransform (piece);
    g.setColour (orvo::sky.withAlpha (static_cast<juce::uint8> (0x2e)));
    g.strokePath (outline, juce::PathStrokeType (5.0f), movement);
    g.setColour (orvo::sky.withAlpha (static_cast<juce::uint8> (0xa6)));
    g.strokePath (outline, juce::PathStrokeType (1.4f), movement);
}

juce::Rectangle<float> DrumStage::labelBox (int piece, float width) const
{
    const auto b = pieceBounds (static_cast<Piece> (piece));
    float y0 = b.getY() - 4.0f;
    if (piece == HiHatTop)
        y0 = 120.0f;
    else if (piece == Kick)
        y0 = 172.0f;
    else if (const auto* c = DrumStage::cymbalGeometry (piece))
        y0 = c->cy + c->ry + 6.0f;
    return { b.getCentreX() - width / 2.0f, juce::jlimit (2.0f, 378.0f, y0), width, 20.0f };
}

void DrumStage::paintLabels (juce::Graphics& g)
{
    const auto font = orvo::font (12.0f, 1);
    for (int i = 0; i < numPieces; ++i)
    {
        const auto& m = motion[static_cast<size_t> (i)];
        if (m.labelLife <= 0.02f || m.note < 0)
            continue;
        const auto text = describe (m.note);
        const float w = juce::GlyphArrangement::getStringWidth (font, text) + 18.0f;
        const auto box = labelBox (i, w);
        shownLabels[static_cast<size_t> (i)] = { m.note, box };
        g.setColour (orvo::navyDeep.withAlpha (0.82f * m.labelLife));
        g.fillRoundedRectangle (box, 10.0f);
        g.setColour (orvo::sunYellow.withAlpha (0.9f * m.labelLife));
        g.drawRoundedRectangle (box.getX() + 0.5f,
                                box.getY() + 0.5f,
                                juce::jmax (0.0f, w - 1.0f),
                                19.0f,
                                10.0f,
                                1.0f);
        g.setColour (juce::Colours::white.withAlpha (m.labelLife));
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, true);
    }
}
