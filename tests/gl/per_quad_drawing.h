// The drawing as the game did it before it batched: every cell its own
// quad in immediate mode, placed by the driver's matrix stack (translate,
// rotate, scale), every sprite saving the current colour and setting its
// own, particles in one glBegin(GL_POINTS), labels one glyph quad at a time
// in the current colour, and the status panel as one quad over the whole
// window. It lives only here, as the reference the batched drawing is held
// against: both must draw the same picture.
#pragma once

class CWorld;

// Draws the frame of the world as CEngine::draw_game did, into the back
// buffer (the caller clears it first, as CEngine::render does).
void draw_game_per_quad(const CWorld& world);
