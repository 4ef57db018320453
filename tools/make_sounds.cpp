// Synthesises every sound of the shipped data set: the effects (hero shot,
// graze, hero hit, enemy shot, enemy death, boss death) and each stage's
// looping music track, all mono 16-bit 22,050 Hz WAV. The hero script lists
// the effects by name (SOUND_FILES in data/scripts/hero.lua).
//
// Usage: vexal_make_sounds <output directory>
#include "tools/assets/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int RATE = 22050;
const double PI = 3.141592653589793;

std::string out_dir;

// A deterministic noise source, so every build writes the same bytes.
struct SNoise {
    uint32_t state = 0x12345678;
    double next() {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return (state / 4294967295.0) * 2 - 1;
    }
};

using Buffer = std::vector<double>;

Buffer silence(double seconds) {
    return Buffer(size_t(seconds * RATE), 0.0);
}

bool save(const std::string& name, const Buffer& buffer, double gain) {
    double peak = 1e-9;
    for (double v : buffer)
        peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> samples(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        samples[i] = int16_t(std::lround(buffer[i] / peak * gain * 32000));
    if (assets::write_wav(out_dir + "/" + name, samples, 1, RATE))
        return true;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    return false;
}

// A sweep from f0 to f1 Hz with an exponential decay; square-ish when
// hardness is above 0.
Buffer sweep(double seconds, double f0, double f1, double decay, double hardness) {
    Buffer b = silence(seconds);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / RATE, k = t / seconds;
        phase += 2 * PI * (f0 + (f1 - f0) * k) / RATE;
        double s = std::sin(phase);
        s = std::tanh(s * (1 + hardness * 6)) / std::tanh(1 + hardness * 6);
        b[i] = s * std::exp(-t * decay) * std::min(1.0, t * 2000);
    }
    return b;
}

// Low-passed noise with a decay.
Buffer burst(double seconds, double decay, double smoothing, uint32_t seed) {
    Buffer b = silence(seconds);
    SNoise noise;
    noise.state = seed;
    double low = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / RATE;
        double k = smoothing + (1 - smoothing) * std::exp(-t * 8);
        low += (noise.next() - low) * k;
        b[i] = low * std::exp(-t * decay);
    }
    return b;
}

void mix_into(Buffer& to, const Buffer& from, double gain, size_t offset = 0) {
    for (size_t i = 0; i < from.size() && offset + i < to.size(); ++i)
        to[offset + i] += from[i] * gain;
}

bool make_effects() {
    Buffer shot = sweep(0.09, 1800, 700, 35, 0.6);
    mix_into(shot, burst(0.09, 60, 0.5, 3), 0.25);
    Buffer graze = sweep(0.08, 2600, 3400, 30, 0);
    mix_into(graze, sweep(0.08, 3900, 5100, 40, 0), 0.5);
    Buffer hit = burst(0.6, 5, 0.08, 7);
    mix_into(hit, sweep(0.6, 400, 60, 4, 0.8), 0.8);
    Buffer enemy_shot = sweep(0.12, 900, 500, 25, 0.2);
    Buffer explode = burst(0.45, 7, 0.12, 11);
    mix_into(explode, sweep(0.45, 180, 40, 8, 0.5), 0.6);
    Buffer boss = burst(1.8, 1.6, 0.05, 13);
    mix_into(boss, sweep(1.8, 220, 30, 1.5, 0.7), 0.7);
    mix_into(boss, burst(0.6, 6, 0.3, 17), 0.5, size_t(0.4 * RATE));
    return save("shot.wav", shot, 0.35) && save("graze.wav", graze, 0.4) &&
           save("hit.wav", hit, 0.9) && save("enemy_shot.wav", enemy_shot, 0.3) &&
           save("explode.wav", explode, 0.7) && save("boss_explode.wav", boss, 0.95);
}

double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Adds one note of a simple voice: 0 bass (square-ish), 1 lead (pulse with
// vibrato), 2 pad (soft triangle chord tone).
void note(Buffer& b, size_t start, double seconds, int pitch, int voice, double gain) {
    double f = midi(pitch), phase = 0;
    size_t count = size_t(seconds * RATE);
    for (size_t i = 0; i < count && start + i < b.size(); ++i) {
        double t = double(i) / RATE;
        double vib = voice == 1 ? 1 + 0.004 * std::sin(2 * PI * 5.5 * t) : 1;
        phase += f * vib / RATE;
        double p = phase - std::floor(phase), s;
        if (voice == 0)
            s = std::tanh(std::sin(2 * PI * phase) * 3) * 0.8;
        else if (voice == 1)
            s = (p < 0.3 ? 1.0 : -1.0) * 0.5 + std::sin(2 * PI * phase) * 0.3;
        else
            s = 1 - 4 * std::fabs(p - 0.5);
        double attack = std::min(1.0, t * (voice == 2 ? 20 : 400));
        double release = std::min(1.0, (seconds - t) * 60);
        double env = voice == 2 ? 1 : std::exp(-t * (voice == 0 ? 3 : 2));
        b[start + i] += s * gain * attack * release * env;
    }
}

// The lead's arpeggio: for each eighth of a bar, which tone of the chord it
// plays an octave up (0 root, 1 third, 2 fifth, 3 the root an octave higher).
using Arpeggio = int[8];
const Arpeggio ROCKING = {0, 1, 2, 1, 0, 1, 2, 1};

// An eight-bar loop: pad chords, a driving bass, an arpeggiated lead and
// noise drums. Every note ends inside the loop, so it repeats without a
// click.
bool make_track(const char* name, double bpm, const int (&roots)[8], const bool (&minor)[8],
                const Arpeggio& arpeggio = ROCKING) {
    const double beat = 60.0 / bpm;
    const int bars = 8;
    Buffer b = silence(bars * 4 * beat);
    SNoise noise;
    for (int bar = 0; bar < bars; ++bar) {
        size_t bar_start = size_t(bar * 4 * beat * RATE);
        int root = roots[bar];
        int third = root + (minor[bar] ? 3 : 4), fifth = root + 7;
        for (int tone : {root, third, fifth})
            note(b, bar_start, 4 * beat - 0.02, tone, 2, 0.06);
        for (int eighth = 0; eighth < 8; ++eighth) {
            size_t at = bar_start + size_t(eighth * beat / 2 * RATE);
            note(b, at, beat / 2 - 0.01, root - 24 + (eighth % 2 ? 12 : 0), 0, 0.28);
            const int tones[4] = {root + 12, third + 12, fifth + 12, root + 24};
            int lead = tones[arpeggio[eighth]] + (bar >= 4 && eighth >= 6 ? 12 : 0);
            note(b, at, beat / 2 - 0.02, lead, 1, 0.11);
        }
        for (int q = 0; q < 16; ++q) {
            size_t at = bar_start + size_t(q * beat / 4 * RATE);
            // Kick on the beats, snare on two and four, hats on sixteenths.
            if (q % 4 == 0) {
                double phase = 0;
                for (size_t i = 0; i < size_t(0.18 * RATE) && at + i < b.size(); ++i) {
                    double t = double(i) / RATE;
                    phase += (150 * std::exp(-t * 25) + 45) / RATE;
                    b[at + i] += std::sin(2 * PI * phase) * std::exp(-t * 14) * 0.55;
                }
            }
            if (q == 4 || q == 12)
                for (size_t i = 0; i < size_t(0.15 * RATE) && at + i < b.size(); ++i) {
                    double t = double(i) / RATE;
                    b[at + i] += noise.next() * std::exp(-t * 22) * 0.3;
                }
            double hat = q % 2 ? 0.05 : 0.08;
            double last = 0;
            for (size_t i = 0; i < size_t(0.04 * RATE) && at + i < b.size(); ++i) {
                double n = noise.next(), high = n - last;
                last = n;
                b[at + i] += high * std::exp(-double(i) / RATE * 90) * hat;
            }
        }
    }
    return save(name, b, 0.8);
}

// The first stage's: 140 beats per minute in A minor.
bool make_music() {
    const int roots[8] = {57, 53, 48, 55, 57, 53, 50, 52}; // A F C G A F D E
    const bool minor[8] = {true, false, false, false, true, false, true, false};
    return make_track("music.wav", 140, roots, minor);
}

// The second stage's: faster and darker, 160 in D minor.
bool make_music2() {
    const int roots[8] = {50, 46, 53, 48, 50, 46, 55, 57}; // D Bb F C D Bb G A
    const bool minor[8] = {true, false, false, false, true, false, true, false};
    return make_track("music2.wav", 160, roots, minor);
}

// The third stage's: 150 in E minor, climbing through the chord to the
// octave, with the dominant's major third pulling back home.
bool make_music3() {
    const int roots[8] = {52, 48, 50, 47, 52, 48, 45, 47}; // E C D B E C A B
    const bool minor[8] = {true, false, false, false, true, false, true, false};
    const Arpeggio climbing = {0, 2, 3, 2, 1, 2, 3, 2};
    return make_track("music3.wav", 150, roots, minor, climbing);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    out_dir = argv[1];
    bool ok = make_effects() && make_music() && make_music2() && make_music3();
    if (!ok)
        std::fprintf(stderr, "sound generation failed\n");
    return ok ? 0 : 1;
}
