// What the quest tests share beside their fixtures: the tests' own quest
// definitions, a player of a chosen level and a quest started as the server
// starts one.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/database/Database.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

// The text of a file of tests/fixtures/quests.
inline std::string questFixtureText(const char* name)
{
    std::ifstream in(std::filesystem::path(GRIMVALE_SOURCE_DIR) / "tests/fixtures/quests" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// tests/fixtures/quests/quests.gdb, loaded after the sample database.
inline std::string questTestDatabase() { return questFixtureText("quests.gdb"); }

// What both quest fixtures give their tests.
struct QuestTools {
    static constexpr uint32_t kQuestSeed = 0x5eed1234u;

    static MonsterType* monster(const char* name) { return gGameDefinitions->findMonsterType(name); }
    // The index of the first level the predicate accepts, -1 when none.
    template <class Predicate>
    static int findLevel(Predicate accept)
    {
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (accept(*gWorld->getLevel(i)))
                return i;
        return -1;
    }
};

class QuestPlayer : public Player {
public:
    explicit QuestPlayer(int level_) : level(level_) {}
    int getStat(CharacterStat stat) const override { return stat == kCharacterStatLevel ? level : 0; }
    int level;
};

// Owned by the test, not in the game's list.
inline std::unique_ptr<Quest> startedQuest(const char* definition, int level = 5,
                                           uint32_t seed = QuestTools::kQuestSeed, Quest* source = nullptr)
{
    auto quest = std::make_unique<Quest>();
    quest->start(level, seed, gDatabase->findEntry(definition), gGame->getTime(), 0, source);
    return quest;
}
