#pragma once

/** How one piece of the stage moves after its latest hit. */
struct PieceMotion
{
    float impact = 0.0f; // strength of the latest hit, 0 to 1
    float swing = 0.0f; // swing amplitude of a cymbal, degrees
    float phase = 0.0f; // swing phase, radians
    int note = -1; // note of the latest hit
    float labelLife = 0.0f; // 1 right after a hit, down to 0
};
