// The player's life on the server: its step, death, resurrection with the
// lives rule, the start and restart of a character in a world, visited levels,
// warps, levels and the spending of attribute points.
#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

namespace {

// Runs the player's life on the server: the step advances its timers, animation, quests and music,
// and the other methods take it through death, return, travel and growth. A dead player's step
// ends in updateLifeAnimation, which moves the death state from alive to dying to dead until
// resurrect sets it back to alive. A new run goes through restart, which resurrects a player that
// is not hardcore and then calls startInWorld. teleportTo leaves a warp pending until confirmWarp
// is given a position near it. levelUp hands out the points that raiseAttribute spends, and both
// call announceBonusSkill before the stat changes.
constexpr int kMillisecondsPerDay = 86400000;

} // namespace

// ---------------------------------------------------------------- the step

void Player::update(float dt)
{
    // The target can vanish between steps, so a missing one is treated like a dead one and
    // replaced before the base step runs.
    Entity* target = autoTarget_.get();
    if (!target || target->isDead())
        chooseAutoTarget();
    Sentient::update(dt);
    Stats& fun = funStats_;
    // Time is added in 64 bits, so the sum cannot overflow before it is checked. dt is in seconds
    // and the fraction of a millisecond is dropped: 0.0125 gives 12.
    const int64_t played =
        int64_t{fun.get(kCharacterFunStatTimePlayedMilliSeconds)} + saturatingInt(std::floor(dt * 1000.0));
    // One day at most is carried in a step. 86399990 ms played plus 50 gives 86400040, which is
    // stored as 40 ms and one more day; exactly 86400000 stays as it is until the next step.
    if (played > kMillisecondsPerDay) {
        fun.set(kCharacterFunStatTimePlayedMilliSeconds, saturatingInt(played - kMillisecondsPerDay));
        fun.add(kCharacterFunStatTimePlayedDays, 1);
    } else {
        fun.set(kCharacterFunStatTimePlayedMilliSeconds, saturatingInt(played));
    }
    // A dead player still runs the base step and counts played time, but its quests, health
    // bonuses and music stand still.
    if (isDead()) {
        updateLifeAnimation();
        return;
    }
    if (moving_)
        playAnimationByName("walk", kAnimationPriorityMovement, kAnimationLoop, false, false);
    else
        playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop,
                            getAnimationPriority() == kAnimationPriorityMovement, false);
    for (Quest* quest : quests_)
        if (quest)
            quest->update(dt, this);
    checkHealthBonuses();
    music_.update(dt);
}

// Dying plays once and holds its last frame; then the dead pose repeats.
void Player::updateLifeAnimation()
{
    // Health can reach zero while the death state still says alive. That mismatch marks the first
    // step after a death, and changing the state at once keeps the dying animation from being
    // started again on the next step.
    if (getDeathState() == kDeathStateAlive) {
        playAnimationByName("dying", kAnimationPriorityDying, kAnimationHold, false, false);
        setDeathState(kDeathStateDying);
    }
    // The state moves on only when the dead pose really started; if it is refused, the next step
    // tries again.
    if (getDeathState() == kDeathStateDying && isAnimationHeld() &&
        playAnimationByName("dead", kAnimationPriorityHighestPriority, kAnimationLoop, false, false))
        setDeathState(kDeathStateDead);
}

// ---------------------------------------------------------------- death

void Player::death(Entity* killer)
{
    Sentient::death(killer);
    if (const Actor* monster = dynamic_cast<const Actor*>(killer))
        recordMonsterKiller(monster->getMonsterType(), monster->getStat(kCharacterStatLevel), 0);
    // Experience is lost only when the player killed itself, had no killer, or fell to one without
    // a covenant (index -1). The null test must stay ahead of the covenant test, which uses the
    // pointer.
    if (killer == this || !killer || killer->getCovenantIndex() == -1) {
        leaveSoulStone(addXpDebt());
        if (gGame)
            gGame->triggerNpcChat(kChatDialogTypePlayerDeath,
                                  Translation::formatArgs("%s", Translation::escapeText(getEntityName()).c_str()),
                                  kNpcTypeNone);
    }
    // The command carries the killer's definition index, so a killer without a definition sends
    // none.
    if (killer && killer->getDefinition())
        sendCommand(String::format("death %d", killer->getDefinitionIndex()));
    music_.onKilled(killer);
}

// A stone that holds part of the experience the death cost, where the player
// fell; placed searching wide, so that it is never lost.
void Player::leaveSoulStone(int lostXp)
{
    // The debt has already been charged when this runs, so a missing database, entry or spawn
    // system costs the player the stone but does not undo the loss.
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("ObjectSoulStone") : nullptr;
    Item* stone = gSpawnSystem && entry ? gSpawnSystem->createItem(entry, getMovePosition(), nullptr, true) : nullptr;
    if (!stone)
        return;
    stone->setQuestEntry(getDefinition());
    if (ItemGround* ground = stone->getGround())
        ground->setOwner(this);
    const float reduction = gGame ? gGame->getSoulStoneXpReduction() : 0.0f;
    // The stone's count is the experience it holds: 251 lost at a reduction of 0.5 gives 125.
    // Without a game the factor is 0 and the stone is empty.
    stone->count = saturatingInt(std::floor(static_cast<double>(lostXp) * reduction));
    // The count was written directly, so values cached before the change must go.
    stone->clearCachedValues();
}

// Brings a dead player back, at its covenant if asked and possible, otherwise where it fell. It
// returns silently when the player is alive or, under limited lives, has none left, so a caller
// that needs to know must check isDead afterwards.
void Player::resurrect(bool atCovenant)
{
    if (!isDead() || !gGameDefinitions)
        return;
    const bool limited = gGameDefinitions->getLimitedLives();
    Stats& s = *getStats();
    if (limited && s.get(kCharacterStatLives) < 1)
        return;
    if (PlayerCovenant* covenant = atCovenant ? getPlayerCovenant() : nullptr) {
        const Position spot = covenant->getPositionNearLifestone(this);
        // A level of -1 means no place was found near the lifestone; the player then rises where
        // it is.
        if (spot.level != -1)
            teleportTo(spot);
    }
    const float healthPercent = gGameDefinitions->getResurrectHealthPercent();
    // At least 1: a resurrection that left the player dead would start its death again.
    int health = saturatingInt(static_cast<double>(getMaxHealth()) * healthPercent);
    // The inner minimum keeps health from passing a maximum that is itself below 1.
    setHealth(health < 1 ? std::min(1, getMaxHealth()) : health);
    const CharacterClass* c = getCharacterClass();
    if (c && c->canRegenPower) {
        const int power = saturatingInt(static_cast<double>(s.get(kCharacterStatMaxPower)) *
                                        gGameDefinitions->getResurrectPowerPercent());
        // Power is only ever raised here: with a target of 50, a player at 20 gets 50 and one at
        // 80 keeps 80.
        if (power > s.get(kCharacterStatPower))
            s.set(kCharacterStatPower, power);
    }
    playAnimationByName("idle", kAnimationPriorityOverride, kAnimationPlayOnce, true, false);
    // updateLifeAnimation starts dying only from the alive state, so without this the next death
    // would play no animation.
    setDeathState(kDeathStateAlive);
    // What death made passable stands again.
    setSolid(true);
    playSound("Sounds/Player/resurrect.ogg", kSoundRange, 0);
    if (limited) {
        // The life is paid after the return, so a player with 1 life comes back with 0 and is
        // refused at its next death.
        s.subtractFloored(kCharacterStatLives, 1, 0);
        const int lives = s.get(kCharacterStatLives);
        if (gServerLink && gServerLink->isInternetServer()) {
            // On an internet server the count is put back to 1, so the check at the top does not
            // refuse the next return.
            if (lives == 0)
                s.set(kCharacterStatLives, 1);
        } else {
            if (lives == 1)
                sendMessage(Translation::makeToken("OneLifeLeft"), kMessageNotice);
            else
                sendMessage(Translation::makeToken("XLivesLeft", "%d", lives), kMessageNotice);
            if (lives == 0 && gGameDefinitions->getBonusNoLivesLeftScore() > 0)
                awardBonus("BonusNoLivesLeft", gGameDefinitions->getBonusNoLivesLeftScore(), String());
        }
    }
    lowestHealth_ = 0;
    if (gGame)
        gGame->notifyQuestsOfResurrection(this);
}

// While the covenant raids or is raided, coming back takes the covenant's time.
void Player::requestResurrect()
{
    PlayerCovenant* covenant = getPlayerCovenant();
    if (covenant && (covenant->isRaidInProgress() || covenant->isBeingRaided(-1))) {
        // The player is still dead when this returns; the timed action carries the resurrect
        // event.
        startTimedAction(kTimedActionResurrecting, covenant->getResurrectionTime(this), sResurrectEvent);
        return;
    }
    resurrect(true);
}

// ---------------------------------------------------------------- start and restart

void Player::startInWorld()
{
    // Effects are marked as ended instead of being erased, so the list does not change under the
    // loop. The start effects are added afterwards and so are not caught by it.
    for (StatusEffect* effect : statusEffects_)
        effect->ended = true;
    updateStats(false);
    playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, true, false);
    addStatusEffect("StatusEffectBasicRegen", this, 1);
    if (!gWorld || !gDatabase)
        return;
    for (int i = 0; i < gWorld->getNumPlayerStatusEffects(); ++i)
        if (DatabaseEntry* entry = gDatabase->findEntry(gWorld->getPlayerStatusEffect(i)))
            addStatusEffect(entry, this, 1);
}

// Prepares the character for a new run. The order matters: the return to life comes before
// startInWorld, and the power refill after it, because startInWorld updates the stats and the
// maximum is read from them.
void Player::restart()
{
    for (Quest* quest : quests_)
        quest->reset();
    if (!isHardcore()) {
        // resurrect does nothing for a living player and otherwise restores just a share of
        // health, so health is filled separately.
        resurrect(false);
        setHealth(getMaxHealth());
    }
    startInWorld();
    Stats& s = *getStats();
    const CharacterClass* c = getCharacterClass();
    if (c && c->canRegenPower)
        s.set(kCharacterStatPower, s.get(kCharacterStatMaxPower));
    removeGuardItemsFromBags();
    SkillList* skills = getSkillList();
    for (int i = 0; skills && i < skills->getNumSkills(); ++i) {
        const Skill* skill = skills->getSkillAt(i);
        const SkillDefinition* d = skill ? skill->getDefinition() : nullptr;
        if (!d || !d->passive)
            continue;
        // Lives granted by passive skills are added again on a restart; a skill whose change is 2
        // gives two lives, while zero or negative changes are ignored.
        const int lives = d->getStatChange(skill->getLevel(), kCharacterStatLives);
        if (lives > 0)
            s.add(kCharacterStatLives, lives);
    }
    if (PlayerCovenant* covenant = getPlayerCovenant())
        covenant->resetProgress();
}

// Deletes items with a guard monster from the four bags, leaving the main group alone. The loop
// relies on the bag indices being consecutive.
void Player::removeGuardItemsFromBags()
{
    Inventory* inventory = getOwnInventory();
    for (int bag = kInventoryGroupIndexBag1; inventory && bag <= kInventoryGroupIndexBag4; ++bag)
        for (int slot = 0; slot < inventory->getBagSize(bag); ++slot) {
            const ItemBase* item = inventory->getItem(bag, slot);
            if (item && item->hasGuardMonster())
                inventory->deleteItem(bag, slot);
        }
}

// Unlike the guard items, keys are looked for in the main group and not in the bags.
void Player::removeKeys()
{
    Inventory* inventory = getOwnInventory();
    for (int slot = 0; inventory && slot < inventory->getBagSize(kInventoryGroupIndexMain); ++slot) {
        const ItemBase* item = inventory->getItem(kInventoryGroupIndexMain, slot);
        if (item && item->hasKeyNames())
            inventory->deleteItem(kInventoryGroupIndexMain, slot);
    }
}

// ---------------------------------------------------------------- levels visited and warps

void Player::visitLevel(int level)
{
    if (level < 0 || level >= visitedLevels_.count() || visitedLevels_[static_cast<size_t>(level)])
        return;
    // The mark is set before the tests below, so level 0 counts as visited without paying
    // experience, and a second visit to a level pays nothing.
    visitedLevels_[static_cast<size_t>(level)] = true;
    if (level == 0 || !gWorld)
        return;
    const int gain = addXp(gWorld->getLevelMonsterLevel(level), 3, 1.0f);
    // The gain is shown as floating text: entity 12 earning 40 sends "dmg 12 +40$$xp$$".
    if (gain > 0)
        sendCommand(String::format("dmg %d +%d$$xp$$", getEntityNumber(), gain));
}

// Moves the player, then reads the position back, so that the command and the pending warp both
// hold where it stands after the move. The command rounds to one decimal while warpPosition_ keeps
// full precision.
void Player::teleportTo(const Position& position)
{
    Sentient::teleportTo(position);
    const Position& at = getPosition();
    sendCommand(String::format("warp %d %.1f %.1f", at.level, static_cast<double>(at.x), static_cast<double>(at.y)));
    warpPosition_ = at;
    warpPending_ = 1;
}

// Accepts a position within kWarpConfirmDistance of the pending warp and clears the pending mark.
// The negated comparison also turns down a NaN coordinate, which would pass a plain "too far"
// test.
bool Player::confirmWarp(const Position& position)
{
    const Vector2 d = position - warpPosition_;
    if (!(d.x * d.x + d.y * d.y < kWarpConfirmDistance * kWarpConfirmDistance))
        return false;
    warpPending_ = 0;
    return true;
}

// ---------------------------------------------------------------- levels and points

void Player::levelUp()
{
    Stats& s = *getStats();
    // Level 99 may still rise; from 100 on the call does nothing.
    if (s.get(kCharacterStatLevel) > 99 || !gGameDefinitions)
        return;
    // This has to come before the raise, because it looks for a skill that is exactly one point
    // short.
    announceBonusSkill(kCharacterStatLevel);
    Sentient::levelUp();
    s.add(kCharacterStatAttributePointsLeft, gGameDefinitions->getAttributePointsPerLevel());
    // The level is read again after the base call, so the skill points are those of the new level.
    s.add(kCharacterStatSkillPointsLeft, gGameDefinitions->getSkillPointsForLevel(s.get(kCharacterStatLevel)));
    playSound("sounds/levelUp.ogg", kSoundRange, 0);
    sendMessage(Translation::makeToken("NowLevelX", "%d", s.get(kCharacterStatLevel)), kMessageNews);
    if (gGame)
        gGame->raiseNpcsToPlayerLevel(this);
}

// Tells the player which skill the coming point in a stat will bring. It must run before the stat
// is raised: a skill at level 2 that is one point short is announced as level 3, while one that is
// three points short is not mentioned.
void Player::announceBonusSkill(int stat)
{
    const SkillList* skills = getSkillList();
    const SkillBase* skill = skills ? skills->findSkillLackingStat(*getStats(), stat) : nullptr;
    const SkillDefinition* d = skill ? skill->getDefinition() : nullptr;
    if (!d)
        return;
    const int level = skill->getLevel();
    if (d->getMissingStatPoints(*getStats(), level) != 1)
        return;
    if (d->getMaxLevel() == 1)
        sendMessage(Translation::makeToken("HaveReceivedBonusSkillX", "%s", d->name.c_str()), kMessageNotice);
    else
        sendMessage(Translation::makeToken("HaveReceivedBonusSkillXLevelY", "%s %d", d->name.c_str(), level + 1),
                    kMessageNotice);
}

void Player::raiseAttribute(const String& name)
{
    Stats& s = *getStats();
    if (s.get(kCharacterStatAttributePointsLeft) < 1 || !gGameDefinitions)
        return;
    const int stat = characterStatFromName(name);
    // An unknown name or a stat that is not an attribute is refused here. The test relies on the
    // attributes lying together from strength to spirit.
    if (stat < kCharacterStatStrength || stat > kCharacterStatSpirit)
        return;
    // The offset from strength picks both the base stat and its maximum, so the two stat ranges
    // must keep the same order: the attribute after strength has offset 1 in both.
    const int attribute = stat - kCharacterStatStrength;
    const int base = kCharacterStatBaseStrength + attribute;
    const int maximum = gGameDefinitions->getMaxBaseAttribute(attribute);
    if (s.get(base) >= maximum)
        return;
    announceBonusSkill(base);
    s.set(base, std::min(maximum, s.get(base) + 1));
    s.subtractFloored(kCharacterStatAttributePointsLeft, 1, 0);
    updateStats(false);
}
