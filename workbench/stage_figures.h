// What the stages did to the ship over a run, for an author judging how
// hard and how fair a stage is (--autopilot plays it without anyone):
// for each mark of each stage, the hits, grazes and the most bullets and
// lasers alive in the steps played under it (a mark's steps: from the step
// that made it, the last mark the scripts made, until they make another;
// before any mark, under none); and the run's timeline of the same, for its
// picture (report_plot.h). The main game plays every stage in one run, and
// its stages name their marks alike ("wave1", "boss1"): each stage's are
// its own.
//
// The timeline keeps at most BUCKET_LIMIT buckets of equal runs of steps:
// when it is full, neighbouring buckets merge and each holds twice the
// steps, so an hour's run costs what a minute's does.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The figures of the steps played under one mark ("" for none) of a stage
// (0: the title).
struct SMarkFigures {
    int stage = 0;
    std::string mark;
    long long from = 0; // the first step played under it
    long long steps = 0;
    long long hits = 0, grazes = 0;
    std::size_t peak_bullets = 0;
};

// The steps of one bucket of the timeline.
struct STimeBucket {
    std::size_t peak_bullets = 0;
    long long hits = 0, grazes = 0;
};

class CStageFigures {
  public:
    static constexpr std::size_t BUCKET_LIMIT = 4096;
    // Marks with figures of their own; steps under further ones count
    // under the mark before.
    static constexpr std::size_t MARK_LIMIT = 1001;
    static constexpr std::size_t CHANGE_LIMIT = 10000;

    // The run's step-th step of the stage ended under the mark ("" before
    // any), with bullets and lasers alive and the run's hits and grazes so
    // far.
    void step_ended(long long step, int stage, const std::string& mark, std::size_t alive,
                    long long hits, long long grazes);

    const std::vector<SMarkFigures>& marks() const { return per_mark; }
    // Where the run's steps came under another mark: the step and the
    // mark's name, the first CHANGE_LIMIT of them (a restart at a mark
    // comes under its marks again, a new stage under its own).
    const std::vector<std::pair<long long, std::string>>& changes() const { return mark_changes; }
    const std::vector<STimeBucket>& timeline() const { return buckets; }
    // The steps each bucket holds; the first bucket starts at step 1.
    long long bucket_steps() const { return per_bucket; }
    // The last step taken, and the run's hits and grazes then.
    long long steps() const { return last_step; }
    long long hits() const { return seen_hits; }
    long long grazes() const { return seen_grazes; }

  private:
    std::vector<SMarkFigures> per_mark;
    std::map<std::pair<int, std::string>, std::size_t> mark_index;
    std::vector<std::pair<long long, std::string>> mark_changes;
    std::string current_mark;
    int current_stage = 0;
    std::size_t current = 0;
    std::vector<STimeBucket> buckets;
    long long per_bucket = 1;
    long long last_step = 0;
    long long seen_hits = 0, seen_grazes = 0;
};

// The report's per_mark list: one object for each mark of a stage with
// figures, in the order first played under ("mark" null for the steps
// before any).
std::string per_mark_json(const CStageFigures& figures);
