// The table of screens: the guide's section on screens shows every row as
// the table has it, and the menus the engine plays from it move, offer and
// choose as their rows say (end-to-end tests walk the same rows with real
// keys on the real game).
#include "session/screens.h"

#include "input/menu_keys.h"
#include "support/temp_dir.h"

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
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_DELETE);
    // The list after a delete keeps a choice inside it.
    flow.set_replays({three[0]});
    EXPECT_EQ(flow.chosen_replay()->name, "c");
    flow.enter(SCREEN_REPLAYS);
    EXPECT_EQ(flow.take(MENU_CANCEL, 0), ACTION_BACK);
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
    EXPECT_EQ(replay_details(*flow.chosen_replay()), "GAME NORMAL   12345  1:15");
    EXPECT_EQ(replay_details(listed[3]), "...");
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
    EXPECT_EQ(replay_details(*flow.chosen_replay()), "GAME NORMAL   12345  1:15");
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
    EXPECT_EQ(replay_details(replay), "GAME HARD   1234567 10:00");
    replay.practice = true;
    replay.stage = 3;
    replay.difficulty = 1;
    replay.score = -1;
    replay.frames = 59;
    EXPECT_EQ(replay_details(replay), "P3   EASY         -  0:00");
}

TEST(Screens, ANameTakesTenOfItsCharactersTypedOrChosenWithTheArrows) {
    CScreenFlow flow;
    flow.enter(SCREEN_NAME_ENTRY);
    flow.begin_name("A NAME LONGER THAN TEN");
    EXPECT_EQ(flow.name(), "A NAME LON");
    flow.begin_name("");
    // Arrows on an empty name start at the first letter; up and down go
    // round the characters.
    flow.take(MENU_UP, 0);
    EXPECT_EQ(flow.name(), "A");
    flow.take(MENU_DOWN, 0);
    EXPECT_EQ(flow.name(), "!");
    flow.take(MENU_UP, 0);
    flow.take(MENU_UP, 0);
    EXPECT_EQ(flow.name(), "B");
    flow.take(MENU_RIGHT, 0);
    EXPECT_EQ(flow.name(), "BA");
    flow.take(MENU_LEFT, 0);
    flow.take(MENU_CANCEL, 0);
    EXPECT_EQ(flow.name(), "");
    flow.take(MENU_CANCEL, 0); // nothing left to rub out
    EXPECT_EQ(flow.name(), "");
    // Typed: the name's characters, no others, and ten at most.
    for (char c : std::string("ACE?_ 1234567890"))
        flow.take(MENU_NONE, c);
    EXPECT_EQ(flow.name(), "ACE1234567");
    flow.take(MENU_RIGHT, 0);
    EXPECT_EQ(flow.name(), "ACE1234567");
    EXPECT_EQ(flow.take(MENU_CONFIRM, 0), ACTION_NAME_DONE);
}

} // namespace
