#include "Snapshots.h"
#include "editor/TrumbelEditor.h"
#include "processor/TrumbelProcessor.h"
#include "stage/DrumStage.h"
#include "stage/Finish.h"
#include "testsupport/MemoryKits.h"

#include <gtest/gtest.h>

namespace
{
class StagePaintingTest : public ::testing::Test
{
protected:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
    DrumStage stage{ processor };

    void SetUp() override { stage.setBounds (0, 0, 1068, 400); }

    juce::Image paintStage()
    {
        juce::Image image (juce::Image::ARGB, 1068, 400, true);
        juce::Graphics g (image);
        stage.paint (g);
        return image;
    }
};

bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::Colour layerPixel (const DrumStage::Layer& layer, juce::Point<int> stagePoint)
{
    return layer.image.getPixelAt (stagePoint.x - juce::roundToInt (layer.area.getX()),
                                   stagePoint.y - juce::roundToInt (layer.area.getY()));
}
} // namespace

TEST (StageFinish, KeywordsAreExactAndEveryOtherIsBlack)
{
    EXPECT_EQ (Finish::forKeyword ("red").base, juce::Colour (0xffa0121f));
    EXPECT_EQ (Finish::forKeyword ("red").grain, 1);
    EXPECT_EQ (Finish::forKeyword ("blonde").grain, 2);
    EXPECT_EQ (Finish::forKeyword ("birch").accent, juce::Colour (0xff7a3a1e));
    EXPECT_FALSE (Finish::forKeyword ("natural").glossy);
    for (const char* black : { "Red", "", "black", "walnut" })
    {
        const auto finish = Finish::forKeyword (black);
        EXPECT_EQ (finish.base, juce::Colour (0xff17181d)) << black;
        EXPECT_EQ (finish.frontHead, juce::Colour (0xff121214)) << black;
        EXPECT_TRUE (finish.glossy) << black;
    }

    const auto dark = CymbalPalette::forKind (CymbalKind::Ride);
    EXPECT_EQ (dark.c2Darker, juce::Colour (0xff916e2c));
    EXPECT_EQ (dark.underside, juce::Colour (0xff46310e));
    EXPECT_EQ (dark.rim, juce::Colour (0xcc4e3710));
    const auto bright = CymbalPalette::forKind (CymbalKind::Splash);
    EXPECT_EQ (bright.c2Darker, juce::Colour (0xffac873c));
    EXPECT_EQ (bright.underside, juce::Colour (0xff634615));
    EXPECT_EQ (bright.rim, juce::Colour (0xcc6e4e18));
    EXPECT_EQ (CymbalPalette::forKind (CymbalKind::China).c1, dark.c1);
}

TEST (StageFinish, TheFrontHeadShadesFromLightToDark)
{
    // Light: 255 − (255 − c) × 25/28, the whole value truncated; dark: c × 20/27, truncated.
    const auto black = Finish::forKeyword ("black");
    EXPECT_EQ (black.frontHeadLight(), juce::Colour (0xff2b2b2d));
    EXPECT_EQ (black.frontHeadDark(), juce::Colour (0xff0d0d0e));
    for (const char* cream : { "red", "blonde", "birch", "natural" })
    {
        const auto finish = Finish::forKeyword (cream);
        EXPECT_EQ (finish.frontHeadLight(), juce::Colour (0xfff2eee5)) << cream;
        EXPECT_EQ (finish.frontHeadDark(), juce::Colour (0xffb2afa7)) << cream;
    }
}

TEST_F (StagePaintingTest, LayersAreRenderedAtTheScaleAndTheSameEveryTime)
{
    for (const float scale : { 1.0f, 2.0f, 4.0f })
    {
        stage.renderScale = scale;
        stage.renderLayers();
        EXPECT_EQ (stage.background.image.getWidth(), juce::roundToInt (1068.0f * scale));
        EXPECT_EQ (stage.background.image.getHeight(), juce::roundToInt (400.0f * scale));
        const auto& tom1 = stage.layers[DrumStage::Tom1];
        EXPECT_EQ (tom1.area, stage.pieceBounds (DrumStage::Tom1));
        EXPECT_EQ (tom1.image.getWidth(), juce::roundToInt (tom1.area.getWidth() * scale));
        EXPECT_EQ (tom1.image.getHeight(), juce::roundToInt (tom1.area.getHeight() * scale));
    }

    stage.renderScale = 1.0f;
    stage.setKit (nullptr, "red", "Kit");
    stage.renderLayers();
    const auto first = stage.layers[DrumStage::Snare].image.createCopy();
    const auto firstKick = stage.layers[DrumStage::Kick].image.createCopy();
    stage.renderLayers();
    const auto& second = stage.layers[DrumStage::Snare].image;
    bool identical = true;
    for (int y = 0; y < first.getHeight() && identical; ++y)
        for (int x = 0; x < first.getWidth() && identical; ++x)
            identical = first.getPixelAt (x, y) == second.getPixelAt (x, y)
                && firstKick.getPixelAt (x, y) == stage.layers[DrumStage::Kick].image.getPixelAt (x, y);
    EXPECT_TRUE (identical);
}

TEST_F (StagePaintingTest, AbsentPiecesAreDimmedAndTheCornersStayClear)
{
    stage.setKit (testsupport::kitMapping ({ 36, 38, 42, 43, 47, 48, 49, 51, 52, 55, 56, 57 }),
                  "black",
                  "Kit");
    const auto full = paintStage();
    stage.setKit (testsupport::kitMapping ({ 36, 38, 43, 47, 48, 49, 51, 52, 55, 57 }), "black", "Kit");
    const auto lacking = paintStage();

    // Drawn at 0.22 over the background: the cowbell (no 56) and both hi-hat cymbals (no 42).
    // Points where only the background lies under the piece.
    for (const auto& [piece, point] : { std::pair (DrumStage::Cowbell, juce::Point<int> (451, 207)),
                                        std::pair (DrumStage::HiHatTop, juce::Point<int> (878, 170)),
                                        std::pair (DrumStage::HiHatBottom, juce::Point<int> (878, 228)) })
    {
        const auto layer = layerPixel (stage.layers[static_cast<size_t> (piece)], point);
        const auto behind = full.getPixelAt (point.x, point.y);
        EXPECT_FALSE (sameColour (lacking.getPixelAt (point.x, point.y), behind, 3))
            << DrumStage::pieceTitle (piece);
        const auto ground = stage.background.image.getPixelAt (point.x, point.y);
        EXPECT_TRUE (
            sameColour (lacking.getPixelAt (point.x, point.y),
                        ground.interpolatedWith (layer.withAlpha (1.0f), 0.22f * layer.getFloatAlpha()),
                        4))
            << DrumStage::pieceTitle (piece) << " "
            << lacking.getPixelAt (point.x, point.y).toDisplayString (true);
    }
    EXPECT_TRUE (
        sameColour (lacking.getPixelAt (534, 298), full.getPixelAt (534, 298), 0)); // the kick is there

    EXPECT_EQ (full.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (full.getPixelAt (1067, 399).getAlpha(), 0);
    EXPECT_EQ (full.getPixelAt (534, 200).getAlpha(), 255);
}

namespace
{
/** The editor's stage with a frame to paint it into, as the window would. */
class StageLayerCacheTest : public ::testing::Test
{
protected:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
    TrumbelEditor editor{ processor };
    DrumStage& stage = editor.stage;

    juce::Image paintFrame()
    {
        juce::Image frame (juce::Image::ARGB, 1068, 400, true);
        juce::Graphics g (frame);
        stage.paint (g);
        return frame;
    }
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (StageLayerCacheTest, AnEnlargedWindowGetsSharperLayersWithoutWaitingInPaint)
{
    const auto before = paintFrame();
    ASSERT_FLOAT_EQ (stage.renderScale, 1.0f);

    editor.setSize (2200, 1600);
    // Until the sharper pictures are ready, paint draws the old ones, scaled.
    EXPECT_TRUE (samePixels (paintFrame(), before));
    EXPECT_FLOAT_EQ (stage.renderScale, 1.0f);
    EXPECT_EQ (stage.background.image.getWidth(), 1068);
    paintFrame(); // a second paint starts no second render

    ASSERT_TRUE (stage.layerRenderThread.deliverWhenDone (60000));
    EXPECT_FLOAT_EQ (stage.renderScale, 2.0f);
    EXPECT_EQ (stage.background.image.getWidth(), 2136);
    EXPECT_EQ (stage.background.image.getHeight(), 800);
    const auto& kick = stage.layers[DrumStage::Kick];
    EXPECT_EQ (kick.area, DrumStage::pieceBounds (DrumStage::Kick));
    EXPECT_EQ (kick.image.getWidth(), 552);
    EXPECT_EQ (kick.image.getHeight(), 448);

    editor.setSize (825, 600); // smaller again: back to the smallest scale, 1
    paintFrame();
    ASSERT_TRUE (stage.layerRenderThread.deliverWhenDone (60000));
    EXPECT_FLOAT_EQ (stage.renderScale, 1.0f);
    EXPECT_EQ (stage.background.image.getWidth(), 1068);
}

TEST_F (StageLayerCacheTest, AKitChangeWinsOverARenderStillUnderWay)
{
    paintFrame();
    editor.setSize (2200, 1600);
    paintFrame(); // starts rendering the black kit at scale 2
    stage.setKit (testsupport::kitMapping ({ 36 }), "red", "Neu");
    paintFrame(); // renders the red kit at once, at the scale the window needs
    EXPECT_FLOAT_EQ (stage.renderScale, 2.0f);
    const auto redKick = stage.layers[DrumStage::Kick].image;

    stage.layerRenderThread.deliverWhenDone (60000);
    EXPECT_EQ (stage.layers[DrumStage::Kick].image, redKick);
    EXPECT_FLOAT_EQ (stage.renderScale, 2.0f);
}

TEST (StageSnapshots, TheDoubleSizePictureIsRenderedAtDoubleSize)
{
    const auto picture = snapshots::stageAfterHits ({}, -1, 2.0f);
    ASSERT_EQ (picture.getWidth(), 2136);
    ASSERT_EQ (picture.getHeight(), 800);

    // Right of the hi-hat only the room shows: there the picture is the background as
    // rendered at scale 2, pixel for pixel, not an enlarged picture of scale 1.
    const auto background =
        DrumStage::renderLayerSet ("red", "Snapshot", 2.0f, [] { return false; })->background.image;
    int worst = 0;
    for (int y = 480; y < 760; ++y)
        for (int x = 1920; x < 2080; ++x)
        {
            const auto a = picture.getPixelAt (x, y);
            const auto b = background.getPixelAt (x, y);
            worst = std::max ({ worst,
                                std::abs (a.getRed() - b.getRed()),
                                std::abs (a.getGreen() - b.getGreen()),
                                std::abs (a.getBlue() - b.getBlue()) });
        }
    EXPECT_LE (worst, 1);
}
