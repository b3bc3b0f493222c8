// Quests that tell the world: the quest tests' game and world with the
// world-news definitions (tests/fixtures/quests/worldnews.gdb), a player to
// receive the news, monsters to kill and covenants to kill them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "tests/game/quests/QuestFixture.h"
#include "tests/game/server/CovenantGameFixture.h"

class QuestNewsTest : public QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        if (HasFatalFailure())
            return;
        player = addPlayerAt(0, 500.0f, 500.0f);
        link.commands.clear();
    }

    std::string extraDatabase() const override
    {
        return QuestTest::extraDatabase() + "\n" + questFixtureText("worldnews.gdb") + extraSettings();
    }
    // Overrides of a test's own.
    virtual std::string extraSettings() const { return std::string(); }

    static Player* addPlayerAt(int level, float x, float y)
    {
        return static_cast<Player*>(addAt(level, x, y, new Player()));
    }
    static Actor* addMonster(const char* typeName, int monsterLevel, float x, int levelIndex = 1)
    {
        auto* actor = new Actor();
        actor->setupMonster(gGameDefinitions->findMonsterType(typeName), monsterLevel, false);
        actor->setPosition(Position(levelIndex, Vector2(x, 40.0f)));
        gGame->addEntity(actor);
        return actor;
    }
    // A game quest of the definition as the game adds one (and announces it).
    // The quests here are laid out by hand: the core and its shared draws,
    // without what the kind's own set-up would choose or spawn.
    static Quest* startQuest(const char* definition, int level = 5, uint32_t seed = kQuestSeed)
    {
        Quest* quest = new Quest();
        quest->init(level, seed, entry(definition), gGame->getTime(), 0);
        quest->rollDetails(false);
        quest->setupTargets();
        return quest;
    }
    static Quest* startQuestOn(const char* definition, const char* target, int level = 5, uint32_t seed = kQuestSeed)
    {
        Quest* quest = startQuest(definition, level, seed);
        quest->setTarget(monster(target));
        quest->setupTargets();
        return quest;
    }
    static Quest* addQuest(const char* definition, const char* target = nullptr, int level = 5)
    {
        Quest* quest = target ? startQuestOn(definition, target, level) : startQuest(definition, level);
        gGame->addQuest(quest);
        return quest;
    }

    // The news the player received, in order.
    std::vector<std::string> news() const { return commandsTo(player->getEntityNumber()); }
    static std::string msg(const String& text) { return "msg 3 \"" + std::string(text.c_str()) + "\""; }
    static std::string msg(const std::string& text) { return "msg 3 \"" + text + "\""; }
    static std::string str(const String& text) { return text.c_str(); }
    static std::string color(int rarity) { return str(gGameDefinitions->getMonsterColor(rarity)); }
    static std::string pop() { return str(ColorSystem::getColorCode(kColorPop)); }
    static std::string green() { return str(ColorSystem::getColorCode(kColorGreen)); }
    static std::string levelName(int level) { return green() + str(gWorld->getLevelName(level)) + pop(); }
    static int countQuestsOfType(QuestType type)
    {
        int n = 0;
        for (int i = 0; i < gGame->getNumQuests(); ++i)
            if (const Quest* quest = gGame->getQuest(i); quest && quest->type == type)
                ++n;
        return n;
    }

    Player* player = nullptr;
};
