// A chest of a level: a player opens it with a timed action and gets its loot,
// the fixed items placed beside it in the level layout, random items of the
// chest's level, or a gate to the next secret level. It may want a key, carry
// a trap that the opening trips, face a random way, be broken open by attacks
// and fade away once opened. Only a closed chest is saved, with its contents.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "game/actors/Entity.h"

class Trap;

class Chest : public Entity {
public:
    static constexpr float kSoundRange = 100.0f;
    // The nearest chest within this distance takes a layout item placed later.
    static constexpr float kLayoutItemSearchRadius = 300.0f;
    // A saved chest holds no more contents than this.
    static constexpr int kMaxSavedContents = 256;
    // Gates of this kind join a chest to its secret level.
    static constexpr int kSecretGateType = 3;

    // Level 1, closed.
    Chest();
    ~Chest() override;
    Chest(const Chest&) = delete;
    Chest& operator=(const Chest&) = delete;

    // The entity keys, then the chest's; nothing more for a null entry.
    void readDefinition(DatabaseEntry* entry) override;
    // The animation of the chest's state, and the fade once it rests open or broken.
    void update(float dt) override;
    // The chest's level for Skill1 (its trap's level), 0 for any other stat.
    int getStat(CharacterStat stat) const override;
    // One bit: closed.
    void writeKindData(PackedData& stream) const override;
    // Breaks it open once its health is gone.
    void handleBeingAttacked(Entity* attacker) override;
    // Starts the user's timed opening and gives the trap its chance.
    void use(Entity* user) override;
    // Opens for a living user within reach, when it has the key.
    void finishUse(Entity* user) override;
    void cancelUse(Entity* user) override;
    bool shouldSave() const override { return closed_; }
    void writeSaveData(PackedData& stream) const override;
    // A bad record marks the stream bad and leaves the chest without contents.
    void readSaveData(int version, PackedData& stream) override;
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeChest; }

    // The placement draws, after the creator has set the level: trap, secret
    // level, facing and the health of a breakable chest.
    void randomize(int levelIndex);
    // Entries of the types Item and QuestItem.
    static bool isContentEntry(const DatabaseEntry* entry);
    // An item or quest item entry at a position within the collect distance; true when added.
    bool addContent(DatabaseEntry* entry, const Position& position);
    // The ground items within the collect distance leave the world and become contents.
    void collectNearbyItems();
    // Gives the loot and leaves the chest open; nothing once it is open.
    void open(Entity* user);
    // The trap of a definition (none: the chest has no trap).
    void setTrap(DatabaseEntry* definition);

    bool isClosed() const { return closed_; }
    bool isBroken() const { return broken_; }
    bool isBreakable() const { return breakable_; }
    bool leadsToSecretLevel() const { return leadsToSecretLevel_; }
    void setLeadsToSecretLevel(bool leads) { leadsToSecretLevel_ = leads; }
    bool isOpeningReported() const { return openingReported_; }
    void setOpeningReported(bool reported) { openingReported_ = reported; }
    bool isBonusChest() const { return bonusChest_; }
    void setBonusChest(bool bonus) { bonusChest_ = bonus; }
    Trap* getTrap() const { return trap_; }
    const Array<DatabaseEntry*>& getContents() const { return contents_; }
    const String& getRequiredKey() const { return requiresKey_; }
    float getItemChance() const { return itemChance_; }
    float getTrapChance() const { return trapChance_; }
    int getMinItems() const { return minItems_; }
    int getMaxItems() const { return maxItems_; }
    int getIncreasedMagicChance() const { return increasedMagicChance_; }
    float getSecretLevelChance() const { return secretLevelChance_; }
    bool isAnyDirection() const { return anyDirection_; }
    TimedAction getTimedAction() const { return timedAction_; }
    // The range a breakable chest's health is drawn from.
    int getMinHealthKey() const { return minHealth_; }
    int getMaxHealthKey() const { return maxHealth_; }
    float getFadeTime() const { return fadeTime_; }
    float getCollectDistance() const { return collectDist_; }
    bool getSaveFlag() const { return save_; }

private:
    // The gate to the next secret level; false when none is left.
    bool openSecretLevel();
    // The server's own check of a finished use: the client's word is not enough.
    bool isWithinReachOf(const Entity* user) const;

    bool closed_ = true;
    float itemChance_ = 0.0f;
    float trapChance_ = 0.0f;
    int minItems_ = 0;
    int maxItems_ = 0;
    int increasedMagicChance_ = 0;
    // The chest's level is the entity's (1 from construction).
    Trap* trap_ = nullptr;
    float secretLevelChance_ = 0.0f;
    bool leadsToSecretLevel_ = false;
    bool openingReported_ = false;
    bool bonusChest_ = false;
    bool anyDirection_ = false;
    TimedAction timedAction_ = kTimedActionNone;
    bool breakable_ = false;
    bool broken_ = false;
    int minHealth_ = 0;
    int maxHealth_ = 0;
    float fadeTime_ = 0.0f;
    float collectDist_ = 0.0f;
    Array<DatabaseEntry*> contents_;
    String requiresKey_;
    bool save_ = false;
};
