// The run's report as JSON and the digest of the world's state (report.h).
#include "workbench/report.h"

#include "base/log.h"
#include "base/new_file.h"
#include "base/shown_text.h"
#include "session/level.h"
#include "session/options.h"
#include "workbench/report_plot.h"
#include "workbench/run_totals.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// 64-bit FNV-1a over the values in the order they are added.
struct SDigest {
    // Starts at the 64-bit offset basis of FNV-1a, so a digest to which nothing was added is not
    // zero.
    std::uint64_t value = 14695981039346656037ull;

    // Feeds the word's four bytes lowest first, by shifts, so the digest does not depend on the
    // machine's byte order: 0x01020304 goes in as 04, 03, 02, 01.
    void add(std::uint32_t word) {
        for (int k = 0; k < 4; ++k) {
            value ^= (word >> (8 * k)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
    // Adds the bits of the number, not a rounded value: two positions that differ in the last bit
    // give different digests, and so do 0.0 and -0.0, though they compare equal.
    void add(float number) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        add(bits);
    }
    // Low half first, then the high half, so a 64-bit count goes in as eight bytes even when it is
    // small.
    void add(std::uint64_t number) {
        add(static_cast<std::uint32_t>(number));
        add(static_cast<std::uint32_t>(number >> 32));
    }
};

} // namespace

std::string json_string(const std::string& text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8_sequence(text, at);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            // A byte that is not UTF-8 keeps its value as the code point of
            // the same number (what Latin-1 would read), so the report
            // decodes and the byte can still be told.
            char escaped[8];
            // c is at most 0xFF, so the escape is six characters and fits the buffer with its
            // terminator.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            // A whole sequence is copied at once and stepped over here; the continue skips the
            // single step below, which serves the two branches that take one byte.
            quoted.append(text, at, length);
            at += length;
            continue;
        }
        ++at;
    }
    return quoted + "\"";
}

// The order of the additions is part of the digest: adding, dropping or moving one changes the
// digest of the same world, so digests made before such a change cannot be compared with those
// made after it.
std::string state_hash(const CLevel& level) {
    SDigest digest;
    {
        // Identifiers start at 1 and may have gaps, which are passed over. The identifier goes in
        // too, so the same picture under other identifiers gives another digest.
        for (unsigned id = 1; id < level.sprites.id_end(); ++id) {
            const CSprite* sprite = level.sprites.get_sprite(id);
            if (!sprite)
                continue;
            digest.add(id);
            digest.add(sprite->get_xpos());
            digest.add(sprite->get_ypos());
            // The frame it shows: the fixed cell, or animation and step.
            digest.add(sprite->is_animating() ? 1u : 0u);
            digest.add(static_cast<std::uint32_t>(sprite->get_frame()));
            digest.add(sprite->get_animation());
            digest.add(sprite->get_step());
        }
    }
    // The bullets' bodies: each bullet's identifier, position and shown
    // frame; each burst's place and frames left.
    const CBulletStore& bodies = level.bullets.bodies();
    for (unsigned id = 1; id < bodies.id_end(); ++id) {
        const SBulletBody* body = bodies.find(id);
        if (!body)
            continue;
        digest.add(id);
        digest.add(body->x);
        digest.add(body->y);
        digest.add(body->animating ? 1u : 0u);
        digest.add(static_cast<std::uint32_t>(body->frame));
        digest.add(body->animation);
        digest.add(body->step);
    }
    // Bursts go in without an identifier, so their order in the store counts: the same bursts in
    // another order give another digest.
    for (const SBulletBody& burst : bodies.bursts()) {
        digest.add(burst.x);
        digest.add(burst.y);
        digest.add(burst.burst_left);
    }
    for (unsigned id = 1; id < level.lasers.id_end(); ++id) {
        const CLaser* laser = level.lasers.get_laser(id);
        if (!laser)
            continue;
        digest.add(id);
        digest.add(laser->x);
        digest.add(laser->y);
        digest.add(laser->angle);
    }
    // Without a hero nothing is added in its place, and the counts follow directly.
    if (level.hero) {
        digest.add(level.hero->x);
        digest.add(level.hero->y);
    }
    // The casts pick the 64-bit overload whatever the width of size_t, so a count takes eight
    // bytes on every platform.
    digest.add(static_cast<std::uint64_t>(level.threads.get_threads().size()));
    digest.add(static_cast<std::uint64_t>(level.patterns.runner_count()));
    digest.add(static_cast<std::uint64_t>(level.patterns.acting_bullet_count()));
    digest.add(level.script.get_random().draws());
    // Sixteen digits and the terminator; leading zeros are kept, so digests have one length and
    // compare as plain text.
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest.value);
    return text;
}

// Builds the object piece by piece: the first piece opens it and leaves it open, the later ones
// begin with a comma, and the return closes it. A new field has to keep to that.
std::string report_json(const SRunTotals& totals, const CLevel& level, double seconds) {
    bool level_done = level.threads.level_done();
    size_t threads = level.threads.get_threads().size();
    double lua_kib = level.script.memory_kib();
    // A run with no frames reports 0 instead of dividing by zero; 2 seconds over 400 frames give
    // 5.0.
    double ms_per_frame = totals.frames > 0 ? seconds * 1000.0 / totals.frames : 0;
    char text[1024];
    // Numbers, flags and the digest, whose lengths are bounded; lists and messages are appended to
    // the string later. The string from state_hash lives until the call ends, so its c_str() is
    // valid here.
    std::snprintf(text, sizeof text,
                  "{\"frames\": %lld, \"grazes\": %lld, \"hits\": %lld, \"peak_bullets\": %zu, "
                  "\"script_errors\": %lld, \"time_stops\": %lld, \"level_done\": %s, "
                  "\"threads\": %zu, "
                  "\"lua_kib\": %.1f, \"state_hash\": \"%s\", \"ms_per_frame\": %.4f, "
                  "\"restarts\": %d, \"seed\": %u, \"interrupted\": %s, \"god\": %s",
                  totals.frames, totals.grazes, totals.hits, totals.peak_bullets,
                  totals.script_errors, totals.time_stops, level_done ? "true" : "false", threads,
                  lua_kib, state_hash(level).c_str(), ms_per_frame, totals.restarts,
                  static_cast<unsigned>(totals.seed), totals.interrupted_by ? "true" : "false",
                  totals.god ? "true" : "false");
    std::string json = text;
    // Left out altogether when empty, unlike stage_runs, marks and warning_lines, which are then
    // empty lists. An entry is a pair of step and digest.
    if (!totals.hash_trail.empty()) {
        json += ", \"hash_trail\": [";
        for (size_t k = 0; k < totals.hash_trail.size(); ++k) {
            json += k == 0 ? "[" : ", [";
            json += std::to_string(totals.hash_trail[k].first) + ", \"" +
                    totals.hash_trail[k].second + "\"]";
        }
        json += "]";
    }
    json += ", \"stage\": " + std::to_string(totals.stage) +
            ", \"difficulty\": " + std::to_string(totals.difficulty) + ", \"stage_runs\": [";
    for (size_t k = 0; k < totals.stage_runs.size(); ++k) {
        const SStageRun& run = totals.stage_runs[k];
        // how, end, screen and the digest go in without json_string, so they must stay plain words
        // with nothing to escape.
        json += std::string(k == 0 ? "" : ", ") + "{\"stage\": " + std::to_string(run.stage) +
                ", \"difficulty\": " + std::to_string(run.difficulty) + ", \"how\": \"" + run.how +
                "\", \"end\": \"" + run.end + "\", \"screen\": \"" + run.screen +
                "\", \"frames\": " + std::to_string(run.frames) + ", \"state_hash\": \"" +
                run.state_hash + "\"}";
    }
    json += "], \"marks\": [";
    for (size_t k = 0; k < totals.marks.size(); ++k)
        json += std::string(k == 0 ? "[" : ", [") + std::to_string(totals.marks[k].first) + ", " +
                json_string(totals.marks[k].second) + "]";
    json += "], \"per_mark\": " + per_mark_json(totals.figures);
    // The count can be larger than the number of lines, as add_warnings keeps different lines up
    // to a limit but adds the full count.
    json += ", \"warnings\": " + std::to_string(totals.warning_count) + ", \"warning_lines\": [";
    for (size_t k = 0; k < totals.warnings.size(); ++k)
        json += (k == 0 ? "" : ", ") + json_string(totals.warnings[k]);
    json += "], \"born_off_field\": " + std::to_string(totals.born_off_field);
    json +=
        ", \"fatal\": " + (totals.fatal.empty() ? std::string("null") : json_string(totals.fatal));
    return json + "}";
}

// Holds two fields, so a reader of reports must not count on the others when fatal is set.
std::string fatal_report_json(const std::string& message) {
    return "{\"frames\": 0, \"fatal\": " + json_string(message) + "}";
}

// The line end is added here; report_json and fatal_report_json return their text without one.
bool write_report(const std::string& path, const std::string& text, std::string& error) {
    return replace_file(path, text + "\n", 0666, error);
}

// An empty path means that file was not asked for. The two are tried independently, so a report
// that fails does not stop the picture, and a failure is logged, not returned.
void write_run_files(const SOptions& options, const std::string& report, const SRunTotals& totals) {
    std::string why;
    if (!options.report.empty() && !write_report(options.report, report, why))
        game::log_line("Could not write the report: " + why);
    if (!options.report_plot.empty() && !write_report_plot(options.report_plot, totals, why))
        game::log_line("Could not write the report's picture: " + why);
}
