/*
 * Synthesises a set of game sounds from sines and seeded noise, then writes them as wave, Ogg
 * Vorbis and text files under an asset folder. A few building blocks (a gliding tone, filtered
 * noise, a struck object, chimes, a whoosh) return mono float samples at kSampleRate, and small
 * recipes call them with fixed numbers or join their results. Three tables pair file paths with
 * recipes or finished text. writeSampleSounds() walks the tables and runs a recipe just before
 * writing its file. The tables must agree with one another, because the sound banks name waves by
 * path.
 */
#include "tools/soundgen/SampleSounds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/soundgen/Noise.h"
#include "tools/soundgen/OggWriter.h"
#include "tools/soundgen/SampleMusic.h"
#include "tools/soundgen/WaveWriter.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Truncates, so 0.45 s gives 9,922 samples. Code that walks two buffers together relies on equal
// seconds giving equal counts.
int frames(float seconds) { return static_cast<int>(seconds * kSampleRate); }

// Exponential decay to about 1/1000 over the length.
float decay(int i, int n, float strength = 6.9f) { return std::exp(-strength * static_cast<float>(i) / n); }

// A short rise so no sound starts with a click of its own.
float attack(int i, float seconds = 0.004f)
{
    const int n = frames(seconds);
    // The default 0.004 s makes a ramp of 88 samples: sample 44 gets 0.5, and from sample 88 on
    // the gain is 1. A ramp too short for one sample goes straight to 1, so nothing is divided by
    // zero.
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
        // The pitch moves in a straight line from f0 to f1, and vibrato swings it that many hertz
        // either way, 5.5 times a second. Halfway through, the howl's line stands at 490 Hz, and
        // the swing is up to 12 Hz around it.
        const float f = f0 + (f1 - f0) * t + vibrato * std::sin(2.0f * kPi * 5.5f * i / kSampleRate);
        // The phase is summed step by step because the frequency keeps changing. Taking sin(2 pi f
        // t) from the current f would overshoot: a howl meant to end at 560 Hz would end near 700,
        // and its vibrato would widen with time.
        phase += 2.0f * kPi * f / kSampleRate;
        // The half sine brings the level to zero at both ends, so glides can be joined or mixed
        // without a click; the 50 ms attack softens the start further. With the octave overtone
        // added below, the peak is about 1.14 times level.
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
        // The two weights add up to one, so the output cannot grow beyond the largest noise value
        // fed in. A higher smooth also makes the result quieter, not just darker, which is why the
        // growl and the town wind multiply it by more than 2.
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
        // Partials are weighted 1, 1/2, 1/3 and so on in list order, so the first one sets the
        // pitch heard. Three partials can add up to 1.83 times level. Keep them below 11,025 Hz,
        // half the sample rate, or they fold back as wrong, lower tones.
        float s = 0.0f;
        int k = 0;
        for (float f : partials)
            s += std::sin(2.0f * kPi * f * i / kSampleRate) / static_cast<float>(++k);
        // The noise is the moment of contact. At strength 30 it is down to 1/1000 after about 23%
        // of the length, while the partials take the whole length to fall that far.
        const float hit = noiseLevel * noise.next() * decay(i, n, 30.0f);
        // A 1 ms attack, 22 samples, keeps the blow sharp where the default 4 ms would blunt it.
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
        // j restarts at zero for the second note, so attack, decay and sine begin afresh together.
        // The first note has fallen to about 2% by then, which hides the jump from 660 to 880 Hz.
        const int j = i < half ? i : i - half;
        out[static_cast<size_t>(i)] =
            0.45f * attack(j) * decay(j, half, 4.0f) * std::sin(2.0f * kPi * f * j / kSampleRate);
    }
    return out;
}

// tanh() flattens the tops of a 140 Hz sine: an input of 4 comes out at 0.999, so the wave sits
// near its limits for much of a cycle and gains odd harmonics. The peak stays below 0.4 whatever
// the drive of 4 is changed to.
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
        // Here t is in seconds, not the 0 to 1 used by glide(), so the envelope divides by 0.8.
        // That number must match the length given to filteredNoise(), or the growl would be cut
        // off or swell a second time.
        const float t = static_cast<float>(i) / kSampleRate;
        // Swings between 0 and 1, 28 times a second. The same factor gates the noise and the 95 Hz
        // tone, so both throb as one voice.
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

// A glide without vibrato under a layer of hiss. Both layers are made from the same seconds and so
// have the same number of samples, which is what lets one index serve both. Both fade to zero at
// the ends, so a sweep can be repeated without a click.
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
    // The loop is 88,200 samples and the fade 11,025. The wind's 4.5 s must cover their sum,
    // 99,225, because the fade reads from n onwards; lengthen one and the wind must grow with it.
    const int n = frames(4.0f);
    const int fade = frames(0.5f);
    std::vector<float> wind = filteredNoise(4.5f, 0.97f, 201);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float w = wind[static_cast<size_t>(i)];
        if (i < fade) {
            const float a = static_cast<float>(i) / fade;
            // At i = 0 the output is wind[n], the sample that follows wind[n - 1], the last one
            // written, so the jump back to the start goes unheard. Over half a second the weight
            // moves to the wind's own beginning.
            w = a * w + (1.0f - a) * wind[static_cast<size_t>(n + i)];
        }
        const float t = static_cast<float>(i) / kSampleRate;
        // In 4 s the swell makes 2 cycles and the drones 440 and 660, so they meet their own
        // start. A new frequency here must be a multiple of 0.25 Hz to keep that.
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
        // Runs from 0 to 1 three times. The pitch climbs from 2,600 to 4,000 Hz in each run, and
        // sin(pi * chirp) is zero at both ends, so the drop back to 2,600 Hz falls in silence.
        const float chirp = std::fmod(t * 3.0f, 1.0f);
        const float f = 2600.0f + 1400.0f * chirp;
        phase += 2.0f * kPi * f / kSampleRate;
        out[static_cast<size_t>(i)] = 0.25f * std::sin(kPi * chirp) * std::sin(phase);
    }
    return out;
}

// Chimes one after another: each note a decaying bell of two partials.
std::vector<float> chimes(std::initializer_list<float> notes, float step, float ring, float level)
{
    // Room for one step per note plus the ring. The last note starts one step earlier than that,
    // so a sound ends with a step of silence: two notes at 0.12 s ringing for 0.6 s make 0.84 s,
    // and the second ends at 0.72 s.
    const int n = frames(step * static_cast<float>(notes.size()) + ring);
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    int k = 0;
    for (float f : notes) {
        const int start = frames(step * static_cast<float>(k++));
        const int length = frames(ring);
        for (int i = 0; i < length && start + i < n; ++i) {
            // The second partial sits at 2.01 times the note, not 2, so the two drift slowly
            // against each other, as in a real bell.
            const float s =
                std::sin(2.0f * kPi * f * i / kSampleRate) + 0.3f * std::sin(2.0f * kPi * 2.01f * f * i / kSampleRate);
            // Added, not assigned, because a ring longer than the step overlaps the following
            // notes. Overlapping notes raise the peak, so level has to leave room for them.
            out[static_cast<size_t>(start + i)] += level * attack(i, 0.003f) * decay(i, length, 5.0f) * s;
        }
    }
    return out;
}

// Air moving past: noise that swells and fades, brighter as it passes.
std::vector<float> whoosh(float seconds, uint32_t seed)
{
    Noise noise(seed);
    const int n = frames(seconds);
    std::vector<float> out(static_cast<size_t>(n));
    float y = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / n;
        // The filter opens towards the middle: 0.95 at the ends, 0.55 halfway. Less smoothing lets
        // more high noise through just as the envelope below is loudest.
        const float smooth = 0.95f - 0.4f * std::sin(kPi * t);
        y = smooth * y + (1.0f - smooth) * noise.next();
        out[static_cast<size_t>(i)] = 1.6f * std::sin(kPi * t) * y;
    }
    return out;
}

// Joins the parts end to end with no cross-fade, so a part should start at zero and die away by
// its end. The building blocks passed in here do so through their envelopes, down to 1/1000 or
// lower for the tones of knock().
std::vector<float> concat(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> out;
    for (const std::vector<float>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A steady tone has no decay to hide its end, so the last 10 ms, 220 samples, ramp down: the gain
// goes from 219/220 to 1/220 on the final sample. At the point where the ramp takes over it would
// be exactly 1, so there is no step.
std::vector<float> debugBeep()
{
    const int n = frames(0.15f);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = 0.5f * attack(i) *
                                      (i > n - frames(0.01f) ? static_cast<float>(n - i) / frames(0.01f) : 1.0f) *
                                      std::sin(2.0f * kPi * 880.0f * i / kSampleRate);
    return out;
}

std::vector<float> trapClick() { return knock(0.05f, {2400.0f, 4100.0f}, 0.4f, 0.4f, 601); }
std::vector<float> trapDisarm()
{
    return concat({knock(0.08f, {1800.0f, 3200.0f}, 0.4f, 0.3f, 602), glide(0.25f, 900.0f, 500.0f, 0.0f, 0.3f)});
}
std::vector<float> trapArrow() { return concat({knock(0.04f, {700.0f}, 0.3f, 0.5f, 603), whoosh(0.3f, 604)}); }
// Two pitches take turns every 0.13 s and ring for 0.2 s, so neighbours overlap by 0.07 s and the
// alarm has no gaps.
std::vector<float> trapAlarm() { return chimes({988.0f, 784.0f, 988.0f, 784.0f, 988.0f, 784.0f}, 0.13f, 0.2f, 0.4f); }
std::vector<float> trapSlam() { return knock(0.5f, {60.0f, 140.0f, 310.0f}, 0.8f, 0.9f, 605); }
std::vector<float> gateHum() { return sweep(0.9f, 220.0f, 660.0f, 606); }
std::vector<float> doorLocked()
{
    return concat({knock(0.07f, {900.0f, 2300.0f}, 0.4f, 0.5f, 607), knock(0.07f, {850.0f, 2100.0f}, 0.35f, 0.5f, 608),
                   knock(0.1f, {950.0f, 2500.0f}, 0.35f, 0.5f, 609)});
}
std::vector<float> itemDrop() { return knock(0.15f, {330.0f, 890.0f}, 0.4f, 0.4f, 610); }
std::vector<float> drink()
{
    return concat({glide(0.12f, 300.0f, 700.0f, 0.0f, 0.3f), glide(0.12f, 350.0f, 800.0f, 0.0f, 0.3f),
                   glide(0.15f, 320.0f, 760.0f, 0.0f, 0.3f)});
}
std::vector<float> coins()
{
    return concat({knock(0.06f, {3100.0f, 5200.0f}, 0.3f, 0.2f, 611),
                   knock(0.05f, {3500.0f, 5900.0f}, 0.25f, 0.2f, 612),
                   knock(0.12f, {2900.0f, 4700.0f}, 0.3f, 0.2f, 613)});
}
std::vector<float> charm() { return chimes({1319.0f, 1760.0f}, 0.12f, 0.6f, 0.35f); }
std::vector<float> uniqueSpawn() { return chimes({784.0f, 988.0f, 1175.0f, 1568.0f}, 0.09f, 0.7f, 0.3f); }
std::vector<float> weaponHit() { return knock(0.2f, {240.0f, 610.0f}, 0.5f, 0.6f, 614); }
std::vector<float> weaponCrit() { return knock(0.35f, {170.0f, 520.0f, 1400.0f}, 0.7f, 0.7f, 615); }
std::vector<float> swish() { return whoosh(0.22f, 616); }
std::vector<float> weaponBlock() { return knock(0.3f, {780.0f, 1930.0f, 3100.0f}, 0.45f, 0.3f, 617); }
std::vector<float> resurrect()
{
    std::vector<float> rise = glide(1.0f, 300.0f, 900.0f, 6.0f, 0.3f);
    const std::vector<float> shine = chimes({1175.0f, 1568.0f, 1760.0f}, 0.15f, 0.5f, 0.2f);
    // Lines up the ends: the shine lasts 0.95 s against the rise's 1 s, so it enters about 1,100
    // samples in. The shine must not be longer than the rise, because the difference of the two
    // sizes is unsigned and would wrap.
    for (size_t i = 0; i < shine.size() && i < rise.size(); ++i)
        rise[rise.size() - shine.size() + i] += shine[i];
    return rise;
}
// Partials in the ratio 1:2:3 fuse into a single note, so with little noise these two knocks are
// heard as pitches, 110 Hz and then 98 Hz.
std::vector<float> declaredWar()
{
    return concat({knock(0.45f, {110.0f, 220.0f, 330.0f}, 0.5f, 0.1f, 618),
                   knock(0.7f, {98.0f, 196.0f, 294.0f}, 0.5f, 0.1f, 619)});
}
std::vector<float> gamblingFailure() { return chimes({440.0f, 370.0f, 311.0f}, 0.16f, 0.35f, 0.35f); }
std::vector<float> gamblingSuccess() { return chimes({659.0f, 831.0f, 988.0f, 1319.0f}, 0.1f, 0.5f, 0.3f); }
// The local player's timed actions (looped while they last), the quest clock and low health.
std::vector<float> identifying() { return sweep(0.8f, 600.0f, 900.0f, 620); }
std::vector<float> doneIdentifying() { return chimes({880.0f, 1319.0f}, 0.08f, 0.4f, 0.3f); }
std::vector<float> openingChest() { return knock(0.7f, {150.0f, 340.0f}, 0.35f, 0.5f, 621); }
// Bare filtered noise without a gain, so smooth sets the loudness as well as the colour:
// searchingBody() at 0.97 is both duller and softer than this.
std::vector<float> searchingStash() { return filteredNoise(0.7f, 0.9f, 622); }
std::vector<float> searchingBody() { return filteredNoise(0.7f, 0.97f, 623); }
std::vector<float> creatingGate() { return sweep(1.0f, 180.0f, 540.0f, 624); }
std::vector<float> timeTick() { return knock(0.05f, {1800.0f, 3600.0f}, 0.35f, 0.2f, 625); }
std::vector<float> lowHealth()
{
    return concat({knock(0.15f, {70.0f, 140.0f}, 0.6f, 0.1f, 626), knock(0.45f, {60.0f, 120.0f}, 0.5f, 0.1f, 627)});
}
std::vector<float> levelUp() { return chimes({523.0f, 659.0f, 784.0f, 1047.0f, 1319.0f}, 0.1f, 0.8f, 0.3f); }
// A townsman's greeting: three falling syllables, a voice-like hum rather than words.
std::vector<float> townGreeting()
{
    return concat({glide(0.22f, 190.0f, 170.0f, 6.0f, 0.4f), glide(0.18f, 210.0f, 180.0f, 6.0f, 0.35f),
                   glide(0.32f, 180.0f, 140.0f, 6.0f, 0.4f)});
}
std::vector<float> newRecruit() { return chimes({587.0f, 880.0f}, 0.18f, 0.5f, 0.35f); }
std::vector<float> secretFound() { return chimes({1568.0f, 1319.0f, 1760.0f, 2093.0f}, 0.08f, 0.9f, 0.25f); }
// The first two blows differ in nothing but their seed, which gives each its own burst of noise;
// the third is nearly pure tone.
std::vector<float> startedRaid()
{
    return concat({knock(0.3f, {70.0f, 150.0f}, 0.7f, 0.8f, 620), knock(0.3f, {70.0f, 150.0f}, 0.7f, 0.8f, 621),
                   knock(0.6f, {130.0f, 260.0f, 390.0f}, 0.5f, 0.1f, 622)});
}

std::vector<float> covenantAlarm() { return chimes({1175.0f, 880.0f, 1175.0f, 880.0f}, 0.18f, 0.25f, 0.4f); }
std::vector<float> townBeingAttacked()
{
    return concat({knock(0.25f, {80.0f, 160.0f}, 0.7f, 0.7f, 623), knock(0.25f, {80.0f, 160.0f}, 0.7f, 0.7f, 624),
                   knock(0.25f, {80.0f, 160.0f}, 0.7f, 0.7f, 625), chimes({659.0f, 587.0f}, 0.2f, 0.4f, 0.3f)});
}
std::vector<float> treatyRequest() { return chimes({523.0f, 659.0f, 784.0f}, 0.14f, 0.45f, 0.3f); }

// Four seconds of rain that end where they begin, as the town's wind does:
// brighter and louder noise for harder rain.
std::vector<float> rainLoop(float smooth, float level, uint32_t seed)
{
    // As in townAmbience(), the 4.5 s of noise must equal loop plus fade, 88,200 + 11,025 samples.
    // There are no tones here, so the cross-fade alone closes the loop.
    const int n = frames(4.0f);
    const int fade = frames(0.5f);
    std::vector<float> rain = filteredNoise(4.5f, smooth, seed);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float r = rain[static_cast<size_t>(i)];
        if (i < fade) {
            const float a = static_cast<float>(i) / fade;
            // Starts on rain[n], which continues the last sample of the loop, and hands over to
            // the start of the noise as a rises to 1.
            r = a * r + (1.0f - a) * rain[static_cast<size_t>(n + i)];
        }
        out[static_cast<size_t>(i)] = level * r;
    }
    return out;
}
std::vector<float> rainLight() { return rainLoop(0.6f, 1.2f, 626); }
std::vector<float> rainMedium() { return rainLoop(0.45f, 1.4f, 627); }
std::vector<float> rainHard() { return rainLoop(0.3f, 1.6f, 628); }
// The burst of noise is gone after about 0.6 s; the three low partials roll on for the rest of the
// 2.5 s.
std::vector<float> thunder() { return knock(2.5f, {40.0f, 55.0f, 90.0f}, 0.6f, 0.9f, 629); }

// The game client's own cues.
std::vector<float> itemPickup() { return knock(0.1f, {520.0f, 1300.0f}, 0.35f, 0.4f, 701); }
std::vector<float> questComplete() { return chimes({659.0f, 784.0f, 1047.0f}, 0.12f, 0.6f, 0.3f); }
std::vector<float> questFailed() { return chimes({494.0f, 415.0f, 330.0f}, 0.16f, 0.4f, 0.35f); }
// With one note the step delays nothing and just adds 0.1 s of silence after the 0.4 s ring.
std::vector<float> messageAlert() { return chimes({1047.0f}, 0.1f, 0.4f, 0.3f); }
std::vector<float> lostEffect() { return glide(0.3f, 700.0f, 350.0f, 0.0f, 0.3f); }
std::vector<float> sellItem() { return knock(0.1f, {2600.0f, 4400.0f}, 0.3f, 0.2f, 702); }
std::vector<float> skillIncrease() { return chimes({784.0f, 1175.0f}, 0.1f, 0.5f, 0.3f); }
std::vector<float> attributeIncrease() { return chimes({698.0f, 1047.0f}, 0.1f, 0.5f, 0.3f); }
// The sixth note starts at 0.7 s, before the first has finished its 1 s ring, so the run builds
// into a chord. By then the first note is down to about 3%, which keeps the sum in hand.
std::vector<float> wonGame() { return chimes({523.0f, 659.0f, 784.0f, 1047.0f, 1319.0f, 1568.0f}, 0.14f, 1.0f, 0.3f); }
std::vector<float> lostGame() { return chimes({392.0f, 311.0f, 262.0f, 196.0f}, 0.25f, 1.0f, 0.35f); }

// Fills in a sound bank for two wave paths. snprintf() cuts the text off at 511 characters; the
// present paths give about 240, so much longer ones would need a larger buffer. Volume and
// variation are rounded to two decimals.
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

// The table is built on the first call and lives until the program ends, so the reference may be
// kept. It holds function pointers, and no sound is made until make() is called. The combat paths
// must match those that sampleTexts() builds from a name plus "1.wav" or "2.wav".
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

// Built once, like sampleWaves(). Channels and rate are passed on to the encoder, so they must
// describe what the function really returns: one channel at kSampleRate for the sounds made here,
// two interleaved channels at kMusicRate for the music. A wrong rate would change both pitch and
// length.
const std::vector<SampleOgg>& sampleOggs()
{
    static const std::vector<SampleOgg> oggs = {
        {"Sounds/debugBeep.ogg", 1, kSampleRate, &debugBeep},
        {"Sounds/Traps/click.ogg", 1, kSampleRate, &trapClick},
        {"Sounds/Traps/disarm.ogg", 1, kSampleRate, &trapDisarm},
        {"Sounds/Traps/arrow.ogg", 1, kSampleRate, &trapArrow},
        {"Sounds/Traps/alarm.ogg", 1, kSampleRate, &trapAlarm},
        {"Sounds/Traps/slam.ogg", 1, kSampleRate, &trapSlam},
        {"Sounds/Objects/gate.ogg", 1, kSampleRate, &gateHum},
        {"Sounds/Objects/doorLocked.ogg", 1, kSampleRate, &doorLocked},
        {"Sounds/Items/drop.ogg", 1, kSampleRate, &itemDrop},
        {"Sounds/Items/drink.ogg", 1, kSampleRate, &drink},
        {"Sounds/Items/coins.ogg", 1, kSampleRate, &coins},
        {"Sounds/Items/charm.ogg", 1, kSampleRate, &charm},
        {"Sounds/Items/uniqueSpawn.ogg", 1, kSampleRate, &uniqueSpawn},
        {"Sounds/Weapons/hit.ogg", 1, kSampleRate, &weaponHit},
        {"Sounds/Weapons/crit.ogg", 1, kSampleRate, &weaponCrit},
        {"Sounds/Weapons/swish.ogg", 1, kSampleRate, &swish},
        {"Sounds/Weapons/block.ogg", 1, kSampleRate, &weaponBlock},
        {"Sounds/Player/resurrect.ogg", 1, kSampleRate, &resurrect},
        {"Sounds/declaredWar.ogg", 1, kSampleRate, &declaredWar},
        {"Sounds/gamblingFailure.ogg", 1, kSampleRate, &gamblingFailure},
        {"Sounds/gamblingSuccess.ogg", 1, kSampleRate, &gamblingSuccess},
        {"Sounds/levelUp.ogg", 1, kSampleRate, &levelUp},
        {"Sounds/Player/identifying.ogg", 1, kSampleRate, &identifying},
        {"Sounds/Player/doneIdentifying.ogg", 1, kSampleRate, &doneIdentifying},
        {"Sounds/Player/openingChest.ogg", 1, kSampleRate, &openingChest},
        {"Sounds/Player/searchingStash.ogg", 1, kSampleRate, &searchingStash},
        {"Sounds/Player/searchingBody.ogg", 1, kSampleRate, &searchingBody},
        {"Sounds/Player/creatingGate.ogg", 1, kSampleRate, &creatingGate},
        {"Sounds/Player/timeTick.ogg", 1, kSampleRate, &timeTick},
        {"Sounds/Player/lowHealth.ogg", 1, kSampleRate, &lowHealth},
        {"Sounds/newRecruit.ogg", 1, kSampleRate, &newRecruit},
        {"Sounds/Dialog/townGreeting.ogg", 1, kSampleRate, &townGreeting},
        {"Sounds/secretFound.ogg", 1, kSampleRate, &secretFound},
        {"Sounds/startedRaid.ogg", 1, kSampleRate, &startedRaid},
        {"Sounds/alarm.ogg", 1, kSampleRate, &covenantAlarm},
        {"Sounds/town_being_attacked.ogg", 1, kSampleRate, &townBeingAttacked},
        {"Sounds/treatyRequest.ogg", 1, kSampleRate, &treatyRequest},
        {"Sounds/Weather/rainLight.ogg", 1, kSampleRate, &rainLight},
        {"Sounds/Weather/rainMedium.ogg", 1, kSampleRate, &rainMedium},
        {"Sounds/Weather/rainHard.ogg", 1, kSampleRate, &rainHard},
        {"Sounds/Weather/thunder.ogg", 1, kSampleRate, &thunder},
        {"Sounds/UI/itemPickup.ogg", 1, kSampleRate, &itemPickup},
        {"Sounds/UI/questComplete.ogg", 1, kSampleRate, &questComplete},
        {"Sounds/UI/questFailed.ogg", 1, kSampleRate, &questFailed},
        {"Sounds/UI/messageAlert.ogg", 1, kSampleRate, &messageAlert},
        {"Sounds/UI/lostEffect.ogg", 1, kSampleRate, &lostEffect},
        {"Sounds/UI/sellItem.ogg", 1, kSampleRate, &sellItem},
        {"Sounds/UI/skillIncrease.ogg", 1, kSampleRate, &skillIncrease},
        {"Sounds/UI/attributeIncrease.ogg", 1, kSampleRate, &attributeIncrease},
        {"Sounds/UI/wonGame.ogg", 1, kSampleRate, &wonGame},
        {"Sounds/UI/lostGame.ogg", 1, kSampleRate, &lostGame},
        {"Music/theme.ogg", 2, kMusicRate, &themeMusic},
        {"Music/town.ogg", 2, kMusicRate, &townMusic},
        {"Music/battle.ogg", 2, kMusicRate, &battleMusic},
    };
    return oggs;
}

const std::vector<SampleText>& sampleTexts()
{
    // The lambda runs once, on the first call, so the list is filled by code and still kept as a
    // constant.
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
        // One row makes one bank: "hit" becomes Sounds/Combat/hit.snd, naming hit1.wav and
        // hit2.wav with volume 0.85 and pitch variation 0.08. A new row needs its two waves in
        // sampleWaves().
        for (const auto& c : combat) {
            const std::string base = std::string("Sounds/Combat/") + c.name;
            // The joined strings are temporaries, but they last until the whole statement ends, so
            // the pointers from c_str() stay valid while bank() formats them.
            out.push_back(
                {base + ".snd", bank((base + "1.wav").c_str(), (base + "2.wav").c_str(), c.volume, c.pitchVariation)});
        }
        // The numbers follow the order given in the text's own comment: the bell has delay 20,
        // interval 8, chance 0.4 and distances 200 to 500. The three wave paths must also stand in
        // sampleWaves().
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

// Writes waves, then texts, then oggs, and stops at the first failure. Files finished before that
// stay on disk, and a later run replaces them.
bool writeSampleSounds(const std::string& assets)
{
    namespace fs = std::filesystem;
    auto write = [&](const std::string& path, const std::string& bytes) {
        const fs::path target = fs::path(assets) / path;
        std::error_code error;
        // The result is not checked here: if the folder is missing, opening the file below fails
        // and is reported there.
        fs::create_directories(target.parent_path(), error);
        // The bytes go to a neighbouring file first and take the real name by a rename, so a
        // failed write reported below leaves an existing target as it was.
        const fs::path temporary = target.string() + ".tmp";
        {
            // Binary mode keeps the bytes as they are; text mode on Windows would turn each 0x0A
            // in a sound into two bytes. The block closes the stream before the rename, since
            // Windows may refuse to rename an open file.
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
    // The default WaveSpec has to describe what pcm16() is given: mono, 16 bits, at kSampleRate.
    for (const SampleWave& wave : sampleWaves())
        if (!write(wave.path, makeWave(WaveSpec(), pcm16(wave.make()))))
            return false;
    for (const SampleText& text : sampleTexts())
        if (!write(text.path, text.text))
            return false;
    for (const SampleOgg& ogg : sampleOggs()) {
        const std::string bytes = encodeOgg(ogg.make(), ogg.channels, ogg.rate);
        // An empty result is taken as a failed encoding, so no empty ogg is written.
        if (bytes.empty()) {
            std::fprintf(stderr, "soundgen: cannot encode %s\n", ogg.path);
            return false;
        }
        if (!write(ogg.path, bytes))
            return false;
    }
    return true;
}
