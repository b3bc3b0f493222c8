// A quest's record of its actor from a damaged or hostile save or message,
// read into a running game of the sample adventure. A read either makes an
// actor, whose record writes whole and reads back as the same monster, or
// makes none; nothing it reads is left in the game. The first byte picks the
// file version (37, 38, 40 or 41) and whether the stream is bit-packed.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "game/actors/Actor.h"
#include "game/world/Game.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GameServices services(GameServices::defaultContent(), true);
    setReportSink([](int, const String&) {});
    static bool started = gServerSystem->startGame(false, 0, 0, 0, 0, "World", String());
    check(started);
    if (size < 1 || size > 65536)
        return 0;
    static const int kVersions[] = {37, 38, 40, 41};
    const int version = kVersions[data[0] & 3];
    const bool packed = (data[0] & 4) != 0;
    PackedData record;
    record.packed = packed;
    record.setQuiet(true);
    record.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    record.rewind();
    const int entities = gGame->countEntities();
    Actor* actor = Actor::readQuestRecord(record, version);
    check(gGame->countEntities() == entities);
    if (!actor)
        return 0;
    check(!record.isBad());
    PackedData again;
    again.packed = packed;
    actor->writeQuestRecord(again);
    check(!again.isBad());
    again.rewind();
    Actor* copy = Actor::readQuestRecord(again, Actor::kQuestRecordFullVersion);
    check(copy != nullptr);
    check(copy->getMonsterType() == actor->getMonsterType());
    check(copy->getStat(kCharacterStatLevel) == actor->getStat(kCharacterStatLevel));
    check(copy->getRarity() == actor->getRarity());
    check(copy->getNameSeed() == actor->getNameSeed());
    delete copy;
    delete actor;
    return 0;
}
