// A windowed start opens its window on a busy machine, also on an X server
// that resets when its last client goes (Xvfb without -noreset), where SDL's
// own test connection would otherwise let the server reset under the
// game's real one.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace {

// Starts a process from a shell command line; its process group is its own,
// so that stop() ends it and its children.
pid_t start(const std::string& command) {
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

void stop(pid_t child) {
    if (child > 0) {
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

} // namespace

TEST(StartUp, FiftyWindowedStartsOnABusyMachineOpenFiftyWindows) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", "wait_time(100000)");
    data.write_directory(dir.path());
    // The server takes the first free display and says which: tests run
    // side by side, each under a server of its own.
    const std::string told = dir.file("display");
    const pid_t server =
        start("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>'" + told + "'");
    if (!wait_until([&] { return read_text(told).find('\n') != std::string::npos; },
                    std::chrono::seconds(10))) {
        stop(server);
        FAIL() << "Xvfb did not start";
    }
    const std::string text = read_text(told);
    const std::string display = ":" + text.substr(0, text.find('\n'));
    std::vector<pid_t> load;
    // Twice as many busy loops as the cores this process may run on.
    cpu_set_t usable;
    CPU_ZERO(&usable);
    const int cores =
        sched_getaffinity(0, sizeof usable, &usable) == 0 ? std::max(1, CPU_COUNT(&usable)) : 2;
    for (int k = 0; k < 2 * cores; ++k)
        load.push_back(start("while :; do :; done"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int opened = 0;
    std::string failures;
    for (int run = 0; run < 50; ++run) {
        CGameProcess game(dir.path(), {{"DISPLAY", display}}, {"--frames", "20"});
        const int status = game.wait_exit(std::chrono::seconds(60));
        if (status == 0 && game.error_output().find("Couldn't open X11") == std::string::npos)
            ++opened;
        else if (failures.size() < 2000)
            failures += "run " + std::to_string(run) + ": status " + std::to_string(status) + ": " +
                        game.error_output() + "\n";
    }
    for (pid_t busy : load)
        stop(busy);
    stop(server);
    EXPECT_EQ(opened, 50) << failures;
}
