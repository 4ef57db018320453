// What the engine keeps for scripts outside Lua's memory cap has limits of
// its own: a script that makes sprites, bullets, lasers, particles,
// prototypes, sheets, sounds, patterns, threads, conditions or marks in a
// loop, and a run whose report would grow without end, are stopped at a
// documented count with a warning or an error that says so, never by the
// machine running out of memory.
#include "audio/boom_box.h"
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/laser_manager.h"
#include "gameplay/mark_book.h"
#include "gameplay/pattern_manager.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"
#include "script/script_threads.h"
#include "support/world_fixture.h"
#include "tools/assets/wav_writer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

// What a case left: how many of the things there are, and what was told
// (the error raised, then every warning line kept).
struct SOutcome {
    // What the number means depends on the case: usually a container's size after the script, but
    // also a 1 or 0 for a full manager, a difference between two counts, or the length of one
    // warning line.
    std::size_t count;
    std::string told;
};

// Runs code as a callback; what it raised and the warnings kept.
std::string told_by(CTestWorld& world, const std::string& code) {
    // The raised error goes first and the kept warnings follow, one to a line. The warnings are
    // read from the script host, not from this run alone, so a second call in the same world can
    // return lines the first one caused.
    std::string told = world.run(code);
    for (const std::string& line : the::script().get_warnings())
        told += "\n" + line;
    return told;
}

// Sets the global p that the bullet and laser loops pass to their creators. The trailing space
// matters, because the loop's code is appended straight after it to form one chunk.
const char* const PROTO = "p = enbullet_create_proto('bullet.png', 0, 0, 1) ";

// Walks a table of cases, each with a script that goes past one limit, the number that must be
// left and the words that must have been told. The number shows that the limit held; the words
// show that the script's author hears of it.
TEST(EngineLimits, WhatScriptsMakeStopsAtItsLimitAndSaysSo) {
    const struct {
        const char* what;
        // Takes the world by reference and reads its counts before returning, while the world that
        // the global accessors reach still exists.
        std::function<SOutcome(CTestWorld&)> act;
        std::size_t count;
        // Looked for anywhere in the told text, so an entry may be just the start of a message, as
        // in the case where bursts fill the rest.
        const char* told;
    } cases[] = {
        {"sprites (the hero's is one)",
         [](CTestWorld& w) {
             // The hero's sprite takes one place, so 99999 of these calls succeed and the last two
             // are refused. A refusal must return 0 and let the loop go on: a raised error would
             // leave the previous sprite's number in last.
             const std::string told = told_by(w, "for k = 1, 100001 do "
                                                 "last = sprite_create('bullet.png', LAYER_ENEMY) "
                                                 "end");
             // Reads a Lua global after the run, which is why the script does not declare last as
             // local.
             return SOutcome{the::sprites().count(), told + " last=" + w.text("last")};
         },
         CSpriteManager::LIMIT,
         "sprite_create: 100000 sprites live already, the most there may be; none made"},
        {"bullets",
         [](CTestWorld& w) {
             const std::string told =
                 told_by(w, std::string(PROTO) + "for k = 1, 100001 do "
                                                 "last = enbullet_create(p, 10, 10, 0, 0) end");
             return SOutcome{the::bullets().count(), told + " last=" + w.text("last")};
         },
         CEnemyBulletManager::LIMIT,
         "enbullet_create: 100000 bullets (with those still bursting) live already, the most "
         "there may be; none made"},
        {"bullets while bursts fill the rest",
         [](CTestWorld& w) {
             // The first 50000 bullets are destroyed but still burst, so they keep their places;
             // 50000 live ones fill the rest, and the hero-aimed one finds none. count() leaves
             // the bursting ones out, hence the expected 50000 and not 100000.
             const std::string told = told_by(
                 w, std::string(PROTO) + "for k = 1, 50000 do "
                                         "enbullet_destroy(enbullet_create(p, 10, 10, 0, 0)) end "
                                         "for k = 1, 50000 do enbullet_create(p, 10, 10, 0, 0) end "
                                         "last = enbullet_create_hero(p, 10, 10, 0, 0)");
             return SOutcome{the::bullets().count(), told + " last=" + w.text("last")};
         },
         50000, "enbullet_create_hero: 100000 bullets (with those still bursting) live already"},
        {"lasers",
         [](CTestWorld& w) {
             const std::string told = told_by(
                 w, std::string(PROTO) + "for k = 1, 4097 do "
                                         "last = enlaser_create_moving(p, 9, 9, 0, 0, 9, 4) "
                                         "end");
             return SOutcome{the::lasers().count(), told + " last=" + w.text("last")};
         },
         CLaserManager::LIMIT,
         "enlaser_create_moving: 4096 lasers are there already (fading ones included), the most "
         "there may be; none made"},
        {"lasers that fade",
         [](CTestWorld& w) {
             // Destroying a laser starts its fade and does not free its place at once, so create
             // and destroy in a loop still runs out at round 4097. last already holds the refused
             // 0 when that round's enlaser_destroy gets it.
             const std::string told = told_by(
                 w, std::string(PROTO) + "for k = 1, 4097 do "
                                         "last = enlaser_create_curving(p, 9, 9, 0, 0, 2, 4) "
                                         "enlaser_destroy(last) end");
             return SOutcome{the::lasers().full() ? 1u : 0u, told + " last=" + w.text("last")};
         },
         1, "enlaser_create_curving: 4096 lasers are there already"},
        {"particles",
         [](CTestWorld& w) {
             const std::string told =
                 told_by(w, "for k = 1, 100001 do particle_create_to(100, 100, 100000) end");
             // This script stores no result, so the text is added by hand to satisfy the check
             // that the cases share. Here, and wherever else it is a literal, it proves nothing
             // about what the creator returned.
             return SOutcome{the::particles().get_particles().size(), told + " last=0"};
         },
         CParticleManager::LIMIT,
         "particle_create_to: 100000 particles fly already, the most there may be; none made"},
        {"prototypes",
         [](CTestWorld& w) {
             const std::string told =
                 told_by(w, "for k = 1, 10001 do "
                            "enbullet_create_proto('bullet.png', 0, 0, 1) end");
             return SOutcome{the::bullets().proto_count(), told + " last=0"};
         },
         CEnemyBulletManager::PROTO_LIMIT,
         "enbullet_create_proto: a level makes 10000 prototypes at most"},
        {"a prototype's sheet name",
         [](CTestWorld& w) {
             // One byte over the 4096 allowed. The name is refused for its length and no prototype
             // is counted.
             const std::string told =
                 told_by(w, "enbullet_create_proto(string.rep('x', 4097), 0, 0, 1)");
             return SOutcome{the::bullets().proto_count(), told + " last=0"};
         },
         0, "enbullet_create_proto: a sheet's name is at most 4096 bytes, not 4097"},
        {"sheets that sprites keep alive",
         [](CTestWorld& w) {
             // One name is loaded again and again. The sprite made after each load holds on to
             // that sheet when the next load takes over the name, so the sheets alive add up
             // although a single name is in use.
             const std::string told = told_by(w, "for k = 1, 1001 do "
                                                 "spritesheet_load('bullet.png') "
                                                 "sprite_create('bullet.png', LAYER_ENEMY) end");
             return SOutcome{the::sheets().alive(), told + " last=0"};
         },
         CSpriteSheetManager::LIMIT,
         "spritesheet_load: 1000 sheets are alive already (kept by their names or by what draws "
         "with them), the most there may be"},
        {"the sheets' pictures",
         [](CTestWorld& w) {
             // A sheet that says it holds 8192 x 8192 pixels, without them.
             the::sheets().adopt(
                 "huge", std::make_unique<CSpriteSheet>(64, 64, 8192, 8192, SAnimationTable{}));
             // Taken after the huge sheet is adopted, so the difference below shows just what the
             // script added. At four bytes a pixel, 8192 x 8192 comes to 268435456 bytes, exactly
             // 256 MiB, and the next load has no room.
             const std::size_t before = the::sheets().alive();
             const std::string told = told_by(w, "spritesheet_load('bullet.png')");
             return SOutcome{the::sheets().alive() - before, told + " last=0"};
         },
         0, "spritesheet_load: the sheets alive hold 256 MiB of pictures already"},
        {"sounds",
         [](CTestWorld& w) {
             const std::vector<int16_t> beep(200, 1000);
             assets::write_wav(w.path("vexal/beep.wav"), beep, 1, 22050);
             // The same file each time: every sound_create counts as a sound of its own, so the
             // 1001st call is refused.
             const std::string told = told_by(w, "for k = 1, 1001 do sound_create('beep.wav') end");
             return SOutcome{the::sound().loaded(), told + " last=0"};
         },
         CBoomBox::LIMIT,
         "sound_create: 1000 sounds are loaded already, the most there may be (sound_destroy "
         "frees one)"},
        {"patterns",
         [](CTestWorld& w) {
             // Writes p0.xml to p1000.xml, 1001 files, before the script asks for them. Both loops
             // include 0 and 1000, so the last load is the one over the limit.
             for (int k = 0; k <= 1000; ++k)
                 w.write_data("p" + std::to_string(k) + ".xml",
                              "<bulletml><action label=\"top\"/></bulletml>");
             const std::string told =
                 told_by(w, "for k = 0, 1000 do bulletml_load('p' .. k .. '.xml') end");
             return SOutcome{the::patterns().pattern_count(), told + " last=0"};
         },
         CPatternManager::MAX_PATTERNS, "1000 patterns are loaded already, the most there may be"},
        // Names that reach the same file count anew; the file past the
        // limit does not load, which is a warning, and its name fires
        // nothing.
        {"the patterns' files",
         [](CTestWorld& w) {
             // The markup adds 49 bytes to the dots, which makes 999999 in the file. Sixteen loads
             // hold 15999984 bytes and fit in 16 MiB (16777216); the seventeenth would bring them
             // to 16999983.
             w.write_data("big.xml", "<bulletml><!--" + std::string(999950, '.') +
                                         "--><action label=\"top\"/></bulletml>");
             const std::string told = told_by(w, "for k = 0, 16 do "
                                                 "bulletml_load(string.rep('./', k) .. 'big.xml') "
                                                 "end");
             // Gives 17, not 16: the name whose file was refused still counts as a pattern, one
             // that fires nothing.
             return SOutcome{the::patterns().pattern_count(), told + " last=0"};
         },
         17,
         "the patterns loaded would hold more than 16 MiB of files, the most there may be; its "
         "pattern fires nothing"},
        {"threads",
         [](CTestWorld& w) {
             // The long wait keeps the threads alive while the loop runs; threads that finished at
             // once would not show the limit.
             const std::string told =
                 told_by(w, "for k = 1, 10001 do "
                            "thread_start(function() wait_time(1000) end, '') end");
             return SOutcome{the::level().threads.get_threads().size(), told + " last=0"};
         },
         CScriptThreads::LIMIT, "thread_start: 10000 threads live already, the most there may be"},
        {"a coroutine joining the threads",
         [](CTestWorld& w) {
             // Fills the threads to exactly 10000, with none refused, so its text can be dropped.
             // The coroutine below is then the first to find no place.
             told_by(w, "for k = 1, 10000 do "
                        "thread_start(function() wait_time(1000) end, '') end");
             // A plain coroutine joins the script threads when it waits. coroutine.resume catches
             // the error and hands it back as why, so the script raises it again; otherwise the
             // message would never reach told.
             const std::string told =
                 told_by(w, "local co = coroutine.create(function() wait_time(5) end) "
                            "local ok, why = coroutine.resume(co) error(why)");
             return SOutcome{the::level().threads.get_threads().size(), told + " last=0"};
         },
         CScriptThreads::LIMIT,
         "a coroutine cannot join the script threads: 10000 live already, the most there may be"},
        {"a wait's condition",
         [](CTestWorld& w) {
             // The condition is refused before the coroutine joins, so no thread is counted. As
             // above, the error has to be raised again to get out of coroutine.resume.
             const std::string told = told_by(w, "local co = coroutine.create(function() "
                                                 "wait_time_cond(5, string.rep('x', 4097)) end) "
                                                 "local ok, why = coroutine.resume(co) error(why)");
             return SOutcome{the::level().threads.get_threads().size(), told + " last=0"};
         },
         0, "wait_time_cond: a condition is at most 4096 bytes, not 4097"},
        {"a kill condition",
         [](CTestWorld& w) {
             const std::string told =
                 told_by(w, "thread_start(function() wait_time(5) end, string.rep('x', 5000))");
             return SOutcome{the::level().threads.get_threads().size(), told + " last=0"};
         },
         0, "thread_start: a condition is at most 4096 bytes, not 5000"},
        {"marks",
         [](CTestWorld& w) {
             // The first loop makes 1001 different marks and m1001 is not kept. The second repeats
             // m1, which is known already, so 100000 more calls add nothing to the size.
             const std::string told = told_by(w, "for k = 1, 1001 do engine_mark('m' .. k) end "
                                                 "for k = 1, 100000 do engine_mark('m1') end");
             return SOutcome{the::world().marks.size(), told + " last=0"};
         },
         CMarkBook::LIMIT,
         "engine_mark: a run keeps 1000 different marks at most; a new one is not kept"},
        {"a warning's line",
         [](CTestWorld& w) {
             // At 4000 bytes the name passes the length check, so the warning is about something
             // else and quotes the name, which makes a line too long to keep whole.
             told_by(w, "enbullet_create_proto(string.rep('x', 4000), 0, 0, 1)");
             const std::vector<std::string>& lines = the::script().get_warnings();
             // The kept length includes the three dots, and the x's before them show that the cut
             // fell inside the name. Anything but exactly one line gives 0 and fails the case.
             return SOutcome{lines.size() == 1 ? lines[0].size() : 0,
                             lines.empty() ? "" : lines[0].substr(lines[0].size() - 6) + " last=0"};
         },
         CScript::KEPT_LINE_LIMIT, "xxx..."},
        // Each different line is kept until there are 20; the rest are
        // counted alone.
        {"the warning lines",
         [](CTestWorld& w) {
             // Thirty different names give thirty different lines, so none is a repeat: 20 are
             // kept while the count still reaches 30.
             told_by(w, "for k = 1, 30 do enbullet_create_proto('s' .. k, 0, 0, 1) end");
             return SOutcome{the::script().get_warnings().size(),
                             "warnings=" + std::to_string(the::script().get_warning_count()) +
                                 " last=0"};
         },
         CScript::KEPT_WARNINGS, "warnings=30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for every case; otherwise what one script left would take up places in the
        // next and change its count.
        CTestWorld world;
        const SOutcome outcome = c.act(world);
        EXPECT_EQ(outcome.count, c.count);
        // The text is cut at 2000 characters for the failure message only; the search covers all
        // of it.
        EXPECT_NE(outcome.told.find(c.told), std::string::npos) << outcome.told.substr(0, 2000);
        // What a creator refused names nothing.
        EXPECT_NE(outcome.told.find(" last=0"), std::string::npos) << outcome.told.substr(0, 2000);
    }
}

// The report's trail of digests and its stage runs have limits too: a run
// with --hash-every 1, or a level that restarts every step, cannot make its
// report grow without end. What is left out is one warning.
TEST(EngineLimits, TheReportsListsStopAtTheirLimitWithOneWarning) {
    SRunTotals totals;
    // Steps run from 1 to 100005, five more than the trail holds.
    for (std::size_t k = 1; k <= SRunTotals::HASH_TRAIL_LIMIT + 5; ++k)
        totals.add_hash(static_cast<long long>(k), "0123456789abcdef");
    // The same stage run is added over and over: equal entries are not merged, and each takes a
    // place.
    for (std::size_t k = 1; k <= SRunTotals::STAGE_RUN_LIMIT + 5; ++k)
        totals.add_stage_run(
            SStageRun{1, 2, "played", 10, "0123456789abcdef", "frames", "PLAYING"});
    EXPECT_EQ(totals.hash_trail.size(), SRunTotals::HASH_TRAIL_LIMIT);
    // The trail keeps its oldest digests and drops the new ones, so it ends at step 100000 and not
    // at 100005.
    EXPECT_EQ(totals.hash_trail.back().first, 100000);
    EXPECT_EQ(totals.stage_runs.size(), SRunTotals::STAGE_RUN_LIMIT);
    // Five digests and five stage runs were dropped, yet there are two warnings and not ten: each
    // list warns once, at its first refusal.
    EXPECT_EQ(totals.warning_count, 2);
    ASSERT_EQ(totals.warnings.size(), 2u);
    // Names the first step left out, so a reader knows where the trail stops.
    EXPECT_EQ(totals.warnings[0], "hash_trail: a report keeps 100000 digests at most; those from "
                                  "step 100001 on are left out");
    EXPECT_EQ(totals.warnings[1],
              "stage_runs: a report keeps 10000 stage runs at most; later ones are left out");
}

} // namespace
