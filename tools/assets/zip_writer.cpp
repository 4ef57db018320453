#include "tools/assets/zip_writer.h"

#include "tools/assets/byte_writer.h"
#include "tools/assets/png_writer.h"

#include <algorithm>
#include <filesystem>
#include <zlib.h>

namespace assets {

namespace {

std::vector<uint8_t> raw_deflate(const std::vector<uint8_t>& data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

std::vector<uint8_t> build_zip(const std::vector<SZipMember>& members, bool deflate) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> directory;
    // A fixed date (1 January 2000) keeps archives reproducible.
    const uint32_t dos_time = 0, dos_date = (20u << 9) | (1u << 5) | 1u;
    for (const SZipMember& member : members) {
        uint32_t crc = uint32_t(crc32(0L, member.data.data(), uInt(member.data.size())));
        std::vector<uint8_t> packed = deflate ? raw_deflate(member.data) : member.data;
        bool stored = !deflate || packed.size() >= member.data.size();
        const std::vector<uint8_t>& body = stored ? member.data : packed;
        uint32_t offset = uint32_t(out.size());

        put32le(out, 0x04034b50);
        put16le(out, 20);
        put16le(out, 0);
        put16le(out, stored ? 0 : 8);
        put16le(out, dos_time);
        put16le(out, dos_date);
        put32le(out, crc);
        put32le(out, uint32_t(body.size()));
        put32le(out, uint32_t(member.data.size()));
        put16le(out, uint32_t(member.name.size()));
        put16le(out, 0);
        out.insert(out.end(), member.name.begin(), member.name.end());
        out.insert(out.end(), body.begin(), body.end());

        put32le(directory, 0x02014b50);
        put16le(directory, 20);
        put16le(directory, 20);
        put16le(directory, 0);
        put16le(directory, stored ? 0 : 8);
        put16le(directory, dos_time);
        put16le(directory, dos_date);
        put32le(directory, crc);
        put32le(directory, uint32_t(body.size()));
        put32le(directory, uint32_t(member.data.size()));
        put16le(directory, uint32_t(member.name.size()));
        put16le(directory, 0);
        put16le(directory, 0);
        put16le(directory, 0);
        put16le(directory, 0);
        put32le(directory, 0);
        put32le(directory, offset);
        directory.insert(directory.end(), member.name.begin(), member.name.end());
    }
    uint32_t directory_offset = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32le(out, 0x06054b50);
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, uint32_t(members.size()));
    put16le(out, uint32_t(members.size()));
    put32le(out, uint32_t(directory.size()));
    put32le(out, directory_offset);
    put16le(out, 0);
    return out;
}

bool write_zip(const std::string& path, const std::vector<SZipMember>& members, bool deflate) {
    return write_file(path, build_zip(members, deflate));
}

bool pack_directory(const std::string& directory, const std::string& archive) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(directory, error))
        return false;
    std::vector<SZipMember> members;
    for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
        if (!entry.is_regular_file())
            continue;
        SZipMember member;
        member.name = fs::relative(entry.path(), directory).generic_string();
        member.data = read_file(entry.path().string());
        members.push_back(std::move(member));
    }
    if (error)
        return false;
    std::sort(members.begin(), members.end(),
              [](const SZipMember& a, const SZipMember& b) { return a.name < b.name; });
    return write_zip(archive, members);
}

} // namespace assets
