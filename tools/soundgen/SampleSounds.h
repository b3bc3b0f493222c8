// The sample sound set, synthesised here: the interface sounds, the waves the
// sample database and the server game name, the combat banks and the town's
// level bank with its ambience (mono, 22,050 Hz, 16 bits), the oggs they name
// (mono, 22,050 Hz) and the music loops (stereo, 44,100 Hz).
#pragma once

#include <string>
#include <vector>

constexpr int kSampleRate = 22050;

struct SampleWave {
    const char* path;
    std::vector<float> (*make)();
};

// An Ogg Vorbis file of the set: interleaved samples of that many channels.
struct SampleOgg {
    const char* path;
    int channels;
    int rate;
    std::vector<float> (*make)();
};

// A text file of the set: a sound bank or a level sound bank.
struct SampleText {
    std::string path;
    std::string text;
};

const std::vector<SampleWave>& sampleWaves();
const std::vector<SampleText>& sampleTexts();
const std::vector<SampleOgg>& sampleOggs();
// Every file under the asset folder; false, with a line on stderr, when one cannot be written.
bool writeSampleSounds(const std::string& assets);
