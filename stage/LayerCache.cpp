#include "editor/Orvo.h"
#include "stage/DrumStage.h"
#include "stage/Finish.h"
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

namespace
{
/** The image without its fully transparent margins, but with a border of a few of their
    pixels: a moved picture's resampling and edge smoothing then reach only transparent
    pixels beyond it, and the cut picture draws exactly as the whole one. */
juce::Rectangle<int> visiblePart (const juce::Image& picture)
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    int left = pixels.width, top = pixels.height, right = 0, bottom = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x + 1);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
            }
    if (left >= right)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
        .expanded (4)
        .getIntersection (picture.getBounds());
}

DrumStage::Layer renderedLayer (juce::Rectangle<float> area,
                                float scale,
                                const std::function<void (juce::Graphics&)>& painter)
{
    DrumStage::Layer layer{ juce::Image (juce::Image::ARGB,
                                         juce::jmax (1, juce::roundToInt (area.getWidth() * scale)),
                                         juce::jmax (1, juce::roundToInt (area.getHeight() * scale)),
                                         true),
                            area,
                            {} };
    {
        juce::Graphics g (layer.image);
        g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale));
        painter (g);
    }
    layer.visible = visiblePart (layer.image);
    return layer;
}

/** The picture over black, without an alpha channel. */
juce::Image opaqueCopy (const juce::Image& picture)
{
    juce::Image opaque (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
    juce::Graphics (opaque).drawImageAt (picture, 0, 0);
    return opaque;
}
} // namespace

std::optional<DrumStage::LayerSet> DrumStage::renderLayerSet (const juce::String& finishKeyword,
                                                              const juce::String& name,
                                                              float scale,
                                                              const std::function<bool()>& abandoned)
{
    const auto look = Finish::forKeyword (finishKeyword);
    LayerSet set;
    set.scale = scale;
    set.background = renderedLayer ({ 0.0f, 0.0f, stage::stageWidth, stage::stageHeight },
                                    scale,
                                    [] (juce::Graphics& g) { renderBackground (g); });
    // The room covers the whole stage: without an alpha channel its picture is copied
    // row by row instead of blended pixel by pixel. Rendered with one, as the pieces are,
    // so that its pixels stay exactly those of a blended picture.
    set.background.image = opaqueCopy (set.background.image);
    set.background.visible = set.background.image.getBounds();
    for (int i = 0; i < numPieces; ++i)
    {
        if (abandoned())
            return std::nullopt;
        const auto piece = static_cast<Piece> (i);
        set.pieces[static_cast<size_t> (i)] =
            renderedLayer (pieceBounds (piece),
                           scale,
                           [piece, &look, &name] (juce::Graphics& g) { paintPiece (g, piece, look, name); });
    }
    return set;
}

void DrumStage::renderLayers()
{
    useLayers (*renderLayerSet (finish, kitName, renderScale, [] { return false; }));
}

void DrumStage::useLayers (const LayerSet& set)
{
    background = set.background;
    layers = set.pieces;
    renderScale = set.scale;
    restingKit = {};
}

void DrumStage::renderRestingKit()
{
    restingKit = {
        juce::Image (juce::Image::RGB, background.image.getWidth(), background.image.getHeight(), false),
        background.area,
        background.image.getBounds()
    };
    juce::Graphics g (restingKit.image);
    g.addTransform (juce::AffineTransform::scale (renderScale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawLayer (g, background, {});
    drawPieces (g, false);
}

void DrumStage::drawPieces (juce::Graphics& g, bool moved) const
{
    for (int i = 0; i < numPieces; ++i)
    {
        const auto piece = static_cast<Piece> (i);
        const bool present = isPresent (i);
        g.setOpacity (present ? 1.0f : 0.22f);
        drawLayer (g,
                   layers[static_cast<size_t> (i)],
                   moved ? animationTransform (piece) : juce::AffineTransform());
        g.setOpacity (1.0f);
        if (moved && present && piece != HiHatBottom && motion[static_cast<size_t> (i)].impact > 0.01f)
            paintGlow (g, piece);
    }
}

void DrumStage::renderLayersAtCurrentScale()
{
    layerRenderThread.cancel();
    pendingScale = 0.0f;
    renderScale = currentRenderScale();
    renderLayers();
    layersDirty = false;
}

void DrumStage::followRenderScale()
{
    // A larger window or a denser screen: until the sharper pictures are ready, the old
    // ones are drawn scaled, so that the window never waits for a render.
    const float wanted = currentRenderScale();
    if (juce::approximatelyEqual (wanted, pendingScale > 0.0f ? pendingScale : renderScale))
        return;
    layerRenderThread.cancel();
    pendingScale = 0.0f;
    if (juce::approximatelyEqual (wanted, renderScale))
        return;
    pendingScale = wanted;
    layerRenderThread.start (
        [this, finishKeyword = finish, name = kitName, wanted] (const std::function<bool()>& abandoned)
        {
            auto set = renderLayerSet (finishKeyword, name, wanted, abandoned);
            if (! set.has_value())
                return LayerRenderThread::Delivery();
            return LayerRenderThread::Delivery (
                [this, rendered = std::move (*set)]
                {
                    useLayers (rendered);
                    pendingScale = 0.0f;
                    repaint();
                });
        });
}

void DrumStage::drawLayer (juce::Graphics& g, const Layer& layer, const juce::AffineTransform& movement) const
{
    const auto& part = layer.visible;
    if (part.isEmpty())
        return;
    g.drawImageTransformed (layer.image.getClippedImage (part),
                            juce::AffineTransform::translation (part.toFloat().getPosition())
                                .scaled (1.0f / renderScale)
                                .translated (layer.area.getX(), layer.area.getY())
                                .followedBy (movement));
}

void DrumStage::clipToFrame (juce::Graphics& g) const
{
    juce::Path frame;
    frame.addRoundedRectangle (0.0f,
                               0.0f,
                               static_cast<float> (getWidth()),
                               static_cast<float> (getHeight()),
                               12.0f);
    g.reduceClipRegion (frame);
}

void DrumStage::paint (juce::Graphics& g)
{
    if (layersDirty || renderScale <= 0.0f)
        renderLayersAtCurrentScale();
    else
        followRenderScale();
    if (restingKit.image.isNull())
        renderRestingKit();
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Where nothing moves, one picture of the kit at rest; where pieces move, the room and
    // every piece over it, as they are now.
    juce::RectangleList<int> moving;
    for (int i = 0; i < numPieces; ++i)
        if (const auto piece = static_cast<Piece> (i); ! isAtRest (piece))
            moving.add (reach (piece)
                            .getUnion (reach (piece).transformedBy (animationTransform (piece)))
                            .getSmallestIntegerContainer()
                            .expanded (2));
    {
        const juce::Graphics::ScopedSaveState corners (g);
        // Rectangles first: taken out of a clip of rectangles, they cost far less than
        // out of the rounded outline's.
        for (const auto& area : moving)
            g.excludeClipRegion (area);
        clipToFrame (g);
        drawLayer (g, restingKit, {});
    }
    if (! moving.isEmpty())
    {
        // The pieces, their glows, the outline and the labels keep clear of the rounded
        // corners: a clip of plain rectangles draws them faster, with the same pixels.
        const juce::Graphics::ScopedSaveState movingOnly (g);
        g.reduceClipRegion (moving);
        drawLayer (g, background, {});
        drawPieces (g, true);
    }
    if (hover >= 0)
        paintHover (g);
    paintLabels (g);
    clipToFrame (g);
    paintStatus (g);
    g.setColour (orvo::cardLine);
    g.drawRoundedRectangle (0.5f,
                            0.5f,
                            juce::jmax (0.0f, static_cast<float> (getWidth()) - 1.0f),
                            juce::jmax (0.0f, static_cast<float> (getHeight()) - 1.0f),
                            12.0f,
                            1.0f);
}
