/*
 * Encodes interleaved 16-bit samples as a WAV image in memory and optionally saves it to disk.
 * libsndfile does the encoding through five callbacks that share one SMemoryFile, handed to them
 * as the user pointer, so its position acts as the file cursor. The finished bytes are taken only
 * after the sound is closed, and an empty vector stands for failure throughout.
 */
#include "tools/assets/wav_writer.h"

#include "tools/assets/png_writer.h"

#include <cstring>
#include <new>
#include <sndfile.h>

namespace assets {

namespace {

// A file in memory for libsndfile's virtual I/O, which seeks back to finish
// the header when the sound is closed.
struct SMemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

SMemoryFile& memory(void* user) {
    return *static_cast<SMemoryFile*>(user);
}

sf_count_t memory_length(void* user) {
    return sf_count_t(memory(user).bytes.size());
}

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    SMemoryFile& file = memory(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? file.position
                                           : sf_count_t(file.bytes.size());
    // Only positions before the start are refused. Past the end, reads give 0 and the next write
    // fills the gap with zeros.
    if (base + offset < 0)
        return -1;
    file.position = base + offset;
    return file.position;
}

sf_count_t memory_read(void* to, sf_count_t count, void* user) {
    SMemoryFile& file = memory(user);
    const sf_count_t size = sf_count_t(file.bytes.size());
    if (count <= 0 || file.position >= size)
        return 0;
    if (count > size - file.position)
        count = size - file.position;
    std::memcpy(to, file.bytes.data() + file.position, size_t(count));
    file.position += count;
    return count;
}

// A failed allocation is a short write, which libsndfile reports; no
// exception crosses its C frames.
sf_count_t memory_write(const void* from, sf_count_t count, void* user) {
    SMemoryFile& file = memory(user);
    if (count <= 0)
        return 0;
    try {
        // Grows only when the write passes the end: at position 40 of 44 bytes, 8 more make 48,
        // while rewriting the header at 0 keeps the size.
        const size_t end = size_t(file.position + count);
        if (end > file.bytes.size())
            file.bytes.resize(end);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memcpy(file.bytes.data() + file.position, from, size_t(count));
    file.position += count;
    return count;
}

sf_count_t memory_tell(void* user) {
    return memory(user).position;
}

} // namespace

std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int channels, int rate) {
    // Channels is tested first because the remainder would otherwise divide by zero. With 2
    // channels, 6 samples make 3 frames and 7 are refused.
    if (channels <= 0 || rate <= 0 || samples.size() % size_t(channels) != 0)
        return {};
    SF_VIRTUAL_IO io = {memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SMemoryFile file;
    SF_INFO format{};
    format.samplerate = rate;
    format.channels = channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &format, &file);
    if (!sound)
        return {};
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    const bool written = sf_writef_short(sound, samples.data(), frames) == frames;
    // Closing comes first in the test so that the handle is released even after a short write.
    if (sf_close(sound) != 0 || !written)
        return {};
    // A member of a local is not moved implicitly, so without the move the bytes would be copied.
    return std::move(file.bytes);
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int channels,
               int rate) {
    std::vector<uint8_t> bytes = encode_wav(samples, channels, rate);
    return !bytes.empty() && write_file(path, bytes);
}

} // namespace assets
