// The player's covenant in a running sample game with three AI covenants: a
// client joins with its covenant's section and a character, and the tests
// look at what the covenant built and sent.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Recruit.h"
#include "tests/game/actors/PlayerFixture.h"

// SetUp replaces the base fixture's game with a started one, so covenant indices 0 to 2 are the AI
// covenants and the first player to join gets 3. Tests then join through joinWith, act through run
// as a client would, and read the answers from the recorded commands and sounds.
class PlayerCovenantTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function, so it has to be
        // asked for here before the game is used.
        if (HasFatalFailure())
            return;
        game->clear();
        // Every random stream gets the same fixed seed before the game starts, so the start draws
        // the same numbers in each run.
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, 4711u);
        ASSERT_TRUE(game->startGame(false, 0, 1, 0, 3, "World", String()));
        loadLevel(0);
        gResourceSystem->waitForAllLoads();
        ai = dynamic_cast<ActorCovenant*>(game->getCovenant(0));
        ASSERT_NE(ai, nullptr);
        link.commands.clear();
    }

    // A recruit's fields as a client sends them with its covenant: a sample
    // monster of the type at a level, written under the type index given.
    static void writeRecruit(PackedData& s, const char* monsterType, int typeIndex = -2)
    {
        // Only a source for the record: it never enters the game, so it is deleted here once its
        // fields are taken over.
        auto* monster = new Actor();
        monster->setupMonster(gGameDefinitions->findMonsterType(monsterType), 3, false);
        Recruit record;
        record.refreshFromActor(monster);
        delete monster;
        // The default of -2 means the record's own type. It differs from -1, which
        // monsterTypeIndex returns for an unknown name, so that value can still be written as it
        // is.
        s.writeInt(typeIndex == -2 ? record.monsterType : typeIndex, 32);
        record.stats.write(s);
        record.inventory->write(s, false);
        s.writeInt(0, 32); // enhancements
        s.writeUInt(77, 32);
        s.writeInt(0, 32); // skills
    }
    static int monsterTypeIndex(const char* name)
    {
        const DatabaseEntry* entry = gDatabase->findEntry(name);
        return entry ? entry->getIndex() : -1;
    }
    // The slot is written unchecked, which lets tests send slots such as 7 or -1.
    struct JoinRecruit {
        int slot;
        const char* type;
    };
    // The covenant's section: a name, no inventory (a new covenant), and the recruits.
    static void writeCovenant(PackedData& s, const String& name, const std::vector<JoinRecruit>& recruits,
                              bool withRecruits = true)
    {
        s.writeString(name);
        s.writeBool(false);
        s.writeBool(withRecruits);
        if (!withRecruits)
            return;
        s.writeInt(static_cast<int>(recruits.size()), 32);
        for (const JoinRecruit& r : recruits) {
            s.writeInt(r.slot, 32);
            // An item's entry has no monster to build from, so a wolf's fields go under the
            // sword's index: the record reads through properly and only its type is wrong.
            if (std::string(r.type) == "ArmingSword")
                writeRecruit(s, "GreyWolf", monsterTypeIndex("ArmingSword"));
            else
                writeRecruit(s, r.type);
        }
        Stats stats;
        stats.resize(kCovenantStatCount);
        stats.set(kCovenantStatMoney, 250);
        stats.write(s);
        s.writeInt(1000, 32);
        s.writeInt(800, 32);
    }
    // The whole CharacterData body of a client with a new character.
    Player* joinWith(const std::vector<JoinRecruit>& recruits, const String& name = "Tessaly's Band")
    {
        PackedData s;
        s.packed = true;
        // The covenant's section comes before the character in the body, and the stream is rewound
        // after both so that reading begins at the covenant's name.
        writeCovenant(s, name, recruits);
        writeNewCharacter(s, "Tessaly", classIndex("ClassWarden"));
        s.rewind();
        Player* player = game->createJoiningPlayer(s);
        // Drops what the join itself sent, so tests see only what follows.
        link.commands.clear();
        link.sounds.clear();
        return player;
    }
    static int countWithCovenant(int index, const char* entryName = nullptr)
    {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i) {
            const Entity* e = gGame->getEntity(i);
            // Slots without an entity are null, and without an entry name everything of the
            // covenant counts.
            if (e && e->getCovenantIndex() == index &&
                (!entryName || (e->getDefinition() && e->getDefinition()->getName() == entryName)))
                ++n;
        }
        return n;
    }
    int countNonNullCovenants() const
    {
        int n = 0;
        for (int i = 0; i < game->getNumCovenants(); ++i)
            n += game->getCovenant(i) ? 1 : 0;
        return n;
    }
    std::vector<std::string> commandsOf(const Player* p) const
    {
        std::vector<std::string> out;
        // Keeps the order of sending, which tests of several answers compare as a whole.
        for (const RecordingLink::Command& c : link.commands)
            if (c.player == p->getEntityNumber())
                out.push_back(c.text);
        return out;
    }
    bool received(const Player* p, const std::string& text) const
    {
        const std::vector<std::string> all = commandsOf(p);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    int countSounds(const char* file) const
    {
        int n = 0;
        for (const RecordingLink::Sound& s : link.sounds)
            n += s.file == file;
        return n;
    }
    void run(const String& line, Player* sender)
    {
        // Passes the line as one from a remote client, with the player as its sender.
        gCommandSystem->executeServer(line, nullptr, sender, true, CommandSource::RemoteClient);
    }
    // The player stands next to the entity.
    static void standBy(Player* p, const Entity* e)
    {
        Position at = e->getPosition();
        at.x += 24.0f;
        p->teleportTo(at);
        // Answers the warp at once with the position it asked for, so the player is not left
        // waiting for its client.
        p->confirmWarp(p->getWarpPosition());
    }

    static Item* newItem(const char* entry) { return gSpawnSystem->newItem(gDatabase->findEntry(entry), false); }

    // Belongs to the game. A restart puts new AI covenants in place of the old, so it must not be
    // used after one.
    ActorCovenant* ai = nullptr;
};
