// Ogg Vorbis bytes from samples, through libvorbisenc: the sample set's oggs
// and the files the tests and fuzz seeds need (any channel count).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Interleaved samples in [-1, 1] of that many channels; empty when the
// encoder refuses the channel count or rate. The same samples always give
// the same bytes.
std::string encodeOgg(const std::vector<float>& interleaved, int channels, int rate, float quality = 0.4f,
                      uint32_t serial = 0x47564d31u);
