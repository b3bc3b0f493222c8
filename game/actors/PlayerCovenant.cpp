// The player's covenant: its base, its recruits, the texts its player's client
// is sent for offers and answers, raids, adventuring together, items, powers,
// the join data and the state section.
#include "game/actors/PlayerCovenant.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Gate.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/Recruit.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/server/Game.h"

namespace {

// Runs the covenant of a human player: it builds the home around the start tile, keeps the recruit
// records and their actors, and turns covenant events into commands and messages for the owner's
// client. The player may be absent, so methods that need one test the pointer first and do nothing
// without it. Buildings must stand before recruits are spawned or placed, since those look for a
// spot near the base. A raid runs from startRaid, through the arrival check in update, to endRaid,
// with the target index and raidStarted_ as its state. House items lie in the player's own
// inventory, while the stash belongs to the covenant.
int maxRecruits() { return gGameDefinitions ? std::max(0, gGameDefinitions->getMaxRecruits()) : 0; }

// The Loot bag and the loot bags show another's items.
bool isViewedBag(int bag) { return bag >= kInventoryGroupIndexLoot && bag <= kInventoryGroupIndexLootBag8; }

// Only the upper end is capped: two members worth 1500000000 each add up to 3000000000, which
// becomes 2147483647 instead of wrapping to a negative power.
int clampSum(int64_t sum) { return static_cast<int>(std::min<int64_t>(sum, 2147483647)); }

} // namespace

// The recruit slots are counted once here, while later range checks ask maxRecruits() again. The
// game definitions must therefore be loaded before a covenant is made, and their limit must not
// grow afterwards.
PlayerCovenant::PlayerCovenant()
{
    covenantStats_.resize(kNumCovenantStats);
    getInventory()->setBagSize(kInventoryGroupIndexStash, kStashSlots);
    recruits_.assign(static_cast<size_t>(maxRecruits()), nullptr);
    potentialRecruit_ = new Recruit();
    reset();
    setDefinition("Human");
}

PlayerCovenant::~PlayerCovenant()
{
    reset();
    for (Recruit*& record : recruits_) {
        delete record;
        record = nullptr;
    }
    // The mirror points at a character of the world, which is not the record's to delete.
    potentialRecruit_->setActor(nullptr, true);
    delete potentialRecruit_;
    potentialRecruit_ = nullptr;
}

// Drops the pointers and relations that belong to one world. The recruit records stay, which lets
// setUpWorld call this and then spawn the same recruits anew.
void PlayerCovenant::reset()
{
    homeGate_ = nullptr;
    setRaidingCovenant(-1);
    setEliminated(false);
    clearRelationships();
    clearAlert();
}

// ---------------------------------------------------------------- the owner

void PlayerCovenant::setPlayer(Player* player) { player_ = player; }

void PlayerCovenant::clearPlayer() { player_ = nullptr; }

Player* PlayerCovenant::getPlayer() const { return player_.get(); }

Entity* PlayerCovenant::getHomeGate() const { return homeGate_.get(); }

Sentient* PlayerCovenant::getNonRecruitHero() const { return player_.get(); }

Sentient* PlayerCovenant::getHero() const { return player_.get(); }

// Without a player or a game the text is dropped, not kept for later.
void PlayerCovenant::message(const String& text, int kind)
{
    if (Player* player = player_.get(); player && gGame)
        gGame->sendMessage(player, text, kind);
}

void PlayerCovenant::command(const String& text)
{
    if (Player* player = player_.get(); player && gGame)
        gGame->sendCommandToPlayer(player, text);
}

void PlayerCovenant::addPlayerStat(int stat)
{
    if (Player* player = player_.get())
        player->getFunStats().addCapped(stat, 1, 0);
}

// ---------------------------------------------------------------- buildings

Entity* PlayerCovenant::placeBuilding(Entity* building, const char* entryName, const Position& at)
{
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    if (!entry || !gGame) {
        reportError("Covenant %s: no entry \"%s\"; the building is missing\n", getName().c_str(), entryName);
        delete building;
        return nullptr;
    }
    // The definition, position and covenant index are set before the entity joins the game, so it
    // enters the world complete.
    building->setDefinition(entry);
    building->readDefinition(entry);
    building->setPosition(at);
    building->setMovePosition(at);
    building->setCovenantIndex(getOwnIndex());
    if (gGame->addEntity(building) < 0) {
        reportError("Covenant %s: no room in the game for \"%s\"\n", getName().c_str(), entryName);
        delete building;
        return nullptr;
    }
    buildings_.push_back(SafePtr<Entity>(building));
    return building;
}

void PlayerCovenant::createBuildings()
{
    if (!gGame || !gGameDefinitions)
        return;
    // A second set would stand on the first.
    deleteBuildings();
    int x = 0;
    int y = 0;
    gGameDefinitions->getStartTile(x, y);
    const float tile = gGameDefinitions->getTileSize();
    const int level = gGame->getStartLevel();
    // Offsets are in tiles from the start tile: with a start at (10, 20) and a tile size of 2,
    // at(-5, -2) gives (10, 36) before it snaps to the grid.
    auto at = [&](int dx, int dy) {
        Position p(level, Vector2(static_cast<float>(x + dx) * tile, static_cast<float>(y + dy) * tile));
        p.snapToGrid();
        return p;
    };
    struct StashSpot {
        const char* entry;
        int dy;
    };
    for (const StashSpot& s :
         {StashSpot{"ObjectCovenantStash", -2}, StashSpot{"ObjectBookshelf", 0}, StashSpot{"ObjectPlayerStash", 2}})
        if (Entity* stash = placeBuilding(new Stash(), s.entry, at(-5, s.dy)))
            stash->setDirection(0);
    if (Entity* stone = placeBuilding(new Entity(), "ObjectLifestone", at(0, 0))) {
        // The covenant's home, which the pedestals ring: what stands in it at
        // a level's activation moves, never the stone.
        stone->setRelocateWhenStuck(false);
        // Not yet sized: the members size it.
        stone->setMaxHealth(-1);
        if (stone->getHealth() >= 0)
            stone->setHealth(-1);
        setLifestone(stone);
    }
    homeGate_ = placeBuilding(new Gate(), "ObjectGate", at(3, 0));
    createPedestals();
    // The pedestals are made by createPedestals and not by placeBuilding, so they are added to the
    // list here; otherwise deleteBuildings would not remove them.
    for (int i = 0; i < kNumRelicSlots; ++i)
        if (Entity* pedestal = getPedestal(i))
            buildings_.push_back(SafePtr<Entity>(pedestal));
}

void PlayerCovenant::deleteBuildings()
{
    // Displays and guards are kept apart from the building list and go first, while the pedestals
    // still stand.
    for (int slot = kFirstRelicSlot; slot < kNumHouseSlots; ++slot)
        removeRelicDisplay(slot);
    deleteAllGuards();
    for (SafePtr<Entity>& building : buildings_)
        if (Entity* entity = building.get(); entity && gGame)
            gGame->deleteEntity(entity, true);
    // The list, the gate and the lifestone are cleared together, so nothing here still refers to a
    // deleted building when createBuildings sets up the next ones.
    buildings_.clear();
    homeGate_ = nullptr;
    setLifestone(nullptr);
}

// The order matters: reset clears the gate that createBuildings then sets, the recruits need the
// base to find their spots, and resetProgress comes last because it sizes the lifestone from
// members who are already in the world.
void PlayerCovenant::setUpWorld()
{
    reset();
    createBuildings();
    for (Recruit* record : recruits_) {
        if (!record)
            continue;
        record->setCovenantIndex(getOwnIndex());
        Actor* actor = record->spawn(this, true);
        record->place(findSpotNearBase(actor));
    }
    resetProgress();
}

void PlayerCovenant::resetProgress()
{
    getStats().set(kCovenantStatMoney, 0);
    influence_.clear();
    // Recalculating the members comes before the lifestone is healed, so that it is filled to its
    // new maximum and not to the old one.
    recalculateFromMembers();
    updatePowers();
    if (Entity* stone = getLifestone())
        stone->setHealth(stone->getMaxHealth());
    // The relics do not cross into a new world.
    for (int slot = kFirstRelicSlot; slot < kNumHouseSlots; ++slot)
        deleteItem(kInventoryGroupIndexHouse, slot);
}

// Copies the state of the living actors back into their records. A recruit without an actor keeps
// what its record already holds.
void PlayerCovenant::storeRecruitActors()
{
    for (Recruit* record : recruits_)
        if (record && record->getActor())
            record->refreshFromActor(record->getActor());
}

// ---------------------------------------------------------------- the step

void PlayerCovenant::update(float seconds)
{
    Covenant::update(seconds);
    checkRaidArrival();
    refreshPotentialRecruit();
}

// Turns a planned raid into a running one as soon as the player comes near the target.
// raidStarted_ makes this happen once per raid; without it the treaty and the start would be
// repeated in each step.
void PlayerCovenant::checkRaidArrival()
{
    const int target = getRaidingCovenant();
    Player* player = player_.get();
    Covenant* other = target != -1 && !raidStarted_ ? otherCovenant(target) : nullptr;
    if (!other || !player || !gGame)
        return;
    // A NaN distance compares false: no arrival.
    if (!(player->getPosition().getDistanceTo(other->getPosition()) < kRaidArrivalDistance))
        return;
    // War against the raid target is recorded as the raid.
    gGame->setTreaty(getOwnIndex(), target, kCovenantTreatyWar, false);
    gGame->startRaid(getOwnIndex(), target);
    raidStarted_ = true;
}

// A candidate is a living, friendly NPC without a covenant and without a rescue, delivery or
// escort role. One who gives quests qualifies only if its own NPC type is recruit.
bool PlayerCovenant::qualifiesAsPotentialRecruit(const Actor* actor) const
{
    Player* player = player_.get();
    const MonsterArchetype* archetype = actor ? actor->getArchetype() : nullptr;
    if (!player || !archetype || actor->getCovenant() || actor->isDead() || !archetype->npc)
        return false;
    if (!player->isFriendlyFaction(const_cast<Actor*>(actor)))
        return false;
    if (archetype->canBeRescued || archetype->canReceiveDelivery || archetype->canBeEscorted)
        return false;
    return !archetype->givesQuests || actor->getNpcType() == kNpcTypeRecruit;
}

void PlayerCovenant::refreshPotentialRecruit()
{
    // The mirror is emptied first, so it does not outlive the interaction: once the player turns
    // to something else, or the actor no longer qualifies, no candidate remains.
    potentialRecruit_->setActor(nullptr, true);
    Player* player = player_.get();
    auto* actor = player ? dynamic_cast<Actor*>(player->getInteractionEntity()) : nullptr;
    if (qualifiesAsPotentialRecruit(actor))
        potentialRecruit_->setActor(actor, true);
}

Actor* PlayerCovenant::getPotentialRecruit() const { return potentialRecruit_->getActor(); }

// ---------------------------------------------------------------- offers and answers

void PlayerCovenant::receiveTradeOffer(int from, const TradeOffer& offer)
{
    String text = String::format("offerToPlayer %d %d", offer.kind, from);
    for (const TradeItem& item : offer.items)
        text += String::format(" %d %d %d", item.side, item.type, item.value);
    command(text);
}

void PlayerCovenant::receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int response)
{
    // Carried out only while both sides still hold what it gives.
    if (accepted && gGame && gGame->canPayOffer(offer, getOwnIndex(), from))
        gGame->executeTrade(offer, getOwnIndex(), from);
    // Asked what it would want, the other covenant filled the offer in: the player gets it as an offer.
    if (response == kCovenantResponseOfferGood && offer.kind == kTradeOfferCounterRequest)
        receiveTradeOffer(from, offer);
    command(String::format("dipRes %d %d", response, from));
}

void PlayerCovenant::receiveDiplomacyResponse(int from, int response)
{
    command(String::format("dipRes %d %d", response, from));
}

void PlayerCovenant::onOfferExpired(int from) { command(String::format("offerExpired %d", from)); }

void PlayerCovenant::onRelationChangedBy(int covenant, float amount)
{
    const Covenant* other = gGame ? gGame->getCovenant(covenant) : nullptr;
    if (!other || other->isEliminated() || amount == 0.0f)
        return;
    const float size = std::fabs(amount);
    // Small changes get more decimals so that they do not show as zero: 0.5 takes one, 0.05 two
    // and 0.005 three. For 0.05 the built format is "%+.2f $$relation$$ (%s)", which prints +0.05
    // and the covenant's name.
    const int decimals = size > 0.1f ? 1 : size > 0.1f * 0.1f ? 2 : 3;
    const String format = String::format("%%+.%df $$relation$$ (%%s)", decimals);
    message(String::format(format.c_str(), static_cast<double>(amount), gGame->getCovenantName(covenant).c_str()),
            kMessageRelation);
}

// ---------------------------------------------------------------- powers

void PlayerCovenant::updatePeoplePower()
{
    // The sum is kept in 64 bits because several large strengths can pass the int range before
    // clampSum cuts them back.
    int64_t sum = getMemberStrength(player_.get());
    for (int i = 0; i < recruits_.count(); ++i)
        sum += getMemberStrength(getRecruitEntity(i));
    setPower(kCovenantPowerPeople, clampSum(sum));
}

void PlayerCovenant::updateItemsPower()
{
    int64_t sum = getEquipmentWorth(player_.get());
    for (int i = 0; i < recruits_.count(); ++i)
        sum += getEquipmentWorth(getRecruitEntity(i));
    setPower(kCovenantPowerItems, clampSum(sum));
}

// ---------------------------------------------------------------- items

Item* PlayerCovenant::getItem(int bag, int slot)
{
    if (bag == kInventoryGroupIndexHouse)
        return getHouseItem(slot);
    return dynamic_cast<Item*>(getInventory()->getItem(bag, slot));
}

// House items are deleted from the player's inventory, so without a player nothing happens. A
// relic's display is taken down before the item it shows is deleted.
void PlayerCovenant::deleteItem(int bag, int slot)
{
    if (bag != kInventoryGroupIndexHouse) {
        getInventory()->deleteItem(bag, slot);
        return;
    }
    Player* player = player_.get();
    if (!player)
        return;
    if (slot >= kFirstRelicSlot)
        removeRelicDisplay(slot);
    player->getOwnInventory()->deleteItem(bag, slot);
}

InventoryBag* PlayerCovenant::getBag(int bag) { return getInventory()->getBag(bag); }

InventoryBase* PlayerCovenant::getHouseInventory()
{
    Player* player = player_.get();
    Inventory* own = player ? player->getOwnInventory() : nullptr;
    // Without a player the covenant's own inventory stands in, so callers still get one to work
    // with.
    return own ? static_cast<InventoryBase*>(own) : getInventory();
}

// A guard item puts a guard into the world, replacing the one already in that slot, and a relic
// gets a display. A broken guard item spawns nobody and leaves the present guard alone, but the
// members are recalculated all the same.
void PlayerCovenant::placeHouseItem(Item* item, int slot)
{
    if (!item)
        return;
    if (item->itemType == kItemTypeGuard && !item->broken && slot < kNumGuardSlots) {
        deleteGuard(slot);
        spawnGuard(item, slot);
    } else if (item->itemType == kItemTypeRelic && slot >= kFirstRelicSlot) {
        placeRelicDisplay(item, slot);
    }
    recalculateFromMembers();
}

void PlayerCovenant::removeHouseItem(int slot)
{
    if (slot < kNumGuardSlots)
        deleteGuard(slot);
    else
        removeRelicDisplay(slot);
    recalculateFromMembers();
}

// Trades draw on the player's own inventory. The viewed bags are refused because their contents
// are not the player's to give away.
Item* PlayerCovenant::getTradeItem(int bag, int slot)
{
    Player* player = player_.get();
    if (!player || isViewedBag(bag))
        return nullptr;
    return dynamic_cast<Item*>(player->getOwnInventory()->getItem(bag, slot));
}

void PlayerCovenant::removeTradeItem(int bag, int slot)
{
    if (Player* player = player_.get(); player && !isViewedBag(bag))
        player->getOwnInventory()->removeItem(bag, slot);
}

bool PlayerCovenant::giveItem(Item* item)
{
    Player* player = player_.get();
    if (!player || !item)
        return false;
    const int result = player->addItemToInventory(item, kInventoryGroupIndexBag1, true);
    // Results 0 and 2 both count as stored. After another result the item is laid on the ground at
    // the player's position, and false means that this failed too.
    if (result == 0 || result == 2)
        return true;
    return ItemGround::placeItem(player->getPosition(), item, false, true, true) != nullptr;
}

// ---------------------------------------------------------------- raids

bool PlayerCovenant::isInRaidParty(const Entity* entity) const
{
    Player* player = player_.get();
    return player && entity && const_cast<PlayerCovenant*>(this)->isRaidInProgress() && player->isInPartyWith(entity);
}

// Counts the recruits who are in the player's party during a raid. The player is not counted, and
// outside a raid both numbers are zero.
void PlayerCovenant::getRaidPartyStatus(int& alive, int& dead) const
{
    alive = 0;
    dead = 0;
    Player* player = player_.get();
    if (!player || !const_cast<PlayerCovenant*>(this)->isRaidInProgress())
        return;
    for (int i = 0; i < recruits_.count(); ++i) {
        Actor* actor = getRecruitEntity(i);
        if (!actor || !player->isInPartyWith(actor))
            continue;
        if (actor->isAlive())
            ++alive;
        else
            ++dead;
    }
}

// Only prepares the raid: it opens the gates towards the target's lifestone, notes the target and
// gathers the party. The war treaty and the actual start wait until checkRaidArrival sees the
// player near the target.
void PlayerCovenant::startRaid(int target, const Array<int>& slots, Player* player)
{
    // otherCovenant names no covenant for the own index: a covenant does not raid itself.
    Covenant* other = otherCovenant(target);
    if (!other || !player)
        return;
    player->createGates(other->getLifestoneApproach(), true, false);
    setRaidingCovenant(target);
    addRaidParty(player, slots, other);
    raidStarted_ = false;
}

void PlayerCovenant::addRaidParty(Player* player, const Array<int>& slots, Covenant* target)
{
    if (!player)
        return;
    // The old party leaves first, so that earlier followers do not take up places in the raid
    // group.
    player->dismissParty();
    const int groupSize = gGame ? gGame->getMaxRaidGroupSize() : 0;
    for (int slot : slots) {
        // The slots are the client's: only the covenant's own count.
        Recruit* record = slot >= 0 && slot < maxRecruits() ? getRecruit(slot) : nullptr;
        Actor* actor = record ? record->getActor() : nullptr;
        if (!actor)
            continue;
        player->inviteRecruit(slot, groupSize);
        // An invitation can fail, for instance when the group is full, so membership is checked
        // before the recruit is turned against the lifestone.
        if (target && player->isInPartyWith(actor))
            actor->addEnemy(target->getLifestone());
    }
}

void PlayerCovenant::endRaid(Player* player)
{
    const int target = getRaidingCovenant();
    // Without a raid there is nothing to end, and nothing to count.
    if (target == -1)
        return;
    addPlayerStat(kCharacterFunStatRaidsOffensiveTotal);
    // A raid counts as won if the target is eliminated by now; a target that can no longer be
    // found adds to the total only.
    const Covenant* other = otherCovenant(target);
    if (other && other->isEliminated())
        addPlayerStat(kCharacterFunStatRaidsOffensiveWon);
    if (gGame)
        gGame->stopRaid(getOwnIndex(), target);
    setRaidingCovenant(-1);
    if (player) {
        player->dismissParty();
        player->deleteGates(true, true, true);
    }
    // Recruits with an actor are brought home whether or not they were in the party. Clearing
    // their enemies also undoes the lifestone target set by addRaidParty.
    for (int i = 0; i < recruits_.count(); ++i) {
        Actor* actor = getRecruitEntity(i);
        if (!actor)
            continue;
        const Position home = findSpotNearBase(actor);
        actor->teleportTo(home);
        actor->setHomePosition(home);
        actor->clearEnemies();
    }
    if (player)
        player->teleportTo(findSpotNearBase(player));
}

// Ends the raid when its target is the covenant being forgotten, so no raid is left pointing at
// it.
void PlayerCovenant::forgetCovenant(Covenant* covenant)
{
    Covenant::forgetCovenant(covenant);
    if (covenant && covenant->getOwnIndex() == getRaidingCovenant())
        endRaid(player_.get());
}

void PlayerCovenant::onQuestEvent()
{
    // An eliminated covenant has no successful defence to count. A win adds to both tallies here,
    // while a defeat adds only to the total in destroyCovenant.
    if (isEliminated())
        return;
    addPlayerStat(kCharacterFunStatRaidsDefensiveWon);
    addPlayerStat(kCharacterFunStatRaidsDefensiveTotal);
}

void PlayerCovenant::destroyCovenant(Covenant* destroyer, bool killMembers, bool announce)
{
    // The tallies are taken before the base class does its work, because they depend on the raid
    // and elimination state as it was. A covenant already eliminated is not counted a second time.
    if (!isEliminated()) {
        if (isBeingRaided(-1))
            addPlayerStat(kCharacterFunStatRaidsDefensiveTotal);
        else if (!destroyer && announce)
            addPlayerStat(kCharacterFunStatDestroyedByMonsters);
    }
    Covenant::destroyCovenant(destroyer, killMembers, announce);
}

// ---------------------------------------------------------------- adventuring together

void PlayerCovenant::joinSharedAdventure(int covenant)
{
    Player* player = player_.get();
    Covenant* other = otherCovenant(covenant);
    Sentient* leader = other ? other->getHero() : nullptr;
    // Already partners: the other side's answer comes back here.
    if (!player || !leader || !gGame || getSharedAdventurePartner() == covenant)
        return;
    if (isRaidInProgress() || isBeingRaided(-1) || other->isRaidInProgress() || other->isBeingRaided(-1)) {
        message("$$CantAdventureTogetherDuringRaids$$", kMessageNotice);
        return;
    }
    if (gGame->hasOpenQuestOfType(kQuestTypeTownAttack) || gGame->hasOpenQuestOfType(kQuestTypeSiege)) {
        message("$$CantAdventureTogetherDuringTownAttacks$$", kMessageNotice);
        return;
    }
    player->dismissParty();
    // The partner must be set before the other side is called. If covenant 1 joins 2, then 2 may
    // call back to 1, which finds 2 already set and returns; in the reverse order the two would
    // call each other without end.
    setSharedAdventurePartner(covenant);
    other->joinSharedAdventure(getOwnIndex());
    // The leader is added after the old party was dismissed above; dismissing later would send the
    // new partner away as well.
    player->addFollower(leader, kAdventurePartyLimit);
    message(Translation::makeToken("AdventuringWithX", "%s", gGame->getCovenantName(covenant).c_str()), kMessageNotice);
}

// The argument names who ended it. If covenant 1 ends its adventure with 2, it passes its own
// index and informs 2; covenant 2 receives index 1, shows the message and does not call back. Both
// sides dismiss their party.
void PlayerCovenant::endSharedAdventure(int covenant)
{
    const int partner = getSharedAdventurePartner();
    if (partner == -1)
        return;
    setSharedAdventurePartner(-1);
    if (covenant != getOwnIndex()) {
        if (gGame)
            message(
                Translation::makeToken("XHasStoppedAdventuringWithUs", "%s", gGame->getCovenantName(covenant).c_str()),
                kMessageNotice);
    } else if (Covenant* other = otherCovenant(partner)) {
        other->endSharedAdventure(getOwnIndex());
    }
    if (Player* player = player_.get())
        player->dismissParty();
}

// ---------------------------------------------------------------- recruits

void PlayerCovenant::storeRecruit(int slot, Recruit* record)
{
    Recruit*& held = recruits_[static_cast<size_t>(slot)];
    // A repeated slot: the later record stands, the earlier goes with its actor.
    delete held;
    held = record;
}

void PlayerCovenant::sendRecruitHome(Entity* entity)
{
    auto* actor = dynamic_cast<Actor*>(entity);
    if (!actor || !findRecruitByActor(actor))
        return;
    const Position home = findSpotNearBase(actor);
    actor->teleportTo(home);
    // The home position moves along with the actor, so its old home no longer applies after the
    // teleport.
    actor->setHomePosition(home);
}

Actor* PlayerCovenant::getRecruitActor(int slot, Player* player) const
{
    if (slot < 0 || slot >= maxRecruits() || !player)
        return nullptr;
    return getRecruitEntity(slot);
}

Recruit* PlayerCovenant::findRecruitByActor(const Entity* entity) const
{
    const int slot = findRecruit(entity);
    return slot >= 0 ? getRecruit(slot) : nullptr;
}

// Removes only the actor; the record stays in its slot, so the recruit still belongs to the
// covenant.
void PlayerCovenant::despawnRecruitActor(Entity* entity)
{
    if (Recruit* record = findRecruitByActor(entity))
        record->despawn();
}

void PlayerCovenant::dismissRecruit(int slot, Player* player)
{
    if (slot < 0 || slot >= maxRecruits() || !player || !getRecruit(slot))
        return;
    if (Actor* actor = getRecruitEntity(slot)) {
        InventoryBase* held = actor->getOwnInventory();
        InventoryBag* equipment = held ? held->getBag(kInventoryGroupIndexEquipment) : nullptr;
        // The equipment is dropped while the actor still exists, since it lies in the actor's
        // inventory. Items marked noDrop are not dropped.
        for (int s = 0; equipment && s < equipment->getSize(); ++s) {
            const ItemBase* item = equipment->getItem(s);
            if (item && !item->noDrop)
                actor->dropItem(kInventoryGroupIndexEquipment, s, nullptr);
        }
        player->removeFollower(actor);
        despawnRecruitActor(actor);
    }
    // The record goes last because despawnRecruitActor finds it through the actor; with the slot
    // emptied earlier, the actor would stay in the world.
    removeRecruit(slot);
}

// ---------------------------------------------------------------- positions

Position PlayerCovenant::getPositionNear(const Entity* centre, Entity* entity)
{
    if (!centre)
        return Position(-1, Vector2());
    Position spot;
    if (gGame && gGame->findFreePosition(centre->getPosition(), kNearRings, spot, entity, false, true, false, 0))
        return spot;
    return centre->getPosition();
}

Position PlayerCovenant::getPositionNearLifestone(Entity* entity) { return getPositionNear(getLifestone(), entity); }

Position PlayerCovenant::getPositionNearHomeGate(Entity* entity) { return getPositionNear(homeGate_.get(), entity); }

// ---------------------------------------------------------------- join data and state

bool PlayerCovenant::readJoinData(PackedData& stream)
{
    // The buildings come first because the recruits below are placed near the base and the
    // lifestone receives its health at the end.
    createBuildings();
    const String name = stream.readString();
    const bool hasInventory = stream.readBool();
    if (stream.isBad())
        return false;
    setName(Player::cleanName(name));
    InventoryBase* inventory = getInventory();
    if (hasInventory) {
        inventory->read(stream, true, false, 0);
        if (stream.isBad())
            return false;
    } else if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("Bag1") : nullptr) {
        auto* bag = new Item();
        bag->setDefinition(entry);
        bag->finishCreation();
        if (!inventory->putInBag(bag, kInventoryGroupIndexStash))
            delete bag;
    } else {
        reportError("Covenant %s: no entry \"Bag1\"; its stash starts without a bag\n", getName().c_str());
    }
    const bool hasRecruits = stream.readBool();
    if (stream.isBad())
        return false;
    Entity* stone = getLifestone();
    // Without recruit data the stream ends here for this covenant: the lifestone is left unsized,
    // to be sized by the members, and the stats and health are not read.
    if (!hasRecruits) {
        if (stone) {
            stone->setMaxHealth(-1);
            if (stone->getHealth() >= 0)
                stone->setHealth(-1);
        }
        return true;
    }
    const int count = stream.readInt(32);
    if (stream.isBad())
        return false;
    // The count is checked before the loop, so a bad number cannot drive the reading, and marking
    // the stream lets the caller see the failure there too.
    if (count < 0 || count > maxRecruits()) {
        stream.markBad("covenant recruit count");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int slot = stream.readInt(32);
        auto* record = new Recruit();
        record->setCovenantIndex(getOwnIndex());
        // The record is read in full even if it will be left out below, because skipping its
        // fields would shift everything after it in the stream.
        if (stream.isBad() || !record->readFields(stream, 0, true)) {
            delete record;
            return false;
        }
        // A slot the covenant does not have, or a kind of hero the game no longer knows, is left out.
        if (slot < 0 || slot >= maxRecruits() || record->monsterType == -1) {
            delete record;
            continue;
        }
        storeRecruit(slot, record);
        // An eliminated covenant keeps the record but gets no actor in the world.
        if (!isEliminated()) {
            Actor* actor = record->spawn(this, true);
            record->place(findSpotNearBase(actor));
        }
    }
    getStats().read(stream, kCovenantStatCount);
    // Both numbers are read even when there is no lifestone, so the stream stays in step for
    // whatever follows.
    const int health = stream.readInt(32);
    const int maxHealth = stream.readInt(32);
    if (stream.isBad())
        return false;
    if (stone) {
        stone->setMaxHealth(maxHealth);
        // Health may not exceed the maximum: 500 of 300 is stored as 300.
        stone->setHealth(std::min(health, maxHealth));
    }
    return true;
}

// The order and widths here are the format itself, so a change must be made on the reading side as
// well. The layout differs from the one readJoinData takes.
void PlayerCovenant::writePackedData(PackedData& stream)
{
    stream.writeString(getName());
    writePackedPosition(stream, getPosition());
    stream.writeInt(getOwnIndex(), 32);
    getInventory()->write(stream, false);
    // The count must match the number of slot and record pairs that follow. Empty slots are
    // skipped, which is why each record is preceded by its slot number.
    stream.writeInt(countRecruits(), 32);
    for (int i = 0; i < recruits_.count(); ++i) {
        if (Recruit* record = recruits_[static_cast<size_t>(i)]) {
            stream.writeInt(i, 32);
            record->writeFields(stream);
        }
    }
    for (int i = 0; i < kNumCovenantStats; ++i)
        stream.writeInt(covenantStats_.get(i), 32);
    for (CovenantStat stat : {kCovenantStatMaxNPCs, kCovenantStatMaxLifeStone, kCovenantStatMoney})
        stream.writeInt(getStats().get(stat), 32);
    stream.writeBool(isEliminated());
    stream.writeBool(isBeingRaided(-1));
    stream.writeBool(isAlerted());
    stream.writeBool(getRaidingCovenant() != -1);
    stream.writeInt(getRaidingCovenant(), 32);
    // A destroyed lifestone reads as none left of none.
    const Entity* stone = getLifestone();
    stream.writeInt(stone ? stone->getHealth() : 0, 32);
    stream.writeInt(stone ? stone->getMaxHealth() : 0, 32);
    // The flag tells the reader whether a candidate's record follows; without a candidate nothing
    // more is written.
    const bool mirrored = potentialRecruit_->getActor() != nullptr;
    stream.writeBool(mirrored);
    if (mirrored)
        potentialRecruit_->writeFields(stream);
}
