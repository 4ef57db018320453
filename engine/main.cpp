// The game's entry point: the options from the command line, the world built
// from them, the game played.
#include "base/log.h"
#include "base/new_file.h"
#include "bind/lua_definitions.h"
#include "engine/platform.h"
#include "engine/world.h"
#include "resources/data_root.h"
#include "resources/data_stream.h"
#include "script/script.h"
#include "session/data_sets.h"
#include "session/game_session.h"
#include "session/options.h"
#include "workbench/checker.h"
#include "workbench/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The title screen chose another data set: the game starts again as
// `vexal PATH` starts it, in a new process, so that nothing of the data set
// played stays behind (its textures, sounds and Lua state, the data root
// every stream reads below, SDL's state) and the new one starts by the
// same path as from the command line, with its own kept files and sandbox.
int start_again_with(char* argv[], int argc, const std::string& path) {
    std::vector<std::string> arguments =
        arguments_for_data_set(std::vector<std::string>(argv + 1, argv + argc), path);
    std::vector<char*> pointers{argv[0]};
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv("/proc/self/exe", pointers.data());
    std::fprintf(stderr, "vexal: could not start again with %s: %s\n",
                 path.empty() ? "the game's own data set" : path.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    CPlatform::secure_standard_streams();
    CPlatform::keep_freed_memory();
    SOptions options;
    std::string error;
    switch (parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case OPTIONS_HELP:
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    case OPTIONS_VERSION:
        std::fputs("vexal " VEXAL_VERSION "\n", stdout);
        return 0;
    case OPTIONS_BAD:
        std::fprintf(stderr, "vexal: %s\n%s", error.c_str(), usage_text().c_str());
        return 2;
    case OPTIONS_RUN:
        break;
    }
    if (options.list) {
        std::fputs(list_text().c_str(), stdout);
        return 0;
    }
    if (!choose_data_set(options, error)) {
        std::fprintf(stderr, "vexal: %s\n%s", error.c_str(), usage_text().c_str());
        return 2;
    }
    if (options.data_set.empty())
        resources::select_data_root();
    else
        resources::set_data_place(options.place);
    if (!options.lua_api.empty()) {
        // Written whole or not at all, as the game writes all its files:
        // nothing planted in the folder is written through or waited for.
        // The hero script described is the one the game would play.
        std::string hero, why;
        read_data_file(data_path("hero.luc").c_str(), CScript::SCRIPT_LIMIT, hero);
        if (!make_folders(options.lua_api, 0777, why)) {
            std::fprintf(stderr, "vexal: --lua-api %s: %s\n", options.lua_api.c_str(), why.c_str());
            return 1;
        }
        for (const bind::SEditorFile& file : bind::editor_files(hero)) {
            const std::string path = options.lua_api + "/" + file.name;
            if (!replace_file(path, file.text, 0666, why)) {
                std::fprintf(stderr, "vexal: could not write %s: %s\n", path.c_str(), why.c_str());
                return 1;
            }
            std::printf("wrote %s\n", path.c_str());
        }
        return 0;
    }
    if (options.check) {
        const SCheckResult checked = check_data_set(options);
        for (const std::string& finding : checked.findings)
            std::printf("%s\n", finding.c_str());
        std::printf("%zu mistake%s in %d script%s and %d pattern%s\n", checked.findings.size(),
                    checked.findings.size() == 1 ? "" : "s", checked.scripts,
                    checked.scripts == 1 ? "" : "s", checked.patterns,
                    checked.patterns == 1 ? "" : "s");
        return checked.findings.empty() ? 0 : 1;
    }
    // A stage the data set lacks would play an empty stage (and a headless
    // run without --frames would never end): a usage error, as a stage out
    // of 1 to 99 is.
    if (options.stage > 0 && options.replay.empty()) {
        const int stages = count_stages();
        if (options.stage > stages) {
            const std::string which =
                stages == 0   ? "the data set has no stage (no " + data_path("level1.luc") + ")"
                : stages == 1 ? std::string("the data set has stage 1 only")
                              : "the data set has stages 1 to " + std::to_string(stages);
            std::fprintf(stderr, "vexal: --stage %d: %s\n%s", options.stage, which.c_str(),
                         usage_text().c_str());
            return 2;
        }
    }
    try {
        std::string next;
        int status = 0;
        bool switching = false;
        {
            CWorld world(options);
            status = world.run();
            switching = world.session.switches_data_set(next);
        }
        return switching ? start_again_with(argv, argc, next) : status;
    } catch (const game::CFatalError& error) {
        // Before the engine could take it (a recording that cannot be read):
        // the report still says what ended the run. The line is written.
        std::string ignored;
        if (!options.report.empty())
            write_report(options.report, fatal_report_json(error.what()), ignored);
        return 1;
    }
}
