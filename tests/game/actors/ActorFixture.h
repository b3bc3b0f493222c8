// Monsters and NPCs of the sample content in the server game, over the sample
// World with its level 0 laid open (every cell free unless a test walls it)
// and the path finder: actors set up from their monster types, stand-in
// players of a sample class, and behaviours whose answers a test scripts.
#pragma once

#include <string>
#include <vector>

#include "engine/objects/Event.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Behavior.h"
#include "game/actors/CombatBehaviors.h"
#include "game/actors/MovementBehaviors.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/world/PathFinder.h"
#include "tests/game/actors/CreatureFixture.h"
#include "tests/game/server/GameWorldFixture.h"

// An actor whose behaviour list a test fills.
class ScriptedActor : public Actor {
public:
    // The list takes the behaviour over.
    void add(BehaviorBase* behavior)
    {
        behavior->setActor(this);
        behaviorList().push_back(behavior);
    }
    // The behaviours of its archetype give way to this one alone.
    void only(BehaviorBase* behavior)
    {
        setBehavior(nullptr);
        behaviorList().deleteMembers();
        add(behavior);
    }
};

// A behaviour whose answers the test sets, and which notes what it was asked.
class ScriptedBehavior : public BehaviorBase {
public:
    explicit ScriptedBehavior(ActorBehavior type, std::vector<std::string>* log = nullptr) : type_(type), log_(log)
    {
        addTimer(coolDown);
    }
    ActorBehavior getType() const override { return type_; }
    bool shouldRun() override
    {
        note("shouldRun");
        return run;
    }
    bool shouldContinue() override
    {
        note("shouldContinue");
        return keepOn;
    }
    bool mustContinue() override { return mustOn; }
    void start() override
    {
        note("start");
        ++starts;
    }
    void end() override
    {
        note("end");
        ++ends;
        coolDown.start(1.0f);
    }
    void think(float) override
    {
        note("think");
        if (finishInThink)
            finished_ = true;
    }
    void processSimpleEvent(SimpleEvent event, Entity*) override { running.push_back(event); }
    void simpleEventNotification(SimpleEvent event, Entity*) override { notified.push_back(event); }

    bool run = false;
    bool keepOn = true;
    bool mustOn = false;
    bool finishInThink = false;
    int starts = 0;
    int ends = 0;
    Timer coolDown;
    std::vector<SimpleEvent> running;
    std::vector<SimpleEvent> notified;

private:
    void note(const char* what)
    {
        if (log_)
            log_->push_back(getTypeName() + "." + what);
    }
    ActorBehavior type_;
    std::vector<std::string>* log_;
};

class ActorTest : public PlayWorldTest {
protected:
    void SetUp() override
    {
        PlayWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        PathFinder::create();
        field = openFirstLevel() ? &openField(0) : &loadLevel(0);
    }
    void TearDown() override
    {
        PathFinder::destroy();
        PlayWorldTest::TearDown();
    }

    // Level 0 laid open, else as it was generated.
    virtual bool openFirstLevel() const { return true; }
    static const MonsterType* type(const char* name) { return gGameDefinitions->findMonsterType(name); }
    // Set up at the level and added to the game at the position of level 0.
    template <class T = Actor>
    static T* spawn(const char* typeName, float x, float y, int level = 3, T* actor = new T())
    {
        actor->setupMonster(type(typeName), level, false);
        const Position at(0, Vector2(x, y));
        actor->setPosition(at);
        actor->setMovePosition(at);
        gGame->addEntity(actor);
        // The loader thread reads the model; its animations must not depend on when.
        gResourceSystem->waitForAllLoads();
        return actor;
    }
    // A player of the warden class on the players' side.
    template <class T = TestFighter>
    static T* addPlayer(float x, float y, int level = 3)
    {
        // The model is loaded before the creature's first step plays from it.
        T* player = new T();
        player->setClass(CreatureTest::classIndex("ClassWarden"), false);
        gResourceSystem->waitForAllLoads();
        CreatureTest::makeCreature<T>("ClassWarden", level, player);
        player->setFaction("Players");
        const Position at(0, Vector2(x, y));
        player->setPosition(at);
        player->setMovePosition(at);
        gGame->addEntity(player);
        return player;
    }
    // Steps until the activity checks have run.
    static void settle() { steps(13); }

    Level* field = nullptr;
};
