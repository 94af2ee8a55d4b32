#include "editor/Orvo.h"
#include "stage/DrumStage.h"
#include "stage/StageGeometry.h"

float DrumStage::currentRenderScale() const
{
    // The editor scales its design surface; the display may add its own density.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    const double displayScale = display != nullptr ? display->scale : 1.0;
    const auto scale =
        static_cast<float> (juce::Component::getApproximateScaleFactorForComponent (this) * displayScale);
    return juce::jlimit (1.0f, 4.0f, scale);
}

void DrumStage::renderLayer (Layer& layer,
                             juce::Rectangle<float> area,
                             const std::function<void (juce::Graphics&)>& painter) const
{
    layer.area = area;
    layer.image = juce::Image (juce::Image::ARGB,
                               juce::jmax (1, juce::roundToInt (area.getWidth() * renderScale)),
                               juce::jmax (1, juce::roundToInt (area.getHeight() * renderScale)),
                               true);
    juce::Graphics g (layer.image);
    g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (renderScale));
    painter (g);
}

void DrumStage::renderLayers()
{
    renderLayer (background,
                 { 0.0f, 0.0f, stage::stageWidth, stage::stageHeight },
                 [this] (juce::Graphics& g) { renderBackground (g); });
    for (int i = 0; i < numPieces; ++i)
    {
        const auto piece = static_cast<Piece> (i);
        renderLayer (layers[static_cast<size_t> (i)],
                     pieceBounds (piece),
                     [this, piece] (juce::Graphics& g) { renderPiece (g, piece); });
    }
}

void DrumStage::drawLayer (juce::Graphics& g, const Layer& layer, const juce::AffineTransform& movement) const
{
    g.drawImageTransformed (layer.image,
                            juce::AffineTransform::scale (1.0f / renderScale)
                                .translated (layer.area.getX(), layer.area.getY())
                                .followedBy (movement));
}

void DrumStage::paint (juce::Graphics& g)
{
    if (layersDirty || renderScale <= 0.0f)
    {
        renderScale = currentRenderScale();
        renderLayers();
        layersDirty = false;
    }
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path frame;
    frame.addRoundedRectangle (0.0f,
                               0.0f,
                               static_cast<float> (getWidth()),
                               static_cast<float> (getHeight()),
                               12.0f);
    g.reduceClipRegion (frame);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    drawLayer (g, background, {});
    for (int i = 0; i < numPieces; ++i)
    {
        const auto piece = static_cast<Piece> (i);
        const bool present = isPresent (i);
        g.setOpacity (present ? 1.0f : 0.22f);
        drawLayer (g, layers[static_cast<size_t> (i)], animationTransform (piece));
        g.setOpacity (1.0f);
        if (present && piece != HiHatBottom && motion[static_cast<size_t> (i)].impact > 0.01f)
            paintGlow (g, piece);
    }
    if (hover >= 0)
        paintHover (g);
    paintLabels (g);
    paintStatus (g);
    g.setColour (orvo::cardLine);
    g.drawRoundedRectangle (0.5f,
                            0.5f,
                            juce::jmax (0.0f, static_cast<float> (getWidth()) - 1.0f),
                            juce::jmax (0.0f, static_cast<float> (getHeight()) - 1.0f),
                            12.0f,
                            1.0f);
}
