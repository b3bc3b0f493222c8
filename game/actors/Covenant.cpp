/*
 * Holds what a covenant's members share: recruit records, guards, relics, lifestone, gold and
 * treaties, with the figures derived from them. recalculateFromMembers is the centre: a new member
 * or a guard's death runs it, and it rebuilds the relic multipliers, the guard costs, the best
 * member stats and the lifestone's maximum health. Health lives on the lifestone entity and not
 * here, so it reads 0 without one. Many virtual methods are neutral defaults that a subclass
 * replaces. Other covenants are reached by index through gGame, and a missing game or partner
 * mostly gives a neutral answer.
 */
#include "game/actors/Covenant.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Color.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Recruit.h"
#include "game/actors/Sentient.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"

namespace {

// Sums are made in 64 bits and narrowed here, so a house worth 3,000,000,000 becomes 2,147,483,647
// and does not wrap to a negative number.
int saturate(int64_t v)
{
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The cast is dynamic because the pointer's type does not promise an Item. Null and other kinds of
// ItemBase both give null.
Item* asItem(ItemBase* item) { return dynamic_cast<Item*>(item); }

// One unbroken run from Physical to Magic. bestResistance_ uses the same positions, so an index in
// one is an index in the other.
constexpr CharacterStat kResistanceStats[6] = {kCharacterStatResistancePhysical,
                                               static_cast<CharacterStat>(kCharacterStatResistancePhysical + 1),
                                               static_cast<CharacterStat>(kCharacterStatResistancePhysical + 2),
                                               static_cast<CharacterStat>(kCharacterStatResistancePhysical + 3),
                                               static_cast<CharacterStat>(kCharacterStatResistancePhysical + 4),
                                               kCharacterStatResistanceMagic};
// Stops the build if a change to the enum breaks the run, on which this table and the subtraction
// in getBestStat both rely.
static_assert(kCharacterStatResistanceMagic == kCharacterStatResistancePhysical + 5);

constexpr int kHeroBags[4] = {kInventoryGroupIndexBag1, kInventoryGroupIndexBag2, kInventoryGroupIndexBag3,
                              kInventoryGroupIndexBag4};

} // namespace

Covenant::Covenant()
{
    // The inventory has to exist from the start, since getHouseItem uses it without a null test.
    setInventory(new Inventory());
    guards_.resize(kNumGuardSlots);
    relicDisplays_.resize(kNumRelicSlots);
    // 1.0 changes nothing in a product, so income and influence are simply unscaled until the
    // first recalculateFromMembers.
    multipliers_.assign(kCovenantMultiplierTypeCount, 1.0f);
}

// The records are the subclass's; the safe pointers let go by themselves.
Covenant::~Covenant() = default;

// ---------------------------------------------------------------- CovenantBase

CovenantDefinition* Covenant::lookUpDefinition(int index)
{
    return gGameDefinitions ? gGameDefinitions->getCovenantDefinition(index) : nullptr;
}

int Covenant::setDefinition(const String& definitionName)
{
    const int index = CovenantBase::setDefinition(definitionName);
    // definition_ is a cached lookup of the index. Both setters refresh it, so the two stay in
    // step; it is null without game definitions, and its users test for that.
    definition_ = lookUpDefinition(index);
    return index;
}

void Covenant::setDefinitionIndex(int index)
{
    CovenantBase::setDefinitionIndex(index);
    definition_ = lookUpDefinition(index);
}

void Covenant::setHealth(int health)
{
    if (Entity* stone = lifestone_.get())
        stone->setHealth(health);
}

int Covenant::getHealth() const
{
    const Entity* stone = lifestone_.get();
    return stone ? stone->getHealth() : 0;
}

void Covenant::setMaxHealth(int maxHealth)
{
    Entity* stone = lifestone_.get();
    if (!stone)
        return;
    // The maximum changes first and the health is cut after: 80 of 100 with a new maximum of 60
    // becomes 60 of 60. A higher maximum leaves the health alone.
    stone->setMaxHealth(maxHealth);
    if (stone->getHealth() > maxHealth)
        stone->setHealth(maxHealth);
}

int Covenant::getMaxHealth() const
{
    const Entity* stone = lifestone_.get();
    return stone ? stone->getMaxHealth() : 0;
}

int Covenant::getInfluence() const { return influence_.getTotal(); }

int Covenant::getIncome() const
{
    // The relics' tax multiplier scales the base income, and the fraction is dropped: 105 at 1.5
    // is 157.5 and gives 157.
    return saturate(static_cast<int64_t>(
        std::floor(static_cast<double>(CovenantBase::getIncome()) * getMultiplier(kCovenantMultiplierTypeTaxes))));
}

int Covenant::getTradeRouteIncome(int taxes, int other, TradeRoute size, const Time& start) const
{
    const Covenant* partner = otherCovenant(other);
    if (!partner || !gGameDefinitions || !gGame)
        return 0;
    // The poorer side sets the worth of the route: taxes of 200 and 120 count as 120. The time
    // since the start also goes into the value.
    const int smaller = std::min(taxes, partner->getTaxes());
    return gGameDefinitions->getTradeRouteValue(smaller, size, gGame->getTime() - start);
}

// ---------------------------------------------------------------- the virtual table's defaults

void Covenant::receiveTradeOffer(int, const TradeOffer&) {}
void Covenant::receiveTradeResponse(int, const TradeOffer&, bool, int) {}
void Covenant::receiveDiplomacyResponse(int, int) {}
void Covenant::onOfferExpired(int) {}
void Covenant::onTreatyCancelled(int, int, int) {}
void Covenant::onTradeRouteCancelled(int, int, int) {}

float Covenant::getItemTradeValue(Item* item, bool)
{
    if (!item || !gGameDefinitions)
        return 0.0f;
    // The value also selects its own sell percentage. An item of 200 whose percentage is 0.25
    // counts as 50.
    const int value = item->getValue(true);
    return static_cast<float>(value) * gGameDefinitions->getSellPercent(value);
}

void Covenant::onTradeExecuted(const TradeOffer&, int, int) {}
void Covenant::updatePeoplePower() { setPower(kCovenantPowerPeople, 0); }
void Covenant::updateItemsPower() { setPower(kCovenantPowerItems, 0); }
bool Covenant::isMemberAway(const Entity*) const { return false; }
bool Covenant::canBeRaided() const { return true; }
void Covenant::onRaidedBy(int) {}
Sentient* Covenant::getNonRecruitHero() const { return nullptr; }
int Covenant::getQuestNpcNumber() const { return 0; }
Item* Covenant::getItem(int, int) { return nullptr; }
void Covenant::deleteItem(int, int) {}
InventoryBag* Covenant::getBag(int) { return nullptr; }
Item* Covenant::getTradeItem(int, int) { return nullptr; }
void Covenant::removeTradeItem(int, int) {}
bool Covenant::giveItem(Item*) { return false; }
int Covenant::getNumTraits() const { return 0; }
int Covenant::getTraitId(int) const { return -1; }
void Covenant::applyTraitsToMember(Actor*) {}
bool Covenant::isInRaidParty(const Entity*) const { return false; }
bool Covenant::isDefender(const Entity*) const { return false; }

void Covenant::getRaidPartyStatus(int& alive, int& dead) const
{
    alive = 0;
    dead = 0;
}

float Covenant::getMultiplier(int type) const
{
    // A type outside the table gives 1.0, so callers can multiply without a test of their own.
    return multipliers_.validIndex(type) ? multipliers_[static_cast<size_t>(type)] : 1.0f;
}

void Covenant::killCovenantMembers() {}
void Covenant::fadeOutCovenantMembers() {}

float Covenant::getRelationForPeace(int)
{
    return definition_ ? definition_->getRelationForPeaceTreaty(getDifficultyLevel()) : 0.0f;
}

float Covenant::getRelationChangeCancelledTreaty(int treaty)
{
    return definition_ ? definition_->getRelationChangeCancelledTreaty(treaty) : 0.0f;
}

void Covenant::sendTradeOffer(int to, const TradeOffer& offer)
{
    // otherCovenant gives null for the covenant's own index, so an offer to itself is dropped, as
    // is an empty one. The receiver gets the sender's index and so knows whom to answer.
    if (Covenant* receiver = otherCovenant(to); receiver && !offer.isEmpty())
        receiver->receiveTradeOffer(getOwnIndex(), offer);
}

void Covenant::onTradeBetween(const TradeOffer&, int, int) {}
void Covenant::onMemberXp(Entity*, float) {}
void Covenant::markLevelVisited(int, Entity*) {}
void Covenant::onWarAgreed(int) {}

void Covenant::forgetCovenant(Covenant* covenant)
{
    for (int i = 0; i < recruits_.count(); ++i)
        if (Actor* actor = getRecruitEntity(i))
            actor->forgetCovenantEnemies(covenant);
}

int Covenant::getDifficultyLevel() const { return kCovenantDifficultyLevelAverage; }
void Covenant::offerToBuyItem(int) {}
void Covenant::onRelationChangedBy(int, float) {}

void Covenant::onEntityKilled(Entity* victim, Entity*)
{
    // The cast gives null for a null victim as well as for one that is not a Sentient. Only the
    // death of this covenant's own guard leads to a recalculation.
    const auto* sentient = dynamic_cast<const Sentient*>(victim);
    if (sentient && sentient->getCovenantIndex() == getOwnIndex() && sentient->isGuard())
        recalculateFromMembers();
}

Covenant* Covenant::getDestroyingCovenant() { return nullptr; }

void Covenant::raiseAlert()
{
    // Each call starts the full time again from now. isAlerted compares against this moment, so
    // the alert lapses without a timer.
    if (gGame)
        alertUntil_ = gGame->getTime() + kAlertSeconds;
}

void Covenant::onQuestEvent() {}
void Covenant::onHeroRevived(Entity*) {}
bool Covenant::hasAdventureGoalPosition() const { return false; }
Position Covenant::getAdventureGoalPosition() const { return Position(); }
bool Covenant::hasRaidStarted() const { return true; }
int Covenant::getNumRecruits() const { return countRecruits(); }
void Covenant::joinSharedAdventure(int) {}
void Covenant::endSharedAdventure(int) {}
void Covenant::onSharedAdventureXp(int, int) {}
void Covenant::onRumorStarted(int) {}
void Covenant::joinRaid(int, int) {}
float Covenant::getDamageFrom(int) const { return 0.0f; }
bool Covenant::canUseQuestLevel(int) const { return true; }
bool Covenant::isRaidRequester(int) const { return false; }

// ---------------------------------------------------------------- helpers

Covenant* Covenant::otherCovenant(int index) const
{
    // The covenant's own index gives null, so loops over the covenants skip themselves with the
    // same null test that skips an empty index.
    if (!gGame || index == getOwnIndex())
        return nullptr;
    return gGame->getCovenant(index);
}

int Covenant::findFreeRecruitSlot() const
{
    // The lowest empty slot is used again, so a new recruit fills the gap left by a removed one
    // and the others keep their indices.
    for (int i = 0; i < recruits_.count(); ++i)
        if (!recruits_[static_cast<size_t>(i)])
            return i;
    return -1;
}

bool Covenant::hasPlayerMember() const
{
    const Sentient* hero = getHero();
    return (hero && Game::isPlayer(hero)) || (gGame && gGame->isPlayerCovenant(this));
}

void Covenant::messageHero(const String& text)
{
    if (Sentient* hero = getHero(); gGame && Game::isPlayer(hero))
        gGame->sendMessage(hero, text, 3);
}

OutstandingTrade& Covenant::getOutstandingTrade(int covenant)
{
    // A shared scratch record for indices out of range, cleared on each such call. The caller gets
    // something it can read and write, but must not expect its contents to last.
    static OutstandingTrade none;
    if (covenant < 0 || covenant >= kMaxCovenants) {
        none.clear();
        return none;
    }
    return outstandingTrades_[static_cast<size_t>(covenant)];
}

// ---------------------------------------------------------------- members and powers

void Covenant::updateGuardCosts()
{
    // Guard items in the hero's four bags cost upkeep just like those in the house slots: two
    // carried at 10 and one placed at 15 make 35.
    int64_t costs = 0;
    if (Sentient* hero = getHero())
        if (InventoryBase* held = hero->getInventory())
            for (int bag : kHeroBags)
                if (InventoryBag* b = held->getBag(bag))
                    for (int s = 0; s < b->getSize(); ++s)
                        if (ItemBase* item = b->getItem(s); item && item->hasGuardMonster())
                            costs += item->getGuardUpkeep();
    for (int s = 0; s < kNumGuardSlots; ++s)
        if (ItemBase* item = getHouseItem(s); item && item->hasGuardMonster())
            costs += item->getGuardUpkeep();
    getStats().set(kCovenantStatGuardCosts, saturate(costs));
}

void Covenant::recalculateFromMembers()
{
    // The figures are rebuilt from zero, so a member or relic that has gone leaves nothing behind.
    // Call this after a change to either.
    lifestoneRegen_ = 0;
    bestArmor_ = 0;
    bestDefense_ = 0;
    bestResistance_.fill(0);

    // Relics combine by multiplication: 1.5 and 1.2 give 1.8, and a house without relics gives
    // 1.0. This has to come before the lifestone's health below, which reads one of these
    // multipliers.
    for (int type = 0; type < kCovenantMultiplierTypeCount; ++type) {
        float product = 1.0f;
        for (int s = kFirstRelicSlot; s < kNumHouseSlots; ++s)
            if (ItemBase* relic = getHouseItem(s))
                product *= relic->getCovenantMultiplier(type);
        multipliers_[static_cast<size_t>(type)] = product;
    }
    updateGuardCosts();

    int64_t healthSum = 0;
    float bestDefense = 0.0f;
    // Null is allowed because a recruit slot may be empty, a record may have no actor, and there
    // may be no hero outside the recruits.
    auto visit = [&](const Sentient* member) {
        if (!member)
            return;
        healthSum += member->getMaxHealth();
        // Until the loops end this holds the highest maximum health among the members; the
        // definition's factor then turns it into the regeneration.
        lifestoneRegen_ = std::max(lifestoneRegen_, member->getMaxHealth());
        bestArmor_ = std::max(bestArmor_, member->getStat(kCharacterStatArmor));
        // Defense counts at three quarters and stays a float until the end: 50 gives 37.5, stored
        // as 37.
        bestDefense = std::max(bestDefense, 0.75f * static_cast<float>(member->getStat(kCharacterStatDefense)));
        for (int r = 0; r < 6; ++r)
            bestResistance_[static_cast<size_t>(r)] =
                std::max(bestResistance_[static_cast<size_t>(r)], member->getStat(kResistanceStats[r]));
    };
    for (int i = 0; i < recruits_.count(); ++i)
        visit(getRecruitEntity(i));
    // Must be a hero who is not in the recruit list, or his health would enter healthSum twice.
    visit(getNonRecruitHero());
    bestDefense_ = static_cast<int>(bestDefense);

    // Without a definition both factors are 0, and so are the regeneration and the new maximum
    // health.
    const float regenMult = definition_ ? definition_->lifestoneRegenMult : 0.0f;
    const float healthMult = definition_ ? definition_->lifestoneHealthMult : 0.0f;
    lifestoneRegen_ = saturate(static_cast<int64_t>(std::ceil(static_cast<double>(lifestoneRegen_) * regenMult)));
    // Members with 300 and 200 health, a relic multiplier of 1.5 and a definition factor of 2 give
    // 500 x 1.5 x 2 = 1500.
    const int newMax = saturate(static_cast<int64_t>(
        std::floor(static_cast<double>(healthSum) * getMultiplier(kCovenantMultiplierTypeLifeStone) * healthMult)));
    if (Entity* stone = lifestone_.get()) {
        // A new lifestone (maximum still negative) starts full.
        if (stone->getMaxHealth() < 0)
            stone->setHealth(newMax);
        // Goes through the covenant's own setter, which also cuts the present health when the
        // maximum has shrunk.
        setMaxHealth(newMax);
    }
}

void Covenant::updatePowers()
{
    updatePeoplePower();
    updateItemsPower();
    // Present and maximum health are added, so damage lowers this power by half at most: a stone
    // of 1000 counts 2000 when full, 1400 at 400 health and 1000 at 0.
    setPower(kCovenantPowerLifestone, lifestone_.get() ? saturate(int64_t{getHealth()} + getMaxHealth()) : 0);
    int64_t house = 0;
    // Runs over the whole house, so guard items and relics both count.
    for (int s = 0; s < kNumHouseSlots; ++s)
        if (ItemBase* item = getHouseItem(s))
            house += item->getValue(true);
    setPower(kCovenantPowerHouse, saturate(house));
}

void Covenant::addRelicBonuses(CharacterStat stat, int& total, int phase)
{
    if (phase >= 2)
        return;
    // Starts from the caller's total and is written back once, saturated, so the additions cannot
    // wrap on the way.
    int64_t sum = total;
    for (int s = kFirstRelicSlot; s < kNumHouseSlots; ++s) {
        ItemBase* relic = getHouseItem(s);
        if (!relic)
            continue;
        if (phase == 0) {
            sum += relic->getStat(stat);
            continue;
        }
        switch (stat) {
        case kCharacterStatArmor: sum += relic->getArmor(); break;
        case kCharacterStatDefense: sum += relic->getDefense(); break;
        case kCharacterStatMinDamage: sum += relic->getMinDamage(7); break;
        case kCharacterStatMaxDamage: sum += relic->getMaxDamage(7); break;
        default: sum += relic->getStat(stat); break;
        }
    }
    total = saturate(sum);
}

void Covenant::addInfluenceFromXp(int level, int kind, float amount)
{
    if (!gGameDefinitions)
        return;
    const double base = std::floor(static_cast<double>(gGameDefinitions->getGoalPercent(1, level)) * amount *
                                   gGameDefinitions->getInfluenceMult(kind));
    // Clamped while still a double, because converting a double outside the range of int is
    // undefined. As an example, a goal percent of 0.5, an amount of 250 and a factor of 0.25 give
    // 31.25, floored to 31 above.
    const int value = static_cast<int>(std::clamp(base, -2147483648.0, 2147483647.0));
    const float multiplier = getMultiplier(kCovenantMultiplierTypeInfluence);
    // Kind 0 feeds the adventure part, any other kind the world part; the relic multiplier is
    // handed on to both.
    if (kind == 0)
        influence_.addAdventureFromXp(value, multiplier);
    else
        influence_.addWorldFromXp(value, multiplier);
}

void Covenant::onMemberDied(Entity* entity)
{
    const auto* member = dynamic_cast<const Sentient*>(entity);
    if (!member || member->isGuard() || !lifestone_.get())
        return;
    // A death costs the lifestone the member's maximum health, but not below this floor. With a
    // fraction of 0.25 and a maximum of 1000 the floor is 250, so a stone at 400 that loses a
    // member of 300 ends at 250, not 100.
    const int floorHealth = static_cast<int>(std::floor(static_cast<double>(getMaxHealth()) * kDeathFloorFraction));
    // A stone already at or under the floor is left alone. Without this test the max() would raise
    // its health when a member dies.
    if (getHealth() > floorHealth)
        setHealth(std::max(saturate(int64_t{getHealth()} - member->getMaxHealth()), floorHealth));
}

int Covenant::addRecruit(Actor* actor)
{
    // The client's recruit command may name any entity.
    if (!actor || actor->isDead() || actor->isGuard() || actor->getCovenantIndex() != -1)
        return -1;
    const int slot = findFreeRecruitSlot();
    if (slot < 0)
        return -1;
    // The slot owns this record until removeRecruit deletes it.
    auto* record = new Recruit();
    record->setCovenantIndex(getOwnIndex());
    record->refreshFromActor(actor);
    record->setHero(actor->isHero());
    record->setActor(actor, false);
    recruits_[static_cast<size_t>(slot)] = record;
    actor->setRecruit(true);
    // Traits are applied before recalculateFromMembers, so any change they make to the actor's
    // stats is in the new figures.
    applyTraitsToMember(actor);
    // Must be read before the recalculation, which replaces the maximum.
    const int oldMax = getMaxHealth();
    const bool wasFull = getHealth() >= oldMax;
    recalculateFromMembers();
    const int growth = getMaxHealth() - oldMax;
    // A wounded stone gains the growth as health too: 300 of 500 with a growth of 200 becomes 500
    // of 700.
    if (growth > 0 && !wasFull)
        setHealth(std::min(getMaxHealth(), saturate(int64_t{getHealth()} + growth)));
    return slot;
}

void Covenant::addMember(Actor* actor)
{
    if (!actor)
        return;
    applyTraitsToMember(actor);
    recalculateFromMembers();
}

void Covenant::setRecruitLevel(int level, Actor* actor)
{
    if (level >= 0)
        markLevelVisited(level, actor);
}

bool Covenant::canUseRecruitLevel(int oldLevel, int) const { return canUseQuestLevel(oldLevel); }

void Covenant::removeRecruit(int i)
{
    if (!recruits_.validIndex(i))
        return;
    // The slot stays, set to null, so the indices of the other recruits hold. The derived figures
    // are not refreshed here; a caller that needs them current runs recalculateFromMembers
    // afterwards.
    delete recruits_[static_cast<size_t>(i)];
    recruits_[static_cast<size_t>(i)] = nullptr;
}

int Covenant::findRecruit(const Entity* entity) const
{
    // Without this test a null entity would match the first empty slot, whose getRecruitEntity is
    // null as well.
    if (!entity)
        return -1;
    for (int i = 0; i < recruits_.count(); ++i)
        if (getRecruitEntity(i) == entity)
            return i;
    return -1;
}

Recruit* Covenant::getRecruit(int i) const
{
    return recruits_.validIndex(i) ? recruits_[static_cast<size_t>(i)] : nullptr;
}

Actor* Covenant::getRecruitEntity(int i) const
{
    const Recruit* record = getRecruit(i);
    return record ? record->getActor() : nullptr;
}

int Covenant::countRecruits() const
{
    int n = 0;
    // Counts records, so a recruit without an actor at the moment still takes a place against the
    // limit in canRecruitMore.
    for (const Recruit* record : recruits_)
        n += record ? 1 : 0;
    return n;
}

bool Covenant::canRecruitMore(const Entity* entity) const
{
    return entity && gGameDefinitions && countRecruits() < gGameDefinitions->getMaxRecruits();
}

int Covenant::getMemberStrength(const Sentient* member)
{
    if (!member)
        return 0;
    double level = member->getStat(kCharacterStatLevel);
    const int needed = member->getStat(kCharacterStatXpNeeded);
    // Progress towards the next level counts as a fraction, and the test avoids a division by
    // zero. Level 10 with 50 of 100 experience is 10.5, squared 110.25, and gives 110.
    if (needed >= 1)
        level += static_cast<double>(member->getStat(kCharacterStatXp)) / needed;
    return saturate(static_cast<int64_t>(std::clamp(level * level, 0.0, 2147483647.0)));
}

int Covenant::getEquipmentWorth(const Sentient* member)
{
    InventoryBase* held = member ? member->getOwnInventory() : nullptr;
    InventoryBag* equipment = held ? held->getBag(kInventoryGroupIndexEquipment) : nullptr;
    if (!equipment)
        return 0;
    int64_t worth = 0;
    for (int s = 0; s < equipment->getSize(); ++s)
        if (ItemBase* item = equipment->getItem(s))
            worth += item->getValue(true);
    return saturate(worth);
}

void Covenant::updateMemberStats(const Entity* except)
{
    for (int i = 0; i < recruits_.count(); ++i)
        if (Actor* actor = getRecruitEntity(i); actor && actor != except)
            actor->updateStats(false);
    if (Sentient* hero = getNonRecruitHero(); hero && hero != except)
        hero->updateStats(false);
}

// ---------------------------------------------------------------- guards and relics

Position Covenant::getGuardPost(int slot) const
{
    // Offsets in tiles from the covenant's position, one pair for each guard slot. With a tile
    // size of 2, slot 1 stands at +6, +6; a slot outside the table gets the covenant's own
    // position.
    static constexpr float kPosts[kNumGuardSlots][2] = {{-2, 3}, {3, 3}, {-2, -3}, {3, -3}};
    Position post = getPosition();
    if (slot < 0 || slot >= kNumGuardSlots || !gGameDefinitions)
        return post;
    const float tile = gGameDefinitions->getTileSize();
    post += Vector2(kPosts[slot][0] * tile, kPosts[slot][1] * tile);
    return post;
}

Actor* Covenant::spawnGuard(Item* item, int slot)
{
    if (!item || slot < 0 || slot >= kNumGuardSlots || isEliminated() || !gGame || !gSpawnSystem || !gGameDefinitions)
        return nullptr;
    // The item's monster entry supplies just a name; the type is looked up in the game
    // definitions. An item without an entry, or with an unknown name, is reported and spawns
    // nothing.
    const MonsterType* type =
        item->guardMonster ? gGameDefinitions->findMonsterType(item->guardMonster->getName()) : nullptr;
    if (!type) {
        reportError("Covenant %s: the guard item names no monster type\n", getName().c_str());
        return nullptr;
    }
    Actor* guard = gSpawnSystem->createMonster(type, kMonsterRarityRare, type->getMinLevel(), false, true);
    if (!guard)
        return nullptr;
    guard->setCovenantIndex(getOwnIndex());
    guard->setGuard(true);
    const Position post = getGuardPost(slot);
    // Position, move target and home are set together, so the guard starts at rest on its post
    // with no other place to walk to.
    guard->setPosition(post);
    guard->setMovePosition(post);
    guard->setHomePosition(post);
    // The item remembers the guard's health, so a wounded guard comes back wounded. The lower
    // limit of 1 keeps a stored 0 from spawning it dead.
    if (item->guardHealth < guard->getMaxHealth())
        guard->setHealth(std::max(1, item->guardHealth));
    // Until the game accepts the guard it belongs to this method, which is why the failing branch
    // deletes it. The slot is written only after that.
    if (gGame->addEntity(guard) < 0) {
        reportError("Covenant %s: no room in the game for a guard\n", getName().c_str());
        delete guard;
        return nullptr;
    }
    guards_[static_cast<size_t>(slot)] = guard;
    return guard;
}

Actor* Covenant::getGuard(int slot) const
{
    return guards_.validIndex(slot) ? guards_[static_cast<size_t>(slot)].get() : nullptr;
}

void Covenant::releaseGuard(int slot)
{
    if (!guards_.validIndex(slot))
        return;
    // The actor stays in the game, but without covenant or guard duty. Its item is marked broken
    // below, and getBestGuardSlot passes over broken items.
    if (Actor* guard = getGuard(slot)) {
        guard->setCovenantIndex(-1);
        guard->setGuard(false);
    }
    if (ItemBase* item = getHouseItem(slot)) {
        item->broken = true;
        // Values worked out before the break must not be served from the cache afterwards.
        item->clearCachedValues();
    }
    guards_[static_cast<size_t>(slot)] = nullptr;
}

void Covenant::deleteGuard(int slot)
{
    if (Actor* guard = getGuard(slot); guard && gGame)
        gGame->deleteEntity(guard, true);
    if (guards_.validIndex(slot))
        guards_[static_cast<size_t>(slot)] = nullptr;
}

void Covenant::fadeOutGuard(int slot)
{
    // The slot is emptied at once while the actor is still fading, so it no longer counts as this
    // slot's guard.
    if (Actor* guard = getGuard(slot))
        guard->fadeOutAndDelete(kFadeSeconds);
    if (guards_.validIndex(slot))
        guards_[static_cast<size_t>(slot)] = nullptr;
}

void Covenant::releaseAllGuards()
{
    for (int s = 0; s < kNumGuardSlots; ++s) {
        // deleteItem does nothing in this class. Where a subclass removes the item, releaseGuard
        // finds none left to mark as broken.
        deleteItem(kInventoryGroupIndexHouse, s);
        releaseGuard(s);
    }
}

void Covenant::deleteAllGuards()
{
    for (int s = 0; s < kNumGuardSlots; ++s) {
        deleteItem(kInventoryGroupIndexHouse, s);
        deleteGuard(s);
    }
}

void Covenant::fadeOutAllGuards()
{
    for (int s = 0; s < kNumGuardSlots; ++s) {
        deleteItem(kInventoryGroupIndexHouse, s);
        fadeOutGuard(s);
    }
}

int Covenant::getBestGuardSlot()
{
    int best = -1;
    int bestValue = 0;
    for (int s = 0; s < kNumGuardSlots; ++s) {
        ItemBase* item = getHouseItem(s);
        if (!item || !item->hasGuardMonster() || item->broken)
            continue;
        const int value = item->getValue(true);
        // The test for best < 0 admits the first candidate even at a value of 0. A tie stays with
        // the lower slot: values of 40, 70 and 70 give slot 1.
        if (best < 0 || value > bestValue) {
            best = s;
            bestValue = value;
        }
    }
    return best;
}

void Covenant::createPedestals()
{
    if (!gGame || !gDatabase)
        return;
    DatabaseEntry* entry = gDatabase->findEntry("ObjectPedestal");
    if (!entry) {
        reportError("Covenant %s: no entry \"ObjectPedestal\"; it has no pedestals\n", getName().c_str());
        return;
    }
    const Array<Vector2>& offsets = gGame->getPedestalOffsets();
    for (int i = 0; i < kNumRelicSlots; ++i) {
        Position at = getPosition();
        // Without an offset the pedestal stands at the covenant's position. It is still made, so
        // pedestal i keeps belonging to relic slot i.
        if (offsets.validIndex(i))
            at += offsets[static_cast<size_t>(i)];
        auto* pedestal = new Entity();
        pedestal->setDefinition(entry);
        pedestal->setPosition(at);
        pedestal->setMovePosition(at);
        pedestal->setCovenantIndex(getOwnIndex());
        // One refusal does not end the loop. That pedestal's place stays unset, and
        // placeRelicDisplay does nothing for a slot without a pedestal.
        if (gGame->addEntity(pedestal) < 0) {
            reportError("Covenant %s: no room in the game for a pedestal\n", getName().c_str());
            delete pedestal;
            continue;
        }
        pedestals_[static_cast<size_t>(i)] = pedestal;
    }
}

Entity* Covenant::getPedestal(int i) const
{
    return i >= 0 && i < kNumRelicSlots ? pedestals_[static_cast<size_t>(i)].get() : nullptr;
}

void Covenant::placeRelicDisplay(Item* item, int slot)
{
    // House slots count relics from kFirstRelicSlot, pedestals and displays from 0. If the first
    // relic slot were 4, house slot 5 would use pedestal 1.
    const int i = slot - kFirstRelicSlot;
    Entity* pedestal = getPedestal(i);
    if (!item || isEliminated() || !pedestal || !gGame)
        return;
    // The previous display goes first, or it would stay in the game with nothing here pointing to
    // it.
    removeRelicDisplay(slot);
    // The display carries a copy: the relic itself stays in the house.
    auto* display = new ItemGround();
    display->setDisplayOnly(true);
    display->setItem(item);
    display->setPosition(pedestal->getPosition());
    display->setMovePosition(pedestal->getPosition());
    display->setDefinition(item->getDefinition());
    if (gGame->addEntity(display) < 0) {
        reportError("Covenant %s: no room in the game for a relic display\n", getName().c_str());
        // Cleared before the delete, so the item does not keep a pointer to a freed display.
        item->setGround(nullptr);
        delete display;
        return;
    }
    display->attachTo(pedestal, "tag_relic");
    relicDisplays_[static_cast<size_t>(i)] = display;
}

void Covenant::removeRelicDisplay(int slot)
{
    const int i = slot - kFirstRelicSlot;
    if (!relicDisplays_.validIndex(i))
        return;
    // The display entity is removed from the game, while the relic in the house slot is not
    // touched.
    if (Entity* display = relicDisplays_[static_cast<size_t>(i)].get(); display && gGame)
        gGame->deleteEntity(display, true);
    relicDisplays_[static_cast<size_t>(i)] = nullptr;
}

Entity* Covenant::getRelicDisplay(int slot) const
{
    const int i = slot - kFirstRelicSlot;
    return relicDisplays_.validIndex(i) ? relicDisplays_[static_cast<size_t>(i)].get() : nullptr;
}

// ---------------------------------------------------------------- lifestone and positions

InventoryBase* Covenant::getHouseInventory() { return getInventory(); }

Item* Covenant::getHouseItem(int slot)
{
    return dynamic_cast<Item*>(getHouseInventory()->getItem(kInventoryGroupIndexHouse, slot));
}

Entity* Covenant::getLifestone() const { return lifestone_.get(); }

void Covenant::setLifestone(Entity* entity)
{
    lifestone_ = entity;
    if (!entity)
        return;
    // Guard posts, pedestals and the search for a respawn spot are measured from this position.
    // Passing null clears the pointer but leaves the last position in force.
    setPosition(entity->getPosition());
    entity->setCovenantIndex(getOwnIndex());
}

float Covenant::getLifestoneFraction() const
{
    const int max = getMaxHealth();
    // No stone, or one whose maximum is not yet positive, gives 0 and avoids the division.
    return max > 0 ? static_cast<float>(getHealth()) / static_cast<float>(max) : 0.0f;
}

void Covenant::setLifestoneGlow(float fraction)
{
    Entity* stone = lifestone_.get();
    if (!stone)
        return;
    // Colour and the second value grow together: a fraction of 0.5 gives half brightness and 0.5 x
    // 40 + 10 = 30. At 0 both go to 0, as the formula alone would leave 10.
    if (fraction > 0.0f)
        stone->setLight(Color(fraction, fraction, fraction), fraction * 40.0f + 10.0f);
    else
        stone->setLight(Color(0.0f, 0.0f, 0.0f), 0.0f);
}

Position Covenant::getLifestoneApproach() const
{
    Entity* stone = lifestone_.get();
    Position at = stone ? stone->getPosition() : getPosition();
    // Shifted along one axis so that whoever arrives does not stand in the stone itself, then
    // snapped to the grid. Without a stone the covenant's position serves as the start.
    at += Vector2(kApproachOffset, 0.0f);
    at.snapToGrid();
    return at;
}

Position Covenant::findSpotNearBase(Entity* entity)
{
    // Set beforehand, because no search is made without a game or an entity, and the search's
    // result is not tested.
    Position spot = getPosition();
    if (gGame && entity)
        gGame->findFreePosition(getPosition(), 4, spot, entity, false, false, true, 0);
    return spot;
}

Position Covenant::getRespawnPosition(Entity* member)
{
    Position at;
    const auto* sentient = dynamic_cast<const Sentient*>(member);
    Sentient* hero = getHero();
    // The first match wins: a raid party member during a raid returns by the lifestone, a member
    // in a party with the living hero goes where the hero is heading, and the rest return near the
    // base. The hero himself is kept out of the second case.
    if (isRaidInProgress() && isInRaidParty(member)) {
        at = getLifestoneApproach();
    } else if (hero && hero->isAlive() && sentient && hero != sentient && sentient->isInPartyWith(hero)) {
        at = hero->getMovePosition();
    } else {
        at = findSpotNearBase(member);
    }
    Position free;
    // The free position is taken only if the search succeeds; otherwise the chosen point stands,
    // occupied or not.
    if (gGame && member && gGame->findFreePosition(at, 5, free, member, false, false, false, 0))
        at = free;
    return at;
}

float Covenant::getResurrectionTime(const Entity* member) const
{
    // An eliminated covenant gives -1, which callers can tell from the 0 that guards,
    // non-creatures and a covenant without a definition get.
    if (isEliminated())
        return -1.0f;
    const auto* sentient = dynamic_cast<const Sentient*>(member);
    if (!sentient || sentient->isGuard() || !definition_)
        return 0.0f;
    // The hero's time is a fixed multiple of the minimum and does not depend on the lifestone's
    // state.
    if (sentient == getHero())
        return definition_->minRezTime * definition_->heroRezTimeMult;
    // The wait grows as the stone is damaged: with 10 and 60 as limits and 40 percent health it is
    // 10 + 50 x 0.6 = 40. A full stone gives the minimum, a missing one the maximum.
    return definition_->minRezTime +
           (definition_->maxRezTime - definition_->minRezTime) * (1.0f - getLifestoneFraction());
}

int Covenant::getAttitudeTo(const Entity* entity)
{
    if (!entity)
        return 2;
    const int other = entity->getCovenantIndex();
    if (other == getOwnIndex())
        return 4;
    // Must come before getTreaty, which takes a covenant's index. An entity without a covenant
    // gets the same middle answer, 2, as one with neither war nor raid between the sides.
    if (other < 0)
        return 2;
    const CovenantTreaty treaty = getTreaty(other);
    return treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid ? 0 : 2;
}

int Covenant::getBestStat(const Entity* entity, CharacterStat stat) const
{
    // These figures serve the lifestone alone, and any other entity gets 0. They date from the
    // last recalculateFromMembers, so a member's later stat change does not show until the next
    // one.
    if (!entity || entity != lifestone_.get())
        return 0;
    if (stat == kCharacterStatDefense)
        return bestDefense_;
    if (stat == kCharacterStatArmor)
        return bestArmor_;
    if (stat >= kCharacterStatResistancePhysical && stat <= kCharacterStatResistanceMagic)
        return bestResistance_[static_cast<size_t>(stat - kCharacterStatResistancePhysical)];
    return 0;
}

// ---------------------------------------------------------------- gold

Item* Covenant::getTradeItemByCode(int bag, int slot)
{
    Sentient* hero = getHero();
    InventoryBase* held = hero ? hero->getInventory() : nullptr;
    return held ? asItem(held->getItem(bag, slot)) : nullptr;
}

void Covenant::addHeroGold(int amount)
{
    Sentient* hero = getHero();
    if (!hero || !gGameDefinitions)
        return;
    // Added in 64 bits and held between 0 and the largest sum allowed: 950 plus 100 at a limit of
    // 1000 gives 1000, and the rest is lost. A negative amount takes gold away.
    const int64_t total = int64_t{hero->getStat(kCharacterStatMoney)} + amount;
    hero->getStats()->set(kCharacterStatMoney,
                          saturate(std::clamp<int64_t>(total, 0, gGameDefinitions->getMaxMoney())));
}

void Covenant::takeHeroGold(int amount)
{
    Sentient* hero = getHero();
    if (!hero)
        return;
    // Takes what there is: 50 from 30 leaves 0, and the caller is not told of the shortfall. Where
    // full payment matters, check getHeroGold first.
    const int64_t total = int64_t{hero->getStat(kCharacterStatMoney)} - amount;
    hero->getStats()->set(kCharacterStatMoney, saturate(std::max<int64_t>(total, 0)));
}

int Covenant::getHeroGold() const
{
    const Sentient* hero = getHero();
    return hero ? hero->getStat(kCharacterStatMoney) : 0;
}

// ---------------------------------------------------------------- treaties, raids and alerts

bool Covenant::isRaidInProgress()
{
    const int target = getRaidingCovenant();
    // Both conditions are needed: a target has been set, and the treaty with it is a raid.
    return target >= 0 && getTreaty(target) == kCovenantTreatyRaid;
}

int Covenant::countRaiders(int except)
{
    if (!gGame)
        return 0;
    int n = 0;
    for (int i = 0; i < gGame->getNumCovenants(); ++i) {
        Covenant* other = otherCovenant(i);
        // The other side must have this covenant as its target while the treaty between them is a
        // raid, so a raid in the opposite direction alone is not counted. Passing -1 as except
        // leaves nobody out.
        if (other && i != except && other->getRaidingCovenant() == getOwnIndex() && getTreaty(i) == kCovenantTreatyRaid)
            ++n;
    }
    return n;
}

bool Covenant::isBeingRaided(int except) { return countRaiders(except) > 0; }

int Covenant::countWars(int except, bool includeRaids)
{
    if (!gGame)
        return 0;
    int n = 0;
    for (int i = 0; i < gGame->getNumCovenants(); ++i) {
        Covenant* other = otherCovenant(i);
        if (!other || i == except || other->isEliminated())
            continue;
        const CovenantTreaty t = getTreaty(i);
        // With one war and two raids the answer is 1, or 3 when raids are included. Eliminated
        // covenants have been skipped by now.
        if (t == kCovenantTreatyWar || (includeRaids && t == kCovenantTreatyRaid))
            ++n;
    }
    return n;
}

int Covenant::countTreatiesBeside(int other, CovenantTreaty treaty)
{
    if (!gGame)
        return 0;
    Covenant* o = otherCovenant(other);
    int n = 0;
    for (int i = 0; i < gGame->getNumCovenants(); ++i) {
        Covenant* c = otherCovenant(i);
        if (!c || i == other || c->isEliminated() || getTreaty(i) != treaty)
            continue;
        // Covenants allied with the other one are left out: with three matching treaties, one of
        // them with the other's ally, the result is 2. If the other does not exist, o is null and
        // nothing is left out for this reason.
        if (!o || o->getTreaty(i) != kCovenantTreatyAlliance)
            ++n;
    }
    return n;
}

int Covenant::countProtectionPacts(int other)
{
    return countTreatiesBeside(other, kCovenantTreatyMutualProtectionPact);
}

int Covenant::countAlliances(int other) { return countTreatiesBeside(other, kCovenantTreatyAlliance); }

bool Covenant::isEnemyOfMyFriends(int other)
{
    if (!gGame)
        return false;
    for (int i = 0; i < gGame->getNumCovenants(); ++i) {
        Covenant* third = otherCovenant(i);
        // The friend's own hostility decides, not this covenant's, and a single such friend is
        // enough.
        if (third && i != other && isFriendly(i) && third->isHostile(other))
            return true;
    }
    return false;
}

bool Covenant::isAlerted() const { return gGame && alertUntil_ > gGame->getTime(); }

// A default Time has to lie no later than the game's clock for isAlerted to turn false at once.
void Covenant::clearAlert() { alertUntil_ = Time(); }

// ---------------------------------------------------------------- the client's record

void Covenant::writePackedData(PackedData& stream)
{
    // The record carries no field names, so a reader has to take the values in this order and at
    // these widths. A field added, dropped or moved here needs the same change on the reading
    // side.
    stream.writeInt(getDefinitionIndex(), 32);
    stream.writeString(getName());
    writePackedPosition(stream, getPosition());
    stream.writeBool(isEliminated());
    for (int c = 0; c < kCovenantInfluenceComponentCount; ++c)
        stream.writeInt(influence_.get(static_cast<CovenantInfluenceComponent>(c)), 32);
    // The stats are listed one by one, so a new entry in the enum does not change the record by
    // itself.
    for (CovenantStat stat : {kCovenantStatGuardCosts, kCovenantStatPeople, kCovenantStatItems, kCovenantStatLifeStone,
                              kCovenantStatHouse, kCovenantStatMoney})
        stream.writeInt(getStats().get(stat), 32);
    stream.writeInt(getLevel(), 32);
    stream.writeInt(getHealth(), 32);
    stream.writeInt(getMaxHealth(), 32);
    // The number of covenants is not written, so the reader must know it by other means. The loop
    // includes the covenant's own index, which keeps the position in the record equal to the
    // index.
    const int count = gGame ? gGame->getNumCovenants() : 0;
    for (int i = 0; i < count; ++i) {
        stream.writeFloat(getRelation(i));
        stream.writeInt(getTreaty(i), 32);
        stream.writeInt(getTradeRoute(i), 32);
        getTradeRouteTime(i).write(stream);
    }
    stream.writeInt(getQuestNpcNumber(), 32);
    // Asked once and written before the ids, so the reader knows how many follow and the loop
    // agrees with the number sent.
    const int traits = getNumTraits();
    stream.writeInt(traits, 32);
    for (int i = 0; i < traits; ++i)
        stream.writeInt(getTraitId(i), 32);
    stream.writeInt(getHeroGold(), 32);
    // -1 matches no index, so raids by any covenant count.
    stream.writeBool(isBeingRaided(-1));
    stream.writeInt(getRaidingCovenant(), 32);
}
