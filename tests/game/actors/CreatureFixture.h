// Creatures in the server game on the sample content: a creature of a sample
// class with that class's starting attributes, and a creature whose enemy and
// status effects a test sets (the actor that chooses enemies and the status
// effects that come and go are built on top of the creature).
#pragma once

#include <string>
#include <vector>

#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/StatusEffectBase.h"
#include "tests/game/server/GameFixture.h"

class TestCreature : public Sentient {
public:
    Entity* getEnemy() const override { return enemy; }
    void onPartyMemberAttacked(Entity* attacker) override { partyAlerts.push_back(attacker); }
    void onLeaderEngaged(Entity* target) override { leaderAlerts.push_back(target); }
    void processSimpleEvent(SimpleEvent event, Entity* other) override { simpleEvents.push_back({event, other}); }
    void processEvent(Event* event, bool release) override
    {
        events.push_back(event->getName().c_str());
        Sentient::processEvent(event, release);
    }
    // A status effect of the entry at the level, held without its stacking rule.
    StatusEffect* giveEffect(const char* entry, int level = 1)
    {
        auto* effect = new StatusEffect();
        effect->loadWithLevel(gDatabase->findEntry(entry), level);
        effect->setOwner(this);
        statusEffects_.push_back(effect);
        return effect;
    }

    Entity* enemy = nullptr;
    std::vector<Entity*> partyAlerts;
    std::vector<Entity*> leaderAlerts;
    std::vector<std::pair<SimpleEvent, Entity*>> simpleEvents;
    std::vector<std::string> events;
};

// A player with an enemy of the test's choosing.
class TestFighter : public Player {
public:
    Entity* getEnemy() const override { return enemy; }
    void processSimpleEvent(SimpleEvent event, Entity* other) override { simpleEvents.push_back({event, other}); }
    Entity* enemy = nullptr;
    std::vector<std::pair<SimpleEvent, Entity*>> simpleEvents;
};

class CreatureTest : public GameTest {
public:
    static int classIndex(const char* entryName)
    {
        return gGameDefinitions->getCharacterClassIndexByEntryName(entryName);
    }
    // The class set, its skills taken up by a step, the base attributes the
    // class's, the stats computed with full health and power, then raised to the level.
    template <class T = Sentient>
    static T* makeCreature(const char* classEntry, int level = 1, T* creature = new T())
    {
        creature->setClass(classIndex(classEntry), false);
        creature->update(0.0f);
        if (const CharacterClass* c = creature->getCharacterClass())
            for (int i = 0; i < kBaseAttributeCount; ++i)
                creature->getStats()->set(i, c->getBaseAttribute(i));
        creature->updateStats(true);
        while (creature->getStat(kCharacterStatLevel) < level)
            creature->levelUp();
        return creature;
    }
    template <class T = Sentient>
    static T* addCreature(const char* classEntry, float x, float y, int level = 1, T* creature = new T())
    {
        makeCreature<T>(classEntry, level, creature);
        addAt(0, x, y, creature);
        return creature;
    }
    // A fresh item of the entry, placed nowhere.
    static Item* newItem(const char* entryName)
    {
        Item* item = new Item();
        item->setDefinition(gDatabase->findEntry(entryName));
        item->finishCreation();
        item->applyMagicModifiers();
        return item;
    }
    static int stat(const Sentient* s, CharacterStat which) { return s->getStat(which); }
};
