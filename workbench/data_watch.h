// CDataWatch tells when a script or pattern of the data directory has been
// saved (--watch): a file there whose name ends in ".luc" or ".xml" written
// and closed, made, moved in or removed. It asks the kernel (inotify) to
// note such changes and reads the notes without waiting, once a pass; an
// editor's temporary and backup files have other names and count for
// nothing. A save is told once the notes have been quiet for SETTLE, so
// that an editor that writes a file in several steps (or several files
// at once) is reloaded once, from what it wrote last.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class CDataWatch {
  public:
    static constexpr std::chrono::milliseconds SETTLE{60};

    CDataWatch() = default;
    ~CDataWatch();
    CDataWatch(const CDataWatch&) = delete;
    CDataWatch& operator=(const CDataWatch&) = delete;

    // Watches the directory from now on; false with error set when it
    // cannot be watched (there is no such directory: an archive alone).
    bool start(const std::string& directory, std::string& error);
    // Whether a script or pattern changed since the last time it said so,
    // the notes quiet for SETTLE since; the names of the files that
    // changed, in the order first noted, in `changed` (cleared when true).
    bool take_change(std::string& changed);

  private:
    int descriptor = -1;
    std::vector<std::string> noted; // the files changed, not told yet
    std::chrono::steady_clock::time_point last_note;
};
