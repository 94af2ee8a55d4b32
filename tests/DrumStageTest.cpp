#include "stage/DrumStage.h"
#include "processor/TrumbelProcessor.h"

#include "testsupport/MemoryKits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace
{
using testsupport::kitMapping;

/** Every note a full kit has: all pieces present, every alternative mapped. */
std::shared_ptr<drums::Kit> fullKit()
{
    return kitMapping ({ 35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                         49, 50, 51, 52, 53, 55, 56, 57, 59, 88, 89, 90, 96 });
}

juce::MouseEvent
    mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             1,
             false };
}

/** The note-ons that reach the keyboard state. */
struct NoteOns : juce::MidiKeyboardState::Listener
{
    std::vector<std::pair<int, float>> notes;
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity) override
    {
        notes.emplace_back (note, velocity);
    }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
};

class DrumStageTest : public ::testing::Test
{
protected:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
    DrumStage stage{ processor };

    void SetUp() override { stage.setBounds (0, 0, 1068, 400); }
};
} // namespace

TEST_F (DrumStageTest, PiecesCoverTheirFixedBounds)
{
    const std::pair<DrumStage::Piece, juce::Rectangle<float>> expected[] = {
        { DrumStage::China, { 4.0f, 53.0f, 156.0f, 63.74f } },
        { DrumStage::Ride, { 80.0f, 86.0f, 232.0f, 83.29f } },
        { DrumStage::Crash2, { 280.0f, 29.0f, 184.0f, 76.59f } },
        { DrumStage::Splash, { 494.0f, 47.0f, 92.0f, 44.65f } },
        { DrumStage::Crash1, { 660.0f, 32.0f, 196.0f, 78.08f } },
        { DrumStage::FloorTom, { 240.0f, 232.0f, 164.0f, 168.0f } },
        { DrumStage::Tom2, { 401.42f, 107.0f, 129.16f, 100.0f } },
        { DrumStage::Tom1, { 543.15f, 106.0f, 117.7f, 92.0f } },
        { DrumStage::Kick, { 396.0f, 176.0f, 276.0f, 224.0f } },
        { DrumStage::Cowbell, { 428.0f, 172.0f, 46.0f, 54.0f } },
        { DrumStage::Snare, { 676.0f, 250.0f, 136.0f, 86.0f } },
        { DrumStage::HiHatBottom, { 806.0f, 186.0f, 144.0f, 48.0f } },
        { DrumStage::HiHatTop, { 806.0f, 130.0f, 144.0f, 104.0f } },
    };
    for (const auto& [piece, box] : expected)
    {
        const auto bounds = stage.pieceBounds (piece);
        EXPECT_NEAR (bounds.getX(), box.getX(), 0.005f) << DrumStage::pieceTitle (piece);
        EXPECT_NEAR (bounds.getY(), box.getY(), 0.005f) << DrumStage::pieceTitle (piece);
        EXPECT_NEAR (bounds.getWidth(), box.getWidth(), 0.005f) << DrumStage::pieceTitle (piece);
        EXPECT_NEAR (bounds.getHeight(), box.getHeight(), 0.005f) << DrumStage::pieceTitle (piece);
    }
}

TEST_F (DrumStageTest, ClicksChooseTheNoteByPieceSpotAndKit)
{
    struct Case
    {
        std::shared_ptr<drums::Kit> kit;
        juce::Point<float> point;
        bool alternative;
        int note;
    };
    const auto full = fullKit();
    const auto plain = kitMapping ({ 36, 38, 42, 49, 51, 55, 56 });
    const Case cases[] = {
        { full, { 878.0f, 212.0f }, false, 42 }, // hi-hat centre
        { full, { 938.0f, 212.0f }, false, 46 }, // hi-hat edge
        { plain, { 938.0f, 212.0f }, false, 42 }, // no open hi-hat in the kit
        { full, { 878.0f, 212.0f }, true, 88 },
        { full, { 860.0f, 380.0f }, false, 44 }, // pedal
        { full, { 860.0f, 380.0f }, true, 44 }, // pedal even with the option key
        { plain, { 860.0f, 380.0f }, false, 42 },
        { full, { 196.0f, 124.0f }, false, 53 }, // ride bell
        { full, { 196.0f, 124.0f }, true, 59 },
        { plain, { 196.0f, 124.0f }, true, 51 }, // no ride 2: the plain ride, even on the bell
        { plain, { 196.0f, 124.0f }, false, 51 },
        { full, { 744.0f, 292.0f }, false, 40 }, // snare rim
        { full, { 744.0f, 300.0f }, false, 38 }, // snare shell
        { full, { 744.0f, 276.0f }, true, 37 },
        { full, { 436.0f, 180.0f }, false, 56 }, // cowbell over tom 2
        { full, { 436.0f, 180.0f }, true, 56 },
        { full, { 20.0f, 380.0f }, false, -1 }, // nothing there
        { plain, { 540.0f, 70.0f }, false, 55 },
        { kitMapping ({ 36 }), { 540.0f, 70.0f }, false, -1 }, // no splash in the kit
        { nullptr, { 322.0f, 300.0f }, true, 41 }, // without a kit every note is used
        { nullptr, { 534.0f, 298.0f }, true, 35 },
        { plain, { 534.0f, 298.0f }, true, 36 },
        { full, { 466.0f, 150.0f }, true, 45 },
        { full, { 602.0f, 150.0f }, true, 50 },
        { full, { 82.0f, 82.0f }, true, 96 },
        { full, { 372.0f, 62.0f }, true, 90 },
        { full, { 758.0f, 66.0f }, true, 89 },
    };
    for (const auto& c : cases)
    {
        stage.setKit (c.kit, "black", {});
        EXPECT_EQ (stage.noteAt (c.point, c.alternative), c.note)
            << c.point.toString() << " alt " << c.alternative;
    }
}

TEST_F (DrumStageTest, AClickPlaysHarderTowardsTheTopOfThePiece)
{
    NoteOns heard;
    processor.keyboardState.addListener (&heard);
    stage.mouseDown (mouseAt (stage, { 534.0f, 205.0f })); // just inside the top of the kick's hit area
    stage.mouseDown (mouseAt (stage, { 534.0f, 391.0f })); // near its bottom edge
    stage.mouseDown (mouseAt (stage, { 436.0f, 180.0f }, juce::ModifierKeys::rightButtonModifier));
    stage.mouseDown (mouseAt (stage, { 20.0f, 380.0f }));
    processor.keyboardState.removeListener (&heard);

    ASSERT_EQ (heard.notes.size(), 3u);
    EXPECT_EQ (heard.notes[0], std::make_pair (36, 1.0f));
    EXPECT_EQ (heard.notes[1], std::make_pair (36, 72.0f / 127.0f));
    EXPECT_EQ (heard.notes[2].first, 56);
    EXPECT_FALSE (processor.keyboardState.isNoteOn (10, 36)); // let go at once
}

TEST_F (DrumStageTest, ControlAltAndTheRightButtonPlayTheAlternativeNote)
{
    using Keys = juce::ModifierKeys;
    stage.setKit (fullKit(), "black", {});
    const std::pair<int, int> cases[] = {
        { Keys::leftButtonModifier, 38 },
        { Keys::leftButtonModifier | Keys::shiftModifier, 38 },
        { Keys::leftButtonModifier | Keys::ctrlModifier, 37 },
        { Keys::leftButtonModifier | Keys::altModifier, 37 },
        { Keys::rightButtonModifier, 37 },
    };
    for (const auto& [flags, note] : cases)
    {
        NoteOns heard;
        processor.keyboardState.addListener (&heard);
        stage.mouseDown (mouseAt (stage, { 744.0f, 276.0f }, Keys (flags)));
        processor.keyboardState.removeListener (&heard);
        ASSERT_EQ (heard.notes.size(), 1u) << flags;
        EXPECT_EQ (heard.notes[0].first, note) << flags;
    }
}

// The gesture for the alternative note that the platform's keyboard and mouse offer: the
// right button, which ControlAltAndTheRightButtonPlayTheAlternativeNote plays, outside the Mac.
#if JUCE_MAC
const char* const alternativeGesture = "⌥-Klick";
#else
const char* const alternativeGesture = "Rechtsklick";
#endif

TEST_F (DrumStageTest, TooltipsNameThePlainAndTheAlternativeNote)
{
    const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
    auto kit = kitMapping ({ 36, 38, 51, 53, 56, 59 });
    kit->noteLabels[36] = "Pearl Kick";
    stage.setKit (kit, "black", "Test");
    const std::pair<juce::Point<float>, juce::String> cases[] = {
        { { 196.0f, 124.0f },
          text ("Ride Glocke · F2 (53)  ·  ") + text (alternativeGesture) + ": Ride 2 · B2 (59)" },
        { { 540.0f, 70.0f }, text ("Splash – in diesem Kit nicht vorhanden") },
        { { 450.0f, 200.0f }, text ("Cowbell · G#2 (56)") },
        { { 534.0f, 298.0f }, text ("Pearl Kick · C1 (36)") },
        { { 744.0f, 276.0f }, text ("Snare · D1 (38)") },
        { { 20.0f, 380.0f }, juce::String() },
    };
    for (const auto& [point, tooltip] : cases)
    {
        stage.mouseMove (mouseAt (stage, point));
        EXPECT_EQ (stage.getTooltip(), tooltip) << point.toString();
    }
    EXPECT_EQ (stage.hover, -1);
    stage.mouseMove (mouseAt (stage, { 744.0f, 276.0f }));
    EXPECT_EQ (stage.hover, DrumStage::Snare);
    stage.mouseMove (mouseAt (stage, { 540.0f, 70.0f })); // absent pieces are not outlined
    EXPECT_EQ (stage.hover, -1);
    stage.setKit (nullptr, "black", {});
    EXPECT_EQ (stage.describe (38), text ("Snare · D1 (38)"));
    EXPECT_EQ (stage.describe (20), text (" · G#-1 (20)"));
}

TEST_F (DrumStageTest, TheStatusTellsOfLoadingErrorsAndMissingKits)
{
    EXPECT_EQ (stage.statusText(), "Kein Kit gefunden. Installiere die Kits oder lade ein eigenes SFZ-Kit.");
    processor.loading = true;
    EXPECT_EQ (stage.statusText(), juce::String::fromUTF8 ("Kit wird geladen …"));
    stage.setKit (kitMapping ({ 36 }), "black", "Test");
    EXPECT_EQ (stage.statusText(), juce::String::fromUTF8 ("Kit wird geladen …"));
    processor.loading = false;
    EXPECT_EQ (stage.statusText(), "");
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadError = "Keines der Samples konnte gelesen werden.";
    }
    EXPECT_EQ (stage.statusText(), "Keines der Samples konnte gelesen werden.");
}

TEST_F (DrumStageTest, OneStatusTextShowsOneLoadingState)
{
    // The loader sets and clears its flag while the stage composes the text: with a kit on
    // show the text says that a kit loads or nothing, never that there is no kit. A text
    // that reads the flag twice goes wrong only when the flag flips between the readings,
    // hence the many tries.
    stage.setKit (kitMapping ({ 36 }), "black", "Test");
    std::atomic<bool> stop{ false };
    std::thread loader (
        [&]
        {
            while (! stop)
                processor.loading = ! processor.loading;
        });
    const auto loadingText = juce::String::fromUTF8 ("Kit wird geladen …");
    juce::String contradiction;
    for (int i = 0; i < 2000000 && contradiction.isEmpty(); ++i)
        if (const auto text = stage.statusText(); text.isNotEmpty() && text != loadingText)
            contradiction = text;
    stop = true;
    loader.join();
    processor.loading = false;
    EXPECT_EQ (contradiction, "");
}
