/*
 * Synthesizes three looping stereo tunes from sine waves and seeded noise. Each instrument
 * function renders one note or hit as a mono buffer starting at time zero. A tune makes a Loop,
 * mixes such buffers into it at beat positions, directly or through addTune and addChord, and ends
 * with finish, which scales the mix and interleaves it. Each tune has 8 bars of 4 beats, and its
 * tables hold one entry per bar, so a change of length must touch both.
 */
#include "tools/soundgen/SampleMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/soundgen/Noise.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Equal temperament around note 69 at 440 Hz; 12 steps double the pitch, so 81 gives 880 and 57
// gives 220.
float noteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

int toFrames(float seconds) { return static_cast<int>(seconds * kMusicRate); }

// ---------------------------------------------------------------- instruments

// A plucked string: harmonics that die away, the high ones first.
std::vector<float> pluck(float hz, float seconds)
{
    // The length doesn't damp the string; it only sets where the buffer ends, 0.8 s later, when
    // the slowest harmonic has lost at least another 3.4 time constants (4.3 per second).
    const int n = toFrames(seconds + 0.8f);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kMusicRate;
        float s = 0.0f;
        for (int k = 1; k <= 6; ++k)
            s += std::sin(2.0f * kPi * hz * k * t) * std::exp(-t * (2.5f + 1.8f * k)) / static_cast<float>(k);
        // A 4 ms ramp from zero keeps the start from clicking.
        const float onset = std::min(1.0f, t / 0.004f);
        out[static_cast<size_t>(i)] = onset * s;
    }
    return out;
}

// A soft chord voice: three slightly detuned partials, a slow swell and release.
std::vector<float> pad(float hz, float seconds)
{
    const float release = 0.7f;
    const int n = toFrames(seconds + release);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kMusicRate;
        const float rise = std::min(1.0f, t / 0.35f);
        // Full level while the note is held, then a straight line to zero: 0.35 s into the 0.7 s
        // release it stands at 0.5.
        const float fall = t < seconds ? 1.0f : std::max(0.0f, 1.0f - (t - seconds) / release);
        // The second partial lies 0.4 percent above the first, so the two beat slowly, about 0.9
        // times a second at 220 Hz.
        const float s = std::sin(2.0f * kPi * hz * t) + 0.6f * std::sin(2.0f * kPi * hz * 1.004f * t + 1.0f) +
                        0.25f * std::sin(2.0f * kPi * hz * 2.003f * t);
        out[static_cast<size_t>(i)] = rise * fall * s * (0.9f + 0.1f * std::sin(2.0f * kPi * 3.0f * t));
    }
    return out;
}

// A singing voice for tunes: a little vibrato after the onset.
std::vector<float> lead(float hz, float seconds)
{
    const float release = 0.25f;
    const int n = toFrames(seconds + release);
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kMusicRate;
        const float vibrato = std::min(1.0f, t / 0.3f) * 0.006f * std::sin(2.0f * kPi * 5.0f * t);
        // The phase is summed frame by frame because the pitch moves. Multiplying a changing pitch
        // by t instead would make the swing grow with the length of the note. At 440 Hz the full
        // vibrato is about 2.6 Hz either way.
        phase += 2.0f * kPi * hz * (1.0f + vibrato) / kMusicRate;
        const float rise = std::min(1.0f, t / 0.03f);
        const float fall = t < seconds ? 1.0f : std::max(0.0f, 1.0f - (t - seconds) / release);
        out[static_cast<size_t>(i)] =
            rise * fall * (std::sin(phase) + 0.2f * std::sin(2.0f * phase) + 0.1f * std::sin(3.0f * phase));
    }
    return out;
}

// A sine with a weaker octave above it. It decays while held, and the release starts from the
// level reached at that moment, exp(-1.5 * seconds), so there is no step where the two formulas
// meet; it then falls in a line to zero over 0.1 s.
std::vector<float> bass(float hz, float seconds)
{
    const int n = toFrames(seconds + 0.1f);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kMusicRate;
        const float rise = std::min(1.0f, t / 0.006f);
        const float fall =
            t < seconds ? std::exp(-t * 1.5f) : std::exp(-seconds * 1.5f) * (1.0f - (t - seconds) / 0.1f);
        out[static_cast<size_t>(i)] =
            rise * fall * (std::sin(2.0f * kPi * hz * t) + 0.3f * std::sin(4.0f * kPi * hz * t));
    }
    return out;
}

// A short brass-like stab: odd harmonics, quickly gone.
std::vector<float> stab(float hz, float seconds)
{
    // The decay below is fixed at 6 per second, so the length asked for only changes how many
    // frames are rendered.
    const int n = toFrames(seconds + 0.15f);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kMusicRate;
        float s = 0.0f;
        for (int k = 1; k <= 7; k += 2)
            s += std::sin(2.0f * kPi * hz * k * t) / static_cast<float>(k);
        const float rise = std::min(1.0f, t / 0.01f);
        out[static_cast<size_t>(i)] = rise * std::exp(-t * 6.0f) * s;
    }
    return out;
}

// A drum whose pitch falls from high to low.
std::vector<float> drum(float from, float to, float seconds, float noiseLevel, uint32_t seed)
{
    // The seed must not be 0: the generator's shifts and xors would keep it at 0 and every sample
    // would be -1.
    Noise noise(seed);
    const int n = toFrames(seconds);
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kMusicRate;
        // The pitch closes in on its end value 30 times e-fold a second: from 150 to 48 Hz it is
        // near 53 Hz after 0.1 s.
        const float hz = to + (from - to) * std::exp(-t * 30.0f);
        phase += 2.0f * kPi * hz / kMusicRate;
        // Dividing by the length lets a drum of any length end at exp(-8), about 0.0003 of its
        // start.
        const float body = std::exp(-t * 8.0f / seconds);
        out[static_cast<size_t>(i)] = body * (std::sin(phase) + noiseLevel * noise.next() * std::exp(-t * 40.0f));
    }
    return out;
}

// A 60 ms burst of noise that fades with a time constant of 12 ms, so five of them pass and it
// ends below 1 percent. The same seed gives the same hit; callers pass a new one for each hit to
// vary it.
std::vector<float> hat(uint32_t seed)
{
    Noise noise(seed);
    const int n = toFrames(0.06f);
    std::vector<float> out(static_cast<size_t>(n));
    float last = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float white = noise.next();
        // The difference of two samples leaves only the hiss.
        out[static_cast<size_t>(i)] = (white - last) * std::exp(-static_cast<float>(i) / toFrames(0.012f));
        last = white;
    }
    return out;
}

// ---------------------------------------------------------------- the loop

// A loop of whole beats: what rings past its end is added at its start.
class Loop {
public:
    // At 84 beats a minute, 32 beats last about 22.86 s. The length is cut to whole frames and
    // must come out above 0, because add takes remainders by it.
    Loop(float bpm, int beats) : beat_(60.0f / bpm), frames_(toFrames(beats * 60.0f / bpm))
    {
        left_.assign(static_cast<size_t>(frames_), 0.0f);
        right_.assign(static_cast<size_t>(frames_), 0.0f);
    }

    float beat() const { return beat_; }

    // pan -1 left to 1 right.
    void add(const std::vector<float>& sound, float atBeat, float gain, float pan)
    {
        // Maps pan to an angle from 0 to a quarter turn, so the squares of both gains add up to
        // the same power everywhere: the middle gives each side 0.707 of the gain, and -1 gives
        // the left all of it.
        const float angle = (pan + 1.0f) * kPi / 4.0f;
        const float l = gain * std::cos(angle), r = gain * std::sin(angle);
        const int start = toFrames(atBeat * beat_);
        for (size_t i = 0; i < sound.size(); ++i) {
            // The remainder carries a tail round to the start: in a loop of 1000 frames, frame 60
            // of a sound starting at 950 lands on 10. The start must not be negative, or the index
            // could fall outside the buffers.
            const size_t at = static_cast<size_t>((start + static_cast<int>(i)) % frames_);
            left_[at] += l * sound[i];
            right_[at] += r * sound[i];
        }
    }

    // Interleaved, its peak at 0.8.
    std::vector<float> finish() const
    {
        // Starting above zero keeps the division below defined for a silent loop.
        float peak = 1e-6f;
        for (int i = 0; i < frames_; ++i)
            peak =
                std::max({peak, std::fabs(left_[static_cast<size_t>(i)]), std::fabs(right_[static_cast<size_t>(i)])});
        // One factor for both sides keeps the stereo balance. Quiet mixes are raised too, a peak
        // of 0.4 by a factor of 2, so the gains in the tunes only matter relative to each other.
        const float scale = 0.8f / peak;
        std::vector<float> out(static_cast<size_t>(frames_) * 2);
        for (size_t i = 0; i < static_cast<size_t>(frames_); ++i) {
            out[2 * i] = left_[i] * scale;
            out[2 * i + 1] = right_[i] * scale;
        }
        return out;
    }

private:
    float beat_;
    int frames_;
    std::vector<float> left_, right_;
};

// One step of a tune; a midi value of 0 or less is a rest of that many beats.
struct Note {
    int midi;
    float beats;
};

// A tune of notes one after the other from a beat on.
void addTune(Loop& loop, std::vector<float> (*voice)(float, float), std::initializer_list<Note> notes, float from,
             float gain, float pan)
{
    // Moves on by the full length of each note or rest, while a voice is asked for only 95 percent
    // of it. The release that voices add still rings into the next note.
    float at = from;
    for (const Note& n : notes) {
        if (n.midi > 0)
            loop.add(voice(noteHz(n.midi), n.beats * loop.beat() * 0.95f), at, gain, pan);
        at += n.beats;
    }
}

// Chords of a bar each: the pad holds the triad, the bass walks its root.
void addChord(Loop& loop, std::vector<float> (*voice)(float, float), std::initializer_list<int> notes, float atBeat,
              float beats, float gain)
{
    // Spreads the notes from left to right: a triad sits at -0.4, 0 and 0.4. A fifth note would
    // pass the limit of 1.
    float pan = -0.4f;
    for (int midi : notes) {
        loop.add(voice(noteHz(midi), beats * loop.beat()), atBeat, gain, pan);
        pan += 0.4f;
    }
}

} // namespace

// Slow and wistful, in A minor: a sung tune over a pad and a plucked bass.
std::vector<float> themeMusic()
{
    Loop loop(84.0f, 32);
    const int chords[8][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62},
                              {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {56, 59, 64}};
    // Kept apart from the chords because their lowest note isn't always the root: bar 3 has 55,
    // 60, 64 over a root of 48.
    const int roots[8] = {45, 41, 48, 43, 45, 41, 43, 40};
    for (int bar = 0; bar < 8; ++bar) {
        const float at = 4.0f * bar;
        addChord(loop, &pad, {chords[bar][0], chords[bar][1], chords[bar][2]}, at, 4.0f, 0.12f);
        loop.add(pluck(noteHz(roots[bar]), 1.5f * loop.beat()), at, 0.5f, 0.0f);
        // The fifth, 7 steps above the root, answers on the third beat.
        loop.add(pluck(noteHz(roots[bar] + 7), 1.5f * loop.beat()), at + 2.0f, 0.35f, 0.0f);
    }
    // The lengths add up to 32 beats, the whole loop; a longer tune would wrap onto its own start.
    addTune(loop, &lead, {{76, 1},    {74, 0.5f}, {72, 0.5f}, {69, 2}, {69, 1}, {72, 1}, {77, 1.5f}, {76, 0.5f},
                          {76, 1},    {79, 1},    {76, 1},    {72, 1}, {74, 2}, {71, 1}, {67, 1},    {69, 1},
                          {72, 0.5f}, {76, 0.5f}, {81, 2},    {79, 1}, {77, 1}, {76, 1}, {72, 1},    {74, 1},
                          {76, 0.5f}, {74, 0.5f}, {71, 2},    {68, 1}, {71, 1}, {76, 2}},
            0.0f, 0.3f, 0.25f);
    return loop.finish();
}

// Bright and easy, in D major: plucked arpeggios, a light tune and a soft tick.
std::vector<float> townMusic()
{
    Loop loop(100.0f, 32);
    const int roots[8] = {50, 55, 57, 50, 59, 55, 52, 57};
    const bool minor[8] = {false, false, false, false, true, false, true, false};
    for (int bar = 0; bar < 8; ++bar) {
        const int root = roots[bar];
        const int third = minor[bar] ? 3 : 4;
        // Steps above the root in half beats: up through the fifth and octave to 19, then back
        // down. The third is 15 in a minor bar and 16 in a major one.
        const int pattern[8] = {0, 7, 12, 12 + third, 19, 12 + third, 12, 7};
        for (int k = 0; k < 8; ++k)
            loop.add(pluck(noteHz(root + pattern[k]), 0.5f * loop.beat()), 4.0f * bar + 0.5f * k, 0.22f, -0.45f);
        loop.add(bass(noteHz(root - 12), 1.8f * loop.beat()), 4.0f * bar, 0.35f, 0.0f);
        // The root an octave down plus 7 steps, so the bass also alternates root and fifth.
        loop.add(bass(noteHz(root - 5), 1.8f * loop.beat()), 4.0f * bar + 2.0f, 0.3f, 0.0f);
        for (int k = 0; k < 4; ++k)
            loop.add(hat(300u + static_cast<uint32_t>(bar * 4 + k)), 4.0f * bar + k + 0.5f, 0.08f, 0.5f);
    }
    addTune(loop, &lead,
            {{78, 1}, {81, 1}, {78, 1}, {74, 1}, {79, 1.5f}, {78, 0.5f}, {76, 1}, {74, 1}, {76, 1}, {73, 1},
             {69, 2}, {74, 1}, {78, 1}, {81, 2}, {83, 1},    {81, 1},    {78, 1}, {74, 1}, {79, 1}, {83, 1},
             {81, 1}, {79, 1}, {76, 1}, {79, 1}, {78, 1},    {76, 1},    {73, 2}, {76, 1}, {69, 1}},
            0.0f, 0.22f, 0.3f);
    return loop.finish();
}

// Driving, in D minor: drums, a running bass, stabs and a short call.
std::vector<float> battleMusic()
{
    Loop loop(140.0f, 32);
    const int roots[8] = {38, 38, 46, 48, 38, 38, 43, 45};
    const int chords[8][3] = {{62, 65, 69}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67},
                              {62, 65, 69}, {62, 65, 69}, {55, 58, 62}, {57, 61, 64}};
    // The drums are rendered once and mixed in at each hit, so unlike the hats their repeats are
    // identical.
    const std::vector<float> kick = drum(150.0f, 48.0f, 0.35f, 0.3f, 401);
    const std::vector<float> snare = drum(260.0f, 180.0f, 0.2f, 2.5f, 402);
    const std::vector<float> tom = drum(120.0f, 70.0f, 0.45f, 0.4f, 403);
    for (int bar = 0; bar < 8; ++bar) {
        const float at = 4.0f * bar;
        for (float b : {0.0f, 1.5f, 2.0f})
            loop.add(kick, at + b, 0.7f, 0.0f);
        for (float b : {1.0f, 3.0f})
            loop.add(snare, at + b, 0.35f, 0.1f);
        for (int k = 0; k < 8; ++k)
            loop.add(hat(500u + static_cast<uint32_t>(bar * 8 + k)), at + 0.5f * k, k % 2 ? 0.06f : 0.1f, 0.45f);
        // Only bars 4 and 8 get the fill, four quarter-beat hits on the last beat, which leads
        // into the next half or back to the start.
        if (bar % 4 == 3)
            for (float b : {3.0f, 3.25f, 3.5f, 3.75f})
                loop.add(tom, at + b, 0.4f, -0.3f);
        // Steps above the bar's root, one each half beat.
        const int walk[8] = {0, 0, 12, 0, 7, 0, 12, 10};
        for (int k = 0; k < 8; ++k)
            loop.add(bass(noteHz(roots[bar] + walk[k]), 0.45f * loop.beat()), at + 0.5f * k, 0.4f, 0.0f);
        for (float b : {0.0f, 2.5f})
            addChord(loop, &stab, {chords[bar][0], chords[bar][1], chords[bar][2]}, at + b, 0.4f, 0.1f);
    }
    // The call with its rests fills 16 beats, so the second pass begins exactly where the first
    // ends.
    for (int half = 0; half < 2; ++half)
        addTune(loop, &lead, {{74, 0.5f}, {77, 0.5f}, {76, 0.5f}, {74, 0.5f}, {69, 1},    {72, 0.5f}, {74, 0.5f},
                              {0, 2},     {77, 0.5f}, {79, 0.5f}, {81, 1},    {82, 0.5f}, {81, 0.5f}, {79, 0.5f},
                              {77, 0.5f}, {79, 1},    {76, 1},    {0, 2},     {73, 1},    {76, 1}},
                16.0f * half, 0.2f, 0.3f);
    return loop.finish();
}
