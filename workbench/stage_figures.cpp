// CStageFigures: hits, grazes and bullets alive per mark and over the run
// (stage_figures.h).
#include "workbench/stage_figures.h"

#include "workbench/report.h"

#include <algorithm>

void CStageFigures::step_ended(long long step, int stage, const std::string& mark,
                               std::size_t alive, long long hits, long long grazes) {
    if (per_mark.empty() || mark != current_mark || stage != current_stage) {
        current_mark = mark;
        current_stage = stage;
        if (!mark.empty() && mark_changes.size() < CHANGE_LIMIT)
            mark_changes.emplace_back(step, mark);
        auto found = mark_index.find({stage, mark});
        if (found != mark_index.end()) {
            current = found->second;
        } else if (per_mark.size() < MARK_LIMIT) {
            current = per_mark.size();
            mark_index.emplace(std::make_pair(stage, mark), current);
            SMarkFigures fresh;
            fresh.stage = stage;
            fresh.mark = mark;
            fresh.from = step;
            per_mark.push_back(fresh);
        }
    }
    const long long new_hits = hits - seen_hits, new_grazes = grazes - seen_grazes;
    seen_hits = hits;
    seen_grazes = grazes;
    last_step = step;
    SMarkFigures& figures = per_mark[current];
    ++figures.steps;
    figures.hits += new_hits;
    figures.grazes += new_grazes;
    figures.peak_bullets = std::max(figures.peak_bullets, alive);

    // Steps count from 1: bucket k holds steps k * per_bucket + 1 on.
    auto bucket = static_cast<std::size_t>((step - 1) / per_bucket);
    if (bucket >= BUCKET_LIMIT) {
        for (std::size_t k = 0; k < buckets.size() / 2; ++k) {
            const STimeBucket& a = buckets[2 * k];
            const STimeBucket& b = buckets[2 * k + 1];
            buckets[k] = STimeBucket{std::max(a.peak_bullets, b.peak_bullets), a.hits + b.hits,
                                     a.grazes + b.grazes};
        }
        buckets.resize(buckets.size() / 2);
        per_bucket *= 2;
        bucket = static_cast<std::size_t>((step - 1) / per_bucket);
    }
    if (bucket >= buckets.size())
        buckets.resize(bucket + 1);
    STimeBucket& now = buckets[bucket];
    now.peak_bullets = std::max(now.peak_bullets, alive);
    now.hits += new_hits;
    now.grazes += new_grazes;
}

std::string per_mark_json(const CStageFigures& figures) {
    std::string json = "[";
    for (const SMarkFigures& mark : figures.marks()) {
        json += json.size() == 1 ? "{" : ", {";
        json += "\"stage\": " + std::to_string(mark.stage) + ", \"mark\": " +
                (mark.mark.empty() ? std::string("null") : json_string(mark.mark)) +
                ", \"from\": " + std::to_string(mark.from) +
                ", \"steps\": " + std::to_string(mark.steps) +
                ", \"hits\": " + std::to_string(mark.hits) +
                ", \"grazes\": " + std::to_string(mark.grazes) +
                ", \"peak_bullets\": " + std::to_string(mark.peak_bullets) + "}";
    }
    return json + "]";
}
