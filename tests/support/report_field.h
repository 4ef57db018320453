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

// The value of a key whose value is an array, brackets included (nested
// arrays whole); "(missing)" when the key is absent.
inline std::string report_array(const std::string& json, const std::string& key) {
    const std::string start = "\"" + key + "\": [";
    size_t at = json.find(start);
    if (at == std::string::npos)
        return "(missing)";
    size_t from = at + start.size() - 1;
    int depth = 0;
    for (size_t k = from; k < json.size(); ++k) {
        if (json[k] == '[')
            ++depth;
        else if (json[k] == ']' && --depth == 0)
            return json.substr(from, k + 1 - from);
    }
    return "(unbalanced)";
}

} // namespace testing_support
