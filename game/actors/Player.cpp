// The player character: construction, reset and destruction, its listener
// class, the interaction its client reports, auto-targeting, the bags it shows
// and the entity and creature operations it answers in its own way.
#include "game/actors/Player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Gate.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Skill.h"
#include "game/actors/Trap.h"
#include "game/actors/Vendor.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/world/World.h"

ClassInfo* Player::sClassInfo = nullptr;
const Event* Player::sResurrectEvent = nullptr;

namespace {

constexpr int kStashSize = 8;
constexpr int kHouseSize = 8;
constexpr int kBackupSize = 2;

} // namespace

// The order matters: the class supplies the attributes, updateStats() runs on them, and only then
// is getMaxHealth() asked for the health to start with. The quests have to exist before reset() at
// the end, which resets each of them.
Player::Player()
{
    setLightIntensity(kLightIntensity);
    setLightColor(Color(1.0f, 1.0f, 1.0f));
    // Level -1 stands for no position.
    for (Position* p : {&playerGatePosition_, &raidGatePosition_, &targetPosition_, &warpPosition_})
        *p = Position(-1, Vector2());
    // Class 0 as the initial set-up: the looks of a later class change are skipped.
    setClass(0, true);
    applyClassAttributes();
    updateStats(false);
    setHealth(getMaxHealth());
    setupStartingBags();
    // The player keeps nothing of its own under these numbers: getBag() answers them with a bag of
    // the body, stash or vendor it is dealing with.
    for (int bag = kInventoryGroupIndexLoot; bag <= kInventoryGroupIndexLootBag8; ++bag)
        getOwnInventory()->markBagBorrowed(bag);
    addStatusEffect("StatusEffectBasicRegen", this, 1);
    funStats_.resize(kCharacterFunStatCount);
    for (CharacterFunStat none : {kCharacterFunStatStrongestMonsterDefeated, kCharacterFunStatStrongestMonsterKilledBy,
                                  kCharacterFunStatWeakestMonsterKilledBy})
        funStats_.set(none, -1);
    // The player owns these objects until its destructor; reset() resets them but does not replace
    // them.
    for (Quest*& quest : quests_) {
        quest = new Quest();
        quest->heldCopy = true;
    }
    for (Timer& timer : itemTimers_) {
        timer.setRegistered();
        getTimers().add(&timer);
    }
    solvedQuestBits_.assign(kNumSolvedQuestBits, false);
    if (gFactionSystem)
        setFaction(gFactionSystem->getPlayerFactionName());
    reset();
}

Player::~Player()
{
    // Whichever of player and covenant goes first, the other is left unlinked.
    leaveCovenant();
    // Has to come before reset(), which sets the gate pointers to null without deleting the gates.
    deleteGates(true, true, true);
    deleteGates(false, true, true);
    reset();
    for (Quest*& quest : quests_) {
        delete quest;
        quest = nullptr;
    }
}

// Runs from both the constructor and the destructor. It clears the interaction fields directly and
// not through setInteraction(), so no partner gets a cancelUse().
void Player::reset()
{
    interactionType_ = kInteractionNone;
    playerGatePosition_ = Position(-1, Vector2());
    raidGatePosition_ = Position(-1, Vector2());
    for (int i = 0; i < 2; ++i) {
        playerGates_[i] = nullptr;
        raidGates_[i] = nullptr;
    }
    activeLevel_ = -1;
    for (Quest* quest : quests_)
        if (quest)
            quest->reset();
    interactionEnemy_ = nullptr;
    interactionPartner_ = nullptr;
    interactionSentient_ = nullptr;
    interactionStash_ = nullptr;
    interactionCovenant_ = nullptr;
    knownGates_.clear();
    savedKnownGates_.clear();
    warpPending_ = 0;
    for (int i = 0; i < kSpreeCount; ++i) {
        spreeKinds_[i].clear();
        spreeTimes_[i].clear();
    }
    lowestHealth_ = 0;
    music_.reset();
    moving_ = false;
    confirmedWin_ = 0;
}

// The answer -1 means that the group has no starting size, while 0 is a bag without slots, as when
// there are no definitions or they hold a negative size.
int Player::getStartingBagSize(int group)
{
    switch (group) {
    case kInventoryGroupIndexMain: return gGameDefinitions ? std::max(gGameDefinitions->getInventorySize(), 0) : 0;
    case kInventoryGroupIndexStash: return kStashSize;
    case kInventoryGroupIndexEquipment: return kEquipedLocationCount;
    case kInventoryGroupIndexHouse: return kHouseSize;
    case kInventoryGroupIndexBookshelf: return gGameDefinitions ? std::max(gGameDefinitions->getBookshelfSize(), 0) : 0;
    case kInventoryGroupIndexBackup: return kBackupSize;
    default: return -1;
    }
}

void Player::setupStartingBags()
{
    if (Inventory* inventory = getOwnInventory())
        for (int group : kStartingBags)
            inventory->setBagSize(group, getStartingBagSize(group));
}

void Player::applyClassAttributes()
{
    const CharacterClass* c = getCharacterClass();
    if (!c)
        return;
    // Relies on the base stats lying one after another in the order of the class's attributes,
    // beginning with strength. Only base values are set here; the constructor calls updateStats()
    // right afterwards.
    for (int i = 0; i < CharacterClass::kAttributeCount; ++i)
        getStats()->set(kCharacterStatBaseStrength + i, c->getBaseAttribute(i));
}

// ---------------------------------------------------------------- the class record

void Player::registerClass()
{
    // Without a registry the pointer is null, and registerHandlers() must not run then, as it uses
    // the pointer without a check.
    sClassInfo = gClassInfoRegistry ? gClassInfoRegistry->registerClass("Player", "Sentient", &Player::registerEvents,
                                                                        &Player::registerHandlers)
                                    : nullptr;
}

void Player::registerHandlers()
{
    sClassInfo->addHandler(Sentient::getEventType(kEventSuccessfulKill), makeEventHandler(&Player::onKill));
    sClassInfo->addHandler(Sentient::getEventType(kEventCreateGate), makeEventHandler(&Player::onCreateGateEvent));
    sResurrectEvent = Sentient::getEventType(kEventResurrect);
    sClassInfo->addHandler(sResurrectEvent, makeEventHandler(&Player::onResurrectEvent));
}

void Player::onResurrectEvent(Event*) { resurrect(true); }

// Null for a slot outside the range, so callers have to test the result.
Quest* Player::getQuest(int slot) const { return slot >= 0 && slot < kNumQuestSlots ? quests_[slot] : nullptr; }

// A number outside the range gives timer 0, which keeps the reference valid; the caller cannot
// tell this from a real request for timer 0.
const Timer& Player::getItemTimer(int timer) const
{
    return itemTimers_[timer >= 0 && timer < kNumItemTimers ? timer : 0];
}

// Copies the name without broken UTF-8, bytes below 0x20, 0x7f and double quotes, and stops before
// the result would pass maxBytes. Each character is taken whole or not at all. maxBytes must not
// be negative, as it is compared as an unsigned number.
String Player::cleanName(const String& name, int maxBytes)
{
    String clean;
    const size_t size = name.size();
    for (size_t i = 0; i < size;) {
        const auto u = static_cast<unsigned char>(name[i]);
        // The length of the UTF-8 sequence this byte starts, 0 for one that starts none.
        size_t length = u < 0x80                   ? 1
                        : (u >= 0xc2 && u <= 0xdf) ? 2
                        : (u >= 0xe0 && u <= 0xef) ? 3
                        : (u >= 0xf0 && u <= 0xf4) ? 4
                                                   : 0;
        // A sequence cut off by the end of the name is not whole. This test comes first so that
        // the bytes read below exist.
        bool whole = length > 0 && i + length <= size;
        // A continuation byte has 10 as its top two bits: 0xa9 & 0xc0 gives 0x80, while the letter
        // A, 0x41, gives 0x40.
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(name[i + k]) & 0xc0) == 0x80;
        if (whole && length == 3) {
            // No overlong forms and no surrogates.
            const auto next = static_cast<unsigned char>(name[i + 1]);
            whole = !(u == 0xe0 && next < 0xa0) && !(u == 0xed && next >= 0xa0);
        } else if (whole && length == 4) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            // After 0xf0 a byte below 0x90 would be an overlong form; after 0xf4 one from 0x90 up
            // would go past U+10FFFF, the last code point.
            whole = !(u == 0xf0 && next < 0x90) && !(u == 0xf4 && next >= 0x90);
        }
        if (!whole) {
            // Only one byte is passed over, so a good character right after a broken start
            // survives: 0xc3 followed by A leaves the A.
            ++i;
            continue;
        }
        if (length == 1 && (u < 0x20 || u == 0x7f || u == '"')) {
            ++i;
            continue;
        }
        // Stops here instead of looking for a shorter character further on, so nothing is missing
        // from the middle. With maxBytes 4, three letters and a two-byte character give just the
        // three letters.
        if (clean.size() + length > static_cast<size_t>(maxBytes))
            break;
        clean.append(name, i, length);
        i += length;
    }
    return clean;
}

// ---------------------------------------------------------------- movement

void Player::setPosition(const Position& position)
{
    const Position& now = getPosition();
    // A step below kMinMove on both axes is dropped whole, with no event and no world update. The
    // stored position stays as it was, so small steps in one direction add up until they count.
    if (position.level == now.level && std::fabs(position.x - now.x) < kMinMove &&
        std::fabs(position.y - now.y) < kMinMove)
        return;
    // Comes first because the world update and visitLevel() below read the new position back
    // through getPosition().
    Sentient::setPosition(position);
    if (gWorld && getEntityNumber() != -1) {
        // Stays -1 unless the world writes a level into it, and then the active level is left
        // alone.
        int centre = -1;
        gWorld->updatePlayerPosition(getEntityNumber(), getPosition(), &centre);
        if (centre != -1)
            setActiveLevel(centre);
    }
    processSimpleEvent(kSimpleEventMove, nullptr);
    // A real move drops the automatic target; chooseAutoTarget() or the next attacker can set one
    // again.
    autoTarget_ = nullptr;
    visitLevel(getPosition().level);
}

void Player::setActiveLevel(int level)
{
    if (activeLevel_ != level)
        activeLevel_ = level;
}

// Decides whether a position reported for the player is taken over. It has to lie in the same
// level or a neighbour, within the distance the player can have covered, and not on a blocked
// place. Otherwise the player is put back where it stood and the answer is false.
bool Player::takeReportedPosition(const Position& position, const Position& movePosition)
{
    // While a warp is pending, reports are ignored without putting the player back.
    if (warpPending_)
        return false;
    const Time now = gGame ? gGame->getTime() : Time();
    const Time gap = now - lastReportTime_;
    // The gap in seconds: 1 minute and 30 seconds give 1 * 60 + 30 = 90.
    float seconds = static_cast<float>((gap.days * 24 + gap.hours) * 60 + gap.minutes) * 60.0f + gap.seconds;
    // The negated test also catches a value that is not a number. The cap keeps a long silence
    // from allowing a distance of any size.
    if (!(seconds < kMaxReportGap))
        seconds = kMaxReportGap;
    const Position& here = getPosition();
    // False without a world, and each later step asks this flag before it uses gWorld.
    bool plausible = gWorld && gWorld->isValidLevel(position.level);
    if (plausible && position.level != here.level) {
        // Position arithmetic crosses into a side neighbour only.
        bool neighbour = false;
        for (int side = 0; side < 8; ++side)
            neighbour = neighbour || gWorld->getConnectedLevel(here.level, side) == position.level;
        plausible = neighbour;
    }
    if (plausible) {
        const float grid = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
        // Speed times time, with some slack in time and in cells. At speed 200 a gap of 0.5
        // seconds gives 100 before either slack is added.
        const float allowed = getMoveSpeed() * (seconds + kReportTimeSlack) + kReportCellSlack * grid;
        plausible = here.getDistanceTo(position) <= allowed;
    }
    // Blocked places are looked up only in a loaded level; for another one the tests above decide
    // alone.
    if (plausible && gWorld->isLevelLoaded(position.level))
        plausible = !gWorld->isBlockedAt(position);
    if (!plausible) {
        teleportTo(here);
        return false;
    }
    // Kept only for an accepted report, so after a refused one the gap goes on growing from the
    // last good report.
    lastReportTime_ = now;
    setPosition(position);
    setMovePosition(movePosition);
    return true;
}

// ---------------------------------------------------------------- interaction

bool Player::isWithinReach(const Entity* entity) const
{
    // Null and entities of another level are out of reach whatever their distance.
    if (!entity || entity->getPosition().level != getPosition().level)
        return false;
    // The reach of a use without a skill, and one cell for reports still in flight.
    const float grid = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
    // Without definitions the grid is 0, and then even an entity at distance 0 is out of reach.
    return (kReachCells + 1.0f) * grid > getDistance(entity, true);
}

namespace {

bool usesEntity(int kind)
{
    // Relies on the order of the kinds: those from kInteractionAtHouse to kInteractionTrading
    // count, so a new kind placed between them is tested for reach too.
    return kind == Player::kInteractionLooting || kind == Player::kInteractionViewingEquipment ||
           (kind >= Player::kInteractionAtHouse && kind <= Player::kInteractionTrading);
}

bool isUse(int kind) { return kind == Player::kInteractionUsing || kind == Player::kInteractionUsingClose; }

} // namespace

// The id is a covenant number for the covenant stash and an entity number otherwise. The old use
// is cancelled first, then the fields are set, and only then is the new partner called, so its
// code already finds the new interaction in place.
void Player::setInteraction(int kind, int id)
{
    Entity* entity = nullptr;
    Covenant* covenant = nullptr;
    if (kind == kInteractionAtCovenantStash)
        covenant = gGame ? gGame->getCovenant(id) : nullptr;
    else
        entity = gGame ? gGame->getEntity(id) : nullptr;
    // Kinds that use an entity name one the player can reach, or nothing happens.
    if (usesEntity(kind) && (entity == this || !isWithinReach(entity))) {
        // There is no return here: falling back to kInteractionNone still ends the interaction
        // that was going on.
        kind = kInteractionNone;
        entity = nullptr;
    }
    // The same interaction reported again changes nothing, so the partner is not used, opened or
    // set up a second time in a row.
    if (kind == interactionType_ && entity == interactionPartner_.get() && covenant == interactionCovenant_)
        return;
    if (isUse(interactionType_))
        if (Entity* previous = interactionPartner_.get())
            previous->cancelUse(this);
    interactionType_ = kind;
    interactionEnemy_ = entity;
    interactionPartner_ = entity;
    // The same entity seen by type. The cast gives null for a partner of another type, and
    // getBag() relies on that to tell creatures from stashes.
    interactionSentient_ = dynamic_cast<Sentient*>(entity);
    interactionStash_ = dynamic_cast<Stash*>(entity);
    interactionCovenant_ = covenant;
    // The covenant stash has no entity and needs no more than the fields above.
    if (!entity)
        return;
    if (isUse(kind)) {
        // A use still running is wound up before the new one starts, with the animation back to
        // idle and the skill reported as finished.
        if (isUsing()) {
            playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, true, false);
            processSimpleEvent(kSimpleEventSkillFinished, nullptr);
            cancelUseEntity();
        }
        entity->use(this);
    } else if (kind == kInteractionUsingOther || kind == kInteractionUsingOtherClose) {
        entity->finishUse(this);
    } else if (kind == kInteractionLooting) {
        openLootContainer(entity);
    } else if (auto* vendor = kind == kInteractionTrading ? dynamic_cast<Vendor*>(entity) : nullptr) {
        // A vendor nobody met yet has no stock: it lays out its goods at the first trade.
        vendor->setUpForPlayer(this);
    }
}

// When a shared adventure has an ActorCovenant as partner, that partner takes its share at the
// moment the body is opened. Nothing happens for a container that is not a dead actor, or for a
// body of the player's own covenant.
void Player::openLootContainer(Entity* container)
{
    const Covenant* own = getCovenant();
    auto* partner =
        own && gGame ? dynamic_cast<ActorCovenant*>(gGame->getCovenant(own->getSharedAdventurePartner())) : nullptr;
    // A body of the adventure's finds: never one of the player's own side.
    auto* body = dynamic_cast<Actor*>(container);
    if (!partner || !body || !body->isDead() || body->getCovenantIndex() == getCovenantIndex())
        return;
    partner->takeLootShare(body->getOwnInventory());
}

// Half the chance while the adventure is shared with an ActorCovenant, which gets its part in
// openLootContainer(). Without a covenant, a game or such a partner the cast gives null and the
// chance is 1.
float Player::getSpawnLootInWorldChance() const
{
    const Covenant* own = getCovenant();
    const Covenant* partner = own && gGame ? gGame->getCovenant(own->getSharedAdventurePartner()) : nullptr;
    return dynamic_cast<const ActorCovenant*>(partner) ? 0.5f : 1.0f;
}

// The covenant's house follows the house bag: the slot number goes along with the item, and
// onItemRemoved() clears the house by the same number.
void Player::onItemAdded(int bag, int slot, ItemBase* item)
{
    if (bag == kInventoryGroupIndexHouse && item)
        if (PlayerCovenant* covenant = getPlayerCovenant())
            covenant->placeHouseItem(dynamic_cast<Item*>(item), slot);
}

void Player::onItemRemoved(int bag, int slot, ItemBase* item)
{
    if (bag == kInventoryGroupIndexHouse && item)
        if (PlayerCovenant* covenant = getPlayerCovenant())
            covenant->removeHouseItem(slot);
}

void Player::useSkillAt(int tree, int index, int targetNumber, const Position& target)
{
    // Set before useSkill(), so the new aim is in place when the skill starts, even if
    // targetNumber names no entity.
    targetPosition_.level = target.level;
    targetPosition_.x = target.x;
    targetPosition_.y = target.y;
    // A skill breaks off the use of an entity, but the interaction fields stay as they are.
    if (isUse(interactionType_))
        if (Entity* entity = interactionPartner_.get())
            entity->cancelUse(this);
    useSkill(tree, index, gGame ? gGame->getEntity(targetNumber) : nullptr);
}

bool Player::isEntityRelevant(Entity* entity) const
{
    if (!entity)
        return false;
    if (isInPartyWith(entity))
        return true;
    // The player's own soul stone.
    const ItemGround* ground = dynamic_cast<const ItemGround*>(entity);
    // The entry is tested for null first, or an item without a quest entry would match a player
    // without a definition.
    return ground && ground->getQuestEntry() && ground->getQuestEntry() == getDefinition();
}

Stash* Player::getInteractionStash() const { return interactionStash_.get(); }

// Numbers outside the loot range are the player's own bags. Those in the range show somebody
// else's: a body's or stash's contents, the equipment of a creature being viewed or a vendor's
// stock. Null means that there is nothing to show.
InventoryBag* Player::getBag(int index)
{
    Inventory* own = getOwnInventory();
    if (!own)
        return nullptr;
    // The qualified call goes straight to the version in InventoryBase, past any override.
    if (index < kInventoryGroupIndexLoot || index > kInventoryGroupIndexLootBag8)
        return own->InventoryBase::getBag(index);
    // Two players showing each other's loot would ask each other for ever.
    if (lendingBag_)
        return nullptr;
    Sentient* other = interactionSentient_.get();
    const Stash* stash = interactionStash_.get();
    InventoryBag* bag = nullptr;
    // There must be no return between here and the line that clears the flag, or later calls for
    // loot bags would all answer null.
    lendingBag_ = true;
    if (interactionType_ == kInteractionLooting) {
        // A creature shows only its first loot bag, while a stash is handed the number and the
        // player and picks the bag itself.
        if (index == kInventoryGroupIndexLoot && other) {
            // A body's bags open only when it is dead or of the player's own covenant;
            // a vendor's stock is bought, even from a dead vendor.
            const bool own = getCovenantIndex() != -1 && other->getCovenantIndex() == getCovenantIndex();
            if ((other->isDead() || own) && !dynamic_cast<Vendor*>(other))
                bag = other->getBag(kInventoryGroupIndexLoot);
        } else if (stash) {
            bag = stash->getBag(index, this);
        }
    } else if (interactionType_ == kInteractionViewingEquipment && other && index == kInventoryGroupIndexLoot) {
        // Equipment appears under the first loot number, so the asker uses the same number as for
        // loot.
        bag = other->getBag(kInventoryGroupIndexEquipment);
    } else if (Vendor* vendor = getVendor(); vendor && index == kInventoryGroupIndexLoot) {
        // The stock of the vendor the player trades with.
        bag = vendor->getBag(kInventoryGroupIndexLoot);
    }
    lendingBag_ = false;
    return bag;
}

// ---------------------------------------------------------------- auto-targeting

void Player::handleBeingAttacked(Entity* attacker)
{
    if (attacker == this)
        return;
    Sentient::handleBeingAttacked(attacker);
    if (!gGameDefinitions || !gGameDefinitions->getAutoTarget() || !attacker || attacker == autoTarget_.get())
        return;
    Entity* current = autoTarget_.get();
    // A living target in range is kept, so several attackers do not make the target jump from one
    // to the other.
    if (current && isInRange(current, nullptr) && !current->isDead())
        return;
    autoTarget_ = attacker;
}

// The target is cleared first, so a stealthed player, or one without auto-targeting, ends up with
// none. The player's own nearest target wins; only if there is none are the followers asked in
// turn, until one of them has a target.
void Player::chooseAutoTarget()
{
    autoTarget_ = nullptr;
    if (!gGameDefinitions || !gGameDefinitions->getAutoTarget() || hasFlag(kEntityStateStealthed))
        return;
    Entity* found = getNearestEventTarget(true, true);
    if (!found && gGame) {
        Array<int> followers;
        getFollowerNumbers(followers);
        for (int number : followers) {
            const Sentient* follower = dynamic_cast<const Sentient*>(gGame->getEntity(number));
            if (follower && (found = follower->getNearestEventTarget(true, true)))
                break;
        }
    }
    autoTarget_ = found;
}

// The partner of the interaction comes first, whatever the kind of interaction. The automatic
// target counts only while the player is fighting. Dead ones are passed over, and null means no
// enemy.
Entity* Player::getEnemy() const
{
    Entity* partner = interactionEnemy_.get();
    if (partner && !partner->isDead())
        return partner;
    Entity* target = autoTarget_.get();
    if (interactionType_ == kInteractionFighting && target && !target->isDead())
        return target;
    return nullptr;
}

// ---------------------------------------------------------------- what it answers

bool Player::canAttack(const SkillEntity* target) const
{
    const Entity* entity = dynamic_cast<const Entity*>(target);
    if (!entity)
        return false;
    // Covenants fight where the player's covenant is hostile to theirs: at war or in a raid.
    Covenant* own = getCovenant();
    const int other = entity->getCovenantIndex();
    // An entity without a covenant, -1, skips this test. A player without a covenant cannot attack
    // a member of any covenant.
    if (other != -1 && !(own && own->isHostile(other)))
        return false;
    if (const Actor* actor = dynamic_cast<const Actor*>(entity)) {
        // What a quest protects is never a target, whatever its kind allows.
        if (actor->isQuestNpc())
            return false;
        const MonsterArchetype* archetype = actor->getArchetype();
        // An NPC whose archetype does not allow attacks is a target only as a member of a
        // covenant, which the test above has already found hostile.
        if (actor->isNpc() && !(archetype && archetype->canBeAttacked))
            return other != -1;
        return true;
    }
    if (other != -1 && other == getCovenantIndex())
        return false;
    return entity->isAlive() && entity->canBeAttacked();
}

void Player::onEquipConflict(ItemBase* placed, ItemBase* displaced)
{
    if (placed && displaced)
        sendMessage("$$CantEquip2HandedWeaponAndShield$$", kMessageRefusal);
}

// Another player is an ally in any case; only for the rest is Sentient asked.
bool Player::isAlly(Entity* other) const { return dynamic_cast<const Player*>(other) || Sentient::isAlly(other); }

// Emptied first, so without a class the caller gets an empty name and not its old text.
void Player::getCombatEffectName(AttackSoundType type, String& out) const
{
    out.clear();
    if (const CharacterClass* c = getCharacterClass())
        c->getCombatEffect(type, out);
}

// The record only rises: with 50 on record a hit of 40 or 50 changes nothing and one of 51 is
// stored.
void Player::raiseRecord(int damage)
{
    if (damage > funStats_.get(kCharacterFunStatMaxDamageDealtAtOnce))
        funStats_.set(kCharacterFunStatMaxDamageDealtAtOnce, damage);
}

void Player::handleWhenMissed(Entity* attacker, int result)
{
    Sentient::handleWhenMissed(attacker, result);
    music_.onMissed(attacker);
}

void Player::handleAttackAvoided(Entity* defender, int result)
{
    Sentient::handleAttackAvoided(defender, result);
    music_.onMiss(defender);
}

void Player::handleSkillUsedOn(Entity* user, Skill* skill)
{
    Sentient::handleSkillUsedOn(user, skill);
    music_.onEnemySkillUse(user);
}

void Player::handleTrapDetected(Trap* trap)
{
    if (trap && trap->getLevel() > funStats_.get(kCharacterFunStatBestTrapDisarmed))
        funStats_.set(kCharacterFunStatBestTrapDisarmed, trap->getLevel());
}

// Nobody is friendly to a player without a covenant. After that the other's covenant decides, by
// hostility alone. Of the actors without one, quest NPCs are friendly, and other NPCs are from a
// neutral attitude upwards.
bool Player::isFriendlyFaction(Entity* other) const
{
    Covenant* own = getCovenant();
    if (!other || !own)
        return false;
    if (other->getCovenantIndex() != -1)
        return !own->isHostile(other->getCovenantIndex());
    const Actor* actor = dynamic_cast<const Actor*>(other);
    if (!actor)
        return false;
    if (actor->isQuestNpc())
        return true;
    return actor->isNpc() && gFactionSystem && gFactionSystem->getAttitude(actor, this) >= kFactionAttitudeNeutral;
}

bool Player::isAtOwnCovenantNpc() const
{
    const auto* actor = dynamic_cast<const Actor*>(interactionPartner_.get());
    // The test against -1 is needed because a player and an NPC who both have no covenant would
    // otherwise match.
    return actor && actor->isNpc() && getCovenantIndex() != -1 && actor->getCovenantIndex() == getCovenantIndex();
}

// Numbers without a timer count as ready, and so does a timer that is not running, so an item used
// for the first time is not held up.
bool Player::isItemTimerReady(ItemTimer timer) const
{
    if (timer == kItemTimerNone)
        return true;
    if (timer < 0 || timer >= kNumItemTimers)
        return true;
    const Timer& t = itemTimers_[timer];
    return !t.isActive() || t.isExpired();
}

void Player::startItemTimer(ItemTimer timer, float seconds)
{
    if (timer <= kItemTimerNone || timer >= kNumItemTimers)
        return;
    itemTimers_[timer].start(seconds);
    // The time goes out with one decimal: timer 2 with 1.5 seconds is sent as "itemTimer 2 1.5".
    // Numbers without a timer have returned above, so nothing is sent for them.
    sendCommand(String::format("itemTimer %d %.1f", static_cast<int>(timer), static_cast<double>(seconds)));
}

// The size is above zero in any case: no class, or a class with a scale of zero or less, gives 1.
float Player::getBaseSize() const
{
    const CharacterClass* c = getCharacterClass();
    return c && c->scale > 0.0f ? c->scale : 1.0f;
}

// Without a game the message is dropped silently; sendCommand() does the same with commands.
void Player::sendMessage(const String& text, int kind)
{
    if (gGame)
        gGame->sendMessage(this, text, kind);
}

void Player::sendCommand(const String& command)
{
    if (gGame)
        gGame->sendCommandToPlayer(this, command);
}

// Keeps the highest single amount, in the same way as raiseRecord() does for damage.
void Player::noteHealAmount(int amount)
{
    if (amount > funStats_.get(kCharacterFunStatMaxHealthHealed))
        funStats_.set(kCharacterFunStatMaxHealthHealed, amount);
}

void Player::warpDirection() { sendCommand(String::format("warpDir %d", static_cast<int>(getDirection()))); }

void Player::unlock(const String& name)
{
    if (gGame)
        gGame->addUnlock(name);
}

// ---------------------------------------------------------------- known gates

bool Player::isGateKnown(int level)
{
    if (!gWorld || knownGates_.getNumGates() == 0)
        return false;
    // Gates are looked up by level and difficulty together, so a gate known in one difficulty is
    // not thereby known in another.
    const GateInfo* gate = knownGates_.findByLevel(level, gWorld->getDifficultyLevel());
    return gate && gate->known;
}

void Player::markGateKnown(int level)
{
    if (!gWorld)
        return;
    const int difficulty = gWorld->getDifficultyLevel();
    // Both lists are marked in step, so the saved one does not fall behind; reset() empties both.
    knownGates_.setKnownByLevel(level, difficulty, true, false);
    savedKnownGates_.setKnownByLevel(level, difficulty, true, false);
}
