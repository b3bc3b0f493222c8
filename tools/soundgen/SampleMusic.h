// The sample music: three loops of original phrases, synthesised here,
// stereo at 44,100 Hz, each ending where it begins (notes that ring past
// the end sound again at the start).
#pragma once

#include <vector>

constexpr int kMusicRate = 44100;

// Interleaved left and right samples.
std::vector<float> themeMusic();
std::vector<float> townMusic();
std::vector<float> battleMusic();
