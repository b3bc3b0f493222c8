// The client's mirror for tests, net_harness and the fuzz targets, without a
// game client: it reads the join's prototypes with this build's own Game
// baselines as their layout (another layout is refused), enters with a new
// character of the name and class it is given, as a client would write it,
// decodes the state messages with the mirrors of the game's writers, keeps
// the set of entities it was sent and a digest of every state it commits,
// walks its player about and answers the server's warps.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <utility>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "net/ClientMirror.h"
#include "net/transport/NetState.h"

class HeadlessMirror : public ClientMirror {
public:
    // One state committed: its sequence, the digest of its objects and of its
    // entity numbers, and the wall clock when it came.
    struct Commit {
        int sequence = -1;
        uint64_t digest = 0;
        uint64_t entities = 0;
        long long epochMs = 0;
    };

    void setCharacter(const String& name, const String& className)
    {
        characterName_ = name;
        className_ = className;
    }
    void setProfile(const String& name) { profile_ = name; }
    // While set, the player walks about the place it started from (seeded).
    void setWalking(bool on, uint32_t seed = 1)
    {
        walking_ = on;
        rng_.seed(seed);
    }
    // Every update sends this input instead of the walking player's.
    void forceInput(const PlayerInput& input)
    {
        forcedInput_ = input;
        forced_ = true;
    }
    // Off: no record of the commits is kept (a benchmark times the client alone).
    void setRecordingCommits(bool on) { recording_ = on; }
    // The client's command "warp level x y" (once per command system).
    static void registerCommands();
    void setPauseRequested(bool on) { pauseRequested_ = on; }
    void unlock(const String& name) { unlocked_.push_back(name); }
    // Without a saved character, a load fails as a missing file would.
    void setSavedCharacter(bool on) { savedCharacter_ = on; }
    void setUserDifficulty(int level) { userDifficulty_ = level; }

    bool readJoinState(PackedData& message, PackedDataObject* prototypes[14]) override;
    bool writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed) override;
    bool createPlayer(bool load) override;
    void clearPlayer() override;
    // Nothing is written; a save while the player exists is counted.
    void saveCharacter() override
    {
        if (hasPlayer_)
            ++characterSaves_;
    }
    void setPlayerLevel(int level) override { playerLevel_ = level; }
    void resetForNewWorld() override { ++newWorlds_; }
    // The player takes every click; what it was given is kept.
    bool buttonPress(int button, bool down, int x, int y) override
    {
        if (!hasPlayer_)
            return false;
        lastClick_ = String::format("%d %d %d %d", button, down ? 1 : 0, x, y);
        ++clicks_;
        return true;
    }
    bool readUpdate(PackedData& message, ClientSystem& client) override;
    // The player covenant's section, when the game uses covenants.
    bool readCovenantState(PackedData& message, ClientSystem& client) override;
    bool readPlayer(PackedData& message) override;
    void reapplyEntities(const NetState& committed) override;
    void update(float seconds) override;
    void updatePlayerEntity() override { ++entityUpdates_; }
    PlayerInput getInput() const override;
    bool isGameRunning() const override { return hasPlayer_; }
    int getPlayerCovenantIndex() const override { return covenantView_.read ? covenantView_.index : -1; }
    bool isPauseRequested() const override { return pauseRequested_; }
    String getProfileName() const override { return profile_; }
    bool isUnlocked(const String& name) const override;
    // Every class of the definitions but the monsters' own; every adventure
    // but the official ones the profile has not unlocked.
    void getAvailableClasses(Array<Info>& out, bool, bool, bool, bool) const override;
    void getAvailableAdventures(Array<Info>& out, bool, bool, bool) const override;
    int getUserDifficulty() const override { return userDifficulty_; }
    void showInvalidAction(const String& text, bool silent) override
    {
        ++invalidActions_;
        lastInvalidText_ = text;
        lastInvalidSilent_ = silent;
    }

    // What the last player covenant section said.
    struct CovenantView {
        bool read = false;
        String name;
        int index = -1;
        int recruits = 0;
        bool raidTargetSet = false;
        int raidTarget = -1;
        int lifestoneHealth = 0;
        int lifestoneMaxHealth = 0;
    };
    const CovenantView& getCovenantView() const { return covenantView_; }
    // The covenant's join data written instead of the empty form of no covenant.
    void setCovenantJoinData(std::function<void(PackedData&)> writer) { covenantWriter_ = std::move(writer); }

    bool hasPlayer() const { return hasPlayer_; }
    int getInvalidActions() const { return invalidActions_; }
    const String& getLastInvalidText() const { return lastInvalidText_; }
    bool wasLastInvalidSilent() const { return lastInvalidSilent_; }
    int getCharacterSaves() const { return characterSaves_; }
    int getPlayerLevel() const { return playerLevel_; }
    int getJoinStatesRead() const { return joinStatesRead_; }
    int getJoinStatesRefused() const { return joinStatesRefused_; }
    int getCharactersWritten() const { return charactersWritten_; }
    int getNewWorlds() const { return newWorlds_; }
    int getClicks() const { return clicks_; }
    const String& getLastClick() const { return lastClick_; }
    int getRecordedWorldSize() const { return worldSize_; }
    uint32_t getRecordedWorldSeed() const { return worldSeed_; }

    // The mirrors of the entity record and the player state writers, on a
    // stream in object mode; false when a value is out of range.
    static bool readEntity(PackedData& message, int type);
    static bool readPlayerState(PackedData& message);

    // The server's "warp": the player stands there and confirms it.
    virtual void warp(const Position& position);
    // The entity numbers of the last state applied, ascending.
    void getEntityNumbers(Array<int>& out) const;
    bool hasEntity(int number) const { return applied_.holdsId(number); }
    // The committed object of an entity; null when it has none.
    const PackedDataObject* findEntity(int number) const;
    int getPlayerEntityNumber() const override { return playerEntity_; }
    const Position& getPosition() const { return position_; }
    // Every state committed, in commit order.
    const Array<Commit>& getCommits() const { return commits_; }
    int getApplied() const { return appliedCount_; }
    // The entity numbers of the records of the last message decoded.
    const Array<int>& getLastRecords() const { return lastRecords_; }
    int getWarps() const { return warps_; }
    int getUpdates() const { return updates_; }
    int getEntityUpdates() const { return entityUpdates_; }

private:
    String characterName_ = "Hero";
    String className_ = "ClassWarden";
    String profile_;
    Array<String> unlocked_;
    bool pauseRequested_ = false;
    bool savedCharacter_ = false;
    int userDifficulty_ = 0;
    int invalidActions_ = 0;
    String lastInvalidText_;
    bool lastInvalidSilent_ = false;
    int characterSaves_ = 0;
    bool hasPlayer_ = false;
    int playerLevel_ = -1;
    int joinStatesRead_ = 0;
    int joinStatesRefused_ = 0;
    int charactersWritten_ = 0;
    int newWorlds_ = 0;
    int clicks_ = 0;
    String lastClick_;
    int worldSize_ = -1;
    uint32_t worldSeed_ = 0;
    CovenantView covenantView_;
    std::function<void(PackedData&)> covenantWriter_;

    void recordCommit(const NetState& committed);

    NetState applied_;
    Array<int> lastRecords_;
    PlayerInput forcedInput_;
    bool forced_ = false;
    bool recording_ = true;
    Array<Commit> commits_;
    int appliedCount_ = 0;
    int playerEntity_ = -1;
    Position position_;
    Position target_;
    Position home_;
    bool walking_ = false;
    std::mt19937 rng_{1};
    int warps_ = 0;
    int updates_ = 0;
    int entityUpdates_ = 0;
};
