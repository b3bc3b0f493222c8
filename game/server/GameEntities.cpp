// The entity table, the players list it feeds and the per-level entity index.
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/objects/Event.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"

namespace {

Time secondsAsTime(float seconds)
{
    Time t;
    t.setSeconds(seconds);
    return t;
}

} // namespace

int Game::addEntity(Entity* entity)
{
    if (!entity)
        return -1;
    // A slot free for a second is taken at once; otherwise the one freed
    // longest ago, the lowest index among equals.
    static const Time kReuseAge = secondsAsTime(kSlotReuseSeconds);
    int chosen = -1;
    Time bestAge;
    // A slot freed at zero (by a reset) is as old as a slot can be, so the
    // first of them ends the search. Otherwise free slots mostly share their
    // freeing time: a slot freed when the last one measured was has its age,
    // which was neither old enough nor older than the best.
    static const Time kNeverFreed;
    Time lastFreed;
    bool measured = false;
    for (int i = firstFreeCandidate_; i < kMaxEntities; ++i) {
        const GameEntityData& slot = entities_[static_cast<size_t>(i)];
        if (slot.entity) {
            if (i == firstFreeCandidate_)
                ++firstFreeCandidate_;
            continue;
        }
        if (slot.timeFreed == kNeverFreed) {
            chosen = i;
            break;
        }
        if (measured && slot.timeFreed == lastFreed)
            continue;
        measured = true;
        lastFreed = slot.timeFreed;
        const Time age = gameClock_ - slot.timeFreed;
        if (age >= kReuseAge) {
            chosen = i;
            break;
        }
        if (chosen == -1 || age > bestAge) {
            chosen = i;
            bestAge = age;
        }
    }
    if (chosen == -1) {
        reportLine("Couldn't add entity, too many entities\n");
        return -1;
    }
    entities_[static_cast<size_t>(chosen)].entity = entity;
    if (entity->isPlayerCharacter()) {
        auto* player = static_cast<Player*>(entity);
        const int free = players_.find(nullptr);
        if (free >= 0)
            players_[static_cast<size_t>(free)] = player;
        else
            players_.push_back(player);
    }
    entity->setEntityNumber(chosen);
    entity->onAddedToGame();
    addToLevelIndex(entity);
    return chosen;
}

Entity* Game::createEntity(const String& model, const Position& position, float lifetime)
{
    if (countEntities() >= kMaxEntities - kEffectReserveSlots)
        return nullptr;
    Entity* entity = new Entity();
    entity->setModel(model);
    entity->setPosition(position);
    if (addEntity(entity) < 0) {
        // Nobody else holds it.
        delete entity;
        return nullptr;
    }
    entity->setEntityFlag(Entity::kFlagModelHidden, true);
    entity->setSolid(false);
    entity->postEvent(gEventSystem->createEvent(Entity::getDeleteEvent()), lifetime);
    return entity;
}

void Game::deleteEntity(Entity* entity, bool now)
{
    if (!entity)
        return;
    if (now) {
        removeEntity(entity);
        delete entity;
        return;
    }
    entity->postEvent(gEventSystem->createEvent(Entity::getDeleteEvent()), 0.0f);
}

void Game::removeEntity(Entity* entity)
{
    if (!entity)
        return;
    if (Player* player = dynamic_cast<Player*>(entity)) {
        const int index = players_.find(player);
        if (index >= 0)
            players_[static_cast<size_t>(index)] = nullptr;
    }
    cancelEventsFor(entity);
    // An entity that never got a slot, or lost it already, leaves the table alone.
    const int number = entity->getEntityNumber();
    if (getEntity(number) != entity)
        return;
    removeFromLevelIndex(entity);
    GameEntityData& slot = entities_[static_cast<size_t>(number)];
    slot.entity = nullptr;
    slot.timeFreed = gameClock_;
    if (number < firstFreeCandidate_)
        firstFreeCandidate_ = number;
    if (gServerLink)
        gServerLink->onEntityRemoved(number);
}

bool Game::hasFreeEntitySlot() const
{
    // Every slot below the first candidate is taken.
    for (int i = firstFreeCandidate_; i < kMaxEntities; ++i)
        if (!entities_[static_cast<size_t>(i)].entity)
            return true;
    return false;
}

int Game::countEntities() const
{
    int count = 0;
    for (const GameEntityData& slot : entities_)
        if (slot.entity)
            ++count;
    return count;
}

bool Game::isPlayer(const Entity* entity) { return entity && entity->isPlayerCharacter(); }

// ---------------------------------------------------------------- level records

void Game::resizeLevelData(int count)
{
    const int n = count > 0 ? count : 0;
    const Vector2 size = gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2();
    levelData_.assign(static_cast<size_t>(n), GameLevelData(size.x, size.y));
    bonusChestOpened_.assign(static_cast<size_t>(n), false);
    bonusChestPlaced_.assign(static_cast<size_t>(n), false);
}

GameLevelData* Game::getLevelData(int level)
{
    return levelData_.validIndex(level) ? &levelData_[static_cast<size_t>(level)] : nullptr;
}

void Game::addToLevelIndex(Entity* entity)
{
    if (!entity || getEntity(entity->getEntityNumber()) != entity)
        return;
    const Position& p = entity->getPosition();
    if (GameLevelData* record = getLevelData(p.level))
        record->entityIndex.add(entity->getEntityNumber(), p.toVector2());
}

void Game::removeFromLevelIndex(Entity* entity)
{
    if (!entity || getEntity(entity->getEntityNumber()) != entity)
        return;
    const Position& p = entity->getPosition();
    if (GameLevelData* record = getLevelData(p.level))
        record->entityIndex.remove(entity->getEntityNumber(), p.toVector2(), true);
}

void Game::moveInLevelIndex(Entity* entity, const Position& from, const Position& to)
{
    if (!entity || getEntity(entity->getEntityNumber()) != entity)
        return;
    const int number = entity->getEntityNumber();
    GameLevelData* source = getLevelData(from.level);
    GameLevelData* target = getLevelData(to.level);
    if (target && source)
        target->entityIndex.move(number, source->entityIndex, from.toVector2(), to.toVector2());
    else if (target)
        target->entityIndex.add(number, to.toVector2());
    else if (source)
        source->entityIndex.remove(number, from.toVector2(), true);
}
