// CBack: the fogged 3D ground behind the playfield (background.h).
#include "graphics/background.h"

#include "base/geometry.h"
#include "base/log.h"
#include "graphics/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

void CBack::init(const char* file, float speed) {
    scroll_y = 0;
    scroll_x = 0;
    speed_x = 0;
    speed_y = speed;
    rotation_x = -45;
    rotation_y = 0;
    rotation_z = 0;
    rotation_speed_x = 0;
    rotation_speed_y = 0;
    rotation_speed_z = 0;
    fog_density = 0.1f;
    fog_colour[0] = 0.3867f;
    fog_colour[1] = 0.3867f;
    fog_colour[2] = 0.2578f;
    fog_colour[3] = 1;
    fog_density_speed = 0;
    // The new image is decoded before the old texture is deleted, and opaque is read from the
    // surface before it is freed.
    SDL_Surface* image = decode_image(file);
    if (!image)
        game::fatal_as_written(); // the loader has told what failed
    opaque = image_is_opaque(image);
    delete_texture(texture);
    texture = upload_texture(image);
    SDL_FreeSurface(image);
    // The loaded texture is still bound.
    if (gl_available()) {
        // Scrolling carries the coordinates past 1 and the plane spans five repeats each way, so
        // clamping would smear the image's edge pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

CBack::~CBack() {
    delete_texture(texture);
}

void CBack::think() {
    // Scroll counts in whole images: a speed of 0.01 passes one image in 100 calls.
    scroll_y += speed_y;
    scroll_x += speed_x;
    rotation_x += rotation_speed_x;
    rotation_y += rotation_speed_y;
    rotation_z += rotation_speed_z;
    fog_density += fog_density_speed;
}

// Expects the modelview matrix mode on entry: the push comes before the switch to projection, the
// pop after the switch back. The perspective projection stays loaded on return.
void CBack::draw() const {
    static const float light_colour[4] = {1, 1, 1, 1};
    static const float light_position[4] = {0, 0, 0, 1};

    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The playfield's aspect ratio, as a float.
    gluPerspective(45, static_cast<float>(FIELD_WIDTH) / static_cast<float>(FIELD_HEIGHT), 0.1,
                   100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogfv(GL_FOG_COLOR, fog_colour);
    // The exponential mode keeps e^(-density * distance) of the ground's own colour: at density
    // 0.1 and distance 8, about 45%.
    glFogf(GL_FOG_DENSITY, fog_density);

    // Applied to vertices in reverse: about z first, about x last.
    glTranslatef(0, -3, -8);
    // At -45 degrees the plane's far edge (y 20) tips away to a depth of about 22.8, its near edge
    // to about 8.7.
    glRotatef(rotation_x, 1, 0, 0);
    glRotatef(rotation_y, 0, 1, 0);
    glRotatef(rotation_z, 0, 0, 1);

    // Given after the transformations, the light sits at the plane's origin.
    glLightfv(GL_LIGHT1, GL_AMBIENT, light_colour);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light_colour);
    glLightfv(GL_LIGHT1, GL_POSITION, light_position);
    // Light 1 counts only while GL_LIGHTING is on, which is left to the caller.
    glEnable(GL_LIGHT1);

    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    // As scroll_y grows, the image slides towards the near edge. One repeat covers 6 units across
    // and 4 along.
    glTexCoord2f(scroll_x, scroll_y);
    glVertex3f(-15, 0, -1);
    glTexCoord2f(scroll_x + 5, scroll_y);
    glVertex3f(15, 0, -1);
    glTexCoord2f(scroll_x + 5, scroll_y + 5);
    glVertex3f(15, 20, -1);
    glTexCoord2f(scroll_x, scroll_y + 5);
    glVertex3f(-15, 20, -1);
    glEnd();

    glDisable(GL_FOG);
    glPopMatrix();
}

// Degrees; think() goes on turning from these angles at the speeds already set.
void CBack::set_rotation(float x, float y, float z) {
    rotation_x = x;
    rotation_y = y;
    rotation_z = z;
}

void CBack::set_speed(float along, float across) {
    speed_y = along;
    speed_x = across;
}

void CBack::set_rotation_speed(float x, float y, float z) {
    rotation_speed_x = x;
    rotation_speed_y = y;
    rotation_speed_z = z;
}

void CBack::set_fog_colour(float red, float green, float blue, float alpha) {
    fog_colour[0] = red;
    fog_colour[1] = green;
    fog_colour[2] = blue;
    fog_colour[3] = alpha;
}

// The change is added on each think(): 0.1 with a change of 0.001 reaches 0.2 after 100 calls, and
// 0 holds the density.
void CBack::set_fog_density(float density, float change) {
    fog_density = density;
    fog_density_speed = change;
}
