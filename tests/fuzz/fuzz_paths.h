// Fuzz targets that move into a private working directory in
// LLVMFuzzerInitialize: libFuzzer reads its corpus directories, and writes
// crashing inputs, only after that.
#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace {

// Relative paths on the command line are made absolute against caller, and
// crashing inputs go to the caller's directory unless a prefix was given.
void anchor_paths(int* argc, char*** argv, const std::string& caller) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    const char* const PATH_FLAGS[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};
    bool has_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.empty() && argument[0] != '-' && argument[0] != '/')
            argument = caller + "/" + argument;
        for (const char* flag : PATH_FLAGS) {
            size_t length = std::strlen(flag);
            if (argument.compare(0, length, flag) != 0)
                continue;
            if (argument.size() > length && argument[length] != '/')
                argument.insert(length, caller + "/");
            if (std::strcmp(flag, "-artifact_prefix=") == 0)
                has_prefix = true;
        }
        arguments.push_back(argument);
    }
    if (!has_prefix)
        arguments.push_back("-artifact_prefix=" + caller + "/");
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = int(arguments.size());
    *argv = pointers.data();
}

} // namespace
