/*
 * Creates and removes a test's temporary directory, switches the working directory for a scope,
 * and reads whole files. Both destructors use the error_code overloads of the filesystem calls, so
 * a failed cleanup is ignored instead of throwing.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

CTempDir::CTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexal-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real name only after it
    // succeeds.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

CWorkingDirectory::CWorkingDirectory(const std::string& path) {
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

CWorkingDirectory::~CWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace testing_support
