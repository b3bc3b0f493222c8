// Recruit records: their two stream forms with the checks of what they name,
// the adventure level an AI covenant moves by streaks, and the live hero made
// from a record and refreshed into it.
#include <memory>

#include "game/actors/Recruit.h"
#include "game/actors/Skill.h"
#include "game/world/PathFinder.h"
#include "tests/game/actors/ObjectPlayerFixture.h"

namespace {

using ItemPtr = std::unique_ptr<Item>;

// The caller takes the item over: it either goes into an ItemPtr or is handed to an inventory with
// putItem, not both.
Item* newItem(const char* entry)
{
    Item* item = new Item();
    item->setDefinition(gDatabase->findEntry(entry));
    item->finishCreation();
    return item;
}

// Checks recruit records by themselves and together with a live actor. The stream tests write a
// record by hand or through its own write calls, read it back and look at the fields as well as
// the stream's bad flag. The actor tests tie a record to a wolf and check what passes between
// them. setActor with false makes the actor the record's own, which ends with it; with true the
// record only points at an actor that belongs elsewhere and has to let go of it again.
class RecruitTest : public ObjectPlayerTest {
protected:
    std::string extraDatabase() const override
    {
        // Weapons a warden may hold in either hand and in both.
        return "TestShortSword { Base BoneKnife ItemRequirement WeaponSword }\n"
               "TestGreatsword { Base Greatsword ItemRequirement WeaponSword }\n";
    }
    static int index(const char* entry)
    {
        const DatabaseEntry* e = gDatabase->findEntry(entry);
        return e ? e->getIndex() : -1;
    }
    // The first entry of the type in the database.
    static int firstOfType(int type)
    {
        for (const DatabaseEntry* e = gDatabase->getFirstEntryOfType(static_cast<DatabaseEntryType>(type)); e;
             e = gDatabase->getNextEntryOfType(e))
            if (!e->isBaseOnly())
                return e->getIndex();
        return -1;
    }
    // The contents of a join stream written by hand. The rows fill it by position, so the order of
    // the members matters. The mark for the true count is -2 because -1 is itself one of the wrong
    // counts to try.
    struct Fields {
        int type = -1;
        std::vector<int> enhancements;
        uint32_t seed = 7;
        std::vector<int> skills;
        int enhancementCount = -2; // -2: the list's own
        int skillCount = -2;
        bool cut = false; // the stream ends before the skills
    };
    // Writes the form readFields takes: type, stats, inventory, enhancements, name seed and
    // skills, each list after its count. Unlike the form writeFields gives, it has no entity
    // number after the inventory. A count goes out as the row states it, whatever the list holds,
    // so a stream can promise more than it has.
    static PackedData fields(const Fields& f)
    {
        Recruit source;
        PackedData s;
        s.packed = true;
        s.writeInt(f.type, 32);
        source.stats.write(s);
        source.inventory->write(s, false);
        s.writeInt(f.enhancementCount == -2 ? static_cast<int>(f.enhancements.size()) : f.enhancementCount, 32);
        for (int e : f.enhancements)
            s.writeInt(e, 32);
        s.writeUInt(f.seed, 32);
        if (!f.cut) {
            s.writeInt(f.skillCount == -2 ? static_cast<int>(f.skills.size()) : f.skillCount, 32);
            for (int k : f.skills)
                s.writeInt(k, 32);
        }
        s.rewind();
        return s;
    }
    // A level whose monster level is the wanted one; -1 for none.
    static int levelOfMonsterLevel(int monsterLevel)
    {
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (gWorld->getLevelMonsterLevel(i) == monsterLevel && gWorld->getLevel(i)->hasMonsters())
                return i;
        return -1;
    }
};

} // namespace

// A record is taken whole or not at all. An index of -1 is accepted among the skills but refused
// among the enhancements, and an index that exists is still refused when its entry is of another
// type. The wrong counts are negative or far beyond the data, such as 1 << 28 with one entry
// behind it.
TEST_F(RecruitTest, JoinFieldsAreTakenOnlyWhenEveryCountAndEntryFits)
{
    const int type = firstOfType(kDatabaseEntryTypeMonsterType);
    const int enhancement = firstOfType(kDatabaseEntryTypeMonsterEnhancement);
    const int skill = index("WardenCleave");
    ASSERT_NE(type, -1);
    ASSERT_NE(enhancement, -1);
    ASSERT_NE(skill, -1);
    struct Row {
        const char* what;
        Fields fields;
        bool taken;
    };
    // clang-format off
    const Row rows[] = {
        {"whole",                   {type, {enhancement}, 9, {skill, -1}},             true},
        {"no lists",                {type, {}, 9, {}},                                 true},
        {"no monster type",         {-1, {}, 9, {}},                                   false},
        {"a skill as monster type", {skill, {}, 9, {}},                                false},
        {"an enhancement of -1",    {type, {-1}, 9, {}},                               false},
        {"a skill as enhancement",  {type, {skill}, 9, {}},                            false},
        {"an index past the end",   {type, {}, 9, {1 << 30}},                          false},
        {"a type as skill",         {type, {}, 9, {type}},                             false},
        {"a negative count",        {type, {}, 9, {}, -1},                             false},
        {"a count past the data",   {type, {enhancement}, 9, {}, 1 << 28},             false},
        {"a huge skill count",      {type, {}, 9, {}, -2, 0x7fffffff},                 false},
        {"cut short",               {type, {}, 9, {}, -2, -2, true},                   false},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReportCapture quiet;
        PackedData s = fields(row.fields);
        Recruit r;
        // A marker that shows whether a refused read changed the record before everything had been
        // checked.
        r.monsterType = 12345;
        EXPECT_EQ(r.readFields(s, 60), row.taken);
        // A refusal shows twice, in the return value and in the stream's bad flag.
        EXPECT_EQ(s.isBad(), !row.taken);
        if (row.taken) {
            EXPECT_EQ(r.monsterType, row.fields.type);
            EXPECT_EQ(r.nameSeed, row.fields.seed);
            EXPECT_EQ(std::vector<int>(r.enhancements.begin(), r.enhancements.end()), row.fields.enhancements);
            EXPECT_EQ(std::vector<int>(r.skills.begin(), r.skills.end()), row.fields.skills);
        } else {
            EXPECT_EQ(r.monsterType, 12345) << "a refused record keeps what it had";
        }
    }
}

// Here the record does hold an enhancement and a skill, yet both lists go out empty: in this form
// they come from the live actor. The type, stats and inventory still come from the record.
TEST_F(RecruitTest, ARecordWithoutAnActorWritesNoEntityAndNoLists)
{
    Recruit r;
    r.monsterType = firstOfType(kDatabaseEntryTypeMonsterType);
    r.enhancements = {firstOfType(kDatabaseEntryTypeMonsterEnhancement)};
    r.skills = {index("WardenCleave")};
    r.stats.set(kCharacterStatLevel, 4);
    PackedData s;
    s.packed = true;
    r.writeFields(s);
    s.rewind();
    EXPECT_EQ(s.readInt(32), r.monsterType);
    Stats stats;
    // The stats are read into a list of the size that was written. The inventory is read only to
    // bring the stream to the entity number behind it.
    stats.resize(r.stats.getCount());
    stats.read(s);
    EXPECT_EQ(stats.get(kCharacterStatLevel), 4);
    Inventory inventory;
    inventory.read(s, true, false, 60);
    EXPECT_EQ(s.readInt(32), -1) << "no entity";
    EXPECT_EQ(s.readUInt(32), 0u);
    EXPECT_EQ(s.readUInt(32), 0u) << "no name seed";
    EXPECT_EQ(s.readInt(32), 0);
    EXPECT_FALSE(s.isBad());
}

// The world file form goes through write and read, without the packed flag. It takes the lists and
// the seed from the record, so it needs no actor.
TEST_F(RecruitTest, AWorldFileRecordKeepsTheHeroFlagAndRefusesEntriesOfTheWrongKind)
{
    Recruit r;
    r.monsterType = firstOfType(kDatabaseEntryTypeMonsterType);
    r.enhancements = {firstOfType(kDatabaseEntryTypeMonsterEnhancement)};
    r.skills = {index("WardenCleave")};
    r.nameSeed = 99;
    r.setHero(true);
    PackedData s;
    r.write(s);
    s.rewind();
    Recruit back;
    ASSERT_TRUE(back.read(60, s));
    EXPECT_TRUE(back.isHero());
    EXPECT_EQ(back.monsterType, r.monsterType);
    EXPECT_EQ(back.nameSeed, 99u);
    EXPECT_EQ(back.skills.count(), 1);

    // An enhancement slot naming a skill is damage.
    Recruit wrong;
    // The monster type is a valid one, so only the enhancement can be the cause of the refusal.
    wrong.monsterType = r.monsterType;
    wrong.enhancements = {index("WardenCleave")};
    PackedData w;
    wrong.write(w);
    w.rewind();
    ReportCapture quiet;
    Recruit refused;
    EXPECT_FALSE(refused.read(60, w));
    EXPECT_TRUE(w.isBad());
}

// Ten successes in a row look for a level one monster level deeper, three failures in a row for
// one less deep, but not below 1. Each result clears the other streak, and a move clears its own.
TEST_F(RecruitTest, StreaksMoveTheAdventureLevelAndNeverBelowLevelOne)
{
    const int one = levelOfMonsterLevel(1);
    ASSERT_NE(one, -1) << "the sample has a level of monster level 1";
    Recruit r;
    EXPECT_EQ(r.getAdventureLevel(true), -1) << "nothing to start from without a level or an actor";
    r.setAdventureLevel(one);
    // Nine successes and a failure: no move, the success streak starts again.
    for (int i = 0; i < 9; ++i)
        r.recordAdventureResult(true);
    EXPECT_EQ(r.getSuccessStreak(), 9);
    // This failure wipes out nine successes and starts the failure streak at 1. The next makes it
    // 2 and the success after that clears it, so the level has not moved yet.
    r.recordAdventureResult(false);
    EXPECT_EQ(r.getSuccessStreak(), 0);
    EXPECT_EQ(r.getFailureStreak(), 1);
    // A success between failures resets them.
    r.recordAdventureResult(false);
    r.recordAdventureResult(true);
    EXPECT_EQ(r.getFailureStreak(), 0);
    EXPECT_EQ(r.getAdventureLevel(false), one);
    // Three failures from monster level 1 search level 1 again.
    for (int i = 0; i < 3; ++i)
        r.recordAdventureResult(false);
    EXPECT_EQ(r.getFailureStreak(), 0);
    // The monster level is compared and not the index, since the search may settle on another
    // level of the same monster level.
    EXPECT_EQ(gWorld->getLevelMonsterLevel(r.getAdventureLevel(false)), 1);
    // Ten successes in a row go one deeper where the world has such a level.
    const int two = levelOfMonsterLevel(2);
    for (int i = 0; i < 10; ++i)
        r.recordAdventureResult(true);
    EXPECT_EQ(r.getSuccessStreak(), 0);
    // The world may have no level of monster level 2; then only the cleared streak is checked.
    if (two != -1) {
        EXPECT_EQ(gWorld->getLevelMonsterLevel(r.getAdventureLevel(false)), 2);
    }
}

// With no actor the getters answer from the record's own stats and inventory. The calls from addXp
// on have nothing to act upon and must simply return.
TEST_F(RecruitTest, WithoutAnActorTheRecordAnswers)
{
    Recruit r;
    r.stats.set(kCharacterStatLevel, 6);
    EXPECT_EQ(r.getStat(kCharacterStatLevel), 6);
    EXPECT_EQ(r.getInventory(), r.inventory);
    EXPECT_EQ(r.getItem(kInventoryGroupIndexMain, 0), nullptr);
    EXPECT_EQ(r.findEquipSlot(nullptr), kEquipedLocationNone);
    r.addXp(5, 0, 1.0f);
    r.dismissFollowers();
    r.setActor(nullptr, false);
    EXPECT_EQ(r.getActor(), nullptr);
    r.place(cell(40, 40));
    r.despawn();
}

TEST_F(RecruitTest, AHeroComesBackFromItsRecordAndItsRecordFollowsIt)
{
    // The path finder is made before any actor and destroyed last. The inner block is there to end
    // the record, and with it the actor it owns, before destroy() is called.
    PathFinder::create();
    auto* wolf = new Actor();
    wolf->setupMonster(gGameDefinitions->findMonsterType("GreyWolf"), 3, false);
    const Position at = cell(40, 40);
    wolf->setPosition(at);
    game->addEntity(wolf);
    wolf->addStatusEffect(String("EnhancementHardy"), wolf, 1);
    {
        Recruit r;
        r.setHero(true);
        // Set before setActor, which passes the index on to the actor.
        r.setCovenantIndex(2);
        r.refreshFromActor(wolf);
        EXPECT_EQ(r.monsterType, wolf->getDefinitionIndex());
        EXPECT_EQ(r.stats.get(kCharacterStatLevel), wolf->getStat(kCharacterStatLevel));
        r.setActor(wolf, false);
        EXPECT_EQ(wolf->getCovenantIndex(), 2);
        EXPECT_GT(wolf->getStatusEffectLevel(gDatabase->findEntry("EnhancementRecruitHeroMonster")), 0);
        EXPECT_EQ(r.nameSeed, wolf->getNameSeed());
        EXPECT_EQ(r.getStat(kCharacterStatLevel), wolf->getStat(kCharacterStatLevel));
        EXPECT_EQ(r.getInventory(), wolf->getOwnInventory());

        // The join form of a live hero names its entity and its applied enchantments.
        PackedData s;
        s.packed = true;
        r.writeFields(s);
        s.rewind();
        EXPECT_EQ(s.readInt(32), wolf->getDefinitionIndex());
        Stats stats;
        stats.resize(wolf->getStats()->getCount());
        stats.read(s);
        Inventory inventory;
        inventory.read(s, true, false, 60);
        // With a live actor its entity number stands where a record without one writes -1.
        EXPECT_EQ(s.readInt(32), wolf->getEntityNumber());
        ASSERT_EQ(s.readUInt(32), 1u) << "the enchantment, not the recruit's own effect";
        EXPECT_EQ(s.readInt(32), index("EnhancementHardy"));
        EXPECT_EQ(s.readUInt(32), wolf->getNameSeed());
        EXPECT_EQ(s.readInt(32), wolf->getSkillList() ? wolf->getSkillList()->getNumSkills() : 0);
        EXPECT_FALSE(s.isBad());

        // Kept now, because despawn deletes the wolf and the new actor is compared with these
        // further down.
        const int level = wolf->getStat(kCharacterStatLevel);
        const uint32_t seed = wolf->getNameSeed();
        SafePtr<Actor> gone(wolf);
        r.despawn();
        EXPECT_FALSE(gone);
        EXPECT_EQ(r.getActor(), nullptr);

        // spawn makes a new actor from the record and leaves it outside the game. Only place()
        // adds it, and makes the given position its home. Level, name seed and enhancement come
        // back as they were, and health starts full.
        Actor* again = r.spawn(nullptr, true);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(r.getActor(), again);
        EXPECT_TRUE(again->isHero());
        EXPECT_EQ(again->getNameSeed(), seed);
        EXPECT_EQ(again->getStat(kCharacterStatLevel), level);
        EXPECT_EQ(again->getHealth(), again->getMaxHealth());
        EXPECT_GT(again->getStatusEffectLevel(gDatabase->findEntry("EnhancementHardy")), 0);
        EXPECT_EQ(game->getEntity(again->getEntityNumber()), nullptr) << "not in the game before it is placed";
        r.place(cell(44, 40));
        EXPECT_EQ(game->getEntity(again->getEntityNumber()), again);
        EXPECT_EQ(again->getHome().toVector2(), cell(44, 40).toVector2());

        // A mirrored record only points at the actor.
        Recruit mirror;
        // The mirror's index 5 must not reach the actor, which keeps the 2 of the record that owns
        // it. The mirror lets go before it ends, so that only r takes the actor with it.
        mirror.setCovenantIndex(5);
        mirror.setActor(again, true);
        EXPECT_EQ(again->getCovenantIndex(), 2);
        mirror.setActor(nullptr, true);
        gone = again;
    }
    // The record takes its actor with it.
    PathFinder::destroy();
}

TEST_F(RecruitTest, TheBestSlotIsAnEmptyOneOrTheCheapestBeatenAndTwoHandsAreInTheWay)
{
    auto* wolf = new Actor();
    wolf->setupMonster(gGameDefinitions->findMonsterType("GreyWolf"), 30, false);
    game->addEntity(wolf);
    // A wolf trained as a warden, strong and deft enough for every weapon of the sample.
    wolf->setClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"), false);
    for (CharacterStat st :
         {kCharacterStatBaseStrength, kCharacterStatBaseDexterity, kCharacterStatStrength, kCharacterStatDexterity})
        wolf->getStats()->set(st, 100);
    wolf->updateStats(false);
    Recruit r;
    r.setActor(wolf, true);
    EXPECT_EQ(r.findEquipSlot(nullptr), kEquipedLocationNone);
    ItemPtr hatchet(newItem("Hatchet"));
    EXPECT_EQ(r.findEquipSlot(hatchet.get()), kEquipedLocationHandPrimary) << "an empty hand";
    InventoryBase* held = wolf->getOwnInventory();
    held->putItem(kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary, newItem("OakShield"));
    ItemPtr greatsword(newItem("TestGreatsword"));
    // The primary hand is empty, but a weapon for two hands needs the other one free as well.
    EXPECT_EQ(r.findEquipSlot(greatsword.get()), -1) << "the off hand holds a shield";
    held->deleteItem(kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary);
    held->putItem(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary, newItem("TestGreatsword"));
    ItemPtr sword(newItem("TestShortSword"));
    // The short sword could go into either hand, and the secondary slot is empty, but the
    // greatsword in the primary slot takes up both.
    EXPECT_EQ(r.findEquipSlot(sword.get()), -1) << "both hands hold the greatsword";
    // A better weapon than the one held takes its place.
    held->deleteItem(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary);
    held->putItem(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary, newItem("Hatchet"));
    ItemPtr maul(newItem("WarMaul"));
    // A held weapon is replaced by one of higher value, so the test first makes sure that the maul
    // is worth more than the hatchet.
    ASSERT_GT(maul->getValue(true),
              held->getItem(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary)->getValue(true));
    EXPECT_EQ(r.findEquipSlot(maul.get()), kEquipedLocationHandPrimary);
    // A hatchet does not beat another hatchet. The secondary slot is empty here, yet it is not
    // offered for one either.
    EXPECT_EQ(r.findEquipSlot(hatchet.get()), kEquipedLocationNone) << "no better than what it holds";
    // The wolf was added to the game and only lent to the record, which gives it up before going
    // out of scope.
    r.setActor(nullptr, true);
}
