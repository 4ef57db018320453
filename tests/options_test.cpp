// The command line: every option, their values and what is refused.
#include "session/options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Options, NoOptionsMeanTheGameAsAlways) {
    SOptions options;
    std::string error;
    EXPECT_EQ(parse_options({}, options, error), OPTIONS_RUN);
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.frames, -1);
    EXPECT_FALSE(options.seeded);
    EXPECT_TRUE(options.record.empty() && options.replay.empty() && options.report.empty());
    EXPECT_FALSE(options.debug);
    EXPECT_EQ(options.scale, 1);
    EXPECT_FALSE(options.trust);
    EXPECT_FALSE(options.sandbox.limited);
    // The report trails the digest every 600 steps unless told otherwise.
    EXPECT_EQ(options.hash_every, 600);
    ASSERT_EQ(parse_options({"--hash-every", "0"}, options, error), OPTIONS_RUN) << error;
    EXPECT_EQ(options.hash_every, 0);
}

TEST(Options, EveryOptionTakesItsValue) {
    SOptions options;
    std::string error;
    ASSERT_EQ(parse_options({"--headless", "--frames", "7200", "--seed", "4294967295", "--record",
                             "a.rec", "--report", "r.json", "--debug", "--scale", "3", "--stage",
                             "2", "--difficulty", "3"},
                            options, error),
              OPTIONS_RUN)
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 7200);
    EXPECT_TRUE(options.seeded);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.record, "a.rec");
    EXPECT_EQ(options.report, "r.json");
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(options.scale, 3);
    EXPECT_TRUE(options.scale_given);
    EXPECT_EQ(options.stage, 2);
    EXPECT_EQ(options.difficulty, 3);
    // A number is a world step, anything else a mark; the last one given wins.
    SOptions skipping;
    ASSERT_EQ(
        parse_options({"--skip-to", "boss3", "--overlay", "--check", "--trust"}, skipping, error),
        OPTIONS_RUN);
    EXPECT_TRUE(skipping.trust);
    EXPECT_EQ(skipping.skip_mark, "boss3");
    EXPECT_EQ(skipping.skip_frame, -1);
    EXPECT_TRUE(skipping.overlay);
    EXPECT_TRUE(skipping.check);
    ASSERT_EQ(parse_options({"--skip-to", "boss3", "--skip-to", "1200"}, skipping, error),
              OPTIONS_RUN);
    EXPECT_EQ(skipping.skip_frame, 1200);
    EXPECT_EQ(skipping.skip_mark, "");
    SOptions piloted;
    ASSERT_EQ(parse_options({"--autopilot", "--report-plot", "run.png"}, piloted, error),
              OPTIONS_RUN);
    EXPECT_TRUE(piloted.autopilot);
    EXPECT_EQ(piloted.report_plot, "run.png");
    EXPECT_FALSE(options.autopilot);
    EXPECT_EQ(options.report_plot, "");
    SOptions replaying;
    ASSERT_EQ(parse_options({"--replay", "b.rec", "--frames", "0"}, replaying, error), OPTIONS_RUN);
    EXPECT_EQ(replaying.replay, "b.rec");
    EXPECT_EQ(replaying.frames, 0);
    // A word that is no option names the data set to play.
    SOptions listing;
    ASSERT_EQ(parse_options({"--list", "stages/jade.dat", "--scale", "2"}, listing, error),
              OPTIONS_RUN);
    EXPECT_TRUE(listing.list);
    EXPECT_EQ(listing.data_set, "stages/jade.dat");
    EXPECT_EQ(listing.scale, 2);
}

// The title screen's choice of another data set starts the game again with
// it: the data set named and what was for it alone go, the rest stays, a
// value with its option.
TEST(Options, AnotherDataSetKeepsTheRunsOtherOptions) {
    const std::vector<std::string> given = {"--scale", "2",        "old",     "--trust",
                                            "--stage", "3",        "--debug", "--skip-to",
                                            "boss",    "--report", "r.json"};
    const std::vector<std::string> kept = {"--scale", "2", "--debug", "--report", "r.json"};
    EXPECT_EQ(arguments_for_data_set(given, ""), kept);
    std::vector<std::string> with = kept;
    with.push_back("/sets/jade.dat");
    EXPECT_EQ(arguments_for_data_set(given, "/sets/jade.dat"), with);
}

// The usage names every option the game takes, in its synopsis and its
// list, and ends with a line end; --version is one of them.
TEST(Options, TheUsageNamesEveryOption) {
    const std::string usage = usage_text();
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(usage.back(), '\n');
    const char* const all[] = {
        "--headless",   "--frames",     "--seed",        "--record",   "--replay", "--report",
        "--hash-every", "--lua-memory", "--time-limit",  "--debug",    "--scale",  "--stage",
        "--difficulty", "--skip-to",    "--overlay",     "--check",    "--trust",  "--list",
        "--version",    "--help",       "--report-plot", "--autopilot"};
    for (const char* option : all) {
        SCOPED_TRACE(option);
        const std::string word = std::string("[") + option;
        EXPECT_NE(usage.find(word), std::string::npos) << "not in the synopsis";
        EXPECT_NE(usage.find(std::string("\n  ") + option), std::string::npos) << "not listed";
    }
    SOptions options;
    std::string error;
    EXPECT_EQ(parse_options({"--version"}, options, error), OPTIONS_VERSION);
}

TEST(Options, HelpWinsAndMistakesAreRefusedWithAReason) {
    SOptions options;
    std::string error;
    EXPECT_EQ(parse_options({"--frames", "3", "--help", "--bogus"}, options, error), OPTIONS_HELP);
    struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-headless"}, "unknown option -headless"},
        {{"stages/a", "--frames", "3", "b.dat"}, "one data set at a time: stages/a or b.dat"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-1"}, "--frames takes a whole number of steps, not -1"},
        {{"--frames", "12x"}, "--frames takes a whole number of steps, not 12x"},
        {{"--seed", "4294967296"},
         "--seed takes a whole number from 0 to 4294967295, not 4294967296"},
        {{"--hash-every", "-1"}, "--hash-every takes a whole number of steps from 0, not -1"},
        {{"--scale", "5"}, "--scale takes 1, 2, 3 or 4, not 5"},
        {{"--scale", "0"}, "--scale takes 1, 2, 3 or 4, not 0"},
        {{"--stage", "0"}, "--stage takes a stage number from 1 to 99, not 0"},
        {{"--difficulty", "4"}, "--difficulty takes 1, 2 or 3, not 4"},
        {{"--report", ""}, "--report needs a file name"},
        {{"--record", "x", "--replay", "x"}, "--record and --replay name the same file"},
        {{"--report-plot", ""}, "--report-plot needs a file name"},
        {{"--report-plot"}, "--report-plot needs a value"},
        {{"--replay", "x", "--autopilot"},
         "--autopilot and --replay both steer in place of the devices: give one"},
    };
    for (const auto& c : cases) {
        SOptions refused;
        std::string reason;
        EXPECT_EQ(parse_options(c.arguments, refused, reason), OPTIONS_BAD) << c.error;
        EXPECT_EQ(reason, c.error);
    }
    EXPECT_NE(usage_text().find("--headless"), std::string::npos);
}

// --skip-to takes a whole world step or a mark's name; a value that reads
// as a number of another kind would otherwise be taken for a mark that no
// script can make, and the stage would play unseen to its end.
TEST(Options, SkipToTakesAWholeStepOrAMarkAndRefusesOtherNumbers) {
    struct {
        const char* value;
        long long frame;  // -1: not a step
        const char* mark; // "": not a mark
    } taken[] = {
        {"1200", 1200, ""},           {"007", 7, ""},   {"+3", 3, ""},
        {"boss3", -1, "boss3"},       {"e3", -1, "e3"}, {"inf", -1, "inf"},
        {"wave-1.b", -1, "wave-1.b"}, {"-", -1, "-"},   {"1.2.3", -1, "1.2.3"},
    };
    for (const auto& c : taken) {
        SOptions options;
        std::string error;
        ASSERT_EQ(parse_options({"--skip-to", c.value}, options, error), OPTIONS_RUN)
            << c.value << ": " << error;
        EXPECT_EQ(options.skip_frame, c.frame) << c.value;
        EXPECT_EQ(options.skip_mark, c.mark) << c.value;
    }
    for (const char* value : {"-5", "1e3", "2.5", "5.", ".5", "+2.5", "0x10", "-1e-3", "0", "-0",
                              "1000000000001", "boss 3", ""}) {
        SOptions options;
        std::string error;
        EXPECT_EQ(parse_options({"--skip-to", value}, options, error), OPTIONS_BAD) << value;
        if (*value != '\0') {
            EXPECT_EQ(error, std::string("--skip-to takes a whole world step from 1 or a mark's "
                                         "name (letters, digits, _ - ., not a number), not ") +
                                 value);
        }
        EXPECT_EQ(options.skip_frame, -1) << value;
        EXPECT_EQ(options.skip_mark, "") << value;
    }
}

} // namespace
