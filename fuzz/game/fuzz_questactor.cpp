// A quest's record of its actor from a damaged or hostile save or message,
// read into a running game of the sample adventure. A read either makes an
// actor, whose record writes whole and reads back as the same monster, or
// makes none; nothing it reads is left in the game. The first byte picks the
// file version (37, 38, 40 or 41) and whether the stream is bit-packed.
#include <cstddef>
#include <cstdint>

#include "fuzz/game/SampleGame.h"
#include "game/actors/Actor.h"
#include "game/server/Game.h"

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    if (size < 1 || size > 65536)
        return 0;
    static const int kVersions[] = {37, 38, 40, 41};
    const int version = kVersions[data[0] & 3];
    const bool packed = (data[0] & 4) != 0;
    PackedData record;
    readInput(record, data + 1, size - 1, packed);
    const int entities = gGame->countEntities();
    Actor* actor = Actor::readQuestRecord(record, version);
    fuzzCheck(gGame->countEntities() == entities);
    if (!actor)
        return 0;
    fuzzCheck(!record.isBad());
    PackedData again;
    again.packed = packed;
    actor->writeQuestRecord(again);
    fuzzCheck(!again.isBad());
    again.rewind();
    Actor* copy = Actor::readQuestRecord(again, Actor::kQuestRecordFullVersion);
    fuzzCheck(copy != nullptr);
    fuzzCheck(copy->getMonsterType() == actor->getMonsterType());
    fuzzCheck(copy->getStat(kCharacterStatLevel) == actor->getStat(kCharacterStatLevel));
    fuzzCheck(copy->getRarity() == actor->getRarity());
    fuzzCheck(copy->getNameSeed() == actor->getNameSeed());
    delete copy;
    delete actor;
    return 0;
}
