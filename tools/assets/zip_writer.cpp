/*
 * Builds zip archives with libzip, either from members in memory or from a folder on disk.
 * build_zip() lets libzip write into a memory source and copies the bytes out. pack_directory()
 * has SWalk list the files and collect problems, reads every file whole, and opens the archive
 * only if there was no problem. Both go through add_members(), which borrows the members' data, so
 * the members have to outlive zip_close().
 */
#include "tools/assets/zip_writer.h"

#include "tools/assets/png_writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <zip.h>

namespace assets {

namespace fs = std::filesystem;

namespace {

// 1 January 2000, 00:00 local time, on every member: archives of the same
// members are the same bytes.
time_t fixed_date() {
    std::tm date{};
    // Years count from 1900, so 100 is 2000. The -1 below leaves it to mktime() to find out
    // whether daylight saving applies.
    date.tm_year = 100;
    date.tm_mon = 0;
    date.tm_mday = 1;
    date.tm_isdst = -1;
    return std::mktime(&date);
}

// Adds the members to an open archive; the data must stay alive until the
// archive is closed.
bool add_members(zip_t* archive, const std::vector<SZipMember>& members, bool deflate) {
    const time_t date = fixed_date();
    for (const SZipMember& member : members) {
        zip_int64_t index = -1;
        // A name ending in a slash is a folder and its data is ignored. zip_dir_add() appends the
        // slash itself, so it is cut off here.
        if (!member.name.empty() && member.name.back() == '/') {
            index = zip_dir_add(archive, member.name.substr(0, member.name.size() - 1).c_str(),
                                ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
            if (!source)
                return false;
            // With the overwrite flag, a repeated name replaces the earlier member instead of
            // failing.
            index = zip_file_add(archive, member.name.c_str(), source,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                // libzip takes over the source only when the add succeeds, so after a failure it
                // is still ours to free.
                zip_source_free(source);
                return false;
            }
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                     deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
        }
        if (index < 0)
            return false;
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), date, 0);
    }
    return true;
}

// libzip writes no file at all for an archive without members; an empty
// archive is its end record alone.
std::vector<uint8_t> empty_archive() {
    // The end record is 22 bytes: after the signature, its counts, sizes, offset and comment
    // length are all zero.
    std::vector<uint8_t> bytes(22, 0);
    const uint8_t signature[4] = {'P', 'K', 5, 6};
    std::copy(signature, signature + 4, bytes.begin());
    return bytes;
}

std::string zip_error_text(zip_t* archive) {
    return archive ? zip_strerror(archive) : "cannot open";
}

} // namespace

std::vector<uint8_t> build_zip(const std::vector<SZipMember>& members, bool deflate) {
    if (members.empty())
        return empty_archive();
    std::vector<uint8_t> bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory)
        return bytes;
    // On success the archive owns the source and would free it on closing; on failure it remains
    // ours, hence the free below.
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(memory);
        return bytes;
    }
    // The memory source outlives the archive, so its bytes can be read.
    zip_source_keep(memory);
    // A failed zip_close() leaves the archive open, so both failures need zip_discard(). That
    // drops the archive's hold on the source, and the free after it drops the one kept above.
    if (!add_members(archive, members, deflate) || zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(memory);
        return bytes;
    }
    if (zip_source_open(memory) == 0) {
        // The size is the position at the end; the source is then rewound for reading. A short
        // read clears the bytes, so the caller sees a failure and not a cut archive.
        zip_source_seek(memory, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(memory);
        zip_source_seek(memory, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<size_t>(size));
            if (zip_source_read(memory, bytes.data(), bytes.size()) != size)
                bytes.clear();
        }
        zip_source_close(memory);
    }
    zip_source_free(memory);
    return bytes;
}

bool write_zip(const std::string& path, const std::vector<SZipMember>& members, bool deflate) {
    std::vector<uint8_t> bytes = build_zip(members, deflate);
    return !bytes.empty() && write_file(path, bytes);
}

namespace {

// Collects the files below a folder, following links that stay inside it
// (or, when allowed, leave it), and says what cannot be packed.
struct SWalk {
    fs::path root; // canonical
    bool links_out = false;
    std::set<fs::path> folders; // canonical folders entered, against cycles
    struct SFile {
        std::string name; // in the archive
        fs::path path;    // as found in the folder, for messages
        fs::path source;  // what is read: the file or a link's target
        bool operator<(const SFile& other) const { return name < other.name; }
    };
    std::vector<SFile> files;
    std::vector<std::string> problems;

    // Compares whole path components, so /data/pack2 is not inside /data/pack although the text
    // begins the same. The root itself counts as inside. The target must be canonical like the
    // root, or a ".." in it could mislead the comparison.
    bool inside(const fs::path& target) const {
        auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
        return mismatch.first == root.end();
    }

    // Lists one folder and hands each entry to visit(), which calls back here for subfolders.
    // prefix is the folder's name in the archive, either empty or ending in a slash.
    void folder(const fs::path& path, const std::string& prefix) {
        std::error_code error;
        fs::path canonical = fs::canonical(path, error);
        if (error) {
            problems.push_back(path.string() + ": " + error.message());
            return;
        }
        // The set holds only the folders now being walked, as each is removed again at the end. A
        // link back to a parent therefore stops here, while a folder reached through two separate
        // links is packed under both names.
        if (!folders.insert(canonical).second)
            return; // a link back to a folder on the way here
        // The listing is finished before any entry is visited, so a folder that fails half-way
        // adds no files, only a problem.
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            entries.push_back(*it);
        if (error) {
            problems.push_back(path.string() + ": " + error.message());
            return;
        }
        for (const fs::directory_entry& entry : entries)
            visit(entry.path(), prefix + entry.path().filename().string());
        folders.erase(canonical);
    }

    void visit(const fs::path& path, const std::string& name) {
        // PATH_MAX includes the closing null byte, so the longest usable path is one byte shorter.
        if (path.native().size() >= PATH_MAX) {
            problems.push_back(path.string().substr(0, 80) + "...: the path is longer than " +
                               std::to_string(PATH_MAX - 1) + " bytes");
            return;
        }
        std::error_code error;
        // symlink_status() looks at the link itself; the status() call further down looks at what
        // it leads to.
        fs::file_status link = fs::symlink_status(path, error);
        fs::path source = path;
        if (!error && fs::is_symlink(link)) {
            source = fs::canonical(path, error);
            if (error) {
                problems.push_back(path.string() + ": a link to nothing (" + error.message() + ")");
                return;
            }
            if (!links_out && !inside(source)) {
                problems.push_back(path.string() + ": a link out of the folder, to " +
                                   source.string() + " (--links-out packs it)");
                return;
            }
        }
        fs::file_status status = fs::status(source, error);
        if (error) {
            problems.push_back(path.string() + ": " + error.message());
        } else if (fs::is_directory(status)) {
            // The walk goes on in the link's target, but names keep the link's own place: a link
            // "a" to folder "b" gives members under "a/".
            folder(source, name + "/");
        } else if (fs::is_regular_file(status)) {
            files.push_back(SFile{name, path, source});
        } else {
            problems.push_back(path.string() + ": not a regular file");
        }
    }
};

// Reads the file whole; a failure at any point (opening, or a read error
// half-way) is a problem, never a shorter member. Opened without blocking,
// so a FIFO that slipped in cannot hang the packer.
bool read_whole(const fs::path& path, std::vector<uint8_t>& bytes, std::string& problem) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    bool ok = fd >= 0;
    bytes.clear();
    uint8_t block[65536];
    while (ok) {
        ssize_t count = ::read(fd, block, sizeof block);
        // A read interrupted by a signal has not failed and is tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // Zero is the end of the file; a negative count is an error.
            ok = count == 0;
            break;
        }
        bytes.insert(bytes.end(), block, block + count);
    }
    // The message is made before close(), which could change errno.
    if (!ok)
        problem = "cannot read " + path.string() + ": " + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

bool pack_directory(const std::string& directory, const std::string& archive, std::string& error,
                    const SPackOptions& options) {
    std::error_code code;
    if (!fs::is_directory(directory, code)) {
        error = directory + " is not a folder";
        return false;
    }
    SWalk walk;
    walk.root = fs::canonical(directory, code);
    walk.links_out = options.links_out;
    // The walk records regular files only, so an empty folder leaves no member in the archive.
    walk.folder(directory, "");
    if (walk.files.size() > ZIP_MEMBER_LIMIT)
        walk.problems.push_back(std::to_string(walk.files.size()) + " files: the game reads " +
                                std::to_string(ZIP_MEMBER_LIMIT) +
                                " members of an archive at most");
    std::vector<SZipMember> members;
    if (walk.problems.empty()) {
        // Folders are listed in no fixed order; sorting by name gives the same files the same
        // archive.
        std::sort(walk.files.begin(), walk.files.end());
        for (const SWalk::SFile& file : walk.files) {
            // A zip stores the length of a name in 16 bits.
            if (file.name.size() > 65535) {
                walk.problems.push_back(file.name.substr(0, 80) +
                                        "...: the name is too long for a zip");
                continue;
            }
            SZipMember member;
            member.name = file.name;
            std::string problem;
            // After a failed read the loop goes on, so that every unreadable file is reported at
            // once. The incomplete member is never written, because any problem returns below
            // before the archive is opened.
            if (!read_whole(file.source, member.data, problem))
                walk.problems.push_back(file.path.string() + ": " + problem);
            members.push_back(std::move(member));
        }
    }
    if (!walk.problems.empty()) {
        // Joins the problems with one on each line and no line break at the end.
        error.clear();
        for (const std::string& problem : walk.problems)
            error += (error.empty() ? "" : "\n") + problem;
        return false;
    }
    if (members.empty()) {
        if (write_file(archive, empty_archive()))
            return true;
        error = archive + ": cannot write it";
        return false;
    }
    int open_error = 0;
    // Truncating discards the members of an existing archive, which would otherwise stay beside
    // the new ones.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &open_error);
    if (!zip) {
        // zip_open() gives only a number, which has to be wrapped in an error object to get its
        // text.
        zip_error_t details;
        zip_error_init_with_code(&details, open_error);
        error = archive + ": " + zip_error_strerror(&details);
        zip_error_fini(&details);
        return false;
    }
    if (!add_members(zip, members, true) || zip_close(zip) != 0) {
        // The text belongs to the archive, so it is copied before zip_discard() frees it.
        error = archive + ": " + zip_error_text(zip);
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace assets
