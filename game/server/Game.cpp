// The game's life (creation, reset, destruction) and its fixed step.
#include "game/server/Game.h"

#include "engine/core/Prefetch.h"
#include "engine/core/Report.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/objects/Listener.h"
#include "game/actors/Actor.h"
#include "game/actors/Behavior.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/GameSystem.h"
#include "game/actors/Player.h"
#include "game/actors/Projectile.h"
#include "game/actors/ProjectileType.h"
#include "game/actors/Sentient.h"
#include "game/actors/StatSystem.h"
#include "game/actors/Trap.h"
#include "game/actors/Weather.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"

Game* gGame = nullptr;

void Game::create()
{
    if (gGame)
        return;
    gGame = new Game();
    GameEventData::create();
    CombatSystem::create();
    FactionSystem::create();
    StatSystem::create();
    Listener::registerClass();
    Entity::registerClass();
    Sentient::registerClass();
    Actor::registerClass();
    Player::registerClass();
    Trap::registerClass();
    registerServerCommands();
    gGame->loadBaselines();
}

void Game::destroy()
{
    StatSystem::destroy();
    FactionSystem::destroy();
    CombatSystem::destroy();
    GameEventData::destroy();
    delete gGame;
    gGame = nullptr;
}

Game::Game()
{
    entities_.resize(kMaxEntities);
    aiNumActive_.registerVar("ai_numActive", "0");
    if (gWorld)
        gWorld->addLevelListener(&Game::onLevelActivated, &Game::onLevelDeactivated, false);
    covenantPositionsLeft_ = 0;
    for (Timer* timer : {&tradeOfferTimer_, &upkeepTimer_, &questTimer_, &eventTimer_, &oldQuestTimer_, &purgeTimer_,
                         &winConfirmationTimer_})
        timers_.add(timer);
    readSettings();
    setupProjectileTypeTable();
    weather_ = new Weather();
    reset();
}

Game::~Game()
{
    reset();
    // What the destructors queued after the reset had released the queue.
    for (QueuedEvent& queued : delayedEvents_)
        delete queued.event;
    delayedEvents_.clear();
    eventsBySender_.clear();
    delete weather_;
    behaviorStacks_.deleteMembers();
}

void Game::reset()
{
    stepLength_ = 0.0f;
    gameOver_ = false;
    leftStartLevel_ = false;
    alliedVictoryOffered_ = false;
    awaitingWinConfirmation_ = false;
    winConfirmed_ = false;
    running_ = false;
    startLevel_ = -1;
    gameClock_ = Time();
    covenantPositions_ = settingsCovenantPositions_;
    covenantPositionsLeft_ = covenantPositions_.count();
    aiCovenantCount_ = 0;
    initialQuestsRequested_ = false;
    // A new game draws its quest timers afresh, and its upkeep, offer and purge
    // periods start from its own first step, not from where the last game stood.
    for (Timer* timer : {&questTimer_, &eventTimer_, &oldQuestTimer_, &tradeOfferTimer_, &upkeepTimer_, &purgeTimer_})
        timer->stop();
    activeLevels_.clear();
    levelData_.clear();
    bonusChestOpened_.clear();
    bonusChestPlaced_.clear();
    secretLevelWalker_ = -1;
    releaseQueuedEvents();
    // A carrier's destructor frees its attachments' slots, so each slot is read
    // again when its turn comes.
    for (GameEntityData& slot : entities_) {
        Entity* entity = slot.entity;
        slot.entity = nullptr;
        slot.timeFreed = Time();
        delete entity;
    }
    firstFreeCandidate_ = 0;
    releaseQueuedEvents();
    players_.clear();
    // The game owns its covenants; their members went with the entities.
    deleteAllCovenants();
    departedInfluence_.clear();
    hasDepartedInfluence_ = false;
    winConfirmationTimer_.stop();
    timeOfDay_ = kStartTimeOfDay;
    deleteAllQuests();
    weather_->reset();
    setFoodMultiplier(1.0f);
    setDrinkMultiplier(1.0f);
    npcChats_.clear();
    unlockNames_.clear();
    lastActorHidden_ = false;
    Projectile::forgetWarnings();
}

void Game::clear()
{
    reset();
    running_ = false;
}

void Game::update(float dt)
{
    stepLength_ = dt;
    timers_.update(dt);
    processDelayedEvents(dt);
    visitPlayerLevels();
    if (running_)
        spawnAroundPlayers();
    for (GameLevelData& record : levelData_)
        record.updateRespawns(dt);
    purgeEntities();
    // An entity added to a later slot during the walk is updated in this step.
    // The step is bound by memory: while one entity is updated, the ones after
    // it are asked for their objects a level deeper each, the nearest deepest,
    // and the farthest for its first line.
    constexpr int kStages = Entity::kPrefetchStages;
    for (LevelOffset& slot : levelOffsets_)
        slot = LevelOffset();
    entitiesStepping_ = true;
    // The table never moves; below the last few slots every slot ahead exists.
    const GameEntityData* slots = entities_.data();
    auto prefetchAhead = [slots](int i) {
        prefetchMemory(slots[i + kStages + 1].entity, 64);
        for (int stage = 0; stage < kStages; ++stage)
            if (const Entity* ahead = slots[i + kStages - stage].entity)
                ahead->prefetchStep(stage);
    };
    auto prefetchNearEnd = [slots](int i) {
        for (int stage = 0; stage < kStages; ++stage)
            if (const int at = i + kStages - stage; at < kMaxEntities)
                if (const Entity* ahead = slots[at].entity)
                    ahead->prefetchStep(stage);
    };
    for (int i = 0; i < kMaxEntities; ++i) {
        if (i + kStages + 1 < kMaxEntities)
            prefetchAhead(i);
        else
            prefetchNearEnd(i);
        if (Entity* entity = slots[i].entity; entity && entity->needsUpdate())
            entity->update(dt);
    }
    entitiesStepping_ = false;
    updateCovenants(dt);
    updateQuestTimers(dt);
    updateDynamicNpcChats(dt);
    const int weatherState = weather_->getStateCounter();
    weather_->update(dt);
    if (weather_->getStateCounter() != weatherState && gGameDefinitions) {
        float rain = 0.0f;
        Vector2 wind;
        weather_->getWeatherAt(gGameDefinitions->getTownCenterPosition(), rain, wind);
        if (rain > kRainChatIntensity)
            triggerNpcChat(kChatDialogTypeRain, String(), kNpcTypeNone);
    }
    payCovenantUpkeep();
    gameClock_ = gameClock_ + dt;
    updateVictory();
    advanceTimeOfDay(dt);
    if (aiNumActive_.isValid() && aiNumActive_.getInt() != 0)
        reportLine("Active actors = %d\n", countActiveActors());
}

void Game::getWeatherAt(const Position& position, float& intensity, Vector2& wind) const
{
    weather_->getWeatherAt(position, intensity, wind);
}

void Game::applyWindToTorches(const Position& position, float radius, float strength)
{
    weather_->applyWindToTorches(position, radius, strength);
}

void Game::visitPlayerLevels()
{
    for (Player* player : players_) {
        if (!player)
            continue;
        const int level = player->getPosition().level;
        if (!leftStartLevel_ && level != -1 && level != 0)
            leftStartLevel_ = true;
        if (GameLevelData* record = getLevelData(level))
            record->lastVisited = gameClock_;
    }
}

void Game::advanceTimeOfDay(float dt)
{
    const float factor = gGameDefinitions ? gGameDefinitions->getRealToWorldTimeFactor() : 0.0f;
    timeOfDay_ += static_cast<double>(dt) * factor / 3600.0;
    if (timeOfDay_ > 24.0)
        timeOfDay_ -= 24.0;
}

int Game::countActiveActors() const
{
    int count = 0;
    for (const GameEntityData& slot : entities_)
        if (const Actor* actor = dynamic_cast<const Actor*>(slot.entity))
            if (actor->isActive())
                ++count;
    return count;
}
