#include "StagePlacement.h"

#include "kits/DrumVocabulary.h"
#include "stage/StageGeometry.h"

#include <array>

namespace gm = drums::gm;

namespace stageplacement
{
namespace
{
constexpr float centre = stage::stageWidth / 2.0f;

/** The pieces' centres on the stage, by mixer channel; the percussion has no place. */
constexpr std::array<float, drums::numChannels> channelX = {
    stage::kickCentreX,  stage::snareGeo.cx, stage::hihatGeo.cx,
    stage::tom1Geo.cx,   stage::tom2Geo.cx,  stage::floorTomGeo.cx,
    stage::crash1Geo.cx, stage::rideGeo.cx,  centre,
};

float pieceX (int note)
{
    switch (note)
    {
        case gm::china:
        case gm::china2:
        case gm::chinaChoke:
            return stage::chinaGeo.cx;
        case gm::splash:
            return stage::splashGeo.cx;
        case gm::crash2:
        case gm::crash2Choke:
            return stage::crash2Geo.cx;
        case gm::cowbell:
            return stage::cowbellArea.getCentreX();
        default:
            return channelX[static_cast<size_t> (drums::channelForNote (note))];
    }
}
} // namespace

// The stage shows the kit as the audience sees it: the drummer's left is its right.
double drummerPan (int note) { return (centre - pieceX (note)) / centre; }
} // namespace stageplacement
