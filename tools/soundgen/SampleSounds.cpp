#include "tools/soundgen/SampleSounds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/soundgen/WaveWriter.h"

namespace {

constexpr float kPi = 3.14159265358979f;

int frames(float seconds) { return static_cast<int>(seconds * kSampleRate); }

// A fixed noise source, so every build writes the same bytes.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Exponential decay to about 1/1000 over the length.
float decay(int i, int n, float strength = 6.9f) { return std::exp(-strength * static_cast<float>(i) / n); }

// A short rise so no sound starts with a click of its own.
float attack(int i, float seconds = 0.004f)
{
    const int n = frames(seconds);
    return i < n ? static_cast<float>(i) / n : 1.0f;
}

// A sine whose frequency glides from f0 to f1 over n frames.
std::vector<float> glide(float seconds, float f0, float f1, float vibrato, float level)
{
    const int n = frames(seconds);
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / n;
        const float f = f0 + (f1 - f0) * t + vibrato * std::sin(2.0f * kPi * 5.5f * i / kSampleRate);
        phase += 2.0f * kPi * f / kSampleRate;
        const float envelope = attack(i, 0.05f) * std::sin(kPi * t);
        out[static_cast<size_t>(i)] = level * envelope * (std::sin(phase) + 0.3f * std::sin(2.0f * phase));
    }
    return out;
}

// Noise through a one-pole low pass (0 < smooth < 1; higher is darker).
std::vector<float> filteredNoise(float seconds, float smooth, uint32_t seed)
{
    Noise noise(seed);
    const int n = frames(seconds);
    std::vector<float> out(static_cast<size_t>(n));
    float y = 0.0f;
    for (int i = 0; i < n; ++i) {
        y = smooth * y + (1.0f - smooth) * noise.next();
        out[static_cast<size_t>(i)] = y;
    }
    return out;
}

// Decaying partials: a struck object.
std::vector<float> knock(float seconds, std::initializer_list<float> partials, float level, float noiseLevel,
                         uint32_t seed)
{
    Noise noise(seed);
    const int n = frames(seconds);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float s = 0.0f;
        int k = 0;
        for (float f : partials)
            s += std::sin(2.0f * kPi * f * i / kSampleRate) / static_cast<float>(++k);
        const float hit = noiseLevel * noise.next() * decay(i, n, 30.0f);
        out[static_cast<size_t>(i)] = attack(i, 0.001f) * (level * s * decay(i, n) + hit);
    }
    return out;
}

std::vector<float> select() { return knock(0.06f, {1200.0f, 2400.0f}, 0.5f, 0.1f, 11); }

std::vector<float> newHelpTopic()
{
    const int n = frames(0.45f);
    const int half = n / 2;
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float f = i < half ? 660.0f : 880.0f;
        const int j = i < half ? i : i - half;
        out[static_cast<size_t>(i)] =
            0.45f * attack(j) * decay(j, half, 4.0f) * std::sin(2.0f * kPi * f * j / kSampleRate);
    }
    return out;
}

std::vector<float> invalid()
{
    const int n = frames(0.25f);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float s = std::sin(2.0f * kPi * 140.0f * i / kSampleRate);
        // A soft square: a buzz that says no.
        out[static_cast<size_t>(i)] = 0.4f * attack(i) * decay(i, n, 2.0f) * std::tanh(4.0f * s);
    }
    return out;
}

std::vector<float> wolfGrowl()
{
    std::vector<float> out = filteredNoise(0.8f, 0.93f, 21);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        const float rumble = 0.5f + 0.5f * std::sin(2.0f * kPi * 28.0f * t);
        out[i] *= 2.2f * rumble * std::sin(kPi * t / 0.8f);
        out[i] += 0.25f * std::sin(2.0f * kPi * 95.0f * t) * rumble * std::sin(kPi * t / 0.8f);
    }
    return out;
}

std::vector<float> bite() { return knock(0.2f, {180.0f, 420.0f}, 0.5f, 0.6f, 31); }
std::vector<float> snap() { return knock(0.12f, {900.0f, 2100.0f}, 0.3f, 0.8f, 41); }
std::vector<float> wolfHowl() { return glide(1.6f, 420.0f, 560.0f, 12.0f, 0.45f); }
std::vector<float> wolfWhine() { return glide(0.6f, 950.0f, 620.0f, 25.0f, 0.35f); }
std::vector<float> boneHit() { return knock(0.25f, {520.0f, 1270.0f, 2010.0f}, 0.45f, 0.3f, 51); }

std::vector<float> sweep(float seconds, float f0, float f1, uint32_t seed)
{
    std::vector<float> tone = glide(seconds, f0, f1, 0.0f, 0.3f);
    std::vector<float> hiss = filteredNoise(seconds, 0.5f, seed);
    for (size_t i = 0; i < tone.size(); ++i) {
        const float t = static_cast<float>(i) / tone.size();
        tone[i] += 0.3f * hiss[i] * std::sin(kPi * t);
    }
    return tone;
}

std::vector<float> powerburn() { return sweep(0.6f, 300.0f, 1400.0f, 61); }
std::vector<float> lifesteal() { return sweep(0.6f, 1300.0f, 350.0f, 71); }

// Two takes of each combat sound, a little apart in colour.
std::vector<float> hit1() { return knock(0.18f, {210.0f, 530.0f}, 0.5f, 0.5f, 101); }
std::vector<float> hit2() { return knock(0.18f, {190.0f, 610.0f}, 0.5f, 0.5f, 102); }
std::vector<float> critical1() { return knock(0.3f, {160.0f, 480.0f, 1500.0f}, 0.6f, 0.6f, 103); }
std::vector<float> critical2() { return knock(0.3f, {150.0f, 520.0f, 1700.0f}, 0.6f, 0.6f, 104); }
std::vector<float> crushing1() { return knock(0.35f, {90.0f, 260.0f}, 0.7f, 0.7f, 105); }
std::vector<float> crushing2() { return knock(0.35f, {80.0f, 300.0f}, 0.7f, 0.7f, 106); }
std::vector<float> deep1() { return sweep(0.3f, 700.0f, 200.0f, 107); }
std::vector<float> deep2() { return sweep(0.3f, 800.0f, 250.0f, 108); }
std::vector<float> deadly1() { return knock(0.45f, {70.0f, 210.0f, 900.0f}, 0.8f, 0.8f, 109); }
std::vector<float> deadly2() { return knock(0.45f, {65.0f, 230.0f, 1000.0f}, 0.8f, 0.8f, 110); }
std::vector<float> block1() { return knock(0.22f, {640.0f, 1610.0f, 2730.0f}, 0.45f, 0.3f, 111); }
std::vector<float> block2() { return knock(0.22f, {700.0f, 1750.0f, 2900.0f}, 0.45f, 0.3f, 112); }
std::vector<float> parry1() { return knock(0.3f, {1400.0f, 3100.0f}, 0.35f, 0.2f, 113); }
std::vector<float> parry2() { return knock(0.3f, {1550.0f, 3300.0f}, 0.35f, 0.2f, 114); }
std::vector<float> miss1() { return sweep(0.18f, 500.0f, 300.0f, 115); }
std::vector<float> miss2() { return sweep(0.18f, 450.0f, 250.0f, 116); }

// Four seconds of wind and a low drone that end where they begin: the noise's
// last half second is cross-faded into its start, and every tone fits a whole
// number of cycles.
std::vector<float> townAmbience()
{
    const int n = frames(4.0f);
    const int fade = frames(0.5f);
    std::vector<float> wind = filteredNoise(4.5f, 0.97f, 201);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float w = wind[static_cast<size_t>(i)];
        if (i < fade) {
            const float a = static_cast<float>(i) / fade;
            w = a * w + (1.0f - a) * wind[static_cast<size_t>(n + i)];
        }
        const float t = static_cast<float>(i) / kSampleRate;
        const float swell = 0.75f + 0.25f * std::sin(2.0f * kPi * 0.5f * t);
        const float drone = 0.08f * std::sin(2.0f * kPi * 110.0f * t) + 0.05f * std::sin(2.0f * kPi * 165.0f * t);
        out[static_cast<size_t>(i)] = 2.5f * w * swell + drone;
    }
    return out;
}

std::vector<float> bell() { return knock(2.0f, {392.0f, 784.0f, 1177.0f, 1568.0f}, 0.35f, 0.05f, 211); }
std::vector<float> bird()
{
    const int n = frames(0.5f);
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Three quick chirps.
        const float t = static_cast<float>(i) / n;
        const float chirp = std::fmod(t * 3.0f, 1.0f);
        const float f = 2600.0f + 1400.0f * chirp;
        phase += 2.0f * kPi * f / kSampleRate;
        out[static_cast<size_t>(i)] = 0.25f * std::sin(kPi * chirp) * std::sin(phase);
    }
    return out;
}

std::string bank(const char* a, const char* b, float volume, float pitchVariation)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "// Two takes; each blow picks one, its volume and pitch varied a little.\n"
                  "Sound \"%s\"\nSound \"%s\"\nMinDist 64\nMaxDist 2000\nVolume %.2f\nVolumeVariation 0.1\n"
                  "Pitch 1.0\nPitchVariation %.2f\n",
                  a, b, static_cast<double>(volume), static_cast<double>(pitchVariation));
    return text;
}

} // namespace

const std::vector<SampleWave>& sampleWaves()
{
    static const std::vector<SampleWave> waves = {
        {"Sounds/UI/select.wav", &select},
        {"Sounds/UI/newHelpTopic.wav", &newHelpTopic},
        {"Sounds/UI/invalid.wav", &invalid},
        {"Sounds/wolfGrowl.wav", &wolfGrowl},
        {"Sounds/bite.wav", &bite},
        {"Sounds/snap.wav", &snap},
        {"Sounds/wolfHowl.wav", &wolfHowl},
        {"Sounds/wolfWhine.wav", &wolfWhine},
        {"Sounds/boneHit.wav", &boneHit},
        {"Sounds/Magic/powerburn.wav", &powerburn},
        {"Sounds/Magic/lifesteal.wav", &lifesteal},
        {"Sounds/Combat/hit1.wav", &hit1},
        {"Sounds/Combat/hit2.wav", &hit2},
        {"Sounds/Combat/criticalHit1.wav", &critical1},
        {"Sounds/Combat/criticalHit2.wav", &critical2},
        {"Sounds/Combat/crushingBlow1.wav", &crushing1},
        {"Sounds/Combat/crushingBlow2.wav", &crushing2},
        {"Sounds/Combat/deepWounds1.wav", &deep1},
        {"Sounds/Combat/deepWounds2.wav", &deep2},
        {"Sounds/Combat/deadlyHit1.wav", &deadly1},
        {"Sounds/Combat/deadlyHit2.wav", &deadly2},
        {"Sounds/Combat/block1.wav", &block1},
        {"Sounds/Combat/block2.wav", &block2},
        {"Sounds/Combat/parry1.wav", &parry1},
        {"Sounds/Combat/parry2.wav", &parry2},
        {"Sounds/Combat/miss1.wav", &miss1},
        {"Sounds/Combat/miss2.wav", &miss2},
        {"Sounds/Levels/townAmbience.wav", &townAmbience},
        {"Sounds/Levels/bell.wav", &bell},
        {"Sounds/Levels/bird.wav", &bird},
    };
    return waves;
}

const std::vector<SampleText>& sampleTexts()
{
    static const std::vector<SampleText> texts = [] {
        std::vector<SampleText> out;
        const struct {
            const char* name;
            float volume;
            float pitchVariation;
        } combat[] = {
            {"hit", 0.85f, 0.08f},       {"criticalHit", 0.9f, 0.06f}, {"crushingBlow", 0.9f, 0.06f},
            {"deepWounds", 0.8f, 0.08f}, {"deadlyHit", 0.9f, 0.05f},   {"block", 0.8f, 0.1f},
            {"parry", 0.8f, 0.1f},       {"miss", 0.7f, 0.12f},
        };
        for (const auto& c : combat) {
            const std::string base = std::string("Sounds/Combat/") + c.name;
            out.push_back(
                {base + ".snd", bank((base + "1.wav").c_str(), (base + "2.wav").c_str(), c.volume, c.pitchVariation)});
        }
        out.push_back({"Sounds/Levels/town.lsb",
                       "// The town: wind and a low drone all along, now and then a bell or a bird.\n"
                       "baseSound \"Sounds/Levels/townAmbience.wav\"\n"
                       "// randomSound name delay interval chance minDistance maxDistance\n"
                       "randomSound \"Sounds/Levels/bell.wav\" 20 8 0.4 200 500\n"
                       "randomSound \"Sounds/Levels/bird.wav\" 6 3 0.5 100 400\n"});
        return out;
    }();
    return texts;
}

bool writeSampleSounds(const std::string& assets)
{
    namespace fs = std::filesystem;
    auto write = [&](const std::string& path, const std::string& bytes) {
        const fs::path target = fs::path(assets) / path;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        const fs::path temporary = target.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "soundgen: cannot write %s\n", temporary.c_str());
                return false;
            }
        }
        fs::rename(temporary, target, error);
        if (error) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", target.c_str());
            return false;
        }
        return true;
    };
    for (const SampleWave& wave : sampleWaves())
        if (!write(wave.path, makeWave(WaveSpec(), pcm16(wave.make()))))
            return false;
    for (const SampleText& text : sampleTexts())
        if (!write(text.path, text.text))
            return false;
    return true;
}
