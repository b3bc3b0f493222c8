// The quest state that the server's quest and the client's share: which kind
// at which level, how far along, for what reward and until when. Everything
// both ends must agree on is derived from a small core (level, seed,
// definition, start time, progress) by fixed draws from random stream 3 seeded
// with the seed, so a client that receives the core rebuilds the same counts,
// names, levels, rewards and deadline. Game quests, the players' held copies
// and the AI covenants' quests are all QuestBase objects.
//
// It lives with the server game rather than among the shared definition bases
// because it asks the World about its levels; the client game stands on this
// library too.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "game/enums/GameEnums.h"
#include "game/quests/defs/QuestType.h"

class DatabaseEntry;
class EntityBase;
class GameBase;
class MonsterType;
class PackedData;
class QuestDefinition;

class QuestBase {
public:
    // The stream every derived value is drawn from.
    static constexpr int kRandomStream = 3;
    // A record with more goals than any kind has is damaged.
    static constexpr int kMaxGoals = 64;

    QuestBase();
    virtual ~QuestBase() = default;
    QuestBase(const QuestBase&) = delete;
    QuestBase& operator=(const QuestBase&) = delete;

    // ----- The operations each side gives, in this order -----

    // The end of reset.
    virtual void onReset() {}
    // The kind's own set-up; source is the quest this one was made from.
    virtual void setupByType(bool /*fromStream*/, QuestBase* /*source*/) {}
    virtual void setupFromEntity(EntityBase* /*entity*/) {}
    virtual void fail() { failed = true; }
    virtual GameBase* getGame() const = 0;
    // The kind of town NPC the quest is handed back to; the entity is ignored here.
    virtual bool isReturnNpc(int npcType, EntityBase* entity) const;
    virtual int getNumNpcs() const = 0;
    virtual String getNpcName(int npcIndex) const = 0;
    // 0 (None) when there is no NPC there.
    virtual int getNpcType(int npcIndex) const = 0;

    // ----- Life -----

    // Every field back to its empty value but the kind, the game quest index,
    // the name seed and the times; then onReset.
    void reset();
    // True when the core changed and the quest was reset to it. The same core
    // again (unless redoSetup is set) changes nothing. An entry that is no
    // quest definition leaves the quest empty, with one line in the log.
    bool init(int level, uint32_t seed, DatabaseEntry* definitionEntry, const Time& startTime, int progress);
    void start(int level, uint32_t seed, DatabaseEntry* definitionEntry, const Time& startTime, int progress,
               QuestBase* source);
    void startFromEntity(int level, uint32_t seed, DatabaseEntry* definitionEntry, const Time& startTime,
                         EntityBase* entity);
    // This quest becomes a held copy of the other; nothing for null.
    void copyFrom(QuestBase* other);

    // The draws of stream 3 that every side repeats, in their fixed order.
    void rollDetails(bool keepTarget);
    // Counts, goals, rewards and the deadline, after the kind's set-up.
    void setupTargets();
    void computeRewards(int rarity);
    void addReward(int count, int rarity);
    void computeQuestLevels();
    // Reseeds stream 3 with the name seed before named actors are made.
    void seedRandom() const;
    bool isNpcMale() const;
    String generateNpcName() const;

    // ----- Record -----

    // The core and the changing state: monster types by name in the file form,
    // by list index in the network form.
    void writePackedData(PackedData& stream, bool fileForm) const;
    // True when the record changed the core and the quest was rebuilt (only
    // with rebuild). A record that fails a check marks the stream bad and
    // leaves the quest as it was, or empty when its definition is unknown.
    bool readPackedData(PackedData& stream, bool rebuild, bool fileForm, int version);

    // ----- Queries -----

    bool isActive() const { return level != -1; }
    bool isComplete() const;
    bool isBoss() const;
    int getMoneyReward() const { return moneyReward; }
    DatabaseEntry* getDefinitionEntry() const;
    // The database index of the definition's entry; -1 without one.
    int getDefinitionIndex() const;
    // Goal i's monster for the goal-target kinds, the quest's own otherwise;
    // null for a goal that does not exist.
    MonsterType* getTarget(int goalIndex) const;
    void setTarget(MonsterType* monsterType) { targetMonster = monsterType; }
    int getMinLevel() const;
    int getMaxLevel() const;
    int getScore() const;
    int getSolvedBit(int base) const;
    // Seconds until the deadline; 0 at and after it.
    float getTimeLeft(const Time& now) const;
    int bossRank() const;
    int getQuestLevelA(bool force);
    int getQuestLevelB(bool force);
    bool isQuestLevel(int levelIndex);
    float getMonsterMult(int levelIndex, const MonsterType* monsterType);
    bool wantsItemsFrom(const MonsterType* monsterType) const;
    // The key is the entry that identifies a picked-up item to quests.
    bool isQuestItem(const DatabaseEntry* itemKey);

    // ----- Changes -----

    void addProgress(int n);
    void completeGoals();
    void mergeProgress(const QuestBase* other);
    void onKill(const MonsterType* killed, int killLevel);

    // ----- Texts: translation tokens and colour codes -----

    String getMonsterName(bool coloured, bool withKind, int goalIndex, bool plural, int count) const;
    String getItemName(int count);
    String getLevelName(bool plain, bool second);
    // Filled on first use for the town-NPC kinds.
    const String& getNpcText();
    String getKillLine(const QuestGoal& goal) const;
    String getProgressText(bool full);
    bool hasProgress() const;
    // The plain form names the quest only; the full one may begin with the
    // marker that the viewer stands on a quest level and ends with the state.
    String getTitle(bool plain, const Position& viewer);
    // The quest log's text for a viewer of that character level and name at
    // the game time; empty for an empty slot or a quest without its monster.
    String getDescription(int viewerLevel, const Time& now, const String& viewerName);

    // ----- State, in this order -----

    QuestDefinition* definition = nullptr;
    Array<QuestGoal> goals;
    // -1 marks an empty quest.
    int32_t level = -1;
    uint32_t seed = 0;
    QuestType type = kQuestTypeNone;
    // A held copy keeps the index of the game quest it copies.
    int32_t gameQuestIndex = -1;
    // Town-NPC kinds: the NPC; text-line kinds: a line of TextList; Thief: the
    // NpcType robbed. -1 when there was nothing to choose from.
    int32_t npcIndex = 0;
    // The kind's line in TitleList and TextList; -1 for none.
    int32_t textIndex = -1;
    bool invalid = false;
    int32_t progress = 0;
    int32_t targetCount = 0;
    MonsterType* targetMonster = nullptr;
    int32_t xpReward = 0;
    int32_t moneyReward = 0;
    float levelFraction = 0.0f;
    // Caches, computed on demand while the first is -1.
    int32_t firstQuestLevel = -1;
    int32_t secondQuestLevel = -1;
    uint32_t nameSeed = 0;
    String npcName;
    int32_t recruitLevel = 0;
    bool failed = false;
    Time startTime;
    // Meaningful while the definition's MaxTime is above 0.
    Time deadline;
    // The counts were set up before the world was built.
    bool redoSetup = false;

    // ----- What the kinds' parts read -----

    // The counting range of a monster's archetype, drawn on stream 3.
    int drawCount(const MonsterType* monsterType, bool useCountOverride) const;
    // The monster the texts name: goal 0's for the goal-target kinds, the
    // definition's MonsterType for Siege, else the quest's own.
    MonsterType* getProgressMonster() const;
    // The TitleList or TextList entry at an index; empty outside the list.
    String titleEntry(int index) const;
    String textEntry(int index) const;

private:
    void appendDescriptionSections(String& text, int viewerLevel, const Time& now);
};
