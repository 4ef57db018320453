// A game world for logic tests, built the way the game builds it: a
// headless CWorld, in a fresh working directory that holds a small data set
// and that scripts can be written into. Steps are the engine's own passes;
// keys reach it as events, as they would from SDL. The world of the test
// that runs is reached through the functions of namespace `the` below.
//
// Sheets: "kel_2.png" (64 x 64 cells, the hero's), "bullet.png" (10 x 10
// cells, two animations: 0 5 1 5; 2 3 3 3), "wide.png" (64 x 64 cells) and
// the font "fontg.png" (8 x 8 cells), all loaded by "init". The hero stands
// at (192, 100) at scale 1/16, so its scaled width is 4.
#pragma once

#include <SDL.h>
#include <map>
#include <string>

#include "engine/world.h"
#include "session/options.h"
#include "support/temp_dir.h"

#include <memory>

struct lua_State;

namespace testing_support {

class CTestWorld {
  public:
    // Scripts given here are written before the world is built, so "init"
    // and "hero" run while it is built; an "init" given runs after the
    // sheets are loaded. started false leaves the game unstarted: no hero,
    // no level (start() starts it).
    explicit CTestWorld(bool started = true, const std::map<std::string, std::string>& scripts = {},
                        SOptions options = SOptions());
    ~CTestWorld();
    CTestWorld(const CTestWorld&) = delete;
    CTestWorld& operator=(const CTestWorld&) = delete;

    // Starts a game as the main loop does (the hero, the globals, the ground
    // and level 1, which stays pending until the next step).
    void start();

    // Passes of the main loop (CEngine::run_pass): events, then a world step
    // while playing.
    void step(int count = 1);
    // A key pressed or released before the next pass.
    void press(SDLKey key);
    void release(SDLKey key);

    // Writes vexal/<name>.luc in the working directory.
    void write_script(const std::string& name, const std::string& source) const;
    // Writes vexal/<name> (a BulletML file, say) in the working directory.
    void write_data(const std::string& name, const std::string& bytes) const;
    // Writes source as "level1", starts it as the game starts a level and
    // runs frames passes.
    void play_level(const std::string& source, int frames);
    std::string path(const std::string& relative) const { return directory.file(relative); }

    // Runs code as the host runs a callback (a protected call on its call
    // thread); returns the error text, empty when it ran through.
    std::string run(const std::string& code) const;
    // Evaluates expression on the call thread and returns it as a number, a
    // string, a boolean ("true"/"false") or "nil", for assertions.
    double number(const std::string& expression) const;
    std::string text(const std::string& expression) const;

    lua_State* host() const;
    int host_stack_height() const;

    CWorld& get_world() const { return *world; }
    // The test world being built or run (at most one at a time).
    static CTestWorld& current();

  private:
    CTempDir directory;
    CWorkingDirectory working;
    std::unique_ptr<CWorld> world;
};

} // namespace testing_support

// The parts of the current test world, for assertions: the level's parts
// are those of the level now (a restart replaces them).
namespace the {
CWorld& world();
CEngine& engine();
CLevel& level();
CScript& script();
CSpriteSheetManager& sheets();
CSpriteManager& sprites();
CEnemyBulletManager& bullets();
CLaserManager& lasers();
CPatternManager& patterns();
CParticleManager& particles();
CHero& hero();
CBack& background();
CBoomBox& sound();
SPlayState& play();
} // namespace the
