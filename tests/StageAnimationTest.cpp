#include "processor/TrumbelProcessor.h"
#include "stage/DrumStage.h"
#include "testsupport/MemoryKits.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class StageAnimationTest : public ::testing::Test
{
protected:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
    std::unique_ptr<DrumStage> stage = std::make_unique<DrumStage> (processor);

    void SetUp() override
    {
        stage->stopTimer(); // the test steps the animation itself
        stage->setBounds (0, 0, 1068, 400);
    }

    /** A hit as the audio thread reports it. */
    void hit (int note, int velocity = 127)
    {
        processor.engine.hitVelocity[static_cast<size_t> (note)] = static_cast<uint8_t> (velocity);
        ++processor.engine.hitCount[static_cast<size_t> (note)];
    }

    void steps (int count)
    {
        for (int i = 0; i < count; ++i)
            stage->timerCallback();
    }

    const PieceMotion& motionOf (DrumStage::Piece piece) const
    {
        return stage->motion[static_cast<size_t> (piece)];
    }
};

void expectTransform (const juce::AffineTransform& actual, const juce::AffineTransform& expected)
{
    for (const auto& [a, e] : { std::pair (actual.mat00, expected.mat00),
                                std::pair (actual.mat01, expected.mat01),
                                std::pair (actual.mat02, expected.mat02),
                                std::pair (actual.mat10, expected.mat10),
                                std::pair (actual.mat11, expected.mat11),
                                std::pair (actual.mat12, expected.mat12) })
        EXPECT_NEAR (a, e, 1.0e-4f);
}
} // namespace

TEST_F (StageAnimationTest, HitsSquashDrumsAndSwingCymbals)
{
    hit (38);
    hit (49);
    steps (1);
    EXPECT_FLOAT_EQ (motionOf (DrumStage::Snare).impact, 0.86f);
    expectTransform (stage->animationTransform (DrumStage::Snare),
                     juce::AffineTransform::scale (1.00516f, 0.98108f, 744.0f, 310.0f));

    const auto& crash = motionOf (DrumStage::Crash1);
    EXPECT_NEAR (crash.swing, 3.51f, 1.0e-5f);
    EXPECT_FLOAT_EQ (crash.phase, 0.5f);
    const float degrees = std::sin (0.5f) * 3.51f;
    EXPECT_NEAR (degrees, 1.683f, 1.0e-3f);
    expectTransform (
        stage->animationTransform (DrumStage::Crash1),
        juce::AffineTransform::rotation (degrees * juce::MathConstants<float>::pi / 180.0f, 758.0f, 66.0f));
    EXPECT_EQ (stage->describe (motionOf (DrumStage::Snare).note),
               juce::String::fromUTF8 ("Snare · D1 (38)"));
}

TEST_F (StageAnimationTest, AChokeStopsTheCymbalAndLabelsTheStop)
{
    hit (57);
    steps (1);
    const float swinging = motionOf (DrumStage::Crash2).swing;
    hit (90);
    steps (1);
    const auto& crash2 = motionOf (DrumStage::Crash2);
    EXPECT_NEAR (crash2.swing, swinging * 0.15f * 0.975f, 1.0e-5f);
    EXPECT_GE (crash2.impact, 0.3f * 0.86f - 1.0e-6f);
    EXPECT_EQ (crash2.note, 90);
    EXPECT_EQ (stage->describe (crash2.note), juce::String::fromUTF8 ("Crash 2 abstoppen · F#5 (90)"));
}

TEST_F (StageAnimationTest, TheHiHatOpensClosesAndHolds)
{
    hit (46);
    steps (1);
    EXPECT_NEAR (stage->hatOpen, 0.35f, 1.0e-6f);
    steps (1);
    EXPECT_NEAR (stage->hatOpen, 0.5775f, 1.0e-6f);
    const float open = stage->hatOpen;
    hit (42);
    steps (1);
    EXPECT_NEAR (stage->hatOpen, open * 0.4f, 1.0e-6f);

    hit (88);
    steps (120); // until the hi-hat's swing has died away
    EXPECT_NEAR (stage->animationTransform (DrumStage::HiHatTop).mat12, -6.05f, 0.03f);

    hit (42);
    hit (46); // the higher note is taken last
    steps (1);
    EXPECT_EQ (stage->hatTarget, 1.0f);
}

TEST_F (StageAnimationTest, AnEDrumsPedalHoldsTheHiHatWhereItIs)
{
    const auto map =
        drums::parseInputMap (R"({"hiHatPedal": {"closed": 127, "halfOpenFrom": 32, "closedFrom": 96}})");
    processor.inputMapping.offer (map.table);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (10, 4, 0), 0);
    processor.processBlock (block, midi);
    steps (60);
    EXPECT_NEAR (stage->animationTransform (DrumStage::HiHatTop).mat12, -11.0f, 0.03f) << "open";

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (10, 4, 127), 0);
    processor.processBlock (block, midi);
    hit (46); // struck as the pedal closes: the pedal wins
    steps (120);
    EXPECT_NEAR (stage->animationTransform (DrumStage::HiHatTop).mat12, 0.0f, 0.03f) << "closed";
}

TEST_F (StageAnimationTest, OnlyMappedNotesAnimateAndNothingFromBefore)
{
    hit (39);
    steps (1);
    for (const auto& m : stage->motion)
        EXPECT_EQ (m.note, -1);

    hit (38);
    stage = std::make_unique<DrumStage> (processor); // hits from before the stage are not replayed
    stage->stopTimer();
    steps (1);
    EXPECT_EQ (motionOf (DrumStage::Snare).note, -1);

    stage->setKit (testsupport::kitMapping ({ 36, 53 }), "black", {});
    hit (53, 100);
    steps (1);
    EXPECT_GT (motionOf (DrumStage::Ride).swing, 0.0f); // the dimmed ride still swings and labels
    EXPECT_EQ (motionOf (DrumStage::Ride).note, 53);
}

TEST_F (StageAnimationTest, RepaintingStopsOneStepAfterRest)
{
    EXPECT_TRUE (stage->wasAnimating);
    steps (1);
    EXPECT_FALSE (stage->wasAnimating);
    hit (36);
    steps (1);
    EXPECT_TRUE (stage->wasAnimating);
    steps (85); // the label lives 90 steps
    EXPECT_TRUE (stage->wasAnimating);
    steps (10);
    EXPECT_FALSE (stage->wasAnimating);
}

namespace
{
juce::Image wholePicture (DrumStage& stage)
{
    juce::Image picture (juce::Image::ARGB, 1068, 400, true);
    juce::Graphics g (picture);
    stage.paint (g);
    return picture;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData one (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData other (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < one.height; ++y)
        for (int x = 0; x < one.width; ++x)
            for (int channel = 0; channel < 4; ++channel)
                largest = std::max (
                    largest,
                    std::abs (one.getPixelPointer (x, y)[channel] - other.getPixelPointer (x, y)[channel]));
    return largest;
}
} // namespace

TEST_F (StageAnimationTest, RepaintingWhatEachStepMovedKeepsThePictureWhole)
{
    stage->setKit (testsupport::kitMapping ({ 36, 37, 38, 42, 46, 49, 51, 57, 90 }), "red", "Kit");
    stage->hover = DrumStage::HiHatTop; // its outline reaches down to the pedal
    auto shown = wholePicture (*stage);
    // Drums, cymbals, a choke, another note on a labelled piece, the hi-hat opening and
    // closing, a dimmed piece, and the steps after the last hit down to rest.
    const std::map<int, std::vector<int>> hitsAtStep{ { 1, { 38 } },     { 3, { 49, 46 } },
                                                      { 6, { 57 } },     { 7, { 90 } },
                                                      { 9, { 37 } },     { 14, { 42, 36 } },
                                                      { 20, { 51, 53 } } };
    for (int step = 0; step < 25 || (stage->wasAnimating && step < 400); ++step)
    {
        if (const auto hits = hitsAtStep.find (step); hits != hitsAtStep.end())
            for (const int note : hits->second)
                hit (note, 70 + step);
        steps (1);
        juce::RectangleList<int> region;
        for (const auto& area : stage->repaintedAreas)
            region.add (area);
        if (step == 1)
        {
            EXPECT_FALSE (region.intersects (DrumStage::pieceBounds (DrumStage::China).toNearestInt()));
        }
        if (! region.isEmpty())
        {
            juce::Graphics g (shown);
            g.reduceClipRegion (region);
            stage->paint (g);
        }
        // Where a clip splits a row, a moved picture's resampling can round one step apart.
        ASSERT_LE (largestDifference (shown, wholePicture (*stage)), 1) << "step " << step;
    }
    EXPECT_FALSE (stage->wasAnimating);
}

TEST_F (StageAnimationTest, LabelsSitByTheirPiecesWithinTheStage)
{
    EXPECT_EQ (stage->labelBox (DrumStage::FloorTom, 100.0f).getY(), 228.0f);
    EXPECT_EQ (stage->labelBox (DrumStage::Kick, 100.0f).getY(), 172.0f);
    EXPECT_EQ (stage->labelBox (DrumStage::HiHatTop, 100.0f).getY(), 120.0f);
    EXPECT_EQ (stage->labelBox (DrumStage::China, 100.0f).getY(), 103.0f);
    EXPECT_EQ (stage->labelBox (DrumStage::Crash2, 80.0f),
               juce::Rectangle<float> (332.0f, 87.0f, 80.0f, 20.0f));
    for (int piece = 0; piece < DrumStage::numPieces; ++piece)
    {
        const auto box = stage->labelBox (piece, 60.0f);
        EXPECT_GE (box.getY(), 2.0f);
        EXPECT_LE (box.getY(), 378.0f);
    }
}
