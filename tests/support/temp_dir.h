// A fresh temporary directory for one test, removed with everything in it
// when the object goes away.
#pragma once

#include <string>

namespace testing_support {

class CTempDir {
  public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& path() const { return root; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const { return root + "/" + relative; }

  private:
    std::string root;
};

// Changes the working directory for the lifetime of the object.
class CWorkingDirectory {
  public:
    explicit CWorkingDirectory(const std::string& path);
    ~CWorkingDirectory();
    CWorkingDirectory(const CWorkingDirectory&) = delete;
    CWorkingDirectory& operator=(const CWorkingDirectory&) = delete;

  private:
    std::string previous;
};

std::string read_text(const std::string& path);

} // namespace testing_support
