// The sample sound set, synthesised here: the interface sounds, the waves the
// sample database and the server game name, the combat banks and the town's
// level bank with its ambience. Mono, 22,050 Hz, 16 bits.
#pragma once

#include <string>
#include <vector>

constexpr int kSampleRate = 22050;

struct SampleWave {
    const char* path;
    std::vector<float> (*make)();
};

// A text file of the set: a sound bank or a level sound bank.
struct SampleText {
    std::string path;
    std::string text;
};

const std::vector<SampleWave>& sampleWaves();
const std::vector<SampleText>& sampleTexts();
// Every file under the asset folder; false, with a line on stderr, when one cannot be written.
bool writeSampleSounds(const std::string& assets);
