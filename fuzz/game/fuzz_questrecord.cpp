// The quest record from a damaged or hostile save or message, over a small
// quest database: the network and file forms (named and numbered references)
// and the server quest's world record. What a read accepts is shown, written
// back and read again. The first byte picks the form, the encoding and the
// save version; the rest is the stream.
#include <cstddef>
#include <cstdint>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "fuzz/game/FuzzDatabase.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"

namespace {

// QuestBase holds the fields the quests share and is marked BaseOnly; the ten quests under it
// differ mainly in QuestType. Greymaw is a unique monster based on the normal Wolf, so a goal can
// name either rarity.
const char kDatabase[] = R"(
GameSystem
{
    XpMultMonsterNormal 1
    XpMultMonsterUnique 4
    MoneyChance 50
    MinMoneyPerLevel 2
    MaxMoneyPerLevel 8
    MonsterUniqueColor Gold
    MaxRecruits 2
    DifficultyTimeMultAverage 1
}
Beasts { Type MonsterArchetype SpawnChance 4 QuestItemName "$$Pelt$$" }
Wolf { Type MonsterType Archetype Beasts Rarity Normal Name "$$Wolf$$" PluralName "$$Wolves$$" }
Greymaw { Type MonsterType Archetype Beasts Base Wolf Rarity Unique Name "$$Greymaw$$" BaseMonsterType Wolf }
QuestBase { Type Quest BaseOnly 1 XpMinRewardPerMonster 5 XpMaxRewardPerMonster 9 MoneyRewardMinMultiplier 1
            MoneyRewardMaxMultiplier 2 MinCountMult 1 MaxCountMult 3 MinTime 60 MaxTime 120 TitleList TitleA
            TextList TextA NeedsMonsterType 1 ReturnNpcType Steward NeedNpcType None }
QKill { Base QuestBase QuestType KillMonsters NeedRandomNpcName 1 }
QRecruit { Base QuestBase QuestType Recruit MinLevelChange -2 MaxLevelChange 2 }
QGroup { Base QuestBase QuestType KillMonsterGroup }
QMonsterQuest { Base QuestBase QuestType MonsterQuest }
QPlague { Base QuestBase QuestType Plague }
QTownAttack { Base QuestBase QuestType TownAttack }
QKidnapping { Base QuestBase QuestType Kidnapping }
QPelts { Base QuestBase QuestType MonsterQuestItem }
QSiege { Base QuestBase QuestType Siege MinCount 2 MaxCount 4 MonsterType Wolf }
QTutorial { Base QuestBase QuestType TutorialInvestigateHouse }
)";

constexpr int kNamedVersion = GameDefinitions::kFirstNamedRefVersion;

bool setUp()
{
    // Lines are expected by the thousand; only a crash or a sanitizer report counts.
    setReportSink([](int, const String&) {});
    ColorSystem::create();
    RandomSystem::create();
    createFuzzDefinitions(kDatabase, sizeof(kDatabase) - 1, -1);
    return true;
}

// Asks for the quest's texts and figures first, then changes it: a kill, progress raised by the
// whole target count, and the goals completed. What the caller writes afterwards is therefore the
// changed quest, not the one that was read.
void show(Quest& quest)
{
    quest.getTitle(true, Position());
    quest.getTitle(false, Position(0, Vector2()));
    quest.getProgressText(true);
    quest.getProgressText(false);
    quest.getMonsterName(true, true, 1, true, quest.targetCount);
    quest.getItemName(quest.targetCount);
    quest.getLevelName(false, true);
    for (const QuestGoal& goal : quest.goals)
        quest.getKillLine(goal);
    quest.isComplete();
    quest.hasProgress();
    quest.getScore();
    quest.getTimeLeft(Time());
    quest.onKill(gGameDefinitions->getMonsterType(0), 0);
    quest.addProgress(quest.targetCount);
    quest.completeGoals();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size < 1 || size > 65536)
        return 0;
    const uint8_t form = data[0];
    const bool packed = (form & 1) != 0;
    const bool fileForm = (form & 2) != 0;
    const bool world = (form & 4) != 0;
    const bool rebuild = (form & 8) != 0;
    // Bit 16 wins over bit 32: forms 16 and 48 both read as the version just before named
    // references, 32 as version 5 and 0 as version 60.
    const int version = (form & 16) != 0 ? kNamedVersion - 1 : (form & 32) != 0 ? 5 : 60;

    PackedData stream;
    stream.packed = packed;
    stream.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    stream.rewind();
    // The game state sends quests as parameters of its object.
    const bool objectMode = (form & 128) != 0;
    if (objectMode)
        stream.startObjectRead(nullptr, true);

    Quest quest;
    quest.heldCopy = (form & 64) != 0;
    // The world reader reports success itself; readPackedData is judged by the stream, so the
    // comma runs it first and then takes the bad flag.
    const bool read = world ? quest.readFromWorld(version, stream)
                            : (quest.readPackedData(stream, rebuild, fileForm, version), !stream.isBad());
    // Comes before the early return, so that the object is freed for a refused record too.
    if (objectMode) {
        stream.clearObjectMode();
        delete stream.releaseObject();
    }
    if (!read)
        return 0;
    show(quest);

    // What was accepted writes and reads back in every form.
    for (bool asFile : {false, true}) {
        PackedData back;
        back.packed = packed;
        // With world set, asFile is not consulted and both passes write the same form.
        if (world)
            quest.writeToWorld(back);
        else
            quest.writePackedData(back, asFile);
        back.rewind();
        Quest again;
        if (world)
            static_cast<void>(again.readFromWorld(60, back));
        else
            again.readPackedData(back, true, asFile, 60);
        show(again);
        // The copy takes the merge and the finish, so quest itself is not finished before the
        // second pass writes it.
        Quest copy;
        copy.heldCopy = true;
        copy.copyFrom(&again);
        copy.mergeProgress(&quest);
        copy.finish();
    }
    return 0;
}

#ifdef GRIMVALE_WRITE_QUEST_SEEDS
// The seed corpus, from the writers: each file is the form byte and a record.
#include <fstream>
#include <string>

namespace {

// Lays a file out as the fuzz entry takes it: the form byte first, the record from the second byte
// on. The form must agree with how the stream was written, since the fuzz entry learns the
// encoding from it alone.
void writeSeed(const std::string& folder, const char* name, uint8_t form, const PackedData& stream)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(static_cast<char>(form));
    out.write(stream.getData(), stream.getSize());
}

} // namespace

void writeQuestRecordSeeds(const std::string& folder)
{
    static const bool ready = setUp();
    (void)ready;
    // Makes a heap quest that the caller must delete. The target and both goals are in place
    // before setupTargets runs; the second goal is given a count of 1, and the first keeps the
    // count it starts with.
    auto started = [](const char* definition) {
        Quest* quest = new Quest();
        quest->start(4, 0x1234u, gDatabase->findEntry(definition), Time(), 1, nullptr);
        quest->setTarget(gGameDefinitions->findMonsterType("Wolf"));
        quest->goals.resize(2);
        quest->goals[0].monsterType = gGameDefinitions->findMonsterType("Greymaw");
        quest->goals[1].monsterType = gGameDefinitions->findMonsterType("Wolf");
        quest->goals[1].count = 1;
        quest->setupTargets();
        return quest;
    };
    Quest* kill = started("QKill");
    // Bit 1 is packed and bit 2 the file form, as in the fuzz entry; adding 8 asks for the
    // rebuild, so kill_3 begins with byte 11.
    for (uint8_t form : {0, 1, 2, 3}) {
        PackedData s;
        s.packed = (form & 1) != 0;
        kill->writePackedData(s, (form & 2) != 0);
        writeSeed(folder, (std::string("kill_") + std::to_string(form)).c_str(), form | 8, s);
    }
    // A file of version 37 numbers its monster types.
    {
        PackedData s;
        kill->writePackedData(s, false);
        // Written field by field, in the order the reader takes them. Its form is 2 + 8 + 16 = 26:
        // file form, rebuild, and the version just before named references.
        PackedData old;
        old.writeInt(kill->level, 32);
        old.writeUInt(kill->seed, 32);
        old.writeInt(kill->progress, 32);
        old.writeInt(kill->getDefinitionIndex(), 32);
        kill->startTime.write(old);
        old.writeInt(kill->gameQuestIndex, 32);
        old.writeBool(false);
        old.writeBool(true);
        old.writeInt(kill->targetMonster->typeIndex, 32);
        old.beginWriteArray(kill->goals.count());
        for (const QuestGoal& goal : kill->goals) {
            old.writeInt(goal.monsterType->typeIndex, 32);
            old.writeInt(goal.count, 32);
        }
        writeSeed(folder, "kill_version37", 2 | 8 | 16, old);
    }
    // Never started, so its record carries the defaults of a new quest.
    Quest empty;
    {
        PackedData s;
        empty.writePackedData(s, true);
        writeSeed(folder, "empty", 2 | 8, s);
    }
    // QKill is not listed because it has its own seeds above. Each of these nine gives one world
    // seed and one packed network seed.
    for (const char* definition : {"QRecruit", "QGroup", "QMonsterQuest", "QPlague", "QTownAttack", "QKidnapping",
                                   "QPelts", "QSiege", "QTutorial"}) {
        Quest* quest = started(definition);
        quest->position = Position(0, Vector2(50.0f, 60.0f));
        quest->victims.resize(1);
        PackedData s;
        quest->writeToWorld(s);
        // The victims' entities are gone, so the writer leaves them out: add one by hand.
        if (quest->type == kQuestTypePlague) {
            // Replaces the whole record in s: the quest's file form, then six values by hand.
            PackedData v;
            quest->writePackedData(v, true);
            v.writeInt(0, 32);
            v.writeFloat(1.0f);
            v.writeInt(1, 32);
            v.writeInt(-1, 32);
            v.writeInt(2, 32);
            v.writeBool(false);
            s = v;
        }
        // Form 6 is a world record with the packed bit clear; the network seed below uses 9,
        // packed with rebuild.
        writeSeed(folder, (std::string("world_") + definition).c_str(), 2 | 4, s);
        PackedData n;
        n.packed = true;
        quest->writePackedData(n, false);
        writeSeed(folder, (std::string("net_") + definition).c_str(), 1 | 8, n);
        delete quest;
    }
    // The game state's form: the network record as the parameters of an object.
    {
        // The object is opened before the quest is written, with the same true that the fuzz entry
        // passes to startObjectRead. Form 137 is 128 + 8 + 1: object, rebuild, packed.
        PackedData s;
        s.packed = true;
        s.startObject(nullptr, true);
        kill->writePackedData(s, false);
        s.finishObject(true);
        delete s.releaseObject();
        writeSeed(folder, "kill_object", 1 | 8 | 128, s);
    }
    delete kill;
}
#endif
