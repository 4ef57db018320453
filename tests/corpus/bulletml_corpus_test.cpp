// Every BulletML file of the installed shooters' data packages (and the
// reference library's samples where its documentation is installed),
// played for 600 frames by the engine (the pattern pass, the sprites and
// the bullet pass of a headless world) and by a small reference runner
// built on Debian's libbulletml, from the same emitter toward the same hero
// with the same rank and the same stream of $rand. Every frame, the
// positions of all live bullets must agree within 0.01 pixels, matched by
// the order in which they were fired.
//
// Files either side refuses are listed with the reason; only a file without
// a top action may be refused. A file that differs where the engine met a
// repeat of 0 times (which the library plays once, against the BulletML
// reference) is played again with the engine's library-compatible repeats,
// and must then play the same; it is listed with the frame, the bullet and
// the reason. Any other difference fails.
#include "support/bulletml_corpus.h"
#include "support/world_fixture.h"

#include "base/geometry.h"
#include "base/random.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/pattern_manager.h"
#include "gameplay/play_state.h"
#include "graphics/sprite.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"

// The library's parser header must come before its TinyXML one.
#include <bulletml/bulletmlparser.h>

#include <bulletml/bulletmlerror.h>
#include <bulletml/bulletmlparser-tinyxml.h>
#include <bulletml/bulletmlrunner.h>
#include <bulletml/bulletmlrunnerimpl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 600;
constexpr float EMITTER_X = 192, EMITTER_Y = 360;
constexpr double RANK = 0.5;
constexpr std::uint64_t SEED = 20261216;
constexpr double TOLERANCE = 0.01;
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The reference: bullets moved as the engine moves pattern bullets (a
// BulletML motion turned into a float velocity and added to a float
// position), removed past the field as sprites are, and played by
// libbulletml runners in the engine's order.
struct SReferenceBullet;

struct SShotBullet {
    float x, y;
    float vx, vy;
    bool alive;
    size_t serial;
    std::unique_ptr<SReferenceBullet> runner; // null for a bullet without actions
};

class CReference {
  public:
    CReference(BulletMLParser* parser, float hero_x, float hero_y, float margin,
               const CRandom& random)
        : parser(parser), hero_x(hero_x), hero_y(hero_y), margin(margin), random(random) {}

    void run();
    BulletMLParser* parser;
    float hero_x, hero_y, margin;
    CRandom random;
    int turn = 0;
    size_t fired = 0; // bullets made so far
    std::vector<SShotBullet> bullets;
    std::unique_ptr<SReferenceBullet> emitter;
    bool emitter_done = false;

    void fire(float x, float y, double direction, double speed, BulletMLState* state);
    size_t live() const;
};

struct SReferenceBullet : public BulletMLRunner {
    SReferenceBullet(CReference& world, BulletMLParser* parser)
        : BulletMLRunner(parser), world(world) {}
    SReferenceBullet(CReference& world, BulletMLState* state)
        : BulletMLRunner(state), world(world) {}

    // Runs every action of the runner; stops after a vanish, as the engine
    // stops an emitter that vanishes.
    void run_all() {
        for (BulletMLRunnerImpl* impl : impl_) {
            impl->run();
            if (vanished)
                break;
        }
    }
    bool all_ended() const {
        for (BulletMLRunnerImpl* impl : impl_)
            if (!impl->isEnd())
                return false;
        return true;
    }

    double getBulletDirection() override { return motion.direction; }
    double getAimDirection() override {
        return std::atan2(static_cast<double>(world.hero_x) - x,
                          static_cast<double>(world.hero_y) - y) *
               180.0 / PI;
    }
    double getBulletSpeed() override { return motion.speed; }
    double getDefaultSpeed() override { return 1; }
    double getRank() override { return RANK; }
    void createSimpleBullet(double direction, double speed) override {
        world.fire(x, y, direction, speed, nullptr);
    }
    void createBullet(BulletMLState* state, double direction, double speed) override {
        world.fire(x, y, direction, speed, state);
    }
    int getTurn() override { return world.turn; }
    void doVanish() override { vanished = true; }
    void doChangeDirection(double value) override { motion.direction = value; }
    void doChangeSpeed(double value) override { motion.speed = value; }
    void doAccelX(double value) override { motion.accel_x = value; }
    void doAccelY(double value) override { motion.accel_y = value; }
    double getBulletSpeedX() override { return motion.accel_x; }
    double getBulletSpeedY() override { return motion.accel_y; }
    double getRand() override { return world.random.uniform(); }

    CReference& world;
    bulletml::SMotion motion;
    // The position of what it drives: copied in before each run.
    float x = 0, y = 0;
    bool vanished = false;
};

void CReference::fire(float x, float y, double direction, double speed, BulletMLState* state) {
    if (live() >= CPatternManager::MAX_BULLETS) {
        delete state;
        return;
    }
    SShotBullet bullet{x, y, 0, 0, true, fired++, nullptr};
    if (state)
        bullet.runner = std::make_unique<SReferenceBullet>(*this, state);
    bulletml::SMotion motion;
    motion.direction = direction;
    motion.speed = speed;
    if (bullet.runner)
        bullet.runner->motion = motion;
    const SPatternVelocity velocity = pattern_velocity(motion);
    bullet.vx = velocity.x;
    bullet.vy = velocity.y;
    bullets.push_back(std::move(bullet));
}

size_t CReference::live() const {
    size_t count = 0;
    for (const SShotBullet& bullet : bullets)
        count += bullet.alive ? 1 : 0;
    return count;
}

void CReference::run() {
    ++turn;
    const size_t before = bullets.size();
    if (!emitter_done) {
        emitter->run_all();
        if (emitter->vanished || emitter->all_ended()) {
            emitter_done = true;
        } else {
            const SPatternVelocity velocity = pattern_velocity(emitter->motion);
            emitter->x += velocity.x;
            emitter->y += velocity.y;
        }
    }
    for (size_t i = 0; i < before; ++i) {
        // Shots grow the list: the bullet is reached by index each time.
        if (!bullets[i].alive || !bullets[i].runner)
            continue;
        SReferenceBullet& runner = *bullets[i].runner;
        runner.x = bullets[i].x;
        runner.y = bullets[i].y;
        const bulletml::SMotion was = runner.motion;
        runner.run_all();
        if (runner.vanished) {
            bullets[i].alive = false;
            continue;
        }
        const bulletml::SMotion& now = runner.motion;
        if (was.direction != now.direction || was.speed != now.speed ||
            was.accel_x != now.accel_x || was.accel_y != now.accel_y) {
            const SPatternVelocity velocity = pattern_velocity(now);
            bullets[i].vx = velocity.x;
            bullets[i].vy = velocity.y;
        }
        if (runner.all_ended())
            bullets[i].runner.reset();
    }
    for (SShotBullet& bullet : bullets) {
        if (!bullet.alive)
            continue;
        bullet.x += bullet.vx;
        bullet.y += bullet.vy;
        if (!(bullet.x >= -margin && bullet.x <= margin + FIELD_WIDTH) ||
            !(bullet.y >= -margin && bullet.y <= margin + FIELD_HEIGHT))
            bullet.alive = false;
    }
}

struct SOutcome {
    std::string file;
    std::string what;          // empty when the file plays the same
    bool empty_repeat = false; // the engine met a repeat of 0 times
    long long compared = 0;    // bullet positions compared, over all frames
};

// Plays one file both ways; what differs, or nothing.
SOutcome compare(const std::string& path, unsigned proto, float margin, bool library_repeats) {
    SOutcome outcome{path, "", false};
    const std::string text = read_file(path);
    CPatternManager patterns(the::sprites(), the::bullets());
    patterns.set_rank(RANK);
    patterns.set_library_repeats(library_repeats);
    std::string error;
    const int pattern = patterns.load(path, text, error);
    if (pattern < 0) {
        outcome.what = "refused by the engine: " + error;
        return outcome;
    }
    std::unique_ptr<BulletMLParserTinyXML> parser;
    try {
        parser = std::make_unique<BulletMLParserTinyXML>(path.c_str());
        parser->build();
    } catch (const BulletMLError& failure) {
        outcome.what = std::string("refused by the library: ") + failure.what();
        return outcome;
    }
    const float hero_x = the::hero().x, hero_y = the::hero().y;
    CRandom engine_random(SEED, RANDOM_SCRIPTS);
    CReference reference(parser.get(), hero_x, hero_y, margin, engine_random);
    reference.emitter = std::make_unique<SReferenceBullet>(reference, parser.get());
    reference.emitter->x = EMITTER_X;
    reference.emitter->y = EMITTER_Y;
    patterns.run(pattern, proto, EMITTER_X, EMITTER_Y);

    const unsigned long long base = the::bullets().made_count();
    for (int frame = 1; frame <= FRAMES && outcome.what.empty(); ++frame) {
        patterns.think(hero_x, hero_y, engine_random);
        the::sprites().think();
        the::bullets().think(the::hero(), the::play(), the::script());
        reference.run();

        // The engine's live bullets by the order they were fired.
        std::map<size_t, std::pair<float, float>> engine;
        for (unsigned id = 1; id < the::bullets().id_end(); ++id)
            if (const SBulletBody* bullet = the::bullets().get_bullet(id))
                engine[bullet->serial] = {bullet->x, bullet->y};
        std::map<size_t, std::pair<float, float>> expected;
        for (const SShotBullet& bullet : reference.bullets)
            if (bullet.alive)
                expected[bullet.serial] = {bullet.x, bullet.y};
        std::map<size_t, std::pair<float, float>> rebased;
        for (const auto& [serial, at] : engine)
            rebased[serial - base] = at;
        if (rebased.size() != expected.size()) {
            outcome.what = "frame " + std::to_string(frame) + ": " +
                           std::to_string(rebased.size()) + " bullets, the library " +
                           std::to_string(expected.size());
            break;
        }
        outcome.compared += static_cast<long long>(expected.size());
        for (const auto& [serial, at] : expected) {
            auto found = rebased.find(serial);
            if (found == rebased.end() || std::fabs(found->second.first - at.first) > TOLERANCE ||
                std::fabs(found->second.second - at.second) > TOLERANCE) {
                char line[256];
                if (found == rebased.end())
                    std::snprintf(line, sizeof line, "frame %d: bullet %zu missing", frame, serial);
                else
                    std::snprintf(line, sizeof line,
                                  "frame %d: bullet %zu at (%.4f, %.4f), the library (%.4f, "
                                  "%.4f)",
                                  frame, serial, found->second.first, found->second.second,
                                  at.first, at.second);
                outcome.what = line;
                break;
            }
        }
    }
    outcome.empty_repeat = patterns.met_empty_repeat();
    // The next file starts on an empty field.
    for (unsigned id = 1; id < the::bullets().id_end(); ++id)
        the::bullets().destroy_bullet(id);
    for (int frame = 0; frame < 12; ++frame)
        the::sprites().think();
    return outcome;
}

TEST(BulletMLCorpus, PlaysEveryInstalledFileAsTheReferenceLibraryDoes) {
    std::vector<std::string> files;
    // Each package's folder must be there and hold BulletML files.
    for (const char* folder : testing_support::BULLETML_FOLDERS) {
        std::vector<std::string> found;
        testing_support::find_bulletml_files(folder, found);
        EXPECT_FALSE(found.empty()) << folder << " holds no BulletML files: run tools/setup.sh";
        files.insert(files.end(), found.begin(), found.end());
    }
    const size_t before_samples = files.size();
    testing_support::find_bulletml_files(testing_support::BULLETML_SAMPLE_FOLDER, files);
    if (files.size() == before_samples)
        std::printf("%s: not installed (no documentation on this system)\n",
                    testing_support::BULLETML_SAMPLE_FOLDER);
    std::sort(files.begin(), files.end());

    testing_support::CTestWorld world;
    ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 0, 0, 1) "
                        "engine_god_mode(1000000) b = enbullet_create(p, 0, 0, 0, 0)"),
              "");
    const auto proto = static_cast<unsigned>(world.number("p"));
    // Bullets leave one scaled cell beyond the field: so do the reference's.
    const float margin = the::bullets().get_bullet(static_cast<unsigned>(world.number("b")))->width;
    ASSERT_EQ(world.run("enbullet_destroy(b)"), "");
    int same = 0, refused = 0, explained = 0;
    long long compared = 0;
    std::vector<std::string> unexplained;
    for (const std::string& file : files) {
        const SOutcome outcome = compare(file, proto, margin, false);
        compared += outcome.compared;
        if (outcome.what.empty()) {
            ++same;
            continue;
        }
        if (outcome.what.rfind("refused", 0) == 0) {
            std::printf("%s: %s\n", file.c_str(), outcome.what.c_str());
            ++refused;
            // A file without a top action plays nothing in the library and
            // is refused as a mistake here (the library's template); any
            // other refusal is a feature the engine lacks.
            if (outcome.what.find("no top action") == std::string::npos)
                unexplained.push_back(file + ": " + outcome.what);
            continue;
        }
        const SOutcome as_library =
            outcome.empty_repeat ? compare(file, proto, margin, true) : outcome;
        if (outcome.empty_repeat && as_library.what.empty()) {
            std::printf("%s: %s (a repeat of 0 times, which the library plays once; with it "
                        "played once the file plays the same)\n",
                        file.c_str(), outcome.what.c_str());
            ++explained;
        } else {
            std::printf("%s: %s\n", file.c_str(), as_library.what.c_str());
            unexplained.push_back(file + ": " + as_library.what);
        }
    }
    std::printf("%zu files: %d play the same, %d refused, %d differ by a known fault of the "
                "library, %zu differ otherwise; %lld bullet positions compared\n",
                files.size(), same, refused, explained, unexplained.size(), compared);
    EXPECT_TRUE(unexplained.empty())
        << unexplained.size()
        << " files differ, the first: " << (unexplained.empty() ? "" : unexplained.front());
    // Most files fire for most of their 600 frames: a comparison of a few
    // bullets would prove nothing.
    EXPECT_GT(same, 200);
    EXPECT_GT(compared, 1000000);
}

} // namespace
