// The script functions of the world and the hero (bind_world.cpp), called
// from Lua through their real bindings, and what happens to a call made
// while "init" and "hero" load, before the world is complete.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"
#include "tools/assets/png_writer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testing_support::CTestWorld;

CSprite* sprite(unsigned id) {
    return the::sprites().get_sprite(id);
}

TEST(ScriptApi, EngineAndHero) {
    CTestWorld world;
    world.step(3);
    EXPECT_EQ(world.number("engine_get_frame(1, 2, 3)"), 3); // arguments ignored
    EXPECT_EQ(world.run("engine_god_mode(5)"), "");
    EXPECT_EQ(the::play().god_mode, 5);
    EXPECT_EQ(world.run("engine_god_mode(0)"), "");
    EXPECT_EQ(the::play().god_mode, 0);
    EXPECT_EQ(world.run("engine_weapon_lockdown(7)"), "");
    EXPECT_TRUE(the::play().weapon_lockdown);
    EXPECT_EQ(world.run("engine_weapon_lockdown(0)"), "");
    EXPECT_FALSE(the::play().weapon_lockdown);
    EXPECT_EQ(world.run("engine_god_mode()"), "Wrong arguments number!");

    the::hero().set_position(197.5f, 105.75f);
    EXPECT_EQ(world.number("hero_x()"), 197.5);
    EXPECT_EQ(world.number("hero_y()"), 105); // the fraction is dropped
    EXPECT_EQ(world.number("hero_sprite()"), the::hero().sprite.id);
}

TEST(ScriptApi, WeaponLockdownSilencesOnlyTheFireCallbacks) {
    CTestWorld world;
    world.run("fired = 0 focused = 0 function hero_fire() fired = fired + 1 end "
              "function hero_focus() focused = focused + 1 end engine_weapon_lockdown(1)");
    world.press(SDLK_z);
    world.press(SDLK_LSHIFT);
    world.step(2);
    EXPECT_EQ(world.number("fired"), 0);
    EXPECT_EQ(world.number("focused"), 2);
    world.run("engine_weapon_lockdown(0)");
    world.step();
    EXPECT_EQ(world.number("fired"), 1);
}

TEST(ScriptApi, SpritesheetLoadRegistersTheSheetUnderItsName) {
    CTestWorld world;
    // The image is decoded and its description read; no window is needed
    // for the sheet's grid.
    {
        std::ofstream spr(world.path("vexal/dot.png.spr"), std::ios::binary);
        spr << "8x4;\n";
    }
    ASSERT_TRUE(assets::write_png(world.path("vexal/dot.png"), assets::SImage(16, 8)));
    EXPECT_EQ(world.run("spritesheet_load('dot.png') s = sprite_create('dot.png', 2)"), "");
    CSprite* created = sprite(static_cast<unsigned>(world.number("s")));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->get_sheet(), the::sheets().sheet("dot.png").get());
    EXPECT_FLOAT_EQ(created->get_width(), 8);
    EXPECT_FLOAT_EQ(created->get_height(), 4);

    // Loading the name again makes a new sheet; the old one lives while a
    // sprite draws with it and goes with the last of them.
    std::weak_ptr<CSpriteSheet> old = the::sheets().sheet("dot.png");
    EXPECT_EQ(world.run("spritesheet_load('dot.png')"), "");
    EXPECT_NE(the::sheets().sheet("dot.png").get(), created->get_sheet());
    EXPECT_FALSE(old.expired());
    EXPECT_EQ(world.run("sprite_destroy(s)"), "");
    EXPECT_TRUE(old.expired());
    // Loading it every frame keeps one sheet.
    world.play_level("while true do spritesheet_load('dot.png') wait_time(1) end", 5);
    std::weak_ptr<CSpriteSheet> current = the::sheets().sheet("dot.png");
    world.step();
    EXPECT_TRUE(current.expired());
}

} // namespace
