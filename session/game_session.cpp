// CGameSession: the stages, settings, scores and replays of a run
// (game_session.h).
#include "session/game_session.h"

#include "audio/boom_box.h"
#include "base/log.h"
#include "base/mark_name.h"
#include "gameplay/mark_book.h"
#include "gameplay/play_state.h"
#include "graphics/window.h"
#include "input/key_map.h"
#include "input/recording.h"
#include "resources/data_stream.h"
#include "resources/kept_file.h"
#include "session/data_sets.h"
#include "session/kept.h"
#include "session/options.h"
#include "session/run_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <dirent.h>

namespace {

// Whether the data set holds the file.
bool data_exists(const std::string& name) {
    SDL_RWops* stream = open_data_stream(data_path(name).c_str(), "r");
    if (!stream)
        return false;
    SDL_RWclose(stream);
    return true;
}

} // namespace

int count_stages() {
    int stages = 0;
    while (stages < 99 && data_exists("level" + std::to_string(stages + 1) + ".luc"))
        ++stages;
    return stages;
}

namespace {

const char* const DIFFICULTY_NAMES[] = {"", "easy", "normal", "hard"};

// A seed made of two numbers, well mixed (splitmix64's finaliser).
std::uint32_t mixed(std::uint32_t seed, std::uint32_t n) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32 | n) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Saved replays are named by the game; a name from a script never leaves
// the replay folder.
bool plain_file_name(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.size() < 200;
}

} // namespace

CGameSession::CGameSession(const SOptions& options, SKept& kept, CRunInput& input, CWindow& window,
                           CBoomBox& sound, SPlayState& play, const CMarkBook& marks)
    : options(options), kept(kept), input(input), window(window), sound(sound), play(play),
      marks(marks) {
    stages = count_stages();
    // A data set with a title has it whatever stage the game started on
    // (--stage): TITLE always reaches it.
    title_screen = !options.headless && options.record.empty() && options.replay.empty() &&
                   data_exists("title.luc");
    // A skip goes to the part of a stage it names, not to the title.
    const bool on_title =
        title_screen && options.stage == 0 && options.skip_frame < 0 && options.skip_mark.empty();
    current_stage = on_title ? 0 : std::max(1, input.get_stage());
    // --difficulty is the title's first choice too; the title's own choice
    // is the kept one.
    title_choice = options.difficulty > 0 ? options.difficulty : kept.settings.difficulty;
    current_difficulty = on_title ? title_choice : input.get_difficulty();
    // A run that starts on a stage or a part of one the command line names
    // reaches nothing until the title starts a stage.
    reaching = options.stage == 0 && options.skip_frame < 0 && options.skip_mark.empty();
    run.kind = input.is_practice() ? RUN_PRACTICE : RUN_MAIN;
    run.from = input.get_start_mark();
    run_first_stage = current_stage;
    run_first_seed = input.get_seed();
}

CGameSession::ERequest CGameSession::take_request() {
    const ERequest taken = request;
    request = REQUEST_NONE;
    // A start asked for goes with its request, not with one made after it.
    if (taken != REQUEST_STAGE)
        asked.reset();
    return taken;
}

void CGameSession::entered(int stage, int difficulty, std::uint32_t seed, bool watching) {
    keep_marks();
    current_stage = stage;
    current_difficulty = difficulty;
    watching_replay = watching;
    stage_watched = watching;
    if (stage == 0)
        reaching = true;
    stage_over = false;
    SRun start = asked.value_or(SRun{run.kind, run.from, false, SCarried{}});
    asked.reset();
    // A watched replay is the run its recording says.
    if (watching && !start.goes_on) {
        start.kind = input.replay_info().practice ? RUN_PRACTICE : RUN_MAIN;
        start.from = input.replay_info().start_mark;
    }
    run = stage == 0 ? SRun{} : start;
    run_starts = !run.goes_on;
    if (run_starts) {
        run_first_stage = stage;
        run_first_seed = seed;
    }
}

bool CGameSession::carried(SCarried& carry) const {
    if (current_stage > 0 && run.goes_on)
        carry = run.carry;
    return current_stage > 0 && run.goes_on;
}

bool CGameSession::practice_waiting() const {
    return current_stage > 0 && run.kind == RUN_PRACTICE && !run.from.empty() && !stage_over &&
           !marks.made_in_game(run.from);
}

SControllerState CGameSession::step_begins(const SControllerState& live) {
    play.shielded = practice_waiting();
    return play.shielded ? SControllerState{0, 0, EDGE_NONE, EDGE_NONE, false} : live;
}

std::vector<std::string> CGameSession::stage_marks(int stage) const {
    return kept.scores.marks(stage);
}

void CGameSession::keep_marks(bool whole) {
    // A watched stage left (the replay stopped) made no marks of the
    // player's.
    if (current_stage == 0 || watching_replay || stage_watched || input.is_replaying())
        return;
    const int stage = current_stage;
    const std::vector<std::string>& made = marks.game_marks();
    auto note = [&](CScoreTable& scores) { scores.note_marks(stage, made, whole); };
    // Once the kept list holds the stage's marks, its plays write nothing.
    CScoreTable noted = kept.scores;
    note(noted);
    if (noted.marks(stage) == kept.scores.marks(stage))
        return;
    std::string error;
    if (!kept.enabled)
        note(kept.scores);
    else if (!update_scores(kept.data_folder, kept.scores, note, error))
        game::log_line("Warning: " + error);
}

void CGameSession::stage_started() {
    if (watching_replay || input.is_replaying())
        return;
    // Kept headless too: a restart where the author works plays them again.
    if (run_starts) {
        SRecordingInfo info;
        info.seed = run_first_seed;
        info.stage = static_cast<std::uint32_t>(current_stage);
        info.difficulty = static_cast<std::uint32_t>(current_difficulty);
        info.god = input.is_god();
        info.practice = run.kind == RUN_PRACTICE;
        info.start_mark = run.from;
        input.begin_stage(info);
    }
    // Practice offers the stage practised last first; the stages the main
    // game reaches open practice. A stage played with --stage (or
    // --skip-to) before the title is no choice of the player's: the kept
    // one stays, as the kept difficulty does under --difficulty.
    if (run.kind == RUN_PRACTICE && reaching) {
        if (kept.settings.stage != current_stage) {
            std::string error;
            bool saved = true;
            if (!set_setting("stage", std::to_string(current_stage), saved, error))
                game::log_line("Warning: " + error);
        }
        return;
    }
}

void CGameSession::set_keys(int menu_key, const std::string& pressed) {
    step_menu_key = menu_key;
    pass_key = pressed;
}

bool CGameSession::take_key_change() {
    return std::exchange(keys_changed, false);
}

bool CGameSession::take_replay_saved() {
    return std::exchange(replay_saved, false);
}

void CGameSession::stop_watching() {
    if (run_goes_on())
        return;
    if (watching_replay)
        input.stop_replay();
    watching_replay = false;
}

std::string CGameSession::ground() const {
    const std::string own = "ground" + std::to_string(current_stage) + ".jpg";
    return data_path(current_stage > 1 && data_exists(own) ? own : "grnd03.jpg");
}

std::uint32_t CGameSession::next_seed() {
    // The stages' numbers stand apart from the starts' counts.
    if (run_goes_on())
        return mixed(run_first_seed, 0x80000000u | static_cast<std::uint32_t>(asked_stage));
    return mixed(input.get_seed(), ++stage_starts);
}

const std::string& CGameSession::kept_name() const {
    return kept.settings.name;
}

std::vector<std::string> CGameSession::panel_lines(int bombs, bool fast) const {
    const SKeyMap& keys = kept.settings.keys;
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    auto named = [&](int action) { return upper(key_name(keys.keys[action])).substr(0, 12); };
    const bool arrows = keys.keys[ACTION_UP] == SDLK_UP && keys.keys[ACTION_DOWN] == SDLK_DOWN &&
                        keys.keys[ACTION_LEFT] == SDLK_LEFT &&
                        keys.keys[ACTION_RIGHT] == SDLK_RIGHT;
    std::vector<std::string> lines = {
        "CONTROLS",
        "MOVE   " + (arrows ? std::string("ARROWS")
                            : named(ACTION_UP) + " " + named(ACTION_LEFT) + " " +
                                  named(ACTION_DOWN) + " " + named(ACTION_RIGHT)),
        "FIRE   " + named(ACTION_FIRE),
        "FOCUS  " + named(ACTION_FOCUS),
        "BOMB   " + named(ACTION_EXTRA),
        "CANCEL " + named(ACTION_CANCEL),
        "PAUSE  PAUSE",
        "PRINT  SCREENSHOT",
        "RETURN FULL SCREEN",
        "ESC    QUIT",
        "",
    };
    if (current_stage > 0 && !watching_replay)
        lines.push_back("BOMBS  " +
                        std::string(static_cast<size_t>(std::min(9, std::max(0, bombs))), '*'));
    if (practice_waiting())
        lines.push_back("SKIPPING TO " + upper(run.from.substr(0, 9)));
    if (watching_replay || input.is_replaying())
        lines.push_back(fast ? "REPLAY  X4" : "REPLAY  X1");
    return lines;
}

std::string CGameSession::pressed_key() const {
    return input.is_replaying() ? "" : pass_key;
}

int CGameSession::stage_reached() const {
    return std::min(kept.scores.reached(), stages);
}

bool CGameSession::check_difficulty(int difficulty, std::string& error) const {
    if (difficulty >= 1 && difficulty <= 3)
        return true;
    error = "the difficulty is 1, 2 or 3, not " + std::to_string(difficulty);
    return false;
}

bool CGameSession::start_stage(int stage, int difficulty, const std::string& from,
                               std::string& error) {
    if (stage < 1 || stage > stages) {
        error = "there is no stage " + std::to_string(stage) + " (the stages are 1 to " +
                std::to_string(stages) + ")";
        return false;
    }
    if (!check_difficulty(difficulty, error))
        return false;
    if (!from.empty() && !is_mark_name(from)) {
        error = "\"" + from.substr(0, 64) + "\" is no mark's name";
        return false;
    }
    request = REQUEST_STAGE;
    asked_stage = stage;
    asked_difficulty = difficulty;
    asked = SRun{RUN_PRACTICE, from, false, SCarried{}};
    return true;
}

bool CGameSession::start_main_game(int difficulty, std::string& error) {
    if (!check_difficulty(difficulty, error))
        return false;
    request = REQUEST_STAGE;
    asked_stage = 1;
    asked_difficulty = difficulty;
    asked = SRun{};
    return true;
}

bool CGameSession::get_setting(const std::string& name, std::string& value) const {
    return kept.settings.get(name, value);
}

bool CGameSession::set_setting(const std::string& name, const std::string& value, bool& saved,
                               std::string& error) {
    SSettings& settings = kept.settings;
    const bool was_full_screen = settings.full_screen;
    SSettings changed = settings;
    if (!changed.set(name, value, error))
        return false;
    if (kept.enabled) {
        // Merged with what another running game kept meanwhile.
        saved = update_setting(kept.config_folder, settings, name, value, error);
    } else {
        settings = changed;
        saved = false;
        error = "headless runs keep no settings";
    }
    keys_changed = true;
    if (name == "difficulty")
        title_choice = settings.difficulty;
    sound.set_volumes(settings.sound_volume, settings.music_volume);
    // Return may have switched the window already: the setting says which
    // way it goes.
    if (settings.full_screen != was_full_screen && window.is_open() &&
        !window.set_full_screen(settings.full_screen))
        game::log_line("Warning: full screen is not available here");
    return true;
}

int CGameSession::submit_score(long long points, bool& saved, std::string& error) {
    return submit_named(points, "", saved, error);
}

STableKey CGameSession::table() const {
    if (run.kind == RUN_MAIN)
        return STableKey{0, current_difficulty, ""};
    return STableKey{current_stage, current_difficulty, run.from};
}

int CGameSession::place_of(long long points) const {
    return kept.scores.place_of(table(), points);
}

bool CGameSession::next_stage_offered() const {
    const int next = current_stage + 1;
    return run.kind == RUN_PRACTICE && next <= stages &&
           (next <= stage_reached() || options.stage > 0);
}

int CGameSession::submit_named(long long points, const std::string& name, bool& saved,
                               std::string& error) {
    // A replay shows a score that was made already.
    if (watching_replay || input.is_replaying()) {
        saved = true;
        return 0;
    }
    if (!name.empty() && name != kept.settings.name) {
        std::string why;
        bool kept_name = true;
        if (!set_setting("name", name, kept_name, why))
            game::log_line("Warning: " + why);
    }
    int place = 0;
    const STableKey key = table();
    auto enter = [&](CScoreTable& scores) { place = scores.submit(key, points, today(), name); };
    if (!kept.enabled) {
        enter(kept.scores);
        saved = false;
        error = "headless runs keep no scores";
        return place;
    }
    // Entered into the table as the disk holds it now: another running
    // game's scores stay, and the place is the one among them.
    saved = update_scores(kept.data_folder, kept.scores, enter, error);
    return place;
}

std::vector<SScoreEntry> CGameSession::scores(int stage, int difficulty,
                                              const std::string& from) const {
    std::vector<SScoreEntry> list;
    for (const SScore& score : kept.scores.get(STableKey{stage, difficulty, from}))
        list.push_back(SScoreEntry{score.points, score.date, score.name});
    return list;
}

void CGameSession::end_stage(bool cleared, const SCarried& at_end) {
    stage_over = true;
    keep_marks(cleared);
    // A stage is reached by clearing, in the main game, a stage that was
    // reached: a practised stage reaches none (practice offers what the
    // main game reached), nor does one started by a script beyond the
    // stages reached, a replay, or anything played since --stage or
    // --skip-to before the title.
    if (cleared && run.kind == RUN_MAIN && reaching && current_stage > 0 &&
        current_stage < stages && current_stage <= kept.scores.reached() && !watching_replay &&
        !input.is_replaying())
        reach(current_stage + 1);
    if (run.kind == RUN_MAIN && cleared && current_stage < stages) {
        // The main game goes on at once, with what the run carries.
        request = REQUEST_STAGE;
        asked_stage = current_stage + 1;
        asked_difficulty = current_difficulty;
        asked = SRun{RUN_MAIN, "", true, at_end};
        return;
    }
    request = REQUEST_END;
    end_cleared = cleared;
    end_score = at_end.score > 0 ? at_end.score : 0;
}

void CGameSession::reach(int stage) {
    if (stage <= kept.scores.reached())
        return;
    auto note = [stage](CScoreTable& scores) { scores.reach(stage); };
    std::string error;
    if (!kept.enabled)
        note(kept.scores);
    else if (!update_scores(kept.data_folder, kept.scores, note, error))
        game::log_line("Warning: " + error);
}

int CGameSession::window_fit() const {
    return window.largest_scale();
}

std::vector<SReplayListing> CGameSession::replay_listings() const {
    std::vector<SReplayListing> listings;
    for (const std::string& name : replays()) {
        SReplayListing listing;
        listing.name = name;
        // Named "YYYY-MM-DD_HH-MM-SS_...": the date and the time.
        if (name.size() >= 16)
            listing.date = name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(14, 2);
        listings.push_back(listing);
    }
    return listings;
}

void CGameSession::read_listing(SReplayListing& listing) const {
    SRecordingSummary summary;
    std::string error;
    listing.read = true;
    listing.readable = summarise_recording(replay_folder() + "/" + listing.name, summary, error);
    if (!listing.readable)
        return;
    listing.stage = static_cast<int>(summary.info.stage);
    listing.difficulty = static_cast<int>(summary.info.difficulty);
    listing.practice = summary.info.practice;
    listing.from = summary.info.start_mark;
    listing.score = summary.info.score;
    listing.frames = summary.steps;
}

bool CGameSession::delete_replay(const std::string& name, std::string& error) {
    if (!kept.enabled || !plain_file_name(name) || replay_folder().empty()) {
        error = "\"" + name + "\" is not the name of a saved replay";
        return false;
    }
    if (std::remove((replay_folder() + "/" + name).c_str()) != 0) {
        error = "could not delete " + name;
        return false;
    }
    return true;
}

std::string CGameSession::replay_folder() const {
    // Without HOME or the XDG folders there is no folder to keep replays in
    // (and make_dirs refuses "").
    return kept.data_folder.empty() ? "" : kept.data_folder + "/replays";
}

std::string CGameSession::save_replay(std::string& error) {
    const std::vector<unsigned char>& bytes = input.stage_recording();
    // A replay being played is saved already: its menu, asked again where
    // the player saved it, answers with its name, so the run goes on as it
    // did.
    if (input.is_replaying()) {
        const std::string& path = watching_replay ? asked_replay : options.replay;
        return path.substr(path.rfind('/') + 1);
    }
    if (!kept.enabled) {
        error = "headless runs keep no replays";
        return "";
    }
    if (current_stage == 0 || bytes.empty()) {
        error = "no stage is being played";
        return "";
    }
    if (!kept::make_dirs(replay_folder(), error))
        return "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    // The main game's from its first stage; a practice's of its stage and
    // mark.
    const std::string run_name =
        run.kind == RUN_MAIN
            ? std::string("game")
            : "stage" + std::to_string(run_first_stage) + (run.from.empty() ? "" : "-" + run.from);
    const std::string base =
        std::string(stamp) + "_" + run_name + "_" + DIFFICULTY_NAMES[current_difficulty];
    // Unique even against another running game saving in the same second.
    const std::string name = kept::write_new(replay_folder(), base, ".vxr",
                                             std::string(bytes.begin(), bytes.end()), error);
    if (name.empty())
        return "";
    replay_saved = true;
    return name;
}

std::vector<std::string> CGameSession::replays() const {
    std::vector<std::string> names;
    if (!kept.enabled)
        return names;
    DIR* folder = opendir(replay_folder().c_str());
    if (!folder)
        return names;
    // The names begin with the date and time: the greatest are the newest.
    // Only the newest are kept while the folder is read, however many files
    // it holds.
    auto newer = [](const std::string& a, const std::string& b) { return a > b; };
    const auto kept_names = static_cast<std::ptrdiff_t>(LISTED_REPLAYS);
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (plain_file_name(name) && name.size() > 4 && name.substr(name.size() - 4) == ".vxr")
            names.push_back(name);
        if (names.size() == 4 * LISTED_REPLAYS) {
            std::nth_element(names.begin(), names.begin() + kept_names, names.end(), newer);
            names.resize(LISTED_REPLAYS);
        }
    }
    closedir(folder);
    std::sort(names.begin(), names.end(), newer);
    if (names.size() > LISTED_REPLAYS)
        names.resize(LISTED_REPLAYS);
    return names;
}

bool CGameSession::watch_replay(const std::string& name, std::string& error) {
    if (!kept.enabled) {
        error = "headless runs keep no replays";
        return false;
    }
    if (!plain_file_name(name)) {
        error = "\"" + name + "\" is not the name of a saved replay";
        return false;
    }
    if (replay_folder().empty()) {
        error = "there is no folder for saved replays (neither HOME nor XDG_DATA_HOME is set)";
        return false;
    }
    const std::string path = replay_folder() + "/" + name;
    CInputReplay check;
    if (!check.open(path, error) || !input.fits_data_set(name, check.get_info(), error))
        return false;
    if (static_cast<int>(check.get_info().stage) > stages) {
        error = name + " plays stage " + std::to_string(check.get_info().stage) +
                ", which this data set does not have";
        return false;
    }
    error.clear();
    request = REQUEST_WATCH;
    asked_replay = path;
    return true;
}

std::vector<SDataSetEntry> CGameSession::data_sets() const {
    std::vector<SDataSetEntry> entries;
    for (const SListedSet& set : listed_sets())
        entries.push_back({set.file, set.name});
    return entries;
}

bool CGameSession::play_data_set(const std::string& file, std::string& error) {
    if (!options.record.empty() || input.is_replaying()) {
        error = "a recording holds one data set: none other is played while one is made or played";
        return false;
    }
    std::string path;
    if (!file.empty()) {
        for (const SListedSet& set : listed_sets())
            if (set.file == file)
                path = set.path;
        if (path.empty()) {
            error = "there is no data set \"" + file + "\" in the sets folder";
            return false;
        }
    }
    switching = true;
    next_data_set = path;
    request = REQUEST_QUIT;
    return true;
}

bool CGameSession::switches_data_set(std::string& path) const {
    path = next_data_set;
    return switching;
}
