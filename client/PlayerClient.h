// The local player: the character this client controls. It is a client entity
// of its own beside the entity that stands for it in the game client's slots
// (its body), and holds what only its own client is told: the full statistics,
// the inventory, the skills, six quest slots, item timers, known gates,
// visited levels, player flags, seen help topics and use slots. The state the
// server sends for it is decoded whole before anything of it is applied.
#pragma once

#include <cstdint>
#include <memory>

#include "client/EntityClient.h"
#include "client/InventoryClient.h"
#include "client/QuestClient.h"
#include "client/SkillClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/data/BitArray.h"
#include "engine/resources/Resource.h"
#include "game/defs/GateInfoList.h"

class ItemBase;
class PackedData;
class PlayerCovenantClient;
class SavedPlayerStatsList;
class SkillTree;
class UIWidget;

class PlayerClient : public EntityClient {
public:
    static constexpr int kNumQuestSlots = 6;
    static constexpr int kNumItemTimers = 5;
    static constexpr int kNumPlayerFlags = 67;
    static constexpr int kFlagTutorialFinished = 0;
    static constexpr int kFlagHardcore = 65;
    static constexpr int kFlagLoner = 66;
    static constexpr int kMaxPathSteps = 250;
    static constexpr int kMaxPartyMembers = 1500;
    // The sound slot of the timed actions' loops.
    static constexpr int kTimedActionSlot = 23;
    static constexpr int kNumSounds = 8;
    // What the body is busy with.
    enum TimedAction {
        kTimedActionNone = 0,
        kTimedActionUsingSkill = 1,
        kTimedActionIdentifyingItem = 2,
        kTimedActionOpeningChest = 3,
        kTimedActionOpeningStash = 4,
        kTimedActionOpeningDeadBody = 5,
        kTimedActionCreatingGate = 6,
        kTimedActionResurrecting = 7,
    };

    // kind (0 item, 1 skill, 2 empty), group, index, database index; the
    // default is the empty place, also for a slot beyond the records.
    struct UseSlotInfo {
        int a = 2, b = -1, c = -1, d = -1;
    };
    struct UseHint {
        UIWidget* source = nullptr;
        float alpha = 0.0f;
        bool fadingIn = false;
        Vector2 offset;
    };

    PlayerClient();
    ~PlayerClient() override;
    PlayerClient(const PlayerClient&) = delete;
    PlayerClient& operator=(const PlayerClient&) = delete;

    // The game's start position facing 3, idle, not walking, no action, no
    // gates, no party, quests reset, no body and nothing selected.
    void reset();
    // reset, then setWorld.
    void resetForWorld();
    // The world the character now plays in; the gate lists built for it.
    void setWorld();
    int getWorldId() const { return worldId_; }
    uint32_t getWorldValue() const { return worldValue_; }
    bool isLoaded() const { return loaded_; }
    void setLoaded(bool loaded) { loaded_ = loaded; }
    // The menus' player outside a game.
    bool isFake() const { return fake_; }
    void setFake(bool fake) { fake_ = fake; }
    // The relations menu shows a trade page.
    bool isCovenantTrading() const { return covenantTrading_; }
    void setCovenantTrading(bool trading) { covenantTrading_ = trading; }

    // ----- The state the server sends -----

    // The player state at the stream's cursor (object mode) as the server's
    // Player::writePackedData writes it, taken field by field. A state that
    // decodeState took whole is taken whole; false (the stream bad) for a
    // value the client cannot hold.
    bool readPackedData(PackedData& stream) { return readState(stream, this); }
    // Only checks a state: nothing of any player changes.
    static bool decodeState(PackedData& stream);
    // The player's own entity number; the body is the entity in that slot.
    void setEntityNumber(int number);
    // Null until the entity of the player's number exists.
    EntityClient* getBody() const;
    // The server's answer to a skill use.
    void skillUsed(int skillDatabaseIndex, bool used);
    // Item timer 0 is none: it neither starts nor reads.
    void startItemTimer(int timer, float seconds);
    float getItemTimerRemaining(int timer) const;

    // ----- The frame -----

    void update(float dt) override;
    // The body stands where the player does, hidden behind it; its light,
    // skin, shown items, covenant, alpha and scale come back to the player.
    void syncWithEntity();
    // Placed at once and walking stopped: the server's warp.
    void warp(const Position& position);
    // The walking step moved the player this frame.
    bool hasWalkedThisFrame() const { return walkedThisFrame_; }
    const Position& getDestination() const { return destination_; }
    bool isWalking() const { return moving_; }
    int getAction() const { return action_; }
    // Stored directly: no menu opens or closes.
    void setAction(int action) { action_ = action; }
    EntityClient* getSelected() const { return selected_.get(); }
    void setSelected(EntityClient* entity) { selected_ = entity; }
    int getServerTarget() const { return serverTarget_; }
    void setServerTarget(int number) { serverTarget_ = number; }

    // ----- Selection, the action and skill requests (PlayerClientActions.cpp) -----

    void select(EntityClient* entity, bool closeMenus);
    void selectAndAct(EntityClient* entity, bool inReachFlag, bool allowWhileStealthed);
    void selectNextTarget();
    bool selectFirstRecruit(bool partyOnly);
    void selectNextRecruit() { stepRecruit(1); }
    void selectPrevRecruit() { stepRecruit(-1); }
    int getTargetNumber(bool allowAutomatic) const;
    EntityClient* getTargetEntity(bool allowAutomatic) const;
    int getSelectedNumber() const;
    // 3 (the server's own target) while idle and auto-attack is on.
    int getEffectiveAction() const;
    bool isSelectedAttackable() const;
    bool isSelectedInReach() const;
    // What a mouse pick skips: the player, unless an attackable NPC is selected.
    EntityClient* getPickExclusion();
    // The menus of the old action close and the new one's open; refused
    // without force for the same action, and for an attack the player may not make now.
    void setAction(int action, bool force, bool allowWhileStealthed);
    // "useSkill tree index target level x y"; an auto-attack out of range waits as the pending skill.
    void useSkill(int tree, int index, EntityClient* target);
    // True when the press holds (an attack that goes on).
    bool trySkill(int tree, int index, EntityClient* target);
    bool hasPowerForSkill(int tree, int index) const;
    bool canAttackNow() const;
    bool hasPendingSkill() const { return pendingSkillTree_ >= 0; }

    // ----- Texts for the interface (PlayerClientTexts.cpp) -----

    // The comparison part of an item's tooltip; the flags go on to the item's description.
    void getComparisonText(ItemBase* item, bool a, bool b, bool c, String& text);
    void getGuardRelicComparisonText(ItemBase* item, bool a, bool b, bool c, String& text);
    // Between the player and the recruits, or between the guard or relic slots.
    void cycleComparison(int step);
    void nextComparison() { cycleComparison(1); }
    void prevComparison() { cycleComparison(-1); }
    int getRecruitCursor() const { return recruitCursor_; }
    int getGuardSlotCursor() const { return guardSlotCursor_; }
    int getRelicSlotCursor() const { return relicSlotCursor_; }
    String getQuestTitle(int slot);
    String getQuestText(int slot);
    void getKnownGateInfos(Array<Info>& out);

    // ----- Walking and the mouse (PlayerClientWalking.cpp) -----

    // The held button's value while the walk follows the mouse.
    static constexpr int kHeldWalking = 6;
    void walkTo(const Position& position);
    void walkToEntity(EntityClient* entity);
    // One frame's walking; true when the player moved.
    bool updateWalking(float dt);
    // The snapped position is open ground and no solid entity of the mask stands within both radii.
    virtual bool canMoveTo(const Position& position, int mask);
    bool findFreeSpot(Position& spot, Direction& direction, int mask);
    bool canFace(const EntityClient* entity) const;
    // Buttons 0 (left) and 1 (right) on the 640 x 480 screen; true when taken.
    bool handleMouseButton(int button, bool pressed, int x, int y);
    bool isMouseHeld() const { return mouseHeld_; }
    int getHeldButton() const { return heldButton_; }
    const Position& getWaypoint() const { return waypoint_; }
    int getPathRemaining() const { return pathCount_ - pathNext_; }
    bool isStepDone() const { return stepDone_; }
    bool isStepping() const { return stepping_; }
    static bool isControlHeld();

    // ----- The entity's operations -----

    // Stored only when it moved more than 0.01 in x or y; the world hears of the player's level.
    void setPosition(const Position& position) override;
    void addNearbyBlockers(CollisionMap& map, const Vector2& halfExtent, int solidTypeMask) override;
    bool canUseItemRequirement(ItemRequirement requirement) override;
    Stats* getStats() override { return &stats_; }
    const Stats& getStatsBlock() const { return stats_; }
    int getStat(CharacterStat stat) const override { return stats_.get(stat); }
    int getStatValue(int i) const { return stats_.get(i); }
    InventoryBase* getInventory() override { return inventory_.get(); }
    InventoryClient& getInventoryClient() { return *inventory_; }
    ItemBase* getItem(int bag, int slot) override;
    bool hasFreeSlot(int bag) override;
    int getBagSize(int bag) const;
    bool canAttack(const SkillEntity* target) const override;
    // The selected entity is an NPC of the player's own covenant.
    bool isSelectedOwnCovenantNpc() const;
    float getMoveSpeed() const override { return static_cast<float>(stats_.get(kCharacterStatMovement)); }
    void setCharacterClass(int index) override { setClass(index); }
    const Array<StatusEffectClient*>& getPlayerStatusEffects() const;

    // ----- Statistics and items -----

    const Stats& getFunStats() const { return funStats_; }
    Stats& getFunStatsBlock() { return funStats_; }
    // Sums of the items' values; 64 bits, saturating at the int range.
    int getBagWorth(int bag) const;
    int getEquipmentWorth() const;
    int getInventoryWorth() const;
    int getItemSet() const { return itemSet_; }
    void switchItemSet();
    SkillClient* getSkill(int tree, int index) const;
    bool hasSkill(int tree, int index) const;
    SkillTree* getSkillTree(int i) const;
    SkillListClient& getSkills() { return *skills_; }
    void refreshSkills();
    SkillBase* findSkillLackingStat(int stat) const;
    // Shows the class's help topic, takes the class and reads its entry again;
    // nothing for an unknown or the current class.
    void setClass(int classIndex);
    bool isHardcore() const { return getPlayerFlag(kFlagHardcore); }
    bool isLonerChallenge() const { return getPlayerFlag(kFlagLoner); }
    bool getPlayerFlag(int flag) const;
    void setPlayerFlag(int flag, bool on);
    const BitArray& getPlayerFlags() const { return playerFlags_; }
    const BitArray& getVisitedLevels() const { return visitedLevels_; }
    BitArray& getVisitedLevelsBlock() { return visitedLevels_; }
    const Position& getGatePosition() const { return gatePosition_; }
    const Position& getRaidGatePosition() const { return raidGatePosition_; }
    void setGatePositions(const Position& gate, const Position& raidGate)
    {
        gatePosition_ = gate;
        raidGatePosition_ = raidGate;
    }
    QuestClient* getQuest(int slot) const;
    // The most pressing timed quest of the player's and the game's important ones; null when none.
    QuestClient* findMostUrgentQuest() const;
    const String& getLevelName() const { return levelName_; }
    // The whole second of the quest clock that ticked last; -1 before any.
    int getLastTickSecond() const { return lastTickSecond_; }

    // ----- Quests by slot (0 to 5) and by game quest index (PlayerClientQuests.cpp) -----
    bool isQuestActive(int slot) const;
    int getNumActiveQuests() const;
    bool hasCompletedQuest() const;
    bool isQuestLevel(int level) const;
    QuestClient* findQuestFromNpc(int questIndex) const;
    bool hasQuestFromNpc(int questIndex) const { return findQuestFromNpc(questIndex) != nullptr; }
    int findQuestSlotByNpc(int questIndex) const;
    // -1 for a slot outside 0 to 5 and for one without an active quest.
    int getQuestNpc(int slot) const;
    int findCompletedQuestSlot(const Array<int>& questIndices) const;
    bool hasCompletedQuestForAny(const Array<int>& questIndices) const
    {
        return findCompletedQuestSlot(questIndices) != -1;
    }
    bool isQuestSolved(int questIndex) const;
    // A quest this character solved before may be skipped.
    bool canSkipQuest(int questIndex) const { return isQuestSolved(questIndex); }
    // "PlayerTitle" with the level, its rank word and the class, and the modes played.
    String getTitle() const;
    String getNameAndTitle() const;

    // ----- Party -----

    void setPartyMembers(const Array<int>& members) { partyMembers_ = members; }
    bool isPartyMember(const EntityBase* entity) const;
    int getPartyMember(int i) const;
    int getNumPartyMembers() const { return partyMembers_.count(); }
    void collectPartyRecruits();
    const Array<int>& getPartyRecruits() const { return partyRecruits_; }
    void setPartyRecruits(const Array<int>& recruits) { partyRecruits_ = recruits; }

    // ----- Gates -----

    bool isGateKnown(int level);
    int getNumKnownGates() { return knownGates_.getNumGates(); }
    GateInfo* getKnownGate(int i) { return knownGates_.getGate(i); }
    GateInfoList& getKnownGates() { return knownGates_; }
    GateInfoList& getAllKnownGates() { return allKnownGates_; }
    GateInfoList& getLoadedGates() { return loadedGates_; }
    GateInfoList& getLoadedAllGates() { return loadedAllGates_; }

    // ----- Help topics (the interface's registry) -----

    bool hasSeenHelpTopic(int i) const;
    // Sets the bit, then shows the topic after it; -1 is ignored.
    void markHelpTopicSeen(int i);
    // Along the chain from the name: the first topic not seen is shown. Each
    // topic is looked at once per walk, so a chain that loops ends.
    void showHelpTopic(const String& name);
    void showStartHelpTopic();
    void resetHelpTopics();
    void markAllHelpTopicsSeen();
    // An item, money or quest item on the ground: "Alt", and "Money" for money.
    void showPickupHelp(const EntityClient* entity);
    // The topic shown last and how many were shown, for the client's own checks.
    const String& getLastHelpTopicShown() const { return lastHelpTopic_; }
    int getHelpTopicsShown() const { return helpTopicsShown_; }
    const BitArray& getSeenHelpTopics() const { return seenHelpTopics_; }

    // ----- Use slots -----

    static constexpr int kMaxUseSlots = 64;
    // Slots outside 0..kMaxUseSlots-1 are refused; the records a later slot
    // grows in between are empty (2, -1, -1, -1).
    void setUseSlot(int i, const UseSlotInfo& info);
    UseSlotInfo getUseSlot(int i) const;
    int getNumUseSlots() const { return useSlots_.count(); }
    void writeUseSlots(PackedData& stream) const;
    // False (the slots as they were, the stream bad) when they do not read whole.
    bool readUseSlots(int version, PackedData& stream);

    // ----- The character file -----

    static constexpr int kSaveVersion = 51;
    // How many fun stat values a file of that version holds before counted
    // blocks (the normal block's count is the recruits' stored count).
    static int getStoredFunStatCount(int version);
    // "chars/<user>.chr" of the user folder, written whole or not at all;
    // false (the old file kept) without a body, a user name or on a failure.
    bool saveCharacter(PlayerCovenantClient* covenant);
    // The character file's bytes.
    void writeCharacter(PackedData& stream, PlayerCovenantClient* covenant);
    // The file of the name stripped of folders and extension. False, the
    // player and covenant as they were, when it is missing or does not read
    // whole (one error line).
    bool loadCharacter(const String& name, PlayerCovenantClient* covenant);
    // A file's bytes, read into fresh objects before anything is taken; the
    // reason in problem when false.
    bool readCharacter(const char* data, int size, PlayerCovenantClient* covenant, String* problem = nullptr);
    const Array<UseHint>& getUseHints() const { return useHints_; }

    // ----- Drawing and use hints (PlayerClientDrawing.cpp) -----

    void drawInWorld() override;
    using EntityClient::drawOverlays;
    void drawOverlays(const OverlaySettings& settings) override;
    // Takes the first free hint while ui_showUseHints is on; dropped otherwise.
    void addUseHint(UIWidget* source);
    void removeUseHint(const UIWidget* source);
    void clearUseHints();
    // Fading in to 1, then out until freed below 0.
    void updateUseHints(float dt);
    void drawUseHints();

    // ----- Join data -----

    // The character part of the join message for the world being joined: the
    // existing character's form once it was read from its file, else the
    // new character's choices.
    void writeJoinData(PackedData& stream, int worldId, uint32_t worldValue);
    // The music the server's fight asks for, as the last state said.
    int getServerMusicEntry() const { return serverMusicEntry_; }
    float getServerMusicVolume() const { return serverMusicVolume_; }

private:
    // Into the player, or only checked without one.
    static bool readState(PackedData& stream, PlayerClient* into);
    void initUseHints();
    // The local player's record of the saved statistics, after a state.
    void updateSavedStats(SavedPlayerStatsList& record);
    void writeExistingJoinData(PackedData& stream, int worldId, uint32_t worldValue);
    void writeNewJoinData(PackedData& stream);
    void applyQuestShown(int slot);
    void updateLevelName();
    void updateTimedActionSound();
    void updateQuestClock();
    void updateLowHealth();
    void updateLight();
    void updateSelectionRange();
    void updateHelpTopics();
    void playSoundOnce(int sound);
    void stopWalking();
    // Not moving, no path asked or held, following nothing.
    void endWalk();
    void findWalkPath();
    void stepRecruit(int step);
    void usePendingSkill();
    void closeActionMenus(int action);
    void openActionMenus();
    // Update steps 3 and 4: the action's upkeep and facing what the action deals with.
    void updateAction();
    void faceSelectionWhileBusy();
    Position groundUnderMouse(int x, int y) const;
    void releaseMouse();
    void repeatHeldButton();

    Stats stats_;
    std::unique_ptr<InventoryClient> inventory_;
    Stats funStats_;
    // The walking state.
    Position waypoint_;
    Position destination_;
    bool moving_ = false;
    bool needsPath_ = false;
    bool stepDone_ = true;
    Position stepTarget_;
    int stepDirection_ = 0;
    bool stepping_ = false;
    SafePtr<EntityClient> followEntity_;
    int pathCount_ = 0;
    int pathNext_ = 0;
    uint8_t path_[kMaxPathSteps] = {};
    SafePtr<EntityClient> selected_;
    int action_ = 0;
    int serverTarget_ = -1;
    int bodyNumber_ = -1;
    Array<int> partyMembers_;
    Array<int> partyRecruits_;
    bool loaded_ = false;
    bool mouseHeld_ = false;
    int heldButton_ = kHeldWalking;
    Array<UseSlotInfo> useSlots_;
    std::unique_ptr<SkillListClient> skills_;
    ResourceHandle selectedTargetShader_;
    int worldId_ = -1;
    uint32_t worldValue_ = 0;
    Position gatePosition_;
    Position raidGatePosition_;
    QuestClient* quests_[kNumQuestSlots] = {};
    String levelName_;
    Timer itemTimers_[kNumItemTimers];
    int timedActionSound_ = 0;
    // Identifying, done identifying, opening a chest, searching a stash,
    // searching a body, creating a gate, the time tick, low health.
    ResourceHandle sounds_[kNumSounds];
    int lastTickSecond_ = -1;
    bool lowHealthPlaying_ = false;
    BitArray seenHelpTopics_;
    GateInfoList knownGates_;
    GateInfoList allKnownGates_;
    GateInfoList loadedGates_;
    GateInfoList loadedAllGates_;
    BitArray visitedLevels_;
    int recruitCursor_ = -1;
    int guardSlotCursor_ = 0;
    int relicSlotCursor_ = 0;
    int pendingSkillTree_ = -1;
    int pendingSkillIndex_ = -1;
    int itemSet_ = 0;
    BitArray playerFlags_;
    int comparisonMode_ = 0;
    Array<UseHint> useHints_;
    bool walkedThisFrame_ = false;

    bool fake_ = false;
    bool covenantTrading_ = false;
    String lastHelpTopic_;
    int helpTopicsShown_ = 0;
    int serverMusicEntry_ = -1;
    float serverMusicVolume_ = 0.0f;
};
