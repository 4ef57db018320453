// CDataWatch: the data directory's scripts and patterns watched for saves
// (data_watch.h).
#include "workbench/data_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Turns the kernel's inotify notes on one directory into a joined list of changed script and
// pattern names. start opens a non-blocking descriptor and adds the watch to it; take_change, made
// to be called again and again, drains the queue into noted and hands the names over once the last
// note is old enough. The descriptor doubles as state: at -1, take_change answers false and the
// destructor closes nothing.
bool watched_name(const std::string& name) {
    if (name.empty())
        return false;
    auto ends_with = [&](const char* tail) {
        const std::size_t size = std::strlen(tail);
        // The length test comes first so that the subtraction cannot wrap for a name shorter than
        // the tail.
        return name.size() > size && name.compare(name.size() - size, size, tail) == 0;
    };
    return name[0] != '.' && (ends_with(".luc") || ends_with(".xml"));
}

} // namespace

CDataWatch::~CDataWatch() {
    if (descriptor >= 0)
        close(descriptor);
}

bool CDataWatch::start(const std::string& directory, std::string& error) {
    descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Saved in place (written and closed), or written beside and renamed
    // over it, as many editors do; made anew or removed.
    const std::uint32_t events =
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;
    if (inotify_add_watch(descriptor, directory.c_str(), events) < 0) {
        error = directory + ": " + std::strerror(errno);
        close(descriptor);
        descriptor = -1;
        return false;
    }
    return true;
}

bool CDataWatch::take_change(std::string& changed) {
    if (descriptor < 0)
        return false;
    alignas(inotify_event) char buffer[4096];
    ssize_t size = 0;
    // The descriptor does not block, so an empty queue ends the loop with -1 instead of waiting.
    while ((size = read(descriptor, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in size: len bytes of name follow the fixed header.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // A queue that ran over lost what changed, not that something did.
            const std::string name = event->mask & IN_Q_OVERFLOW ? "(files of the data directory)"
                                     : event->len > 0            ? event->name
                                                                 : "";
            if (!(event->mask & IN_Q_OVERFLOW) && !watched_name(name))
                continue;
            // Set again even for a name already listed, so continued saving puts off the telling.
            last_note = std::chrono::steady_clock::now();
            if (std::find(noted.begin(), noted.end(), name) == noted.end())
                noted.push_back(name);
        }
    }
    if (noted.empty() || std::chrono::steady_clock::now() - last_note < SETTLE)
        return false;
    changed.clear();
    for (const std::string& name : noted)
        changed += (changed.empty() ? "" : ", ") + name;
    noted.clear();
    return true;
}
