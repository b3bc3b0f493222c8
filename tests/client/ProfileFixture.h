// User profiles over a small database of the test's own and a user folder in a
// temporary tree: two official adventures with trophy bands (the second with
// no Silver key), an unofficial one, monsters with archetypes, and the
// trophies' points 3, 6 and 10.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/UserProfile.h"
#include "engine/commands/CommandSystem.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"

// Each test builds its own systems, database and temporary tree, so nothing a test writes reaches
// the next one.
class ProfileTest : public ::testing::Test {
public:
    // MonsterWolfAlpha reaches ArchWolf through its base monster, MonsterLost names a base that
    // has no entry, and MonsterPlain has neither key. ClassRanger is unlocked by AdventureVale but
    // has no entry here.
    static constexpr const char* kEntries = R"(
GameSystem {
    TileSize 32
    GridSize 16
    LevelTileWidth 64
    LevelTileHeight 64
    BlockTileWidth 16
    BlockTileHeight 16
    BronzeTrophyPoints 3
    SilverTrophyPoints 6
    GoldTrophyPoints 10
}
AdventureVale {
    Type Adventure
    OfficialAdventure 1
    BronzeTrophyMinScore 0
    SilverTrophyMinScore 1000
    GoldTrophyMinScore 5000
    UnlockOnWin ClassRanger
    UnlockOnWin AdventureFen
}
AdventureFen {
    Type Adventure
    OfficialAdventure 1
    BronzeTrophyMinScore 100
}
AdventureHome {
    Type Adventure
    OfficialAdventure 0
}
ClassWarden { OfficialClass 1 }
ClassJester { OfficialClass 0 }
ArchWolf { Name "Wolf" }
MonsterWolf { Archetype ArchWolf }
MonsterWolfAlpha { BaseMonsterType MonsterWolf }
MonsterLost { BaseMonsterType MonsterNowhere }
MonsterPlain { Name "Plain" }
ArchBear { Name "Bear" }
)";

protected:
    void SetUp() override
    {
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        loadDatabase(kEntries);
        // Needs the user variable system installed above.
        setVar("UserDifficultyLevel", "Champion");
    }
    void TearDown() override
    {
        // The exact reverse of SetUp: the definitions go before the database they were made from.
        GameDefinitions::destroy();
        Database::destroy();
        FileSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
    }

    // The database (and the definitions) made anew from the text.
    static void loadDatabase(const std::string& text)
    {
        // In SetUp neither object exists yet, so both destroy calls also run with nothing to
        // destroy. After a later call, entry pointers and indices taken earlier no longer hold and
        // must be looked up again.
        GameDefinitions::destroy();
        Database::destroy();
        Database::create();
        gDatabase->beginSubDatabase("test.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
    }
    static void setVar(const char* name, const String& value) { gUserVarSystem->setString(name, value); }
    static String var(const char* name) { return gUserVarSystem->getString(name); }
    static int indexOf(const char* name)
    {
        const DatabaseEntry* e = gDatabase->findEntry(name);
        // An unknown name gives -1, so a misspelt name shows up as a wrong index and not as a
        // crash.
        return e ? e->getIndex() : -1;
    }

    // The user folder's file, relative to it.
    std::string userFile(const std::string& relative) const { return "data/Zornhold/User/" + relative; }
    bool userFileExists(const std::string& relative) const
    {
        return std::filesystem::exists(tmp.path() / userFile(relative));
    }
    void writeUserFile(const std::string& relative, const PackedData& bytes) const
    {
        // The size is passed along because packed bytes may contain zeros, where a plain C string
        // would end.
        tmp.write(userFile(relative), std::string(bytes.getData(), static_cast<size_t>(bytes.getSize())));
    }
    std::string readUserFile(const std::string& relative) const { return tmp.read(userFile(relative)); }

    // Stats of 114 (or 29) values, value i = base + i.
    static Stats block(int count, int base)
    {
        Stats s;
        s.resize(count);
        // Consecutive values expose a shifted read: block(29, 1000) holds 1005 at index 5 and
        // nowhere else.
        for (int i = 0; i < count; ++i)
            s.set(i, base + i);
        return s;
    }
    // A score of 1000 sits exactly on AdventureVale's Silver minimum, 999 just below it.
    static Stats scoreBlock(int score)
    {
        Stats s;
        s.resize(UserProfile::kStatCount);
        s.set(kScore, score);
        return s;
    }
    // With base 0 each value equals its own index.
    static Stats funBlock() { return block(UserProfile::kFunStatCount, 0); }

    // Positions within a stats block, not amounts.
    static constexpr int kScore = 112;
    static constexpr int kSkillPoints = 94;

    // As a member it outlives TearDown, so the file system is destroyed before the tree it works
    // on.
    TempDir tmp;
};
