// Players in a server game over the sample world with its levels' maps: a
// player joins as the front end makes one (added to the game, registered with
// the World at the start level, warped to the start, then the character
// section a client sends), and the character sections are written here as the
// client writes them. The sample language's texts are loaded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/defs/NameGenerator.h"
#include "game/quests/Quest.h"
#include "game/server/SpawnSystem.h"
#include "game/world/PathFinder.h"
#include "tests/game/defs/SampleFixture.h"
#include "tests/game/server/GameWorldFixture.h"

// An entity that counts the use operations a player calls on it.
class UseCounter : public Entity {
public:
    void use(Entity*) override { calls.push_back("use"); }
    void finishUse(Entity*) override { calls.push_back("finishUse"); }
    void cancelUse(Entity*) override { calls.push_back("cancelUse"); }
    std::vector<std::string> calls;
};

class PlayerTest : public PlayWorldTest {
protected:
    struct Bonus {
        int stat;
        int points;
    };

    void SetUp() override
    {
        NameGenerator::create();
        PlayWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        loadLevel(0);
        PathFinder::create();
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        SampleFixture::loadTranslationsFrom(tmp);
    }
    void TearDown() override
    {
        Translation::destroy();
        // The game's entities go before the spawn system.
        Game::destroy();
        SpawnSystem::destroy();
        PathFinder::destroy();
        PlayWorldTest::TearDown();
        NameGenerator::destroy();
    }

    static int classIndex(const char* entryName)
    {
        return gGameDefinitions->getCharacterClassIndexByEntryName(entryName);
    }
    // The section of a new character, as the client writes it.
    static PackedData newCharacter(const String& name, int classIndex, const std::vector<Bonus>& bonuses = {},
                                   bool hardcore = false, bool loner = false)
    {
        PackedData s;
        s.packed = true;
        writeNewCharacter(s, name, classIndex, bonuses, hardcore, loner);
        s.rewind();
        return s;
    }
    static void writeNewCharacter(PackedData& s, const String& name, int classIndex,
                                  const std::vector<Bonus>& bonuses = {}, bool hardcore = false, bool loner = false)
    {
        s.writeBool(false);
        s.writeString(name);
        s.writeInt(classIndex, 32);
        s.writeInt(static_cast<int>(bonuses.size()), 32);
        for (const Bonus& b : bonuses) {
            s.writeInt(b.stat, 32);
            s.writeInt(b.points, 32);
        }
        s.writeBool(hardcore);
        s.writeBool(loner);
    }
    // The section of a saved character, written from a player as the client
    // writes the character it keeps: the world-specific part when saved in
    // the same world, the world's identity, and the saved position (none at
    // level 0, x and y 0).
    struct Saved {
        bool sameWorld = true;
        int worldSize = -1;
        uint32_t worldSeed = 0;
        bool withParty = false;
        Position position{-1, Vector2()};
    };
    static PackedData savedCharacter(Player& from, const Saved& saved)
    {
        PackedData s;
        s.packed = true;
        writeSavedCharacter(s, from, saved);
        s.rewind();
        return s;
    }
    static void writeSavedCharacter(PackedData& s, Player& from, const Saved& saved)
    {
        s.writeBool(true);
        s.writeString(from.getEntityName());
        s.writeInt(from.getMaxHealth(), 32);
        s.writeInt(from.getHealth(), 32);
        s.writeInt(from.getStat(kCharacterStatClass), 32);
        from.getStats()->write(s);
        from.getFunStats().write(s);
        from.getOwnInventory()->write(s, false);
        for (int i = 0; i < Player::kNumQuestSlots; ++i)
            from.getQuest(i)->writePackedData(s, false);
        s.writeBoolArray(from.getSolvedQuestBits());
        s.writeBool(saved.sameWorld);
        if (saved.sameWorld) {
            writePackedPosition(s, from.getPlayerGatePosition());
            writePackedPosition(s, from.getRaidGatePosition());
            s.writeBoolArray(from.getVisitedLevels());
        }
        s.writeInt(saved.worldSize, 32);
        s.writeUInt(saved.worldSeed, 32);
        s.writeBool(saved.withParty);
        if (saved.withParty) {
            from.getKnownGates().writeKnownFlags(s);
            from.getSavedKnownGates().writeKnownFlags(s);
            s.writeIntArray(Array<int32_t>{});
        } else {
            from.getSavedKnownGates().writeKnownFlags(s);
        }
        const Position& p = saved.position;
        const bool present = p.level != -1 && !(p.level == 0 && p.x == 0.0f && p.y == 0.0f);
        s.writeBool(present);
        if (present)
            writePackedPosition(s, p);
    }
    static Saved thisWorld()
    {
        Saved saved;
        saved.worldSize = gWorld->getSizeEntryIndex();
        saved.worldSeed = gWorld->getSeed();
        return saved;
    }
    // A player as the front end makes one, before its character is read.
    Player* addPlayer()
    {
        auto* player = new Player();
        game->addEntity(player);
        gWorld->addPlayer(player->getEntityNumber(), 0);
        player->teleportTo(gGameDefinitions->getStartPosition());
        return player;
    }
    // The same with a new character of the class read in.
    Player* join(const char* classEntry = "ClassWarden", const String& name = "Hero")
    {
        Player* player = addPlayer();
        PackedData section = newCharacter(name, classIndex(classEntry));
        EXPECT_TRUE(player->readPackedData(section));
        return player;
    }
    // A monster of the sample set up from its type at the level and added at the position.
    static Actor* spawnMonster(const char* typeName, const Position& at, int level = 3)
    {
        auto* actor = new Actor();
        actor->setupMonster(gGameDefinitions->findMonsterType(typeName), level, false);
        actor->setPosition(at);
        actor->setMovePosition(at);
        gGame->addEntity(actor);
        // The loader thread reads the model; its animations must not depend on when.
        gResourceSystem->waitForAllLoads();
        return actor;
    }
    static int stat(const Sentient* s, CharacterStat which) { return s->getStat(which); }
    // What the sample language shows for a text.
    static std::string shown(const String& text) { return gTranslation->translate(text).toString().c_str(); }
    // The last command sent to the player's client that starts with the prefix; empty when none.
    std::string lastCommand(const Entity* player, const std::string& prefix) const
    {
        std::string found;
        for (const RecordingLink::Command& c : link.commands)
            if (c.player == player->getEntityNumber() && c.text.rfind(prefix, 0) == 0)
                found = c.text;
        return found;
    }
    // The ground items that hold the player's soul stones.
    static std::vector<ItemGround*> soulStonesOf(const Player* player)
    {
        std::vector<ItemGround*> stones;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* ground = dynamic_cast<ItemGround*>(gGame->getEntity(i)))
                if (ground->getQuestEntry() && ground->getQuestEntry() == player->getDefinition())
                    stones.push_back(ground);
        return stones;
    }
    int countCommands(const Entity* player, const std::string& prefix) const
    {
        int n = 0;
        for (const RecordingLink::Command& c : link.commands)
            if (c.player == player->getEntityNumber() && c.text.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
};
