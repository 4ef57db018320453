// Read streams over the data directory and its zip archive: which copy of a
// member is read, writing beside archives, and the stream callbacks.
#include "resources/data_stream.h"

#include "support/data_set.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"
#include "tools/assets/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>

using namespace testing_support;

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Makes the parent folders first, so a test can name a nested file such as "vexal/sub/deep.txt"
// directly.
void write_text(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    assets::write_file(path, bytes_of(text));
}

} // namespace

TEST(DataStream, ArchiveShadowsTheDirectoryMemberByMember) {
    struct SCase {
        const char* name;
        const char* archive; // "" for none
        bool deflate;
    };
    // Compression and the case of the extension must not change which copy wins.
    const SCase cases[] = {
        {"deflated vexal.dat", "vexal.dat", true},
        {"stored vexal.dat", "vexal.dat", false},
        {"upper-case vexal.DAT", "vexal.DAT", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        CWorkingDirectory cwd(dir.path());
        // Each copy has its own text, so the string read back tells which source answered.
        write_text(dir.file("vexal/both.txt"), "directory copy");
        write_text(dir.file("vexal/only_here.txt"), "only in the directory");
        ASSERT_TRUE(assets::write_zip(dir.file(c.archive),
                                      {{"both.txt", bytes_of("archive copy")},
                                       {"only_there.txt", bytes_of("only in the archive")}},
                                      c.deflate));
        EXPECT_EQ(read_stream("vexal/both.txt"), "archive copy");
        // An archive without the member doesn't end the search: the directory is still asked, file
        // by file.
        EXPECT_EQ(read_stream("vexal/only_here.txt"), "only in the directory");
        EXPECT_EQ(read_stream("vexal/only_there.txt"), "only in the archive");
        EXPECT_EQ(read_stream("vexal/missing.txt"), "<null>");
    }
}

TEST(DataStream, EachArchiveIsAskedForTheMemberInTurnBeforeTheDirectory) {
    // Both archives exist (ext4 tells the two names apart); each holds some
    // other member, so an archive lacking the member is still a valid one.
    struct SCase {
        const char* name;
        bool lower_holds; // "vexal.dat" holds "ui.png"
        bool upper_holds; // "vexal.DAT" holds "ui.png"
        const char* expected;
    };
    // The order is "vexal.dat", "vexal.DAT", then the directory. In the first case the lower-case
    // archive lacks "ui.png", so the upper-case one answers before the directory is reached.
    const SCase cases[] = {
        {"only vexal.DAT holds it", false, true, "upper-case archive"},
        {"neither holds it", false, false, "directory"},
        {"both hold it", true, true, "lower-case archive"},
        {"only vexal.dat holds it", true, false, "lower-case archive"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        CWorkingDirectory cwd(dir.path());
        write_text(dir.file("vexal/ui.png"), "directory");
        // Both archives hold "other.txt" with different texts, which shows below that the
        // lower-case one is asked first in every case.
        std::vector<assets::SZipMember> lower = {{"other.txt", bytes_of("lower other")}};
        std::vector<assets::SZipMember> upper = {{"other.txt", bytes_of("upper other")}};
        if (c.lower_holds)
            lower.push_back({"ui.png", bytes_of("lower-case archive")});
        if (c.upper_holds)
            upper.push_back({"ui.png", bytes_of("upper-case archive")});
        ASSERT_TRUE(assets::write_zip(dir.file("vexal.dat"), lower));
        ASSERT_TRUE(assets::write_zip(dir.file("vexal.DAT"), upper, false));
        EXPECT_EQ(read_stream("vexal/ui.png"), c.expected);
        // The first archive still answers for what it holds.
        EXPECT_EQ(read_stream("vexal/other.txt"), "lower other");
        EXPECT_EQ(read_stream("vexal/absent.png"), "<null>");
    }
}

TEST(DataStream, DataDirectoryIsNeverTakenForTheArchiveNamedLikeIt) {
    // With no archive at all, "vexal" itself (the empty extension) is a
    // candidate; it is a directory and must not hide the files inside it.
    CTempDir dir;
    CWorkingDirectory cwd(dir.path());
    write_text(dir.file("vexal/ui.png"), "panel");
    // A file one level deeper checks that the whole rest of the path after "vexal/" is kept.
    write_text(dir.file("vexal/sub/deep.txt"), "deep");
    EXPECT_EQ(read_stream("vexal/ui.png"), "panel");
    EXPECT_EQ(read_stream("vexal/sub/deep.txt"), "deep");
    EXPECT_EQ(read_stream("vexal/absent.png"), "<null>");
}

TEST(DataStream, FileNamedExactlyLikeTheDirectoryIsAnArchive) {
    CTempDir dir;
    CWorkingDirectory cwd(dir.path());
    // No directory called "pack" exists here, so the first part of the path can match just the
    // archive with the empty extension.
    ASSERT_TRUE(assets::write_zip(dir.file("pack"), {{"a.txt", bytes_of("from the bare name")}}));
    EXPECT_EQ(read_stream("pack/a.txt"), "from the bare name");
}

// Data streams only read: a write mode opens nothing, so no file of the data
// set or the archive is created or emptied through them.
TEST(DataStream, AWriteModeOpensNothing) {
    CTempDir dir;
    CWorkingDirectory cwd(dir.path());
    std::filesystem::create_directories(dir.file("vexal"));
    ASSERT_TRUE(assets::write_zip(dir.file("vexal.dat"), {{"out.txt", bytes_of("archived")}}));
    std::string archive_before = read_text(dir.file("vexal.dat"));
    write_text(dir.file("vexal/out.txt"), "old contents");
    for (const char* mode : {"wb", "w", "ab"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(open_data_stream("vexal/out.txt", mode), nullptr);
        EXPECT_EQ(open_data_stream("vexal/new.txt", mode), nullptr);
    }
    EXPECT_EQ(read_text(dir.file("vexal/out.txt")), "old contents");
    EXPECT_FALSE(std::filesystem::exists(dir.file("vexal/new.txt")));
    EXPECT_EQ(read_text(dir.file("vexal.dat")), archive_before);
    EXPECT_EQ(read_stream("vexal/out.txt"), "archived");
}

TEST(DataStream, ReadCountsWholeObjectsAndConsumesThePartialOne) {
    // Seeking must give the same positions whether the member is compressed or not.
    for (bool deflate : {true, false}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        CTempDir dir;
        CWorkingDirectory cwd(dir.path());
        // The member is 17 bytes long: the digits fill offsets 0 to 9, and "A" stands at offset
        // 10.
        ASSERT_TRUE(assets::write_zip(dir.file("vexal.dat"),
                                      {{"data.bin", bytes_of("0123456789ABCDEFG")}}, deflate));
        SDL_RWops* stream = open_data_stream("vexal/data.bin", "r");
        ASSERT_NE(stream, nullptr);
        char buffer[40] = {};
        EXPECT_EQ(SDL_RWseek(stream, 10, RW_SEEK_SET), 10);
        // From offset 10, objects of 4 bytes fit once into the 7 bytes left. The 3 bytes of the
        // second object are still copied and consumed, so the position ends at 17 while the count
        // is 1.
        EXPECT_EQ(SDL_RWread(stream, buffer, 4, 10), 1); // 7 bytes left
        EXPECT_EQ(std::string(buffer, 7), "ABCDEFG");
        EXPECT_EQ(SDL_RWtell(stream), 17);
        EXPECT_EQ(SDL_RWread(stream, buffer, 1, 10), 0);
        // With an object size of 0 the count can't be worked out by dividing by the size, so this
        // must be answered with 0.
        EXPECT_EQ(SDL_RWread(stream, buffer, 0, 10), 0);

        // Offsets from the end are negative: 17 - 4 is 13, and the next seek goes from there to 13
        // - 3, which is 10.
        EXPECT_EQ(SDL_RWseek(stream, -4, RW_SEEK_END), 13);
        EXPECT_EQ(SDL_RWseek(stream, -3, RW_SEEK_CUR), 10);
        EXPECT_EQ(SDL_RWread(stream, buffer, 2, 1), 1);
        EXPECT_EQ(std::string(buffer, 2), "AB");
        // A stream opened for reading takes no writes and reports 0 objects written.
        EXPECT_EQ(SDL_RWwrite(stream, "xy", 1, 2), 0);
        EXPECT_EQ(SDL_RWclose(stream), 0);
    }
}

TEST(DataStream, SeekToAPositionPastWhatAnIntHoldsFailsAndKeepsThePosition) {
    // A damaged archive may declare a member of almost 4 GiB; SDL's stream
    // positions are ints, so its end cannot be reported.
    CTempDir dir;
    CWorkingDirectory cwd(dir.path());
    // Stored rather than deflated, so the ten digits stay readable as they are even after the
    // declared size is changed.
    std::vector<uint8_t> archive = assets::build_zip({{"big.bin", bytes_of("0123456789")}}, false);
    // Zip sizes are little-endian, so this is 0xfffffffd, or 4294967293. Squeezed into a 32-bit
    // int it would turn into -3 instead of a usable position.
    const uint8_t huge[4] = {0xfd, 0xff, 0xff, 0xff};
    // Uncompressed size in the local header (offset 22 from its signature)
    // and in the central directory entry (offset 24 from its signature).
    auto find = [&](const char* signature) {
        // The length of 4 is given because the signature literal also carries a terminating zero.
        // The copies below overwrite bytes without resizing the vector, so both iterators stay
        // valid.
        return std::search(archive.begin(), archive.end(), signature, signature + 4);
    };
    auto local = find("PK\3\4");
    auto central = find("PK\1\2");
    ASSERT_NE(local, archive.end());
    ASSERT_NE(central, archive.end());
    // Both headers get the same size, so they still agree with each other. The compressed size is
    // left alone.
    std::copy(huge, huge + 4, local + 22);
    std::copy(huge, huge + 4, central + 24);
    assets::write_file(dir.file("vexal.dat"), archive);

    SDL_RWops* stream = open_data_stream("vexal/big.bin", "r");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(SDL_RWseek(stream, 4, RW_SEEK_SET), 4);
    // The end lies past the largest int, so the seek fails. The position must remain 4, which the
    // read below confirms by returning "456".
    EXPECT_EQ(SDL_RWseek(stream, 0, RW_SEEK_END), -1);
    EXPECT_EQ(SDL_RWtell(stream), 4);
    char buffer[3] = {};
    EXPECT_EQ(SDL_RWread(stream, buffer, 1, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
    SDL_RWclose(stream);
}

TEST(DataStream, UnreadableArchiveGivesNoStream) {
    CTempDir dir;
    CWorkingDirectory cwd(dir.path());
    write_text(dir.file("vexal/ui.png"), "panel");
    write_text(dir.file("vexal.dat"), "this is not a zip archive at all, just some text");
    // A broken archive isn't treated like one that merely lacks the member: the search stops
    // there, and the readable copy in the directory isn't used.
    EXPECT_EQ(read_stream("vexal/ui.png"), "<null>");
}

namespace {

// What open_data_file_beneath reads, or "<null>" and the errno.
std::string read_beneath(const std::string& folder, const std::string& name) {
    SDL_RWops* stream = open_data_file_beneath(folder, name);
    if (!stream)
        return "<null> " + std::string(std::strerror(errno));
    std::string text;
    char buffer[64];
    int count;
    while ((count = SDL_RWread(stream, buffer, 1, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    SDL_RWclose(stream);
    return text;
}

} // namespace

// A file of the data set read for a script that is not trusted is found
// where the engine finds it (its archive, an archive within, the directory)
// and nowhere past the folder: no "..", no absolute name, no link below it,
// to a file, a folder or an archive.
TEST(DataStream, AFileBeneathTheFolderIsFoundAsTheEngineFindsItAndNoFurther) {
    CTempDir dir;
    CWorkingDirectory cwd(dir.path());
    write_text(dir.file("vexal/plain.txt"), "plain");
    write_text(dir.file("vexal/both.txt"), "directory copy");
    write_text(dir.file("vexal/deep/er.txt"), "deeper");
    write_text(dir.file("outside.txt"), "outside");
    ASSERT_TRUE(assets::write_zip(dir.file("vexal.dat"), {{"both.txt", bytes_of("archive copy")},
                                                          {"in/top.txt", bytes_of("top")}}));
    ASSERT_TRUE(assets::write_zip(dir.file("vexal/inner.dat"), {{"x.txt", bytes_of("inner")}}));
    ASSERT_TRUE(assets::write_zip(dir.file("other.dat"), {{"x.txt", bytes_of("other")}}));
    std::filesystem::create_symlink(dir.file("outside.txt"), dir.file("vexal/link.txt"));
    std::filesystem::create_directory_symlink(dir.path(), dir.file("vexal/up"));
    std::filesystem::create_symlink(dir.file("other.dat"), dir.file("vexal/linked.dat"));
    for (const char* name :
         {"plain.txt", "both.txt", "deep/er.txt", "in/top.txt", "inner/x.txt", "./deep//er.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_beneath("vexal", name), read_stream(("vexal/" + std::string(name)).c_str()));
    }
    EXPECT_EQ(read_beneath("vexal", "inner/x.txt"), "inner");
    EXPECT_EQ(read_beneath("vexal", "missing.txt"), "<null> No such file or directory");
    for (const char* name : {"../outside.txt", "deep/../../outside.txt", "/etc/passwd", ""})
        EXPECT_EQ(read_beneath("vexal", name), "<null> Permission denied") << name;
    // The engine's own streams follow these links; this read does not.
    EXPECT_EQ(read_stream("vexal/link.txt"), "outside");
    EXPECT_EQ(read_beneath("vexal", "link.txt"), "<null> Too many levels of symbolic links");
    EXPECT_EQ(read_beneath("vexal", "up/outside.txt"), "<null> Too many levels of symbolic links");
    EXPECT_EQ(read_stream("vexal/linked/x.txt"), "other");
    EXPECT_EQ(read_beneath("vexal", "linked/x.txt"), "<null> No such file or directory");
    // The folder itself may be anywhere, or be an archive alone.
    EXPECT_EQ(read_beneath(dir.file("vexal"), "deep/er.txt"), "deeper");
    EXPECT_EQ(read_beneath(dir.file("other.dat"), "x.txt"), "other");
    EXPECT_EQ(read_beneath("other", "x.txt"), "other");
}
