// A game world for logic tests: the nine world objects without a window,
// built in a fresh working directory that scripts can be written into, and
// torn down again with every game:: pointer reset to null.
//
// Sheets: "kel_2.png" (64 x 64 cells, the hero's), "bullet.png" (10 x 10
// cells, two animations) and "wide.png" (64 x 64 cells). The hero stands at
// (192, 100) at scale 1/16, so its scaled width is 4.
#pragma once

#include <string>

#include "support/temp_dir.h"

struct lua_State;

namespace testing_support {

class CTestWorld {
  public:
    // started false builds only what exists while "init" and "hero" load:
    // the sheet manager, the sprite manager and the script host.
    explicit CTestWorld(bool started = true);
    ~CTestWorld();
    CTestWorld(const CTestWorld&) = delete;
    CTestWorld& operator=(const CTestWorld&) = delete;

    // Creates the engine (no window), the background record, the hero, the
    // bullet and particle managers.
    void start();

    // World steps through CEngine::think, as the main loop makes them: the
    // frame counter first; the controller's edges are taken after each step,
    // so keys pressed in between count as just pressed.
    void step(int count = 1);

    // Writes vexal/<name>.luc in the working directory.
    void write_script(const std::string& name, const std::string& source) const;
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

  private:
    CTempDir directory;
    CWorkingDirectory working;
};

} // namespace testing_support
