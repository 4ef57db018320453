// Definitions of the world pointers and of the entry function. The pointers
// are constant-initialised to null, so they are null before any dynamic
// initialisation runs, whatever the order of translation units.
#include "engine/world.h"

#include "audio/boom_box.h"
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/background.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "graphics/texture.h"
#include "resources/data_root.h"
#include "script/script.h"

#include <cstdlib>

namespace game {

CSpriteSheetManager* ssmanager = nullptr;
CSpriteManager* smanager = nullptr;
CScript* script = nullptr;
CEngine* engine = nullptr;
CBack* background = nullptr;
CHero* hero = nullptr;
CEnemyBulletManager* ebmanager = nullptr;
CParticleManager* pmanager = nullptr;
CBoomBox* boom_box = nullptr;

void create_world(const SOptions& options) {
    resources::select_data_root(); // before the engine's constructor reads any data
    ssmanager = new CSpriteSheetManager;
    smanager = new CSpriteManager;
    script = new CScript;
    // The engine's constructor runs the start-up scripts through the three
    // objects above; the pointer is stored only once it has returned.
    engine = new CEngine(options);
    engine->set_level_rebuilder(rebuild_level_world);
    // CBack is a plain record: only its storage is reserved here, and
    // CEngine::new_game initialises it.
    background = new CBack; // default-initialised: no field is set
    ebmanager = new CEnemyBulletManager;
    pmanager = new CParticleManager(engine->get_seed());
    boom_box = new CBoomBox(engine->is_headless());
}

void create_world() {
    create_world(SOptions());
}

void rebuild_level_world() {
    boom_box->clear();
    delete pmanager;
    delete ebmanager;
    DeleteTexture(background->texture);
    delete script;
    // The sheets go with the last sprite and font that draw with them,
    // deleting their textures while the OpenGL context lives.
    delete smanager;
    delete ssmanager;

    ssmanager = new CSpriteSheetManager;
    smanager = new CSpriteManager;
    script = new CScript;
    ebmanager = new CEnemyBulletManager;
    pmanager = new CParticleManager(engine->get_seed());
}

void destroy_world() {
    // Audio closes while SDL still runs; the engine then shuts SDL down, so
    // the three objects after it release memory only.
    if (boom_box)
        delete boom_box;
    if (pmanager)
        delete pmanager;
    if (ebmanager)
        delete ebmanager;
    if (background)
        delete background;
    if (engine)
        delete engine;
    if (script)
        delete script;
    if (smanager)
        delete smanager;
    if (ssmanager)
        delete ssmanager;
}

void release_world() {
    if (!engine)
        delete hero; // the engine deletes the hero it created
    destroy_world();
    ssmanager = nullptr;
    smanager = nullptr;
    script = nullptr;
    engine = nullptr;
    background = nullptr;
    hero = nullptr;
    ebmanager = nullptr;
    pmanager = nullptr;
    boom_box = nullptr;
}

} // namespace game

extern "C" int SDL_main(int, char*[]) {
    int status = game::engine->loop();
    game::destroy_world();
    return status;
}
