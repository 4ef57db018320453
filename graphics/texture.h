// Texture loading from the data directory or its archive, and the 2D
// projection bracket used for everything drawn in pixels. A texture is
// deleted by its owner (a sprite sheet, the ground, the panel) or goes with
// the OpenGL context.
#pragma once

#include <SDL.h>

// Whether an OpenGL window is open. Without one (headless, logic tests)
// images are still decoded, so sizes and failures are as in a window, but
// nothing is uploaded and the texture ids are stand-ins.
bool gl_available();

// Deletes a texture made by the loaders (nothing without OpenGL).
void delete_texture(unsigned texture);

// While deferred, the loaders decode images but upload nothing (the texture
// is 0 until it is uploaded): the engine decodes everything before its
// window opens and uploads it all right after. Uploads are also impossible
// without an OpenGL window.
void defer_texture_uploads(bool defer);
bool texture_uploads_deferred();

// Decodes the image at path; on failure writes "SDL could not load ..."
// and returns null. Warns about a pixel format that is
// neither 24 nor 32 bits.
SDL_Surface* decode_image(const char* path);
// Whether every pixel of the image is fully opaque: drawn over anything,
// it looks the same with blending as without.
bool image_is_opaque(SDL_Surface* image);

// Uploads the image into a new texture at its own size, which stays bound;
// without OpenGL returns an id that names no texture.
unsigned upload_texture(SDL_Surface* image);

// Decodes the image at path into a new texture at its own size (the image's
// top row is texture row 0). On success returns 1, sets texture and hands the
// decoded image to the caller in image; on failure returns 0, image is null
// and texture is left alone.
int load_texture(const char* path, unsigned& texture, SDL_Surface*& image);

// Saves both matrices and the depth and lighting state and sets a
// pixel-exact, y-up projection over the current viewport.
void begin_2d();
// Restores what begin_2d saved; the model-view matrix stays current.
void end_2d();
