// The quest's record in save files and messages: the core it is rebuilt from
// and the state that changes while it runs.
#include <cmath>

#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/defs/QuestDefinition.h"

namespace {

// With no game definitions loaded, a placeholder of the same shape is still written: a string in a
// file, the number -1 in a message. The reader consumes one reference here whatever happens, so
// skipping it would shift the fields that follow.
void writeRef(const MonsterType* monsterType, bool fileForm, PackedData& stream)
{
    if (gGameDefinitions)
        gGameDefinitions->writeMonsterTypeRef(monsterType, fileForm, stream);
    else if (fileForm)
        stream.writeString(String());
    else
        stream.writeInt(-1, 32);
}

MonsterType* readRef(PackedData& stream, bool fileForm, int version)
{
    if (gGameDefinitions)
        return gGameDefinitions->readMonsterTypeRef(stream, fileForm, version);
    // The value is dropped because nothing can resolve it, but it must still be consumed in the
    // form it was written in: a string in files from kFirstNamedRefVersion on, otherwise a 32-bit
    // number.
    if (fileForm && version >= GameDefinitions::kFirstNamedRefVersion)
        stream.readString();
    else
        stream.readInt(32);
    return nullptr;
}

// The record's goals, held until the whole record has been read.
struct ReadGoal {
    MonsterType* monsterType = nullptr;
    int32_t count = 0;
};

} // namespace

// The order and widths here must match readPackedData field by field, since the stream carries no
// field names for the reader to check against.
void QuestBase::writePackedData(PackedData& stream, bool fileForm) const
{
    stream.writeInt(level, 32);
    stream.writeUInt(seed, 32);
    stream.writeInt(progress, 32);
    stream.writeInt(getDefinitionIndex(), 32);
    startTime.write(stream);
    stream.writeInt(gameQuestIndex, 32);
    stream.writeBool(failed);
    if (fileForm) {
        // A file gets a flag first, and a target without a database entry is stored as absent. On
        // reading, an absent target leaves the one that init set up.
        const bool named = targetMonster && targetMonster->entry;
        stream.writeBool(named);
        if (named)
            writeRef(targetMonster, true, stream);
    } else {
        writeRef(targetMonster, false, stream);
    }
    stream.beginWriteArray(goals.count());
    for (const QuestGoal& goal : goals) {
        writeRef(goal.monsterType, fileForm, stream);
        stream.writeInt(goal.count, 32);
    }
    stream.endWriteArray();
}

// The record is read into locals first and applied only once it has been read whole. False covers
// a bad stream as well as a record that needs no rebuild, so a caller must ask the stream which of
// the two it was.
bool QuestBase::readPackedData(PackedData& stream, bool rebuild, bool fileForm, int version)
{
    const int32_t newLevel = stream.readInt(32);
    const uint32_t newSeed = stream.readUInt(32);
    const int32_t newProgress = stream.readInt(32);
    const int32_t definitionIndex = stream.readInt(32);
    Time newStartTime;
    newStartTime.read(stream);
    const int32_t newGameQuestIndex = stream.readInt(32);
    if (stream.isBad())
        return false;
    if (!std::isfinite(newStartTime.seconds)) {
        stream.markBad("quest start time");
        return false;
    }
    // Progress only counts up from zero; a negative one would make the
    // spawning loops (targetCount - progress) run for billions of rounds.
    if (newProgress < 0) {
        stream.markBad("quest progress");
        return false;
    }
    DatabaseEntry* entry = nullptr;
    // An index of -1 stands for no definition and goes on to init as a null entry.
    if (definitionIndex != -1) {
        entry = gDatabase ? gDatabase->getEntry(definitionIndex) : nullptr;
        if (!entry || !gGameDefinitions || !gGameDefinitions->getQuestDefinitionOfEntry(entry)) {
            // Another database's quest: nothing of it can be shown.
            stream.markBad("quest definition");
            reset();
            return false;
        }
    }

    const bool newFailed = stream.readBool();
    bool targetPresent = true;
    if (fileForm)
        targetPresent = stream.readBool();
    MonsterType* newTarget = targetPresent ? readRef(stream, fileForm, version) : nullptr;
    const int goalCount = stream.beginReadArray();
    // Checked before the array is sized, so a large bad count cannot ask for a huge allocation.
    if (goalCount > kMaxGoals) {
        stream.markBad("quest goal count");
        return false;
    }
    Array<ReadGoal> newGoals(static_cast<size_t>(goalCount));
    for (ReadGoal& goal : newGoals) {
        goal.monsterType = readRef(stream, fileForm, version);
        goal.count = stream.readInt(32);
    }
    stream.endReadArray();
    if (stream.isBad())
        return false;

    gameQuestIndex = newGameQuestIndex;
    const bool changed = init(newLevel, newSeed, entry, newStartTime, newProgress);
    // Assigned after init, so the recorded values stand whatever init left in these fields.
    progress = newProgress;
    failed = newFailed;
    if (targetPresent)
        targetMonster = newTarget;
    // Goals are replaced only when their number differs. Otherwise just the kind and count are
    // overwritten, and what init put in the other fields stays.
    if (goals.count() != goalCount) {
        goals.clear();
        goals.resize(static_cast<size_t>(goalCount));
    }
    for (size_t i = 0; i < goals.size(); ++i) {
        QuestGoal& goal = goals[i];
        goal.monsterType = newGoals[i].monsterType;
        goal.count = newGoals[i].count;
        // Rarity is not in the record, so it is derived from the kind. An ordinary or missing kind
        // leaves the rarity as it was.
        if (goal.monsterType && goal.monsterType->isUnique())
            goal.rarity = kMonsterRarityUnique;
        else if (goal.monsterType && goal.monsterType->isLegend())
            goal.rarity = kMonsterRarityLegend;
    }
    if (!changed || !rebuild)
        return false;
    // Passing true for loading makes setupByType skip the choices and the start checks and go
    // straight to spawning, so the goals just read are kept.
    rollDetails(false);
    setupByType(true, nullptr);
    setupTargets();
    return true;
}
