// soundgen ASSETS: writes the sample sounds (waves, oggs, sound banks and the
// town's level bank) under ASSETS/Sounds/ and the music loops under ASSETS/Music/.
#include <cstdio>

#include "tools/soundgen/SampleSounds.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen ASSETS\n");
        return 2;
    }
    return writeSampleSounds(argv[1]) ? 0 : 1;
}
