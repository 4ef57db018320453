// The totals of a run (run_totals.h).
#include "workbench/run_totals.h"

#include "script/script.h"

#include <algorithm>

void SRunTotals::add_warnings(long long count, const std::vector<std::string>& lines) {
    warning_count += count;
    for (const std::string& line : lines)
        if (warnings.size() < CScript::KEPT_WARNINGS &&
            std::find(warnings.begin(), warnings.end(), line) == warnings.end())
            warnings.push_back(line);
}
