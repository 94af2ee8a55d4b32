#pragma once

/** Where the painted stage puts the piece of a note, as a pan. */
namespace stageplacement
{
/** The pan (-1 left to 1 right) from the drummer's seat of the piece that the note plays on
    the stage; 0 for a note without a piece. */
double drummerPan (int note);
} // namespace stageplacement
