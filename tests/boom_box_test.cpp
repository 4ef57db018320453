// The sound box on SDL's dummy audio driver: sound identifiers, channels,
// music replacement, the life of music streams and the disabled box.
#include "audio/boom_box.h"
#include "support/temp_dir.h"
#include "tools/assets/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A tone in the output format, so nothing is converted and a sample's byte
// size is known: frames x 2 channels x 2 bytes.
std::vector<uint8_t> tone_wav(int frames, int16_t amplitude = 8000) {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (int frame = 0; frame < frames; ++frame) {
        // A square wave whose sign flips every 25 frames. One period is 50 frames, which at 22050
        // Hz gives 441 Hz. Frames 0 to 24 are negative and 25 to 49 positive.
        int16_t value = (frame / 25) % 2 ? amplitude : static_cast<int16_t>(-amplitude);
        // The same value is stored twice, once for the left channel and once for the right.
        samples.push_back(value);
        samples.push_back(value);
    }
    return assets::encode_wav(samples, 2, 22050);
}

// Counted in frames, so a tone of this length holds 44100 x 4 = 176400 bytes of samples. It is
// long enough for a channel to be still busy when a test looks at it.
const int TWO_SECONDS = 2 * 22050;

// Formats with the same %p conversion for null and other pointers, so expected error lines match
// on platforms that print them differently.
std::string pointer_text(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// A read stream over bytes in memory that records how often it was read and
// whether it was closed. The record outlives the stream.
struct SStreamLog {
    // Both fields are atomic because the mixer thread reads the stream while the test thread
    // watches the record.
    std::atomic<int> reads{0};
    std::atomic<bool> closed{false};
};

// Owned by the SDL stream that points to it and deleted in memory_close(). The log is shared with
// the test, which can therefore still read it afterwards.
struct SMemoryStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    std::shared_ptr<SStreamLog> log;
};

int memory_seek(SDL_RWops* stream, int offset, int whence) {
    auto* memory = static_cast<SMemoryStream*>(stream->hidden.unknown.data1);
    long base = whence == RW_SEEK_SET   ? 0
                : whence == RW_SEEK_CUR ? static_cast<long>(memory->position)
                                        : static_cast<long>(memory->bytes.size());
    // With 10 bytes, an offset of -4 from the end gives 6. The end position itself is allowed, and
    // a target outside the range returns -1 and leaves the position where it was.
    long target = base + offset;
    if (target < 0 || target > static_cast<long>(memory->bytes.size()))
        return -1;
    memory->position = static_cast<size_t>(target);
    return static_cast<int>(target);
}

// Follows the SDL 1.2 rule of returning whole objects, not bytes. Each call counts as a read, even
// one at the end of the data that returns 0.
int memory_read(SDL_RWops* stream, void* buffer, int size, int count) {
    auto* memory = static_cast<SMemoryStream*>(stream->hidden.unknown.data1);
    ++memory->log->reads;
    size_t left = memory->bytes.size() - memory->position;
    // With 10 bytes left, size 4 and count 5, two objects fit: 8 bytes are copied, the position
    // moves by 8 and 2 is returned. The last 2 bytes stay unread. A size of 0 gives 0 and avoids
    // the division.
    size_t whole =
        size > 0 ? std::min(left / static_cast<size_t>(size), static_cast<size_t>(count)) : 0;
    std::copy_n(memory->bytes.begin() + static_cast<long>(memory->position),
                whole * static_cast<size_t>(size), static_cast<uint8_t*>(buffer));
    memory->position += whole * static_cast<size_t>(size);
    return static_cast<int>(whole);
}

// The stream is read-only, so every write reports failure.
int memory_write(SDL_RWops*, const void*, int, int) {
    return -1;
}

int memory_close(SDL_RWops* stream) {
    auto* memory = static_cast<SMemoryStream*>(stream->hidden.unknown.data1);
    // The order matters: the log is reached through the memory object, so it is marked before the
    // delete, and the stream that holds the pointer is released last.
    memory->log->closed = true;
    delete memory;
    SDL_FreeRW(stream);
    return 0;
}

// The bytes are copied into the stream, so the caller may pass a temporary. Whoever receives the
// stream must close it, since closing is what frees the copy and the stream.
SDL_RWops* open_memory(const std::vector<uint8_t>& bytes, std::shared_ptr<SStreamLog> log) {
    SDL_RWops* stream = SDL_AllocRW();
    stream->seek = memory_seek;
    stream->read = memory_read;
    stream->write = memory_write;
    stream->close = memory_close;
    stream->hidden.unknown.data1 = new SMemoryStream{bytes, 0, std::move(log)};
    return stream;
}

// A sound loaded from bytes; the caller closes the stream, as sound_create does.
unsigned load_sound(CBoomBox& box, const std::vector<uint8_t>& bytes) {
    // SDL does not copy the bytes here, so they must stay in place until the stream is closed. As
    // that happens before the return, create_sound() has to be done with the stream by then.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    unsigned id = box.create_sound(stream);
    SDL_RWclose(stream);
    return id;
}

// Polls every 10 milliseconds for at most about five seconds and returns as soon as the condition
// holds. After the deadline it asks once more, so a change during the last sleep still counts.
bool wait_for(const std::function<bool()>& predicate) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Every test starts and ends with SDL shut down and the audio variables as
// the test program found them.
class BoomBox : public ::testing::Test {
  protected:
    // The variables are saved before a test can change them. Shutting SDL down makes the next box
    // start the audio subsystem anew and so read the driver name again.
    void SetUp() override {
        save("SDL_AUDIODRIVER", driver);
        save("SDL_DISKAUDIOFILE", disk_file);
        SDL_Quit();
    }
    void TearDown() override {
        // SDL goes down while the test's own settings are still in force, and only then are the
        // old values put back.
        SDL_Quit();
        restore("SDL_AUDIODRIVER", driver);
        restore("SDL_DISKAUDIOFILE", disk_file);
    }

  private:
    struct SSaved {
        // Kept apart from the value because an unset variable and one set to empty text are
        // different states. The first is restored with unsetenv().
        bool set = false;
        std::string value;
    };
    static void save(const char* name, SSaved& saved) {
        const char* value = std::getenv(name);
        saved.set = value != nullptr;
        // The text is copied because a later setenv() may invalidate the pointer that getenv()
        // returned.
        saved.value = value ? value : "";
    }
    static void restore(const char* name, const SSaved& saved) {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
    SSaved driver, disk_file;
};

TEST_F(BoomBox, OpensTheDeviceAt22050HzStereo16BitAndClosesIt) {
    {
        CBoomBox box;
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
        EXPECT_EQ(frequency, 22050);
        EXPECT_EQ(format, AUDIO_S16LSB);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(box.channel_count(), static_cast<size_t>(Mix_AllocateChannels(-1)));
        // More than SDL_mixer's 8: a busy fight needs them.
        EXPECT_EQ(box.channel_count(), static_cast<size_t>(CBoomBox::CHANNELS));
    }
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
}

TEST_F(BoomBox, SoundIdentifiersReuseTheLowestFreeSlot) {
    CBoomBox box;
    ASSERT_FALSE(box.is_disabled());
    std::vector<uint8_t> wav = tone_wav(100);
    EXPECT_EQ(load_sound(box, wav), 0u);
    EXPECT_EQ(load_sound(box, wav), 1u);
    EXPECT_EQ(load_sound(box, wav), 2u);
    box.destroy_sound(1);
    box.destroy_sound(3); // beyond the table: ignored
    EXPECT_FALSE(box.sound(1));
    // Slots 0 and 2 are in use, so the gap at 1 is filled first and the table stays at 3. The load
    // after that finds no gap and appends slot 3.
    EXPECT_EQ(load_sound(box, wav), 1u);
    EXPECT_EQ(box.sound_slots(), 3u);
    EXPECT_EQ(load_sound(box, wav), 3u);
}

TEST_F(BoomBox, PlaySoundIgnoresIdentifiersThatNameNoSound) {
    CBoomBox box;
    std::vector<uint8_t> wav = tone_wav(TWO_SECONDS);
    load_sound(box, wav);
    load_sound(box, wav);
    box.destroy_sound(1);
    testing::internal::CaptureStderr();
    box.play_sound(2); // equal to the table size
    box.play_sound(1); // a free slot
    // The largest unsigned value, which is what a -1 turns into. Adding one to it would wrap round
    // to 0.
    box.play_sound(0xFFFFFFFFu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Mix_Playing(-1), 0);
    // The counter-check: a valid identifier does play, so the silence before was due to the
    // identifiers and not to a dead device.
    box.play_sound(0);
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(BoomBox, SoundThatFailedToLoadHoldsItsSlotAndPlaysNothing) {
    CBoomBox box;
    std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'};
    SDL_RWops* stream = SDL_RWFromConstMem(junk.data(), static_cast<int>(junk.size()));
    testing::internal::CaptureStderr();
    unsigned damaged = box.create_sound(stream);
    unsigned missing = box.create_sound(static_cast<SDL_RWops*>(nullptr));
    std::string errors = testing::internal::GetCapturedStderr();
    SDL_RWclose(stream);

    EXPECT_EQ(damaged, 0u);
    EXPECT_EQ(missing, 1u);
    ASSERT_TRUE(box.sound(0));
    EXPECT_EQ(box.sound(0)->chunk, nullptr);
    // The loader's own text for the damaged stream, nothing for the missing one.
    size_t first_end = errors.find('\n');
    // Only the presence of the loader's text is checked, as its wording belongs to the library.
    // Everything after the first line break is compared exactly. The missing stream has no loader
    // text, which leaves an empty line before its error.
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_NE(first_end, 0u);
    EXPECT_EQ(errors.substr(first_end + 1),
              "Error: failed to load sound from SDL_RWops " + pointer_text(stream) + "\n" +
                  "\nError: failed to load sound from SDL_RWops " + pointer_text(nullptr) + "\n");

    testing::internal::CaptureStderr();
    // Both identifiers name existing slots, so this covers a sound without a chunk and not an
    // unknown number.
    box.play_sound(damaged);
    box.play_sound(missing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// A clock the tests move by hand, so that the box's rule of one start per
// mixing buffer is tested without waiting on real time.
Uint32 fake_now = 1000;
Uint32 fake_clock() {
    return fake_now;
}

// Every channel busy with sounds that each play their most copies: one
// more sound is skipped, with the mixer's reason and the box's line.
TEST_F(BoomBox, SoundBeyondTheBusyChannelsIsSkippedWithTwoErrorLines) {
    CBoomBox box;
    box.set_clock(fake_clock);
    ASSERT_EQ(box.channel_count(), 32u);
    std::vector<unsigned> busy;
    for (int k = 0; k < CBoomBox::CHANNELS / CBoomBox::COPIES; ++k)
        busy.push_back(load_sound(box, tone_wav(TWO_SECONDS, static_cast<int16_t>(100 + k))));
    for (int copy = 0; copy < CBoomBox::COPIES; ++copy)
        for (unsigned id : busy) {
            fake_now += CBoomBox::BUFFER_MS;
            box.play_sound(id);
        }
    ASSERT_EQ(Mix_Playing(-1), 32);
    unsigned late = load_sound(box, tone_wav(TWO_SECONDS, 1000));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(box.play_sound(late));
    std::string errors = testing::internal::GetCapturedStderr();
    std::string mixer_text = SDL_GetError();
    EXPECT_FALSE(mixer_text.empty());
    EXPECT_EQ(errors, mixer_text + "\nError: failed to play sound\n");
    for (int channel = 0; channel < 32; ++channel)
        EXPECT_NE(Mix_GetChunk(channel), box.sound(late)->chunk) << "channel " << channel;
    // Only the slot refers to the skipped sound.
    EXPECT_EQ(box.sound(late).use_count(), 1);
}

// The channels whose sound the mixer halted, in order.
std::vector<int> halted_channels;
void note_halted(int channel) {
    halted_channels.push_back(channel);
}

// An effect asked for again within one mixing buffer is heard once (it is
// not started twice); later starts add copies up to COPIES, and one more
// restarts the oldest copy instead of taking a fifth channel. Another
// effect is not held back by the first one's starts.
TEST_F(BoomBox, AnEffectStartsOncePerMixingBufferAndPlaysFourCopiesAtMost) {
    CBoomBox box;
    box.set_clock(fake_clock);
    unsigned effect = load_sound(box, tone_wav(TWO_SECONDS));
    unsigned other = load_sound(box, tone_wav(TWO_SECONDS, 1000));
    Mix_Chunk* chunk = box.sound(effect)->chunk;
    halted_channels.clear();
    Mix_ChannelFinished(note_halted);

    EXPECT_TRUE(box.play_sound(effect));
    fake_now += CBoomBox::BUFFER_MS - 1;
    EXPECT_TRUE(box.play_sound(effect));
    EXPECT_EQ(Mix_Playing(-1), 1);
    // The other effect starts at once all the same.
    EXPECT_TRUE(box.play_sound(other));
    EXPECT_EQ(Mix_GetChunk(1), box.sound(other)->chunk);
    EXPECT_EQ(Mix_Playing(-1), 2);

    fake_now += 1;
    EXPECT_TRUE(box.play_sound(effect));
    EXPECT_EQ(Mix_Playing(-1), 3);
    for (int k = 0; k < 2; ++k) {
        fake_now += 100;
        EXPECT_TRUE(box.play_sound(effect));
    }
    EXPECT_EQ(Mix_Playing(-1), 5);
    std::vector<int> copies;
    for (int channel = 0; channel < 32; ++channel)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk)
            copies.push_back(channel);
    EXPECT_EQ(copies, (std::vector<int>{0, 2, 3, 4}));

    // A fifth copy: the oldest, on channel 0, starts again.
    ASSERT_TRUE(halted_channels.empty());
    fake_now += 100;
    EXPECT_TRUE(box.play_sound(effect));
    EXPECT_EQ(Mix_Playing(-1), 5);
    EXPECT_EQ(Mix_Playing(5), 0);
    EXPECT_EQ(halted_channels, std::vector<int>{0});
    EXPECT_EQ(Mix_GetChunk(0), chunk);
    // And the next copy after it takes the next oldest.
    fake_now += 100;
    EXPECT_TRUE(box.play_sound(effect));
    EXPECT_EQ(halted_channels, (std::vector<int>{0, 2}));
    Mix_ChannelFinished(nullptr);
}

TEST_F(BoomBox, DestroyedSoundPlaysOnUntilItsChannelIsReused) {
    CBoomBox box;
    unsigned id = load_sound(box, tone_wav(TWO_SECONDS));
    // The weak pointer and the raw chunk are taken now because the box gives nothing for this
    // identifier once it is destroyed.
    std::weak_ptr<CSound> sound = box.sound(id);
    Mix_Chunk* chunk = box.sound(id)->chunk;
    box.play_sound(id);
    ASSERT_EQ(Mix_GetChunk(0), chunk);

    box.destroy_sound(id);
    EXPECT_FALSE(box.sound(id));
    // The slot has let go, yet the sound is alive, so the playing channel keeps its own hold on
    // it. Freeing the chunk here would pull the samples away from the mixer.
    EXPECT_FALSE(sound.expired());
    EXPECT_EQ(Mix_Playing(0), 1);
    EXPECT_EQ(Mix_GetChunk(0), chunk);

    // The next sound started on that channel releases the old one.
    Mix_HaltChannel(0);
    unsigned next = load_sound(box, tone_wav(100));
    // Channel 0 was halted, so it is the first free one and the new sound lands there. On another
    // channel it would leave the old sound held, and the last check would fail.
    box.play_sound(next);
    EXPECT_EQ(Mix_GetChunk(0), box.sound(next)->chunk);
    EXPECT_TRUE(sound.expired());
}

TEST_F(BoomBox, MusicStreamIsReadWhilePlayingAndClosedOnceTheMusicIsFreed) {
    // The logs live outside the scope of the box, so they can still be read after it has closed
    // the last stream.
    auto first = std::make_shared<SStreamLog>();
    auto second = std::make_shared<SStreamLog>();
    {
        CBoomBox box;
        EXPECT_EQ(box.play_music(open_memory(tone_wav(TWO_SECONDS * 5), first)), 0);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        // The mixer thread keeps reading the stream as the music plays.
        int reads_at_start = first->reads;
        // The count is compared with one taken after play_music() returned, so reads made while
        // loading do not count. At least three further reads must come while the music plays.
        EXPECT_TRUE(wait_for([&] { return first->reads > reads_at_start + 2; }));
        EXPECT_FALSE(first->closed);

        EXPECT_EQ(box.play_music(open_memory(tone_wav(TWO_SECONDS * 5), second)), 0);
        // The old stream must be closed by the time play_music() returns, with no waiting, and the
        // new one must stay open because the mixer still reads from it.
        EXPECT_TRUE(first->closed);
        EXPECT_FALSE(second->closed);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
    }
    EXPECT_TRUE(second->closed);
}

// A wave file cut inside its format chunk: recognised as a wave, then
// failing in the wave reader.
std::vector<uint8_t> truncated_wav() {
    std::vector<uint8_t> bytes = tone_wav(100);
    // The RIFF header takes 12 bytes and the chunk header 8, so 24 bytes leave only 4 of the 16
    // bytes that a plain format chunk holds.
    bytes.resize(24);
    return bytes;
}

struct SBrokenMusic {
    const char* name;
    bool missing; // a null stream, as for a file that is not there
    std::vector<uint8_t> bytes;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SBrokenMusic& c, std::ostream* out) {
    *out << c.name;
}

class BrokenMusic : public BoomBox, public ::testing::WithParamInterface<SBrokenMusic> {};

TEST_P(BrokenMusic, StopsTheOldMusicAndReportsTwoLines) {
    CBoomBox box;
    auto old_log = std::make_shared<SStreamLog>();
    ASSERT_EQ(box.play_music(open_memory(tone_wav(TWO_SECONDS * 5), old_log)), 0);
    ASSERT_EQ(Mix_PlayingMusic(), 1);

    auto new_log = std::make_shared<SStreamLog>();
    // For the missing case no stream is made, so nothing ever writes to new_log.
    SDL_RWops* stream = GetParam().missing ? nullptr : open_memory(GetParam().bytes, new_log);
    // Taken before the call, because play_music() takes over the stream and may free it.
    std::string stream_text = pointer_text(stream);
    testing::internal::CaptureStderr();
    int result = box.play_music(stream);
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, -1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(old_log->closed);
    // A failed load still replaces the current music: the object exists but holds no music. The
    // old stream is closed all the same.
    ASSERT_TRUE(box.current_music());
    EXPECT_EQ(box.current_music()->music, nullptr);
    std::string last_line = "Error: failed to load music from SDL_RWops " + stream_text + "\n";
    if (GetParam().missing) {
        EXPECT_EQ(errors, "\n" + last_line);
    } else {
        // Makes sure that the subtraction below cannot wrap round, and that some text stands
        // before the last line.
        ASSERT_GT(errors.size(), last_line.size());
        EXPECT_NE(errors[0], '\n'); // the loader's own text
        EXPECT_EQ(errors.substr(errors.size() - last_line.size()), last_line);
    }
}

// The generator turns each name into part of the test name, so the names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, BrokenMusic,
                         ::testing::Values(SBrokenMusic{"Missing", true, {}},
                                           SBrokenMusic{"NotMusic", false,
                                                        std::vector<uint8_t>(64, 'x')},
                                           SBrokenMusic{"TruncatedWave", false, truncated_wav()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Run under AddressSanitizer in CI: every replaced music and its stream must
// be freed exactly once.
TEST_F(BoomBox, ReplacingMusicManyTimesClosesEveryStreamOnce) {
    std::vector<uint8_t> wav = tone_wav(TWO_SECONDS);
    std::vector<std::shared_ptr<SStreamLog>> logs;
    {
        CBoomBox box;
        // Rounds ending in 5 and 7 use damaged bytes, which makes 40 failed loads among the 200.
        for (int round = 0; round < 200; ++round) {
            logs.push_back(std::make_shared<SStreamLog>());
            // Some streams are damaged: failed loads are replaced as well.
            std::vector<uint8_t> bytes = round % 10 == 5   ? std::vector<uint8_t>(16, 0)
                                         : round % 10 == 7 ? truncated_wav()
                                                           : wav;
            // Captured and dropped, to keep the error lines of the damaged rounds out of the test
            // output.
            testing::internal::CaptureStderr();
            box.play_music(open_memory(bytes, logs.back()));
            testing::internal::GetCapturedStderr();
            for (size_t earlier = 0; earlier + 1 < logs.size(); ++earlier)
                ASSERT_TRUE(logs[earlier]->closed) << "stream " << earlier;
            // Holds for damaged streams too: a failed load keeps its stream until the next music
            // replaces it or the box is destroyed.
            ASSERT_FALSE(logs.back()->closed) << "stream " << round;
        }
        // The last round is 199, which ends in 9 and so uses the intact tone. That is why music is
        // expected to play here.
        EXPECT_EQ(Mix_PlayingMusic(), 1);
    }
    EXPECT_TRUE(logs.back()->closed);
}

// A null disk_file leaves that variable untouched. The error_line is the box's own line, expected
// after SDL's text.
struct SBrokenAudio {
    const char* name;
    const char* driver;
    const char* disk_file;
    const char* error_line;
};

void PrintTo(const SBrokenAudio& c, std::ostream* out) {
    *out << c.name;
}

class DisabledBoomBox : public BoomBox, public ::testing::WithParamInterface<SBrokenAudio> {};

TEST_P(DisabledBoomBox, ReportsWhyAndDoesNothing) {
    const SBrokenAudio& audio = GetParam();
    // The driver must be named before the box is built, as SDL reads the variable when audio
    // starts. TearDown() of the base fixture puts the old value back.
    setenv("SDL_AUDIODRIVER", audio.driver, 1);
    if (audio.disk_file)
        setenv("SDL_DISKAUDIOFILE", audio.disk_file, 1);

    testing::internal::CaptureStderr();
    CBoomBox box;
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(box.is_disabled());
    size_t first_end = errors.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_GT(first_end, 0u) << "SDL's own text comes first";
    // SDL's wording is left open as long as it is not empty, while the line that follows it must
    // match to the end.
    EXPECT_EQ(errors.substr(first_end + 1), std::string(audio.error_line) + "\n");

    std::vector<uint8_t> wav = tone_wav(TWO_SECONDS);
    auto music_log = std::make_shared<SStreamLog>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_sound(box, wav), 0u);
    // The second load returns 0 as well, since a disabled box takes no slot. In a working box it
    // would return 1.
    EXPECT_EQ(load_sound(box, wav), 0u);
    box.play_sound(0);
    box.destroy_sound(0);
    EXPECT_NE(box.play_music(open_memory(wav, music_log)), 0);
    // The reason was printed once when the box was built, and the calls after that stay silent.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(box.sound_slots(), 0u);
    EXPECT_FALSE(box.current_music());
    // Nobody else would close the stream handed over.
    EXPECT_TRUE(music_log->closed);
}

// SDL 1.2 starts its audio subsystem even without a usable driver, so both
// failures show when the device is opened.
INSTANTIATE_TEST_SUITE_P(Audio, DisabledBoomBox,
                         ::testing::Values(SBrokenAudio{"NoSuchDriver", "no-such-driver", nullptr,
                                                        "Error: failed Mix_OpenAudio"},
                                           SBrokenAudio{"DeviceCannotOpen", "disk",
                                                        "/nonexistent/dir/out.raw",
                                                        "Error: failed Mix_OpenAudio"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
