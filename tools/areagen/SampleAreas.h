// The sample area files: block sets painted from a few rules, written through
// the area writer. Shared by the generator, the tests and the benchmarks.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class AreaResource;

// Outdoor kinds are for the full-grid layout: open inner sides, and every border side
// closed or a bottleneck. Underground kinds are for the connected layout: every side
// open or closed, and bottlenecks on each side.
enum class SampleAreaKind { Town, Forest, Moor, Barrow, Cellar };
bool isUnderground(SampleAreaKind kind);

struct SampleAreaFile {
    String path; // below the asset folder
    SampleAreaKind kind;
    uint32_t seed; // of the painting
    // An underground area with a warden's hall: its warden keeps a seal shut.
    bool wardensHall = false;
};

const Array<SampleAreaFile>& sampleAreaFiles();

// A new area of that file with blocks of the given size.
AreaResource* makeSampleArea(const SampleAreaFile& file, int blockTileWidth, int blockTileHeight);
