// Reading the run report back in tests.
#pragma once

#include <regex>
#include <string>

namespace testing_support {

// The value of one key of the report, as written: a quoted string with its
// quotes, or the bare number or boolean; "(missing)" when the key is absent.
inline std::string report_field(const std::string& json, const std::string& key) {
    std::smatch match;
    std::regex pattern("\"" + key + "\": (\"[^\"]*\"|[^,}]+)");
    return std::regex_search(json, match, pattern) ? match[1].str() : "(missing)";
}

} // namespace testing_support
