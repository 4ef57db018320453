// Texture loading from the data directory or its archive, and the 2D
// projection bracket used for everything drawn in pixels. Textures are never
// deleted: they live as long as the OpenGL context.
#pragma once

#include <SDL.h>

// Whether an OpenGL window is open. Without one (headless, logic tests)
// images are still decoded, so sizes and failures are as in a window, but
// nothing is uploaded and the texture ids are stand-ins.
bool gl_available();

// Deletes a texture made by the loaders (nothing without OpenGL).
void DeleteTexture(unsigned texture);

// Decodes the image at path into a new texture at its own size (the image's
// top row is texture row 0). On success returns 1, sets texture and hands the
// decoded image to the caller in image; on failure returns 0, image is null
// and texture is left alone.
int LoadTexture(const char* path, unsigned& texture, SDL_Surface*& image);

// As LoadTexture, returning only the texture id (0 on failure).
unsigned LoadTexture_simple(const char* path);

// Saves both matrices and the depth and lighting state and sets a
// pixel-exact, y-up projection over the current viewport.
void glEnable2D();
// Restores what glEnable2D saved; the model-view matrix stays current.
void glDisable2D();

// Multiplies the current matrix by the frustum that gluPerspective gives.
void perspectiveGL(double fovY, double aspect, double zNear, double zFar);
