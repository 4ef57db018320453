// The table of screens: the guide's section on screens shows every row as
// the table has it, and the menus the engine plays from it move, offer and
// choose as their rows say (end-to-end tests walk the same rows with real
// keys on the real game).
#include "session/screens.h"

#include "base/geometry.h"
#include "input/menu_keys.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string entries_in_words(const SScreenRow& row) {
    std::string words;
    for (const SScreenEntry& entry : row.entries) {
        if (!entry.label)
            continue;
        if (!words.empty())
            words += ", ";
        words += entry.label;
        std::vector<std::string> needs;
        if (entry.when & NEED_NEXT)
            needs.push_back("the next stage is open");
        if (entry.when & NEED_PLAYING)
            needs.push_back("playing");
        if (entry.when & NEED_MAIN)
            needs.push_back("the main game");
        if (entry.when & NEED_PRACTICE)
            needs.push_back("practice");
        if (entry.when & NEED_WATCHING)
            needs.push_back("watching");
        if (entry.when & NEED_TITLE)
            needs.push_back("a title");
        if (entry.when & NEED_NO_TITLE)
            needs.push_back("no title");
        std::string when;
        for (const std::string& need : needs)
            when += (when.empty() ? "" : " and ") + need;
        if (!when.empty())
            words += " (" + when + ")";
    }
    return words.empty() ? "none" : words;
}

// The guide's row of a screen, as the table has it.
std::string guide_row(const SScreenRow& row) {
    return std::string("| ") + row.name + " | " + row.drawn + " | " +
           (row.world_steps ? "steps" : "stands still") + " | " +
           (row.pause_opens ? "works" : "refused") + " | " + row.keys + " | " +
           entries_in_words(row) + " | " + row.leads + " |";
}

TEST(Screens, TheGuideShowsEveryRowOfTheTable) {
    const std::string guide = testing_support::read_text(VEXAL_SOURCE_DIR "/docs/scripting.md");
    std::string wanted;
    for (const SScreenRow& row : SCREENS)
        wanted += guide_row(row) + "\n";
    EXPECT_NE(guide.find(wanted), std::string::npos)
        << "the guide's table of screens should read:\n"
        << wanted;
    for (int k = 0; k < SCREEN_COUNT; ++k)
        EXPECT_EQ(SCREENS[k].screen, k) << SCREENS[k].name << " stands out of order";
}

// Which labels a screen offers.
std::vector<std::string> labels(const CScreenFlow& flow) {
    std::vector<std::string> found;
    for (const SScreenEntry& entry : flow.entries())
        found.push_back(entry.label);
    return found;
}

using Labels = std::vector<std::string>;

TEST(Screens, EachMenuOffersTheEntriesItsRowAllows) {
    struct SCase {
        const char* what;
        EScreen from; // where the pause menu opens from (PLAYING otherwise)
        EScreen screen;
        bool title;
        bool main; // the main game, else practice
        bool next;
        Labels offered;
    };
    const SCase cases[] = {
        {"pause in the main game",
         SCREEN_PLAYING,
         SCREEN_PAUSED,
         true,
         true,
         false,
         {"RESUME", "RESTART GAME", "QUIT TO TITLE"}},
        {"pause in practice, no title",
         SCREEN_PLAYING,
         SCREEN_PAUSED,
         false,
         false,
         false,
         {"RESUME", "RESTART STAGE", "QUIT GAME"}},
        {"pause in a replay",
         SCREEN_WATCHING,
         SCREEN_PAUSED,
         true,
         true,
         false,
         {"RESUME", "STOP WATCHING"}},
        {"game over",
         SCREEN_PLAYING,
         SCREEN_GAME_OVER,
         true,
         true,
         false,
         {"PLAY AGAIN", "SAVE REPLAY", "TITLE"}},
        {"practised stage clear, the next one open",
         SCREEN_PLAYING,
         SCREEN_STAGE_CLEAR,
         true,
         false,
         true,
         {"NEXT STAGE", "PLAY AGAIN", "SAVE REPLAY", "TITLE"}},
        {"practised stage clear, no title",
         SCREEN_PLAYING,
         SCREEN_STAGE_CLEAR,
         false,
         false,
         false,
         {"PLAY AGAIN", "SAVE REPLAY", "QUIT GAME"}},
        {"all clear",
         SCREEN_PLAYING,
         SCREEN_ALL_CLEAR,
         true,
         true,
         false,
         {"PLAY AGAIN", "SAVE REPLAY", "TITLE"}},
        {"replay over",
         SCREEN_WATCHING,
         SCREEN_REPLAY_END,
         true,
         false,
         false,
         {"WATCH AGAIN", "TITLE"}},
        {"replay chooser's list", SCREEN_TITLE, SCREEN_REPLAYS, true, false, false, {}},
        {"name entry", SCREEN_PLAYING, SCREEN_NAME_ENTRY, true, true, false, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScreenFlow flow;
        flow.has_title = c.title;
        flow.main_game = c.main;
        flow.set_end(c.screen, c.next, 100, 1);
        flow.enter(c.from);
        flow.enter(c.screen);
        EXPECT_EQ(labels(flow), c.offered);
        EXPECT_EQ(flow.choice(), 0);
    }
}

TEST(Screens, KeysMoveChooseAndCancelAsTheRowsSay) {
    struct SCase {
        const char* what;
        EScreen screen;
        std::vector<int> keys;
        EScreenAction last; // what the last key did
        int choice;
    };
    const SCase cases[] = {
        {"cancel resumes", SCREEN_PAUSED, {MENU_DOWN, MENU_CANCEL}, ACTION_RESUME, 1},
        {"up wraps to the last", SCREEN_PAUSED, {MENU_UP, MENU_CONFIRM}, ACTION_TITLE, 2},
        {"down wraps to the first",
         SCREEN_PAUSED,
         {MENU_DOWN, MENU_DOWN, MENU_DOWN},
         ACTION_NONE,
         0},
        {"restart", SCREEN_PAUSED, {MENU_DOWN, MENU_CONFIRM}, ACTION_RESTART, 1},
        {"game over: cancel does nothing", SCREEN_GAME_OVER, {MENU_CANCEL}, ACTION_NONE, 0},
        {"game over: play again", SCREEN_GAME_OVER, {MENU_CONFIRM}, ACTION_RESTART, 0},
        {"game over: save the replay",
         SCREEN_GAME_OVER,
         {MENU_DOWN, MENU_CONFIRM},
         ACTION_SAVE_REPLAY,
         1},
        {"game over: left and right choose nothing",
         SCREEN_GAME_OVER,
         {MENU_RIGHT, MENU_LEFT},
         ACTION_NONE,
         0},
        {"replay over: cancel is the title", SCREEN_REPLAY_END, {MENU_CANCEL}, ACTION_TITLE, 0},
        {"replay over: watch again", SCREEN_REPLAY_END, {MENU_CONFIRM}, ACTION_WATCH_AGAIN, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScreenFlow flow;
        flow.has_title = true;
        flow.enter(SCREEN_PLAYING);
        flow.enter(c.screen);
        EScreenAction last = ACTION_NONE;
        for (int key : c.keys)
            last = flow.take(key, 0);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(flow.choice(), c.choice);
    }
}

TEST(Screens, TheReplayChooserListsThenActsOnTheChosenReplay) {
    CScreenFlow flow;
    flow.has_title = true;
    flow.enter(SCREEN_REPLAYS);
    // No replays: fire and cancel both go back.
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_BACK);
    EXPECT_EQ(flow.chosen_replay(), nullptr);

    std::vector<SReplayListing> three(3);
    three[0].name = "c";
    three[1].name = "b";
    three[2].name = "a";
    flow.set_replays(three);
    EXPECT_EQ(flow.take(MENU_UP, 0), ACTION_NONE); // wraps to the oldest
    EXPECT_EQ(flow.chosen_replay()->name, "a");
    flow.take(MENU_DOWN, 0);
    EXPECT_EQ(flow.chosen_replay()->name, "c");
    flow.take(MENU_DOWN, 0);
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_NONE);
    EXPECT_EQ(labels(flow), (Labels{"WATCH", "DELETE", "BACK"}));
    // BACK and cancel return to the list, the same replay chosen.
    flow.take(MENU_UP, 0);
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_NONE);
    EXPECT_TRUE(labels(flow).empty());
    flow.take(MENU_CONFIRM, 0);
    EXPECT_EQ(flow.take(MENU_CANCEL, 0), ACTION_NONE);
    EXPECT_TRUE(labels(flow).empty());
    EXPECT_EQ(flow.chosen_replay()->name, "b");
    flow.take(MENU_CONFIRM, 0);
    flow.take(MENU_DOWN, 0);
    // DELETE asks first: NO (chosen first) and cancel go back, YES deletes.
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_ASK_DELETE);
    flow.enter(SCREEN_DELETE_REPLAY);
    EXPECT_EQ(labels(flow), (Labels{"NO", "YES"}));
    EXPECT_EQ(flow.chosen_replay()->name, "b");
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_BACK);
    EXPECT_EQ(flow.take(MENU_CANCEL, 0), ACTION_BACK);
    flow.take(MENU_DOWN, 0);
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_DELETE);
    // The list after a delete keeps a choice inside it.
    flow.set_replays({three[0]});
    EXPECT_EQ(flow.chosen_replay()->name, "c");
    flow.enter(SCREEN_REPLAYS);
    EXPECT_EQ(flow.take(MENU_CANCEL, 0), ACTION_BACK);
}

// SAVE REPLAY saves once: then it reads REPLAY SAVED and chooses nothing,
// until the next end of a stage.
TEST(Screens, AReplaySavedOnceIsNotOfferedAgain) {
    for (EScreen screen : {SCREEN_GAME_OVER, SCREEN_STAGE_CLEAR, SCREEN_ALL_CLEAR}) {
        SCOPED_TRACE(screen_row(screen).name);
        CScreenFlow flow;
        flow.has_title = true;
        flow.set_end(screen, false, 100, 0);
        flow.enter(screen);
        flow.take(MENU_DOWN, 0);
        EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_SAVE_REPLAY);
        flow.set_replay_saved();
        EXPECT_EQ(labels(flow), (Labels{"PLAY AGAIN", "REPLAY SAVED", "TITLE"}));
        EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_NONE);
        EXPECT_EQ(flow.choice(), 1);
        flow.set_end(screen, false, 200, 0);
        flow.enter(screen);
        flow.take(MENU_DOWN, 0);
        EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_SAVE_REPLAY);
    }
}

// The chooser's files are read one by one, those on screen first; a list
// made again (after a delete) keeps what was read of the replays it still
// holds, so none is read twice. A line shows what was read.
TEST(Screens, TheReplayChooserReadsThoseShownFirstAndNothingTwice) {
    CScreenFlow flow;
    flow.has_title = true;
    flow.enter(SCREEN_REPLAYS);
    std::vector<SReplayListing> listed(30);
    for (size_t k = 0; k < listed.size(); ++k)
        listed[k].name = std::to_string(100 + k);
    flow.set_replays(listed);
    for (int k = 0; k < 20; ++k) // the 21st is chosen: 17 to 25 are shown
        flow.take(MENU_DOWN, 0);
    std::vector<std::string> order;
    while (SReplayListing* unread = flow.unread_replay()) {
        unread->read = true;
        unread->readable = unread->name != "117";
        unread->stage = 1;
        unread->difficulty = 2;
        unread->score = 12345;
        unread->frames = 60 * 75;
        order.push_back(unread->name);
    }
    ASSERT_EQ(order.size(), listed.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 10),
              (std::vector<std::string>{"116", "117", "118", "119", "120", "121", "122", "123",
                                        "124", "100"}));
    EXPECT_EQ(replay_details(*flow.chosen_replay()), "G1  NORMAL   12345  1:15");
    EXPECT_EQ(replay_details(listed[3]), "...");
    // Whatever a file says, the line keeps to its width.
    SReplayListing odd = *flow.chosen_replay();
    odd.stage = 400000;
    odd.difficulty = 7;
    odd.score = 123456789012LL;
    odd.frames = 60LL * 60 * 60 * 30;
    EXPECT_EQ(replay_details(odd), "G?  ?      99999999 30h00");
    odd.frames = 60LL * 60 * 105;
    EXPECT_EQ(replay_details(odd), "G?  ?      99999999 1h45");
    // Listed again without one and with a new one: only the new one is
    // unread.
    listed.erase(listed.begin() + 5);
    listed.emplace_back();
    listed.back().name = "new";
    flow.set_replays(listed);
    ASSERT_NE(flow.unread_replay(), nullptr);
    EXPECT_EQ(flow.unread_replay()->name, "new");
    flow.unread_replay()->read = true;
    EXPECT_EQ(flow.unread_replay(), nullptr);
    EXPECT_EQ(replay_details(*flow.chosen_replay()), "G1  NORMAL   12345  1:15");
    for (int k = 0; k < 4; ++k)
        flow.take(MENU_UP, 0);
    ASSERT_EQ(flow.chosen_replay()->name, "117");
    EXPECT_EQ(replay_details(*flow.chosen_replay()), "CANNOT BE READ");
}

// The chooser tells the main game's replays from practice's, whose stage it
// shows; the chosen practice's mark is under the list.
TEST(Screens, TheChooserTellsTheMainGameFromPractice) {
    SReplayListing replay;
    replay.read = replay.readable = true;
    replay.stage = 1;
    replay.difficulty = 3;
    replay.score = 1234567;
    replay.frames = 60 * 600;
    EXPECT_EQ(replay_details(replay), "G1  HARD   1234567 10:00");
    replay.practice = true;
    replay.stage = 3;
    replay.difficulty = 1;
    replay.score = -1;
    replay.frames = 59;
    EXPECT_EQ(replay_details(replay), "P3  EASY         -  0:00");
}

// The name entry: a keyboard types every character of a name, Backspace
// rubs one out and Return ends; a joystick chooses characters with up and
// down (END after the last), enters them with fire and rubs out with
// cancel, so it can enter any name too.
TEST(Screens, ANameIsTypedOrChosenWithTheArrowsAndEndedEitherWay) {
    struct SInput {
        int key;
        char typed;
    };
    const SInput up{MENU_UP, 0}, down{MENU_DOWN, 0}, fire{MENU_CONFIRM, 0}, cancel{MENU_CANCEL, 0};
    const SInput back{MENU_NONE, NAME_RUB_OUT}, enter{MENU_NONE, NAME_END};
    auto typed = [](const std::string& text) {
        std::vector<SInput> inputs;
        for (char c : text)
            inputs.push_back({MENU_NONE, c});
        return inputs;
    };
    auto joined = [](std::initializer_list<std::vector<SInput>> parts) {
        std::vector<SInput> all;
        for (const std::vector<SInput>& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct SCase {
        const char* what;
        std::string kept;
        std::vector<SInput> inputs;
        std::string name;
        EScreenAction last;
    };
    const SCase cases[] = {
        {"the kept name rubbed out, MAXI typed, Return", "PLAYER",
         joined({std::vector<SInput>(6, back), typed("MAXI"), {enter}}), "MAXI", ACTION_NAME_DONE},
        {"X and Z type (fire and cancel on the keyboard)", "", typed("XZ"), "XZ", ACTION_NONE},
        {"every character a name may hold", "", typed("A.-!9"), "A.-!9", ACTION_NONE},
        {"others type nothing, ten at most", "", typed("ACE?_ 1234567890"), "ACE1234567",
         ACTION_NONE},
        {"Backspace on an empty name", "", {back, back}, "", ACTION_NONE},
        {"fire enters the chosen character, the first at first",
         "",
         {fire, up, fire, fire},
         "ABB",
         ACTION_NONE},
        {"down from the first is END, where fire ends", "AB", {down, fire}, "AB", ACTION_NAME_DONE},
        {"up past the last character is END too", "", joined({std::vector<SInput>(39, up), {fire}}),
         "", ACTION_NAME_DONE},
        {"down twice is the last character", "", {down, down, fire}, "!", ACTION_NONE},
        {"cancel rubs out", "MAXIM", {cancel, cancel}, "MAX", ACTION_NONE},
        {"fire on a full name ends it", "ABCDEFGHIJ", {fire}, "ABCDEFGHIJ", ACTION_NAME_DONE},
        {"a typed character and the pass's key both count",
         "",
         {{MENU_UP, 'Q'}, fire},
         "QB",
         ACTION_NONE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScreenFlow flow;
        flow.enter(SCREEN_NAME_ENTRY);
        flow.begin_name(c.kept);
        EScreenAction last = ACTION_NONE;
        for (const SInput& input : c.inputs)
            last = flow.take(input.key, input.typed);
        EXPECT_EQ(flow.name(), c.name);
        EXPECT_EQ(last, c.last);
    }
    CScreenFlow flow;
    flow.begin_name("A NAME LONGER THAN TEN");
    EXPECT_EQ(flow.name(), "A NAME LON");
    EXPECT_EQ(flow.name_choice(), '\0'); // a full name: fire ends
}

// Messages wrap at spaces, a replay's long name after "_" or "-", so that
// nothing is cut at the field's edge.
TEST(Screens, MessagesWrapToLinesThatFitAMenu) {
    const std::string name = "2027-01-01_10-00-00_stage1_normal.vxr";
    struct SCase {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    const SCase cases[] = {
        {"SAVED " + name, MENU_LINE, {"SAVED", name}},
        {"DELETED " + name, MENU_LINE, {"DELETED", name}},
        {"NOT SAVED: no stage is being played", MENU_LINE, {"NOT SAVED: no stage is being played"}},
        {"SAVED " + name, 20, {"SAVED", "2027-01-01_10-00-00_", "stage1_normal.vxr"}},
        {"SAVED " + name, 19, {"SAVED", "2027-01-01_", "10-00-00_stage1_", "normal.vxr"}},
        {"ABC-DEFGH-IJ", 6, {"ABC-", "DEFGH-", "IJ"}},
        {"ABCDEFGHIJKLMNOP", 6, {"ABCDEF", "GHIJKL", "MNOP"}},
        {"  two  spaces  ", 40, {"two spaces"}},
        {"", 40, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrapped(c.text, c.width), c.lines);
    }
    // A very long message keeps three lines, the last ended with "...".
    CScreenFlow flow;
    flow.set_message("NOT SAVED: " + std::string(200, 'x'));
    const std::vector<std::string> lines = flow.message_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].size(), MENU_LINE);
    EXPECT_EQ(lines[2].substr(MENU_LINE - 3), "...");
}

// Every screen with a menu, at its fullest (ten replays listed, a long
// message): each line lies inside the field, none overlaps another, and
// the band under them holds them all; the chooser's covers the field.
TEST(Screens, EveryMenuFitsTheFieldOnItsBandWithNoLineOverAnother) {
    const int advance = 9, height = 16; // the shipped font's
    std::vector<SReplayListing> replays(10);
    for (size_t k = 0; k < replays.size(); ++k) {
        replays[k].name = "2027-01-01_10-00-0" + std::to_string(k) + "_stage1_normal.vxr";
        replays[k].date = "2027-01-01 10:00";
        replays[k].read = replays[k].readable = true;
        replays[k].stage = 99;
        replays[k].difficulty = 2;
        replays[k].score = 99999999;
        replays[k].frames = 60LL * 60 * 99;
    }
    const std::string message = "SAVED 2027-01-01_10-00-00_stage12_normal_practice_boss-2.vxr";
    for (int k = 0; k < SCREEN_COUNT; ++k) {
        const EScreen screen = static_cast<EScreen>(k);
        SCOPED_TRACE(screen_row(screen).name);
        CScreenFlow flow;
        flow.has_title = true;
        flow.set_end(SCREEN_STAGE_CLEAR, true, 99999999, 10);
        flow.set_replays(replays);
        flow.enter(screen == SCREEN_PAUSED ? SCREEN_WATCHING : SCREEN_PLAYING);
        flow.enter(screen);
        flow.begin_name("MAXI");
        if (screen == SCREEN_REPLAYS)
            flow.take(MENU_CONFIRM, 0); // the chosen replay's entries
        flow.set_message(message);
        const CScreenFlow::SLayout laid = flow.layout(advance, height);
        if (screen_row(screen).world_steps) {
            EXPECT_TRUE(laid.lines.empty());
            continue;
        }
        ASSERT_FALSE(laid.lines.empty());
        const bool chooser = screen == SCREEN_REPLAYS || screen == SCREEN_DELETE_REPLAY;
        if (chooser) {
            EXPECT_EQ(laid.band_bottom, 0);
            EXPECT_EQ(laid.band_top, FIELD_HEIGHT);
        } else {
            EXPECT_LE(laid.band_top, MENU_BAND_TOP);
            EXPECT_TRUE(laid.band_bottom == 0 || laid.band_bottom >= MENU_FOOT) << laid.band_bottom;
        }
        for (size_t a = 0; a < laid.lines.size(); ++a) {
            const CScreenFlow::SLine& line = laid.lines[a];
            SCOPED_TRACE(line.text);
            const int right = line.x + static_cast<int>(line.text.size()) * advance + 1;
            EXPECT_GE(line.x, 0);
            EXPECT_LE(right, FIELD_WIDTH);
            EXPECT_GE(line.y, laid.band_bottom);
            EXPECT_LE(line.y + height, laid.band_top);
            for (size_t b = a + 1; b < laid.lines.size(); ++b)
                EXPECT_GE(std::abs(laid.lines[b].y - line.y), height) << laid.lines[b].text;
        }
        // The whole message is there, wrapped, under the rest.
        const size_t count = flow.message_lines().size();
        ASSERT_LT(count, laid.lines.size());
        std::string shown;
        for (size_t k = laid.lines.size() - count; k < laid.lines.size(); ++k) {
            const std::string& text = laid.lines[k].text;
            shown +=
                shown.empty() || shown.back() == '_' || shown.back() == '-' ? text : " " + text;
        }
        EXPECT_EQ(shown, message);
    }
}

} // namespace
