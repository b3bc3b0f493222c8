// The sample area files: block sets painted from a few rules, written through
// the area writer. Shared by the generator, the tests and the benchmarks.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class AreaResource;

enum class SampleAreaKind {
    Ground, // for the full-grid layout: open inner sides, every border side closed or a bottleneck
    Cave,   // for the connected layout: every side open or closed, bottlenecks on each side
};

struct SampleAreaFile {
    String path; // below the asset folder
    SampleAreaKind kind;
};

const Array<SampleAreaFile>& sampleAreaFiles();

// A new area of that kind with blocks of the given size.
AreaResource* makeSampleArea(SampleAreaKind kind, int blockTileWidth, int blockTileHeight);
