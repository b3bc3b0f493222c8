// The client's mirror for tests, net_harness and the fuzz targets, without a
// game client: it reads the join's prototypes with this build's own Game
// baselines as their layout (another layout is refused), and enters with a
// new character of the name and class it is given, as a client would write it.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "net/ClientMirror.h"

class HeadlessMirror : public ClientMirror {
public:
    void setCharacter(const String& name, const String& className)
    {
        characterName_ = name;
        className_ = className;
    }
    void setProfile(const String& name) { profile_ = name; }
    void setPauseRequested(bool on) { pauseRequested_ = on; }
    void unlock(const String& name) { unlocked_.push_back(name); }

    // The object in object mode at the stream's cursor, read with the layout of
    // schema (null: an empty object); false when its parameters are not those.
    static bool readWithLayout(PackedData& message, const PackedDataObject* schema);
    // Same parameters of the same kinds, nested parts included.
    static bool sameLayout(const PackedDataObject& a, const PackedDataObject& b);

    bool readJoinState(PackedData& message, PackedDataObject* prototypes[14]) override;
    bool writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed) override;
    bool createPlayer(bool load) override;
    void clearPlayer() override;
    void saveCharacter() override {}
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
    bool isGameRunning() const override { return hasPlayer_; }
    bool isPauseRequested() const override { return pauseRequested_; }
    String getProfileName() const override { return profile_; }
    bool isUnlocked(const String& name) const override;

    bool hasPlayer() const { return hasPlayer_; }
    int getPlayerLevel() const { return playerLevel_; }
    int getJoinStatesRead() const { return joinStatesRead_; }
    int getJoinStatesRefused() const { return joinStatesRefused_; }
    int getCharactersWritten() const { return charactersWritten_; }
    int getNewWorlds() const { return newWorlds_; }
    int getClicks() const { return clicks_; }
    const String& getLastClick() const { return lastClick_; }
    int getRecordedWorldSize() const { return worldSize_; }
    uint32_t getRecordedWorldSeed() const { return worldSeed_; }

private:
    String characterName_ = "Hero";
    String className_ = "ClassWarden";
    String profile_;
    Array<String> unlocked_;
    bool pauseRequested_ = false;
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
};
