// The score bonuses a player earns for remarkable moments, the kill-spree
// memory they share, the kill handler and the kill records of the play
// statistics.
#include <cmath>

#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"

// Turns hits, wounds, healing and kills into score bonuses and personal records. The hit, damage,
// health and kill handlers test their moment against the limits in the game definitions, and what
// qualifies goes through awardBonus, which tells the client, adds the score and plays the sound. A
// bonus whose configured score is zero or less is switched off. The sprees share one
// sliding-window routine but keep separate lists, so one kill can advance several of them. The hit
// and damage handlers also keep the maxima in the fun statistics, which the first-blood test
// reads, so that test has to run before the maximum is raised.
void Player::awardBonus(const String& key, int points, const String& extra)
{
    if (points <= 0)
        return;
    const String text = Translation::makeToken(key, "%s %s", Translation::formatNumber(points).c_str(), extra.c_str());
    // The token is joined on after formatting, so a percent sign in the translated text or the
    // extra name is not taken for a format code.
    sendCommand(String::format("dmg %d ", getEntityNumber()) + text);
    getStats()->add(kCharacterStatScore, points);
    if (gGame)
        gGame->shareScore(this, points);
    funStats_.add(kCharacterFunStatBonusScores, 1);
    playSound("Sounds/Items/uniqueSpawn.ogg", kSoundRange, 0);
}

// ---------------------------------------------------------------- damage

void Player::onSuccessfulHit(int damage, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                             bool overTime)
{
    // Hits on things that are not sentient, such as plain objects, leave here, before the records,
    // the base class handling and the music.
    if (!target || !target->isSentient() || !gGameDefinitions)
        return;
    const GameDefinitions& g = *gGameDefinitions;
    // First blood needs both maxima still at zero: a player who was wounded before landing a hit
    // has lost the chance. Moving the maximum update further down above this test would make the
    // bonus impossible.
    if (g.getBonusFirstBloodScore() > 0 && damage >= 1 && funStats_.get(kCharacterFunStatMaxDamageDealt) == 0 &&
        funStats_.get(kCharacterFunStatMaxDamageTaken) == 0)
        awardBonus("BonusFirstBlood", g.getBonusFirstBloodScore(), String());
    // Against the victim's maximum health, not what it had left.
    if (g.getBonusOverkillScore() > 0)
        if (const Actor* monster = dynamic_cast<const Actor*>(target);
            monster && damage > std::ceil(static_cast<double>(monster->getMaxHealth()) *
                                          static_cast<double>(g.getBonusOverkillDamageMult())))
            awardBonus("BonusOverkill", g.getBonusOverkillScore(), String());
    if (damage > funStats_.get(kCharacterFunStatMaxDamageDealt))
        funStats_.set(kCharacterFunStatMaxDamageDealt, damage);
    Sentient::onSuccessfulHit(damage, target, melee, critical, crushing, deepWound, overTime);
    music_.onHit(damage, target, melee, critical, crushing, deepWound, overTime);
}

void Player::onDamaged(int amount, Entity* attacker, bool overTime, bool silent)
{
    // The maximum and the total are written before the base class handles the wound, so they count
    // this wound whatever follows from it.
    if (amount > funStats_.get(kCharacterFunStatMaxDamageTaken))
        funStats_.set(kCharacterFunStatMaxDamageTaken, amount);
    funStats_.add(kCharacterFunStatTotalDamageTaken, amount);
    Sentient::onDamaged(amount, attacker, overTime, silent);
    // The wound must exceed the limit: with a limit of 100, a wound of 100 earns nothing and one
    // of 101 earns the bonus.
    if (gGameDefinitions && gGameDefinitions->getBonusBigPainScore() >= 1 &&
        amount > gGameDefinitions->getBonusBigPainDamage())
        awardBonus("BonusBigPain", gGameDefinitions->getBonusBigPainScore(), String());
    music_.onPain(amount, attacker, overTime, silent);
}

// ---------------------------------------------------------------- health

void Player::checkHealthBonuses()
{
    if (!gGameDefinitions)
        return;
    const GameDefinitions& g = *gGameDefinitions;
    // Both checks share lowestHealth_, so their order matters. When the first pays out it clears
    // the low mark, and the second then starts from the current health, which keeps one recovery
    // from paying twice as long as each range has its minimum no higher than its maximum.
    checkHealthBonus("BonusNearDeath", g.getBonusNearDeathScore(), g.getBonusNearDeathMinHealth(),
                     g.getBonusNearDeathMaxHealth());
    checkHealthBonus("BonusCloseCall", g.getBonusCloseCallScore(), g.getBonusCloseCallMinHealth(),
                     g.getBonusCloseCallMaxHealth());
}

// Remembers the lowest health seen and pays when health climbs from minHealth or below to above
// maxHealth. With a range of 10 to 50, falling to 8 sets the mark, healing to 30 pays nothing, and
// reaching 60 pays and clears the mark.
void Player::checkHealthBonus(const char* key, int score, int minHealth, int maxHealth)
{
    if (score <= 0)
        return;
    const int health = getHealth();
    // A mark below 1 means no low point is held, so the current health becomes the new one.
    if (lowestHealth_ < 1 || lowestHealth_ > health) {
        lowestHealth_ = health;
        // At zero health or less the mark stays unset, so coming back from death does not count as
        // a recovery.
        if (lowestHealth_ < 1)
            return;
    }
    if (lowestHealth_ <= minHealth && health > maxHealth) {
        awardBonus(key, score, String());
        lowestHealth_ = 0;
    }
}

// ---------------------------------------------------------------- kills

namespace {

// Whole seconds and the fraction between two times of the game clock.
double secondsBetween(const Time& later, const Time& earlier)
{
    const Time d = later - earlier;
    return ((double(d.days) * 24.0 + d.hours) * 60.0 + d.minutes) * 60.0 + d.seconds;
}

} // namespace

// Adds one kill and tells whether it completes a spree. The two lists run in parallel, oldest
// first, and must be pushed and popped together. With a window of 10 seconds and kills at 0, 4 and
// 12, the third kill drops the first (12 > 10) and keeps the second (8), leaving two.
bool Player::trackSpree(DatabaseEntry* kind, const Time& now, float window, int count, bool sameKind,
                        LinkedList<DatabaseEntry*>& kinds, LinkedList<Time>& times)
{
    if (!kind)
        return false;
    kinds.push_back(kind);
    times.push_back(now);
    while (!times.empty() && secondsBetween(now, times.front()) > static_cast<double>(window)) {
        times.pop_front();
        kinds.pop_front();
    }
    // Trimming from the front is enough: each call leaves a list of one kind, so after A, A a kill
    // of B empties out both and leaves B alone.
    if (sameKind)
        while (!kinds.empty() && kinds.front() != kind) {
            times.pop_front();
            kinds.pop_front();
        }
    if (static_cast<int64_t>(kinds.size()) < count)
        return false;
    // A completed spree uses up its kills, so the next one counts from nothing.
    kinds.clear();
    times.clear();
    return true;
}

// The records and sprees of a kill stand on the victim's monster type, a
// chest's object spree on the chest's entry.
void Player::onKill(Event* event)
{
    // The held quests hear the kill first, each from the payload's start.
    for (Quest* quest : quests_)
        if (quest && event) {
            event->rewind();
            quest->onEvent(event);
        }
    if (event)
        event->rewind();
    Entity* victim = event ? dynamic_cast<Entity*>(event->readTarget()) : nullptr;
    if (!victim)
        return;
    // An actor feeds the records and monster sprees, a chest the object spree. Other victims skip
    // both but still reach the client command and the music.
    if (const Actor* monster = dynamic_cast<const Actor*>(victim)) {
        recordMonsterKill(monster->getMonsterType(), monster->getStat(kCharacterStatLevel), 0);
        trackMonsterSprees(monster->getMonsterType());
    } else if (dynamic_cast<const Chest*>(victim)) {
        trackObjectSpree(victim->getDefinition());
    }
    if (victim->getDefinition())
        sendCommand(String::format("kill %d", victim->getDefinitionIndex()));
    music_.onKill(victim);
}

void Player::recordMonsterKill(const MonsterType* type, int level, int levelBonus)
{
    if (!type || !gGameDefinitions)
        return;
    const GameDefinitions& g = *gGameDefinitions;
    const int playerLevel = getStat(kCharacterStatLevel);
    // Strength is valued as if the player were level 1, so this record compares monsters alone;
    // the toughest battle below uses the player's real level. A tie keeps the older record.
    if (g.getKillValue(1, level, levelBonus, type) >
        g.getStatKillValue(funStats_, kCharacterFunStatStrongestMonsterDefeated, false))
        recordKill(type, level, levelBonus, kCharacterFunStatStrongestMonsterDefeated);
    if (g.getKillValue(playerLevel, level, levelBonus, type) >
        g.getStatKillValue(funStats_, kCharacterFunStatToughestBattleWon, true))
        recordKill(type, level, levelBonus, kCharacterFunStatToughestBattleWon);
}

void Player::recordMonsterKiller(const MonsterType* type, int level, int levelBonus)
{
    if (!type || !gGameDefinitions)
        return;
    const GameDefinitions& g = *gGameDefinitions;
    const int value = g.getKillValue(1, level, levelBonus, type);
    if (value > g.getStatKillValue(funStats_, kCharacterFunStatStrongestMonsterKilledBy, false))
        recordKill(type, level, levelBonus, kCharacterFunStatStrongestMonsterKilledBy);
    const int weakest = g.getStatKillValue(funStats_, kCharacterFunStatWeakestMonsterKilledBy, false);
    // A stored value of 0 means no record yet. Without that test no killer of positive value could
    // ever become the weakest, since nothing positive is below 0.
    if (weakest == 0 || weakest > value)
        recordKill(type, level, levelBonus, kCharacterFunStatWeakestMonsterKilledBy);
}

void Player::recordKill(const MonsterType* type, int level, int levelBonus, int index)
{
    if (type && gGameDefinitions)
        gGameDefinitions->recordKill(type->entry, level, levelBonus, getStat(kCharacterStatLevel), funStats_, index);
}

void Player::trackMonsterSprees(const MonsterType* type)
{
    if (!type || !gGameDefinitions || !gGame)
        return;
    const GameDefinitions& g = *gGameDefinitions;
    // Variants count as their base type, so two variants of one base continue the same specific
    // spree.
    const MonsterType* base = type->base ? type->base : type;
    DatabaseEntry* kind = base->entry;
    const Time& now = gGame->getTime();
    if (g.getBonusKillingSpreeScore() > 0 &&
        trackSpree(kind, now, g.getBonusKillingSpreeTime(), g.getBonusKillingSpreeCount(), false,
                   spreeKinds_[kSpreeKilling], spreeTimes_[kSpreeKilling])) {
        // Low health turns the killing spree into the courage bonus instead of adding a second
        // one, and the spree is used up either way.
        if (g.getBonusCourageSpreeScore() > 0 && getHealth() < g.getBonusCourageSpreeHealth())
            awardBonus("BonusCourageSpree", g.getBonusCourageSpreeScore(), String());
        else
            awardBonus("BonusKillingSpree", g.getBonusKillingSpreeScore(), String());
    }
    if (g.getBonusSpecificKillingSpreeScore() > 0 &&
        trackSpree(kind, now, g.getBonusSpecificKillingSpreeTime(), g.getBonusSpecificKillingSpreeCount(), true,
                   spreeKinds_[kSpreeSpecific], spreeTimes_[kSpreeSpecific]))
        awardBonus("BonusSpecificKillingSpree", g.getBonusSpecificKillingSpreeScore(), type->name);
    if (g.getBonusMassacreScore() > 0 && trackSpree(kind, now, g.getBonusMassacreTime(), g.getBonusMassacreCount(),
                                                    false, spreeKinds_[kSpreeMassacre], spreeTimes_[kSpreeMassacre]))
        awardBonus("BonusMassacre", g.getBonusMassacreScore(), String());
}

void Player::trackObjectSpree(DatabaseEntry* kind)
{
    if (!gGameDefinitions || !gGame)
        return;
    const GameDefinitions& g = *gGameDefinitions;
    if (g.getBonusObjectKillingSpreeScore() > 0 &&
        trackSpree(kind, gGame->getTime(), g.getBonusObjectKillingSpreeTime(), g.getBonusObjectKillingSpreeCount(),
                   false, spreeKinds_[kSpreeObject], spreeTimes_[kSpreeObject]))
        awardBonus("BonusObjectKillingSpree", g.getBonusObjectKillingSpreeScore(), String());
}
