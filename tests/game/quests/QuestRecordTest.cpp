// The quest record in its file and network forms.
#include <cmath>
#include <limits>
#include <memory>

#include "engine/data/PackedDataObject.h"
#include "tests/game/quests/QuestFixture.h"

namespace {

// Lies past 38, so a file record read with it has names for its monster types. The tests that
// depend on an older or exact version pass their own number instead.
constexpr int kVersion = 60;

// Writes the quest and rewinds, so the caller can read the result from its first field. The same
// fileForm must go to readPackedData, because the record itself does not say which form it has.
PackedData written(const QuestBase& quest, bool fileForm, bool packed)
{
    PackedData stream;
    stream.packed = packed;
    quest.writePackedData(stream, fileForm);
    stream.rewind();
    return stream;
}

// The record's fields in their order, written by hand. The target and goal
// references are list indices (network form, and files before version 38) or
// entry names.
struct RawRecord {
    int level = 5;
    uint32_t seed = 77;
    int progress = 0;
    int definitionIndex = -1;
    float startSeconds = 0.0f;
    int gameQuestIndex = 2;
    bool failed = false;
    bool fileForm = false;
    bool named = false;
    // The flag itself goes into the stream in the file form alone, but false leaves out the target
    // in both forms. A network record therefore keeps this true and says "no target" with index
    // -1.
    bool targetPresent = true;
    int targetIndex = -1;
    String targetName;
    // Written as it stands, even when it is out of range. The loop in write() then repeats one and
    // the same goal that many times, and a negative count gives a bare count with no goals after
    // it.
    int goalCount = 0;
    int goalIndex = -1;
    String goalName;
    int goalKills = 0;

    PackedData write() const
    {
        PackedData s;
        s.writeInt(level, 32);
        s.writeUInt(seed, 32);
        s.writeInt(progress, 32);
        s.writeInt(definitionIndex, 32);
        // These three integers and the float after them make up the start time, the span that
        // Time::read takes in one call. Leaving one out would shift every later field.
        s.writeInt(0, 32);
        s.writeInt(0, 32);
        s.writeInt(0, 32);
        s.writeFloat(startSeconds);
        s.writeInt(gameQuestIndex, 32);
        s.writeBool(failed);
        if (fileForm)
            s.writeBool(targetPresent);
        if (targetPresent) {
            if (named)
                s.writeString(targetName);
            else
                s.writeInt(targetIndex, 32);
        }
        s.beginWriteArray(goalCount);
        for (int i = 0; i < goalCount; ++i) {
            if (named)
                s.writeString(goalName);
            else
                s.writeInt(goalIndex, 32);
            s.writeInt(goalKills, 32);
        }
        s.rewind();
        return s;
    }
};

} // namespace

// Reads the empty record field by field to pin down its layout, then rewinds the same stream and
// feeds it to a running quest, which must lose its definition, target, progress and failure.
TEST_F(QuestTest, AResetQuestWritesTheEmptyRecordAndReadingItEmptiesAQuest)
{
    for (bool fileForm : {false, true}) {
        SCOPED_TRACE(fileForm ? "file form" : "network form");
        Quest empty;
        // The index and the start time are given values of their own because an empty record still
        // carries them: 4 must come out of the stream here and end up in the emptied quest below.
        empty.gameQuestIndex = 4;
        empty.startTime.setSeconds(90.0f);
        PackedData stream = written(empty, fileForm, false);
        EXPECT_EQ(stream.readInt(32), -1);
        EXPECT_EQ(stream.readUInt(32), 0u);
        EXPECT_EQ(stream.readInt(32), 0);
        EXPECT_EQ(stream.readInt(32), -1);
        Time start;
        start.read(stream);
        EXPECT_TRUE(start == empty.startTime);
        EXPECT_EQ(stream.readInt(32), 4);
        EXPECT_FALSE(stream.readBool());
        // The one place where the two empty forms differ. A file stores a false flag and no target
        // after it, while the network form stores the index -1.
        if (fileForm)
            EXPECT_FALSE(stream.readBool());
        else
            EXPECT_EQ(stream.readInt(32), -1);
        EXPECT_EQ(stream.beginReadArray(), 0);
        EXPECT_TRUE(stream.isReadWhole());

        std::unique_ptr<Quest> quest(startQuestOn("QuestCullTheWolves", "GreyWolf"));
        quest->progress = 2;
        quest->failed = true;
        stream.rewind();
        // False does not mean a failed read here. The result tells whether the quest was built
        // anew, and a record without a definition builds nothing.
        EXPECT_FALSE(quest->readPackedData(stream, true, fileForm, kVersion));
        EXPECT_FALSE(quest->isActive());
        EXPECT_EQ(quest->definition, nullptr);
        EXPECT_EQ(quest->targetMonster, nullptr);
        EXPECT_EQ(quest->progress, 0);
        EXPECT_FALSE(quest->failed);
        EXPECT_EQ(quest->gameQuestIndex, 4);
    }
}

// The first read builds the client's quest and returns true. The second finds the same quest
// already there, returns false and still takes the changed progress, 4 in place of 2. Both forms
// are tried packed and unpacked.
TEST_F(QuestTest, ARecordReadTwiceRebuildsOnce)
{
    for (bool fileForm : {false, true}) {
        for (bool packed : {false, true}) {
            std::unique_ptr<Quest> server(startQuestOn("QuestCullTheWolves", "GreyWolf"));
            server->progress = 2;
            Quest client;
            PackedData first = written(*server, fileForm, packed);
            EXPECT_TRUE(client.readPackedData(first, true, fileForm, kVersion));
            server->progress = 4;
            PackedData second = written(*server, fileForm, packed);
            EXPECT_FALSE(client.readPackedData(second, true, fileForm, kVersion));
            EXPECT_EQ(client.progress, 4);
            EXPECT_EQ(client.targetMonster, monster("GreyWolf"));
            EXPECT_EQ(client.targetCount, server->targetCount);
            EXPECT_TRUE(second.isReadWhole());
        }
    }
}

// Versions 37 and 38 stand on either side of the change: the same monsters are given once as type
// indices and once as names, and both records must lead to the same types.
TEST_F(QuestTest, FilesNameMonsterTypesFromVersion38)
{
    const int cull = entry("QuestCullTheWolves")->getIndex();
    const MonsterType* wolf = monster("GreyWolf");
    const MonsterType* greymaw = monster("OldGreymaw");

    RawRecord old;
    old.definitionIndex = cull;
    old.fileForm = true;
    // A reference by number is the monster type's typeIndex, not the index of its database entry,
    // which is what definitionIndex holds.
    old.targetIndex = wolf->typeIndex;
    old.goalCount = 1;
    old.goalIndex = greymaw->typeIndex;
    old.goalKills = 1;
    Quest fromOld;
    PackedData oldStream = old.write();
    fromOld.readPackedData(oldStream, true, true, 37);
    EXPECT_TRUE(oldStream.isReadWhole());
    EXPECT_EQ(fromOld.targetMonster, wolf);
    ASSERT_EQ(fromOld.goals.count(), 1);
    EXPECT_EQ(fromOld.goals[0].monsterType, greymaw);
    // The record gives a goal no more than a reference and a kill count, so the rarity has to be
    // filled in by the reader.
    EXPECT_EQ(fromOld.goals[0].rarity, kMonsterRarityUnique);

    RawRecord named = old;
    named.named = true;
    // Spelled in lower case on purpose: the lookup must find GreyWolf whatever the case of the
    // name.
    named.targetName = "greywolf";
    named.goalName = "OldGreymaw";
    Quest fromNamed;
    PackedData namedStream = named.write();
    fromNamed.readPackedData(namedStream, true, true, 38);
    EXPECT_TRUE(namedStream.isReadWhole());
    EXPECT_EQ(fromNamed.targetMonster, wolf);
    EXPECT_EQ(fromNamed.goals[0].monsterType, greymaw);

    // The file form writes names, whatever version it is read with later.
    std::unique_ptr<Quest> quest(startQuestOn("QuestCullTheWolves", "GreyWolf"));
    PackedData file = written(*quest, true, false);
    Quest back;
    EXPECT_TRUE(back.readPackedData(file, true, true, kVersion));
    EXPECT_EQ(back.targetMonster, wolf);
}

TEST_F(QuestTest, AGoalOfTheSameCountKeepsItsRarity)
{
    std::unique_ptr<Quest> quest(startQuest("TestMonsterQuest"));
    quest->goals.resize(1);
    // Rarity and required are not part of the record. Values that a fresh goal would not have show
    // whether the read updates the goal in place or replaces it.
    quest->goals[0].rarity = kMonsterRarityLegend;
    quest->goals[0].required = 4;
    PackedData same;
    {
        Quest writer;
        // The writer takes the level, seed, definition and start time of the quest that will read
        // it. That makes the record describe the same quest, so the read returns false and leaves
        // the goals standing.
        writer.start(quest->level, quest->seed, entry("TestMonsterQuest"), quest->startTime, 0, nullptr);
        writer.goals.resize(1);
        writer.goals[0].monsterType = monster("MarshHound");
        writer.goals[0].count = 2;
        same = written(writer, false, true);
    }
    EXPECT_FALSE(quest->readPackedData(same, true, false, 0));
    EXPECT_EQ(quest->goals[0].monsterType, monster("MarshHound"));
    EXPECT_EQ(quest->goals[0].count, 2);
    EXPECT_EQ(quest->goals[0].rarity, kMonsterRarityLegend);
    EXPECT_EQ(quest->goals[0].required, 4);

    // Another count replaces every goal.
    RawRecord two;
    two.level = quest->level;
    two.seed = quest->seed;
    two.definitionIndex = entry("TestMonsterQuest")->getIndex();
    two.goalCount = 2;
    two.goalIndex = monster("GreyWolf")->typeIndex;
    PackedData twoStream = two.write();
    quest->readPackedData(twoStream, false, false, 0);
    ASSERT_EQ(quest->goals.count(), 2);
    // With two goals in the record and one in the quest, the old goal is not kept and extended.
    // Goal 0 also falls back to normal rarity and 0 required, losing the legend and the 4 set
    // above.
    EXPECT_EQ(quest->goals[0].rarity, kMonsterRarityNormal);
    EXPECT_EQ(quest->goals[0].required, 0);
}

// Each damaged record must mark the stream bad and report exactly one line. The quest stays as it
// was, except when the definition cannot be used: then it is emptied.
TEST_F(QuestTest, DamagedRecordsFailTheStreamAndLeaveTheQuest)
{
    const int cull = entry("QuestCullTheWolves")->getIndex();
    struct Case {
        const char* what;
        RawRecord record;
        bool empties; // the quest is emptied rather than kept
    };
    RawRecord base;
    base.definitionIndex = cull;
    Case cases[] = {
        {"too many goals", base, false},
        {"a definition that is no quest", base, true},
        {"an unknown definition index", base, true},
        {"a start time that is no number", base, false},
        {"a negative goal count", base, false},
        {"a negative progress", base, false},
    };
    cases[0].record.goalCount = QuestBase::kMaxGoals + 1;
    // The index belongs to a real entry of another kind, so finding the entry is not enough; the
    // reader must also check that it is a quest.
    cases[1].record.definitionIndex = entry("GreyWolf")->getIndex();
    cases[2].record.definitionIndex = 0x7fff0000;
    cases[3].record.startSeconds = std::numeric_limits<float>::quiet_NaN();
    cases[4].record.goalCount = -3;
    cases[5].record.progress = -0x7ff00000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Quest> quest(startQuestOn("QuestCullTheWolves", "GreyWolf"));
        // The damaged records hold a progress of 0 or below, so a 1 after the read proves that
        // nothing was taken over before the fault was found.
        quest->progress = 1;
        PackedData stream = c.record.write();
        ReportCapture capture;
        EXPECT_FALSE(quest->readPackedData(stream, true, false, 0));
        EXPECT_TRUE(stream.isBad());
        EXPECT_EQ(capture.lines().count(), 1);
        EXPECT_EQ(quest->isActive(), !c.empties);
        if (!c.empties) {
            EXPECT_EQ(quest->progress, 1);
        }
    }

    // A record cut short anywhere fails without touching the quest.
    std::unique_ptr<Quest> source(startQuestOn("QuestCullTheWolves", "GreyWolf"));
    source->goals.resize(2);
    PackedData whole = written(*source, true, false);
    // Tries every length short of the whole. The last argument of append is the index of the last
    // byte, so a size of 3 copies bytes 0 to 2, and size 0 must skip the call.
    for (int size = 0; size < whole.getSize(); ++size) {
        PackedData cut;
        if (size > 0)
            cut.append(whole, 0, size - 1);
        cut.rewind();
        // A quest of another definition than the record's, so even a partly applied record would
        // show in the check of the definition.
        std::unique_ptr<Quest> quest(startQuest("QuestLostPilgrim"));
        ReportCapture quiet;
        quest->readPackedData(cut, true, true, kVersion);
        EXPECT_TRUE(cut.isBad()) << size;
        EXPECT_EQ(quest->definition->getDefinition(), entry("QuestLostPilgrim")) << size;
    }

    // References that name nothing read as none.
    RawRecord unknown = base;
    // An index outside the monster types, on either side, is not damage: the stream stays good and
    // the reference becomes null.
    unknown.targetIndex = 100000;
    unknown.goalCount = 1;
    unknown.goalIndex = -5;
    Quest quest;
    PackedData stream = unknown.write();
    quest.readPackedData(stream, true, false, 0);
    EXPECT_FALSE(stream.isBad());
    EXPECT_EQ(quest.targetMonster, nullptr);
    EXPECT_EQ(quest.goals[0].monsterType, nullptr);
}

TEST_F(QuestTest, InTheGameStateAQuestSendsOnlyWhatChanged)
{
    std::unique_ptr<Quest> server(startQuestOn("QuestCullTheWolves", "GreyWolf"));
    PackedData first;
    first.packed = true;
    first.startObject(nullptr, true);
    server->writePackedData(first, false);
    first.finishObject(true);
    // The object just written becomes the base of the next write, and the object the client read
    // becomes the base of its next read. Each side keeps its own, and both must describe the same
    // state or the changes would be applied to the wrong values.
    std::unique_ptr<PackedDataObject> sent(first.releaseObject());
    first.rewind();
    Quest client;
    first.startObjectRead(nullptr, true);
    EXPECT_TRUE(client.readPackedData(first, true, false, 0));
    first.clearObjectMode();
    std::unique_ptr<PackedDataObject> received(first.releaseObject());
    EXPECT_FALSE(first.isBad());
    EXPECT_EQ(client.targetCount, server->targetCount);

    server->progress = 2;
    PackedData second;
    second.packed = true;
    second.startObject(sent.get(), true);
    server->writePackedData(second, false);
    second.finishObject(true);
    std::unique_ptr<PackedDataObject> sent2(second.releaseObject());
    second.rewind();
    second.startObjectRead(received.get(), true);
    EXPECT_FALSE(client.readPackedData(second, true, false, 0));
    second.clearObjectMode();
    std::unique_ptr<PackedDataObject> received2(second.releaseObject());
    EXPECT_FALSE(second.isBad());
    EXPECT_EQ(client.progress, 2);
    EXPECT_EQ(client.targetMonster, monster("GreyWolf"));
    // The progress went from 0 to 2 and the target stayed the same, so the second stream must need
    // fewer bits while the client still ends up with both.
    EXPECT_LT(second.getBitCount(), first.getBitCount());
}
