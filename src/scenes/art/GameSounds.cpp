#include "scenes/art/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace evolve {

namespace {

constexpr double kRate = SoundArt::kSampleRate;
constexpr double kTau = 6.283185307179586;

// Mixing happens in floats; the result is scaled to a peak and stored as 16-bit samples.
struct Track {
    std::vector<float> s;
    explicit Track(double seconds) : s(size_t(seconds * kRate), 0.0f) {}

    // A tone with a few harmonics and a percussive envelope; wraps around the end for loops.
    void Note(double start, double length, double freq, float gain, double decay,
              float bright = 0.3f, bool wrap = false) {
        size_t n = size_t(length * kRate);
        size_t first = size_t(start * kRate);
        for (size_t i = 0; i < n; ++i) {
            size_t at = first + i;
            if (at >= s.size()) {
                if (!wrap) break;
                at %= s.size();
            }
            double t = double(i) / kRate;
            double attack = std::min(1.0, t / 0.004);
            double env = attack * std::exp(-t * decay);
            double v = std::sin(kTau * freq * t) + bright * std::sin(kTau * 2 * freq * t) +
                       bright * 0.4 * std::sin(kTau * 3 * freq * t);
            s[at] += float(v * env) * gain;
        }
    }

    // A tone whose pitch glides from f0 to f1 over its length.
    void Glide(double start, double length, double f0, double f1, float gain, double decay) {
        size_t n = size_t(length * kRate), first = size_t(start * kRate);
        double phase = 0;
        for (size_t i = 0; i < n && first + i < s.size(); ++i) {
            double t = double(i) / kRate, u = t / length;
            double f = f0 * std::pow(f1 / f0, u);
            phase += kTau * f / kRate;
            double env = std::min(1.0, t / 0.004) * std::exp(-t * decay);
            s[first + i] += float((std::sin(phase) + 0.25 * std::sin(2 * phase)) * env) * gain;
        }
    }

    void Noise(double start, double length, float gain, double decay, uint32_t seed) {
        size_t n = size_t(length * kRate), first = size_t(start * kRate);
        float low = 0;
        for (size_t i = 0; i < n && first + i < s.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            float white = float(seed >> 8) / float(1u << 23) - 1.0f;
            low += (white - low) * 0.35f;  // a softer hiss than white noise
            double t = double(i) / kRate;
            s[first + i] += low * float(std::exp(-t * decay)) * gain;
        }
    }

    // fades: short ramps at both ends so one-shots never click (loops keep their ends).
    SoundArt Finish(float peak, bool fades = true) const {
        float top = 1e-6f;
        for (float v : s) top = std::max(top, std::fabs(v));
        SoundArt out;
        out.samples.resize(s.size());
        float k = peak * 32767.0f / top;
        for (size_t i = 0; i < s.size(); ++i) {
            float fade =
                fades ? std::min({1.0f, float(i) / 64.0f, float(s.size() - i) / 256.0f}) : 1.0f;
            out.samples[i] = int16_t(std::lround(std::clamp(s[i] * k * fade, -32767.0f, 32767.0f)));
        }
        return out;
    }
};

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

SoundArt Merge() {
    Track t(sounds::kMergeSeconds);
    t.Glide(0.0, 0.16, 420, 900, 0.7f, 9);
    t.Note(0.12, 0.33, Midi(84), 0.55f, 9, 0.45f);  // C6 bell
    t.Note(0.17, 0.28, Midi(91), 0.35f, 11, 0.3f);  // G6 sparkle
    return t.Finish(0.8f);
}

SoundArt Break() {
    Track t(sounds::kBreakSeconds);
    t.Noise(0.0, 0.05, 0.8f, 70, 12345u);
    t.Glide(0.0, 0.14, 1500, 320, 0.9f, 22);
    t.Note(0.02, 0.2, Midi(88), 0.25f, 25, 0.2f);
    return t.Finish(0.75f);
}

SoundArt CoinSound() {
    Track t(sounds::kCoinSeconds);
    t.Note(0.0, 0.08, Midi(83), 0.6f, 20, 0.5f);    // B5
    t.Note(0.07, 0.28, Midi(88), 0.75f, 10, 0.5f);  // E6
    return t.Finish(0.7f);
}

SoundArt Robotic() {
    Track t(sounds::kRoboticSeconds);
    // A ratchet under a few computer bleeps.
    for (int k = 0; k < 10; ++k) t.Noise(0.09 * k, 0.03, 0.5f, 160, 777u + uint32_t(k));
    const int bleeps[] = {79, 84, 76, 86, 81};
    for (int k = 0; k < 5; ++k) t.Note(0.05 + 0.17 * k, 0.09, Midi(bleeps[k]), 0.35f, 18, 0.9f);
    for (size_t i = 0; i < t.s.size(); ++i) {
        double time = double(i) / kRate;
        double buzz = std::sin(kTau * 98 * time) > 0 ? 1.0 : -1.0;
        t.s[i] += float(buzz * 0.06 * (0.5 + 0.5 * std::sin(kTau * 7 * time)));
    }
    return t.Finish(0.6f);
}

// Eight bars at 120 beats a minute: C, Am, F, G twice, arpeggios over a soft bass.
SoundArt Music() {
    Track t(sounds::kMusicSeconds);
    const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                              {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const double beat = 0.5;
    for (int bar = 0; bar < 8; ++bar) {
        const int* c = chords[bar];
        double t0 = bar * 4 * beat;
        for (int b = 0; b < 4; b += 2)
            t.Note(t0 + b * beat, 0.9, Midi(c[0] - 24), 0.5f, 3, 0.2f, true);
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int k = 0; k < 8; ++k) {
            int note = c[pattern[k]] + (k >= 4 && bar % 2 ? 12 : 0);
            t.Note(t0 + k * beat / 2, 0.6, Midi(note + 12), 0.22f, 6, 0.35f, true);
        }
        for (int k = 0; k < 4; ++k)
            t.Noise(t0 + k * beat + beat / 2, 0.04, 0.05f, 90, 99u + uint32_t(bar * 4 + k));
    }
    return t.Finish(0.5f, false);
}

}  // namespace

namespace sounds {

AudioClip Clip(std::string_view name) {
    const std::pair<const char*, double> known[] = {{kMerge, kMergeSeconds},
                                                    {kBreak, kBreakSeconds},
                                                    {kCoin, kCoinSeconds},
                                                    {kRobotic, kRoboticSeconds},
                                                    {kMusic, kMusicSeconds}};
    for (const auto& [n, seconds] : known) {
        if (name == n) return AudioClip{n, seconds};
    }
    return AudioClip{std::string(name), 0.3};
}

}  // namespace sounds

void FillGameSounds(ArtLibrary& art) {
    // Made when first played, or ahead of time by the sound device's own thread: a
    // headless run never makes them, and a window never waits for them.
    art.AddSoundRecipe(sounds::kMerge, Merge);
    art.AddSoundRecipe(sounds::kBreak, Break);
    art.AddSoundRecipe(sounds::kCoin, CoinSound);
    art.AddSoundRecipe(sounds::kRobotic, Robotic);
    art.AddSoundRecipe(sounds::kMusic, Music);
}

}  // namespace evolve
