// Sound banks and level sound banks from a damaged or hostile source: both
// readers read the same text to its end, and a level bank's records then run
// their random-sound steps.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "sound/SoundResources.h"

volatile float gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    TokenParser parser;
    parser.setText(data, static_cast<int>(size), true);
    SoundBankResource bank;
    bank.read(parser);
    gSink = bank.getMinDist() + bank.getMaxDist() + bank.getVolume() + bank.getPitch() +
            static_cast<float>(bank.getNumSounds());

    TokenParser again;
    again.setText(data, static_cast<int>(size), true);
    LevelSoundBankResource level;
    level.read(again);
    for (int i = 0; i < 4; ++i)
        level.update(0.5f);
    gSink = gSink + static_cast<float>(level.getNumSounds() + level.getBaseSoundName().length());
    return 0;
}
