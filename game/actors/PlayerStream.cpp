// The two stream forms of a player: the state its client mirrors (in every
// state message and in the player baseline), and the character section a
// joining client sends, which is hostile input: every count, index and value
// that the game's sizes bound is checked, and a section that fails a check
// or does not read whole is refused.
#include <algorithm>

#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/Skill.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

// A stat of the state and whether it is resent until acknowledged.
struct StatField {
    CharacterStat stat;
    bool reliable;
};

// Fields 15 to 41 of the state, in order. ResistancePhysical is not sent.
// clang-format off
constexpr StatField kStatFields[] = {
    {kCharacterStatPower, true},            {kCharacterStatMaxPower, false},
    {kCharacterStatPowerRising, false},     {kCharacterStatXp, true},
    {kCharacterStatXpNeeded, false},        {kCharacterStatXpDebt, false},
    {kCharacterStatAttack, false},          {kCharacterStatDefense, false},
    {kCharacterStatArmor, false},           {kCharacterStatLevel, false},
    {kCharacterStatMinDamage, false},       {kCharacterStatMaxDamage, false},
    {kCharacterStatAttackSpeed, false},     {kCharacterStatAttributePointsLeft, true},
    {kCharacterStatSkillPointsLeft, true},  {kCharacterStatMovement, false},
    {kCharacterStatClass, true},            {kCharacterStatMoney, true},
    {kCharacterStatScore, true},            {kCharacterStatLives, true},
    {kCharacterStatResistanceFire, false},  {kCharacterStatResistanceCold, false},
    {kCharacterStatResistancePoison, false}, {kCharacterStatResistanceLightning, false},
    {kCharacterStatResistanceMagic, false}, {kCharacterStatSecretsFound, true},
    {kCharacterStatSpecificSecrets, true},
};
// clang-format on
static_assert(sizeof kStatFields / sizeof kStatFields[0] == Player::kStateStatFieldCount);

// A skill stat minus this value is the slot number that findSkill() takes, so the skill stats have
// to stay consecutive between these two bounds.
constexpr int kFirstSkillStat = kCharacterStatSkill1;
constexpr int kLastSkillStat = kCharacterStatSkill60;

// A position on no level of the world is no position.
Position levelOrNone(const Position& p)
{
    // Only the level is checked here, the coordinates pass as they are. Without a world each
    // position becomes none, with level -1.
    return gWorld && gWorld->isValidLevel(p.level) ? p : Position(-1, Vector2());
}

} // namespace

// ---------------------------------------------------------------- the state

void Player::writePackedData(PackedData& stream)
{
    // The order of the writes is the layout. The stat table counts its fields from 15, so a field
    // added, dropped or moved above it shifts that numbering and everything the client reads after
    // it.
    const Stats& s = *getStats();
    stream.writeInt(getEntityNumber(), 32, true);
    stream.writeInt(getAnimation(), 32, false);
    // Written before the check below clears it, so the one message that reports the start still
    // carries the priority.
    stream.writeInt(getAnimationPriority(), 32, false);
    stream.writeInt(getAnimationLoopValue(), 32, false);
    // A start at priority 1 is reported in one message only.
    if (getAnimationPriority() == kAnimationPriorityOverride)
        clearAnimationPriority();
    // The base attributes are resent until acknowledged, the resulting ones after them are not.
    // Both loops walk consecutive enum values, so the enum order is part of the layout as well.
    for (int i = kCharacterStatBaseStrength; i <= kCharacterStatBaseSpirit; ++i)
        stream.writeInt(s.get(i), 32, true);
    for (int i = kCharacterStatStrength; i <= kCharacterStatSpirit; ++i)
        stream.writeInt(s.get(i), 32, false);
    for (const StatField& field : kStatFields)
        stream.writeInt(s.get(field.stat), 32, field.reliable);
    writePackedPosition(stream, playerGatePosition_, false);
    writePackedPosition(stream, raidGatePosition_, false);
    for (int i = kFirstSkillStat; i <= kLastSkillStat; ++i)
        stream.writeInt(s.get(i), 32, true);
    stream.writeUInt(getEntityFlags(), 32, false);
    getOwnInventory()->write(stream, false, InventoryBase::WrittenBags::Lent);
    stream.writeString(getEntityName(), true);
    Array<int32_t> followers;
    getFollowerNumbers(followers);
    stream.writeIntArray(followers, false);
    // No count goes out ahead of these values, nor ahead of the quests below. The reader has to
    // expect the same number of each.
    for (int i = 0; i < funStats_.getCount(); ++i)
        stream.writeInt(funStats_.get(i), 32, false);
    stream.writeUInt(getFlags(), 32, false);
    for (const Quest* quest : quests_)
        quest->writePackedData(stream, false);
    knownGates_.writeKnownFlags(stream);
    // With no target the field still goes out, as -1, so the fields after it keep their place.
    const Entity* target = autoTarget_.get();
    stream.writeInt(target ? target->getEntityNumber() : -1, 32, false);
    stream.writeBoolArray(visitedLevels_, false);
    stream.writeBoolArray(solvedQuestBits_, true);
    // The music the fight asks for: its entry (-1 for none) and its level.
    const DatabaseEntry* music = music_.getEntry();
    stream.writeInt(music ? music->getIndex() : -1, 32, false);
    stream.writeFloat(music_.getLevel(), false);
}

// ---------------------------------------------------------------- the character section

namespace {

// A joining client names its class by index: one the game lacks refuses the section.
bool isKnownClass(int classIndex) { return gGameDefinitions && gGameDefinitions->getCharacterClass(classIndex); }

} // namespace

// The leading flag picks the layout of all that follows. The gate lists and the visited levels get
// this world's shape first, because the two readers fill them from the stream. A false return
// means that the section was refused.
bool Player::readPackedData(PackedData& stream)
{
    const bool existing = stream.readBool();
    knownGates_.rebuild();
    savedKnownGates_.rebuild();
    sizeVisitedLevels();
    // A flag that did not read whole says nothing about the layout, so the choice is not made on
    // it.
    if (stream.isBad())
        return false;
    return existing ? readExistingCharacter(stream) : readNewCharacter(stream);
}

// Values are applied while the section is still being read: name, health and class are set before
// the stats arrive. A false return can therefore leave the player half filled, and such a player
// must not enter the game.
bool Player::readExistingCharacter(PackedData& stream)
{
    const String name = stream.readString();
    const int maxHealth = stream.readInt(32);
    const int health = stream.readInt(32);
    const int classIndex = stream.readInt(32);
    // The index is checked before anything is stored, and only while the stream is good, so a
    // short read is not reported as an unknown class.
    if (!stream.isBad() && !isKnownClass(classIndex))
        stream.markBad("unknown class index");
    if (stream.isBad())
        return false;
    setEntityName(cleanName(name));
    setMaxHealth(maxHealth);
    // Health above the maximum is cut to it: 500 with a maximum of 300 gives 300.
    setHealth(std::min(health, maxHealth));
    setClass(classIndex, false);
    Stats& s = *getStats();
    // This fills the whole stat block, the class and level entries included. That is why the
    // checked class is put back and the level is tested only after it.
    s.read(stream, kStatCount);
    // The class is the one just set; the stats follow from it.
    s.set(kCharacterStatClass, classIndex);
    const int level = s.get(kCharacterStatLevel);
    if (!stream.isBad() && (level < 1 || level > kMaxCreatureLevel))
        stream.markBad("character level out of range");
    funStats_.read(stream, kCharacterFunStatCount);
    if (stream.isBad())
        return false;
    getOwnInventory()->read(stream, false, false, 0);
    if (stream.isBad())
        return false;
    // The bags were read with the sizes the section gave them, so they are cut to this game's
    // sizes before anything else uses them.
    fitBagsToGame();
    for (Quest* quest : quests_)
        if (!stream.isBad())
            quest->readPackedData(stream, true, false, 0);
    stream.readBoolArray(solvedQuestBits_, false);
    // An optional block. Both positions are read and the stream is tested before either is used,
    // so no gate is created from a block that broke off halfway.
    if (stream.readBool()) {
        const Position playerGate = levelOrNone(readPackedPosition(stream));
        const Position raidGate = levelOrNone(readPackedPosition(stream));
        if (stream.isBad())
            return false;
        // The gates that stood in this world stand again.
        playerGatePosition_ = playerGate;
        // The second argument of createGates() tells the raid gate from the player's own. Level
        // -1, which levelOrNone() also gives for a level this world lacks, creates nothing.
        raidGatePosition_ = raidGate;
        if (playerGate.level != -1)
            createGates(playerGate, false, true);
        if (raidGate.level != -1)
            createGates(raidGate, true, true);
        stream.readBoolArray(visitedLevels_, false);
    }
    // Size and seed name the world the character comes from. They are compared with the running
    // world at the end, once everything has been read.
    const int worldSize = stream.readInt(32);
    const uint32_t worldSeed = stream.readUInt(32);
    // With the flag set, the current and the saved gates come as two lists, followed by the party.
    // Without it only the saved list comes, and the current one takes its flags from there.
    if (stream.readBool()) {
        knownGates_.readKnownFlags(stream);
        savedKnownGates_.readKnownFlags(stream);
        Array<int32_t> party;
        stream.readIntArray(party);
        if (stream.isBad())
            return false;
        // The saved party comes along again; the covenant checks each index.
        const int groupSize = gGame ? gGame->getMaxRaidGroupSize() : 0;
        if (getPlayerCovenant())
            for (int recruit : party)
                inviteRecruit(recruit, groupSize);
    } else {
        savedKnownGates_.readKnownFlags(stream);
        knownGates_.mergeKnownFlags(savedKnownGates_);
    }
    Position saved;
    const bool hasSaved = stream.readBool();
    if (hasSaved)
        saved = readPackedPosition(stream);
    // The last point at which the section can be refused: nothing is read after it, and the rest
    // of the method ends in true.
    if (stream.isBad())
        return false;
    // A saved position on a level this world lacks is passed over without refusing the section.
    if (hasSaved && gWorld && gWorld->isValidLevel(saved.level))
        teleportTo(saved);
    update(0.0f);
    updateStats(false);
    // Size and seed must both match. Without a world the result is false, so the held quests are
    // reset and the player restarts.
    const bool sameWorld = gWorld && worldSize == gWorld->getSizeEntryIndex() && worldSeed == gWorld->getSeed();
    for (Quest* quest : quests_)
        checkHeldQuest(*quest, sameWorld);
    if (sameWorld)
        startInWorld();
    else
        restart();
    return true;
}

// The layout is name, class, the skill bonuses if the game uses them, then two flags. Nothing in
// the stream says whether the bonuses are there: both sides must agree on that setting, or the
// flags are read from the wrong place.
bool Player::readNewCharacter(PackedData& stream)
{
    const String name = stream.readString();
    const int classIndex = stream.readInt(32);
    if (!stream.isBad() && !isKnownClass(classIndex))
        stream.markBad("unknown class index");
    if (stream.isBad())
        return false;
    setEntityName(cleanName(name));
    setClass(classIndex, false);
    applyClassAttributes();
    giveStartingItems();
    Stats& s = *getStats();
    if (gGameDefinitions && gGameDefinitions->getUseNewCharSkillBonuses()) {
        SkillList* skills = getSkillList();
        // The list is refreshed for the class just set, before getMaxSkillPoints() and findSkill()
        // look skills up in it.
        skills->refresh(0.0f, this, getCharacterClass());
        const int count = stream.readInt(32);
        if (!stream.isBad() && (count < 0 || count > kMaxSkillBonuses))
            stream.markBad("too many skill bonuses");
        // The points each skill slot received, against the skill's maximum level.
        int given[kLastSkillStat - kFirstSkillStat + 1] = {};
        for (int i = 0; i < count && !stream.isBad(); ++i) {
            const int stat = stream.readInt(32);
            const int points = stream.readInt(32);
            if (stream.isBad())
                break;
            if (stat < kFirstSkillStat || stat > kLastSkillStat) {
                stream.markBad("skill bonus outside the skill slots");
                break;
            }
            // The sum is kept per slot because one stat may appear in several pairs, each within
            // the limit but together above it.
            int& sum = given[stat - kFirstSkillStat];
            // With a maximum of 8 and 5 points already given, 3 more pass and 4 are refused.
            // Comparing with what is left, instead of adding first, keeps a huge number from
            // overflowing the sum.
            if (points < 0 || points > getMaxSkillPoints(stat) - sum) {
                stream.markBad("skill bonus above the skill's maximum level");
                break;
            }
            sum += points;
            s.addCapped(stat, points, 0);
            // The skill is told of each level in turn: 3 points call onLevelRaised() with 2, 3 and
            // 4.
            if (SkillBase* skill = skills->findSkill(0, stat - kFirstSkillStat))
                for (int level = 2; level <= points + 1; ++level)
                    skill->onLevelRaised(level);
        }
    }
    const bool hardcore = stream.readBool();
    const bool loner = stream.readBool();
    if (stream.isBad())
        return false;
    // Both bits are stored only after the stream has been tested, so a flag from a short read
    // never gets in.
    solvedQuestBits_[kSolvedBitHardcore] = hardcore;
    solvedQuestBits_[kSolvedBitLoner] = loner;
    // One life less than the world's number is stored: a world with 3 lives gives 2.
    if (gGameDefinitions && gGameDefinitions->getLimitedLives() && gWorld)
        s.set(kCharacterStatLives, gWorld->getPlayerLives() - 1);
    updateStats(true);
    restart();
    return true;
}

// The skill is looked up by slot first, then by the stat it names itself. A missing list, skill or
// definition gives 0, so the bonus check then refuses any points above zero.
int Player::getMaxSkillPoints(int stat) const
{
    const SkillList* skills = getSkillList();
    if (!skills)
        return 0;
    const SkillBase* skill = skills->findSkill(0, stat - kFirstSkillStat);
    for (int i = 0; !skill && i < skills->getNumSkills(); ++i)
        if (skills->getSkill(i) && skills->getSkill(i)->getSkillStat() == stat)
            skill = skills->getSkill(i);
    return skill && skill->getDefinition() ? skill->getDefinition()->getMaxLevel() : 0;
}

// Starting bags may have been read larger than this game makes them. Items past the starting size
// are deleted before setupStartingBags() runs: with a starting size of 20, a bag of 30 slots loses
// slots 20 to 29.
void Player::fitBagsToGame()
{
    Inventory* inventory = getOwnInventory();
    if (!inventory)
        return;
    for (int group : kStartingBags) {
        InventoryBag* bag = inventory->InventoryBase::getBag(group);
        for (int slot = getStartingBagSize(group); bag && slot < bag->getSize(); ++slot)
            bag->deleteItem(slot);
    }
    setupStartingBags();
}

// Marks made earlier are lost, as each level starts again as unvisited. Without a world the list
// is empty.
void Player::sizeVisitedLevels()
{
    visitedLevels_.assign(static_cast<size_t>(gWorld ? gWorld->getLevelCount() : 0), false);
}

// A held quest survives only if the game's quest at the same index agrees in level, seed,
// definition and number of goals. In another world there is nothing to compare with, so each
// active quest is reset.
void Player::checkHeldQuest(Quest& quest, bool sameWorld)
{
    if (!quest.isActive())
        return;
    const Quest* game = sameWorld && gGame ? gGame->getQuest(quest.gameQuestIndex) : nullptr;
    if (!game || game->level != quest.level || game->seed != quest.seed || game->definition != quest.definition ||
        game->goals.count() != quest.goals.count()) {
        quest.reset();
        return;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A target of 10 turns a progress of 15 into 10, and a target of -1 gives 0.
    quest.progress = std::clamp(quest.progress, 0, std::max(quest.targetCount, 0));
    for (QuestGoal& goal : quest.goals)
        goal.count = std::clamp(goal.count, 0, std::max(goal.required, 0));
}

// Starts the player over but keeps the gates it knows. The flags are copied out before reset() and
// merged back only after both lists have been rebuilt, as the merge needs lists that have their
// final shape.
void Player::restartAdventure()
{
    savedKnownGates_.mergeKnownFlags(knownGates_);
    // The known flags through the file form, which keeps a record per gate.
    GateInfoList kept;
    PackedData copy;
    knownGates_.write(copy);
    copy.rewind();
    // A copy that fails to read is emptied, so a partial set of flags is not merged back.
    if (!kept.read(copy, GateInfoList::kFirstVersionWithSub))
        kept.clear();
    reset();
    sizeVisitedLevels();
    restart();
    knownGates_.rebuild();
    savedKnownGates_.rebuild();
    knownGates_.mergeKnownFlags(kept);
    savedKnownGates_.mergeKnownFlags(kept);
}
