/*
 * Keeps a player on the client in step with the server and runs it each frame. readState checks a
 * packed state and, when given a player, fills its stats, bags, quests, gates and flags; the
 * entity number it carries names the body, the game's entity for this player, which the frame
 * update and many queries look up. update does nothing until that body exists, then handles
 * movement before skills, sounds, light and help topics. In the other direction writeJoinData
 * packs a loaded or a new character, using the world identity that setWorld noted to decide which
 * parts still apply.
 */
#include "client/PlayerClient.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/SavedPlayerStats.h"
#include "client/StatusEffectClient.h"
#include "client/UserProfile.h"
#include "engine/core/Saturate.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/enums/NameTables.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

constexpr int kColorIndexBlack = 10;
constexpr int kStatCount = kCharacterStatNum;
constexpr int kFunStatCount = kCharacterFunStatCount;
// This value is worked out on the client from places 0 and 1, whatever the state carries for it.
constexpr int kFunStatKillsPerDeath = 2;
constexpr int kIdlePriority = 6;
constexpr int kIdleStealthPriority = 7;
constexpr int kStealthFlag = 10;
// The bags counted in the inventory's worth: Main to StashBag8.
constexpr int kLastWorthBag = 14;
constexpr int kBagEquipment = 1;
constexpr int kBagBackup = 26;

// The stat fields of the state after the ten attributes, in the server's order.
constexpr int kStatFieldsBeforeLevel[] = {
    kCharacterStatPower,  kCharacterStatMaxPower, kCharacterStatPowerRising,
    kCharacterStatXp,     kCharacterStatXpNeeded, kCharacterStatXpDebt,
    kCharacterStatAttack, kCharacterStatDefense,  kCharacterStatArmor,
};
// The level lies between the two lists in the stream and is read on its own, because it is
// compared with the held level before it is stored. Both lists are read orders: swapping two
// entries would put their values into each other's stats.
constexpr int kStatFieldsAfterLevel[] = {
    kCharacterStatMinDamage,
    kCharacterStatMaxDamage,
    kCharacterStatAttackSpeed,
    kCharacterStatAttributePointsLeft,
    kCharacterStatSkillPointsLeft,
    kCharacterStatMovement,
    kCharacterStatClass,
    kCharacterStatMoney,
    kCharacterStatScore,
    kCharacterStatLives,
    kCharacterStatResistanceFire,
    kCharacterStatResistanceCold,
    kCharacterStatResistancePoison,
    kCharacterStatResistanceLightning,
    kCharacterStatResistanceMagic,
    kCharacterStatSecretsFound,
    kCharacterStatSpecificSecrets,
};

// The player's sounds by the GameSystem keys, in member order.
const char* const kSoundKeys[PlayerClient::kNumSounds] = {
    "SoundNameIdentifying",       "SoundNameDoneIdentifying", "SoundNameOpeningChest", "SoundNameSearchingSecretStash",
    "SoundNameSearchingDeadBody", "SoundNameCreatingGate",    "SoundNameTimeTick",     "SoundNameLowHealth",
};
// Places in sounds_ and kSoundKeys. Places 2 to 4 have no name here and appear as plain numbers in
// the table of updateTimedActionSound, so a change to the order of the keys must be carried over
// to both.
enum { kSoundIdentifying, kSoundDoneIdentifying, kSoundCreatingGate = 5, kSoundTimeTick = 6, kSoundLowHealth = 7 };

const DatabaseEntry* gameSystem() { return gGameDefinitions ? gGameDefinitions->getGameSystemEntry() : nullptr; }

// What every player takes from the game system entry, kept until the database
// changes: a list of characters makes a player for each of them.
struct PlayerSystemRecord {
    String soundNames[PlayerClient::kNumSounds];
    // One a value; an offset that does not read is none.
    Array<Vector2> useHintOffsets;

    // Each value adds one offset even when it does not parse, so the number of hints equals the
    // number of values. "12 -30" gives (12, -30); "12" alone yields one number instead of two and
    // leaves the default offset.
    void read(const DatabaseEntry& e)
    {
        for (int i = 0; i < PlayerClient::kNumSounds; ++i)
            soundNames[i] = e.getString(kSoundKeys[i]);
        Array<String> values;
        e.getStringValues("UseHintOffset", values);
        for (const String& value : values) {
            Vector2 offset;
            float x = 0.0f, y = 0.0f;
            if (std::sscanf(value.c_str(), "%f %f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y))
                offset = Vector2(x, y);
            useHintOffsets.push_back(offset);
        }
    }
};

// The pointer reaches into the cached record, which is replaced when the database changes. Fetch
// it again for each use, as the constructor and initUseHints do, instead of storing it.
const PlayerSystemRecord* playerSystemRecord()
{
    const DatabaseEntry* entry = gameSystem();
    return entry ? &entry_read::cachedRecord<PlayerSystemRecord>(*entry) : nullptr;
}

float gameSystemFloat(const char* key, float fallback)
{
    const DatabaseEntry* entry = gameSystem();
    return entry ? entry->getFloat(key, fallback) : fallback;
}

bool finite(const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int levelCount() { return gWorld ? gWorld->getLevelCount() : 0; }

Position3 at3(const Position& p) { return Position3(p); }

} // namespace

PlayerClient::PlayerClient()
    : inventory_(std::make_unique<InventoryClient>()), skills_(std::make_unique<SkillListClient>())
{
    stats_.resize(kStatCount);
    funStats_.resize(kFunStatCount);
    inventory_->setOwner(this);
    useSlots_.push_back(UseSlotInfo{1, 0, 0, -1});
    if (gShaderSystem)
        gShaderSystem->requestShader("SelectedTarget", selectedTargetShader_, kShaderKindTransparentEffect);
    const PlayerSystemRecord* system = playerSystemRecord();
    for (int i = 0; i < kNumSounds; ++i) {
        const String name = system ? system->soundNames[i] : String();
        if (!name.empty() && gResourceSystem)
            gResourceSystem->request(name, sounds_[i]);
    }
    // The slots must be filled before the reset at the end of the constructor, which calls each
    // quest without a null test. update and readState rely on the same rule, so a slot must hold a
    // quest for the player's whole life.
    for (QuestClient*& quest : quests_)
        quest = new QuestClient;
    // The timers are handed over by address, so they have to stay where they are while the
    // entity's timer list uses them.
    for (Timer& timer : itemTimers_)
        getTimers().add(&timer);
    // Without an interface the list starts empty. showHelpTopic and markHelpTopicSeen enlarge it
    // later, so its size here is no limit.
    seenHelpTopics_.assign(static_cast<size_t>(gUISystem ? gUISystem->getNumHelpTopics() : 0), false);
    playerFlags_.assign(kNumPlayerFlags, false);
    addPrecacheResource("sounds/levelUp.ogg");
    initUseHints();
    reset();
}

PlayerClient::~PlayerClient()
{
    // The quests are held by raw owning pointers, unlike the inventory and the skills, which are
    // unique_ptr members, so they have to be deleted by hand.
    for (QuestClient*& quest : quests_) {
        delete quest;
        quest = nullptr;
    }
}

void PlayerClient::initUseHints()
{
    // Clearing first lets the hints be built again without doubling them. With no game system
    // entry the list stays empty.
    useHints_.clear();
    const PlayerSystemRecord* system = playerSystemRecord();
    if (!system)
        return;
    for (const Vector2& offset : system->useHintOffsets) {
        UseHint hint;
        hint.offset = offset;
        useHints_.push_back(hint);
    }
}

// Drops the whole walk at once: the path with its count and next place, the entity being followed
// and the step in progress. Clearing just one of them would leave the others describing a walk
// that has ended.
void PlayerClient::stopWalking()
{
    moving_ = false;
    needsPath_ = false;
    pathCount_ = 0;
    pathNext_ = 0;
    followEntity_ = nullptr;
    stepDone_ = true;
    stepping_ = false;
}

// Puts the player back at the start position and forgets what belongs to one stay in a world:
// walk, held button, gates, party, quests, body and selection. Stats, player flags, seen help
// topics, visited levels and allKnownGates_ are not touched, so a caller who wants those cleared
// must do it separately.
void PlayerClient::reset()
{
    const Position start = gGameDefinitions ? gGameDefinitions->getStartPosition() : Position();
    // Calls the base directly, because this class's own setPosition ignores moves of up to 0.01
    // and also reports the position to the world.
    EntityBase::setPosition(start);
    setMovePosition(start);
    setDirection(3);
    updateTurning(0.0f, true);
    playAnimationByName("idle", kIdlePriority, 0, false, true);
    stopWalking();
    action_ = 0;
    mouseHeld_ = false;
    heldButton_ = 0;
    gatePosition_ = Position();
    raidGatePosition_ = Position();
    partyMembers_.clear();
    for (QuestClient* quest : quests_)
        quest->reset();
    bodyNumber_ = -1;
    selected_ = nullptr;
    serverTarget_ = -1;
    knownGates_.clear();
    recruitCursor_ = -1;
    guardSlotCursor_ = 0;
    relicSlotCursor_ = 0;
    pendingSkillTree_ = pendingSkillIndex_ = -1;
    lowHealthPlaying_ = false;
}

void PlayerClient::resetForWorld()
{
    // reset has to come first: it clears the gate list, and setWorld then finds it not built and
    // makes it for the present world. The other way round the fresh list would be emptied again.
    reset();
    setWorld();
}

void PlayerClient::setWorld()
{
    // Size entry and seed together identify the world. writeExistingJoinData compares both with
    // the world being joined before it sends gates, visited levels and recruits.
    worldId_ = gWorld ? gWorld->getSizeEntryIndex() : -1;
    worldValue_ = gWorld ? gWorld->getSeed() : 0;
    if (!knownGates_.isBuilt())
        knownGates_.rebuild();
    if (!allKnownGates_.isBuilt())
        allKnownGates_.rebuild();
}

// ---------------------------------------------------------------- the state

namespace {

// An inventory that only checks what it reads: its items are skipped whole.
class SkimmedInventory : public InventoryClient {
public:
    ItemBase* createItem() override { return nullptr; }
};

// The known-gate bits as the server writes them, only checked.
void skipKnownFlags(PackedData& s)
{
    // The count comes from the stream, so it is checked before the loop trusts it, and the loop
    // also ends at the first failed read. A negative count marks the stream bad at once.
    const int count = s.beginReadArray();
    if (count < 0 || !s.checkReadCount(count, PackedData::kMinBoolBits, PackedData::kMinBoolBytes)) {
        s.markBad("player state gates");
        return;
    }
    for (int i = 0; i < count && !s.isBad(); ++i)
        s.readBool();
    s.endReadArray();
}

} // namespace

// Runs the same reader without a player, so the layout and the range tests cannot drift apart from
// the ones used when a state is applied.
bool PlayerClient::decodeState(PackedData& stream) { return readState(stream, nullptr); }

// Reads the fields strictly in stream order and returns false once the stream is bad or a value is
// out of range. Stats, name, party, flags and music wait in locals until the last check has
// passed. Bags, quests and known gates are different: they are read straight into the player as
// the stream reaches them. A new field must be read at the same place whether or not a player is
// given.
bool PlayerClient::readState(PackedData& s, PlayerClient* into)
{
    const int number = s.readInt(32);
    const int animation = s.readInt(32);
    const int priority = s.readInt(32);
    const int loop = s.readInt(32);
    // The values are gathered by stat number, so the four groups below can arrive in stream order
    // and still be stored by index. Stats that no group reads stay 0 here and are not copied to
    // the player.
    int32_t values[kStatCount] = {};
    for (int i = kCharacterStatBaseStrength; i <= kCharacterStatSpirit; ++i)
        values[i] = s.readInt(32);
    for (int stat : kStatFieldsBeforeLevel)
        values[stat] = s.readInt(32);
    const int level = s.readInt(32);
    for (int stat : kStatFieldsAfterLevel)
        values[stat] = s.readInt(32);
    const Position gate = readPackedPosition(s);
    const Position raidGate = readPackedPosition(s);
    for (int i = kCharacterStatSkill1; i <= kCharacterStatSkill60; ++i)
        values[i] = s.readInt(32);
    const uint32_t entityFlags = s.readUInt(32);
    // An entity number of -1 passes and so does kEntitySlots - 1, but kEntitySlots itself fails.
    // The gates need finite x and y, as a NaN would spoil later position arithmetic.
    if (s.isBad() || number < -1 || number >= GameClient::kEntitySlots || !finite(gate) || !finite(raidGate)) {
        s.markBad("player state");
        return false;
    }
    // A decode only checks the items; the player reads them into its bags in place.
    if (into) {
        into->inventory_->read(s, true, false, 0);
    } else {
        SkimmedInventory skimmed;
        skimmed.read(s, true, false, 0);
    }
    const String name = s.readString();
    Array<int32_t> party;
    s.readIntArray(party);
    int32_t fun[kFunStatCount] = {};
    for (int32_t& value : fun)
        value = s.readInt(32);
    const uint32_t stateFlags = s.readUInt(32);
    if (s.isBad() || party.count() > kMaxPartyMembers) {
        s.markBad("player state party");
        return false;
    }
    // The quests: six slots, each the game's quest record.
    bool questChanged[kNumQuestSlots] = {};
    // The results are kept per slot, because showing a changed quest touches the interface and has
    // to wait until the rest of the state is accepted. The scratch quest of a decode takes the
    // bits and is thrown away.
    for (int slot = 0; slot < kNumQuestSlots && !s.isBad(); ++slot) {
        if (into) {
            questChanged[slot] = into->quests_[slot]->readPackedData(s, true, false, 0);
        } else {
            QuestClient scratch;
            scratch.readPackedData(s, false, false, 0);
        }
    }
    if (s.isBad())
        return false;
    // The known gates: one bit per gate of this world's list.
    if (into) {
        // The bits name no gate and are matched by their place in the list, so the list must exist
        // before they are read.
        if (!into->knownGates_.isBuilt())
            into->knownGates_.rebuild();
        into->knownGates_.readKnownFlags(s);
    } else {
        skipKnownFlags(s);
    }
    const int target = s.readInt(32);
    BitArray visited;
    s.readBoolArray(visited, true);
    BitArray flags;
    s.readBoolArray(flags, true);
    const int musicEntry = s.readInt(32);
    const float musicVolume = s.readFloat();
    // More visited levels than the world has, or more flags than a player
    // holds, is not a state this client can keep.
    if (s.isBad() || visited.count() > std::max(levelCount(), 0) || flags.count() > kNumPlayerFlags ||
        !std::isfinite(musicVolume)) {
        s.markBad("player state bits");
        return false;
    }
    // A decode ends here, with each field read and checked and no player changed. What follows
    // cannot fail, so the values are stored without further tests.
    if (!into)
        return true;
    PlayerClient& p = *into;
    p.setEntityNumber(number);
    p.playAnimation(animation, priority, loop, false, true);
    // Only what the state carries; the other stats keep what the client holds.
    for (int i = kCharacterStatBaseStrength; i <= kCharacterStatSpirit; ++i)
        p.stats_.set(i, values[i]);
    for (int stat : kStatFieldsBeforeLevel)
        p.stats_.set(stat, values[stat]);
    for (int stat : kStatFieldsAfterLevel)
        p.stats_.set(stat, values[stat]);
    for (int i = kCharacterStatSkill1; i <= kCharacterStatSkill60; ++i)
        p.stats_.set(i, values[i]);
    // A change to level 2 or higher asks for the help topic, while a change to level 1, as for a
    // new character, is stored without it.
    if (level != p.stats_.get(kCharacterStatLevel)) {
        p.stats_.set(kCharacterStatLevel, level);
        if (level > 1)
            p.showHelpTopic("LevelUp");
    }
    p.gatePosition_ = gate;
    p.raidGatePosition_ = raidGate;
    p.setEntityFlags(entityFlags);
    const int classIndex = values[kCharacterStatClass];
    if (gClientSystem) {
        // The shown class is read before setPlayerClass so that the comparison is with the class
        // from before this state. The interface is then told about real changes and not about
        // every state.
        const int shown = gClientSystem->getPlayerClassShown();
        gClientSystem->setPlayerClass(classIndex);
        if (shown != classIndex && gUISystem)
            gUISystem->notifyPlayerClassChanged(classIndex);
    }
    p.setClass(classIndex);
    p.setEntityName(name);
    p.partyMembers_.clear();
    for (int32_t member : party)
        p.partyMembers_.push_back(member);
    // Only the local player's values go into its saved record.
    SavedPlayerStatsList* record = gGameClient && gGameClient->getPlayer() == &p ? gSavedPlayerStatsList : nullptr;
    // Values equal to the held ones are passed over, so the saved record is written just for those
    // that changed.
    for (int i = 0; i < kFunStatCount; ++i) {
        if (p.funStats_.get(i) == fun[i])
            continue;
        p.funStats_.set(i, fun[i]);
        if (record)
            record->setFunStat(i, fun[i]);
    }
    // Integer division drops the fraction: 7 kills and 2 deaths store 3. Without a death the kills
    // themselves are stored, which avoids dividing by zero, so 5 and 0 store 5. This follows the
    // loop above because it replaces whatever arrived for the same place.
    const int kills = p.funStats_.get(0);
    const int deaths = p.funStats_.get(1);
    p.funStats_.set(kFunStatKillsPerDeath, deaths >= 1 ? kills / deaths : kills);
    if (record)
        record->setFunStat(kFunStatKillsPerDeath, p.funStats_.get(kFunStatKillsPerDeath));
    p.setStateFlags(stateFlags);
    // Runs only now, after the last check, so that a rejected state cannot open the quest menu.
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (questChanged[slot])
            p.applyQuestShown(slot);
    // Carries the gates of this world into the list that reset leaves alone, which join data also
    // sends for a different world.
    p.allKnownGates_.mergeKnownFlags(p.knownGates_);
    p.serverTarget_ = target;
    p.visitedLevels_ = visited;
    // Read before the loop overwrites the flags, so the hints are asked for at the moment the flag
    // turns on and not with each later state. A state with fewer than kNumPlayerFlags flags leaves
    // the remaining ones as they were.
    const bool tutorialWasFinished = p.getPlayerFlag(kFlagTutorialFinished);
    for (int i = 0; i < flags.count(); ++i)
        p.playerFlags_[static_cast<size_t>(i)] = flags[static_cast<size_t>(i)];
    if (!tutorialWasFinished && p.getPlayerFlag(kFlagTutorialFinished))
        p.showHelpTopic("TutorialFinishedHints");
    // The music the server chose for the player.
    p.serverMusicEntry_ = musicEntry;
    p.serverMusicVolume_ = musicVolume;
    if (record)
        p.updateSavedStats(*record);
    if (gGameClient && gGameClient->getPlayer() == &p)
        gGameClient->setServerMusic(musicEntry, musicVolume);
    return true;
}

// Called at the end of readState, when stats, bags and class already hold the new values.
void PlayerClient::updateSavedStats(SavedPlayerStatsList& record)
{
    record.setNormalStats(stats_);
    record.setFunStats(funStats_);
    // The record holds whole numbers, so the damage is kept in hundredths: 12.5 a second becomes
    // 1250. The conversion saturates instead of overflowing for huge values.
    record.setOtherStat(kStatOtherIndexDps, saturatingInt(static_cast<double>(getDamagePerSecond() * 100.0f)));
    // Without a body the recorded maximum health stays as it was.
    if (const EntityClient* body = getBody())
        record.setOtherStat(kStatOtherIndexMaxHealth, body->getMaxHealth());
    record.setOtherStat(kStatOtherIndexEquipmentWorth, getEquipmentWorth());
    record.setOtherStat(kStatOtherIndexInventoryWorth, getInventoryWorth());
}

// Brings a quest marked autoShowQuest to the front: the menu is opened if needed, the old
// selection cleared, then the new one made. Selecting has to follow "unselectAll", which would
// otherwise undo it. Slot 2 selects the widget "Quest2".
void PlayerClient::applyQuestShown(int slot)
{
    const QuestClient* quest = quests_[slot];
    if (!quest || !quest->definition || !quest->definition->autoShowQuest || !gUISystem)
        return;
    UIMenu* menu = gUISystem->findMenu("Quests");
    if (!menu)
        return;
    if (!menu->isShown())
        gUISystem->pushMenu(menu);
    menu->menuCommand("menuCommand unselectAll");
    if (gUserVarSystem)
        gUserVarSystem->setInt("SelectedActiveQuest", slot);
    if (UIWidget* widget = gUISystem->findWidget("Quests", String::format("Quest%d", slot)))
        widget->setSelected(true);
}

void PlayerClient::setEntityNumber(int number)
{
    // The player and its body share one number. It is stored in the base, in bodyNumber_ for
    // getBody, and in the game as the local entity, which item sounds are played for; the three
    // must change together.
    EntityBase::setEntityNumber(number);
    bodyNumber_ = number;
    if (gGameClient)
        gGameClient->setLocalEntityNumber(number);
}

// Looked up by number at each call instead of being kept as a pointer, since the game's entities
// come and go. The result may be null and has to be tested before use.
EntityClient* PlayerClient::getBody() const { return gGameClient ? gGameClient->getEntity(bodyNumber_) : nullptr; }

void PlayerClient::skillUsed(int skillDatabaseIndex, bool used)
{
    if (auto* skill = dynamic_cast<SkillClient*>(skills_->findSkillByDefinitionIndex(skillDatabaseIndex)))
        skill->skillUsed(used);
}

// The kinds run from 1 to kNumItemTimers - 1. Kind 0 is refused here and getItemTimerRemaining
// gives 0 for it, so an item with that kind has no waiting time in ItemClient::canUse. A length
// that is not finite is ignored and leaves a running timer as it was.
void PlayerClient::startItemTimer(int timer, float seconds)
{
    if (timer <= 0 || timer >= kNumItemTimers || !std::isfinite(seconds))
        return;
    itemTimers_[timer].start(seconds);
}

float PlayerClient::getItemTimerRemaining(int timer) const
{
    if (timer <= 0 || timer >= kNumItemTimers || itemTimers_[timer].getRemaining() <= 0.0f)
        return 0.0f;
    return itemTimers_[timer].getRemaining();
}

// ---------------------------------------------------------------- the frame

void PlayerClient::playSoundOnce(int sound)
{
    if (gSoundSystem)
        gSoundSystem->playSound(sounds_[sound], getEntityNumber(), 0, false, Position3());
}

// Movement comes first, so visibility, level name, light and selection range all work from the
// position reached in this frame. Without a body the entity's own update is left out as well.
void PlayerClient::update(float dt)
{
    EntityClient* body = getBody();
    if (!body)
        return;
    EntityClient::update(dt);
    repeatHeldButton();
    updateAction();
    // Turning towards the selection is left for frames without walking, in which the walk does not
    // set the direction.
    if (!updateWalking(dt))
        faceSelectionWhileBusy();
    usePendingSkill();
    if (hasFlag(kStealthFlag))
        playAnimationByName("idleStealth", kIdleStealthPriority, 0, false, false);
    else
        playAnimationByName("idle", kIdlePriority, 0, false, false);
    // Other PlayerClient objects can exist, such as those in a list of characters, and they must
    // not drive the game's visibility.
    if (gGameClient && gGameClient->getPlayer() == this)
        gGameClient->updateVisibility();
    skills_->refresh(dt, this, getCharacterClass());
    for (QuestClient* quest : quests_)
        quest->update();
    updateLevelName();
    updateTimedActionSound();
    updateQuestClock();
    updateLowHealth();
    updateLight();
    updateSelectionRange();
    updateUseHints(dt);
    updateHelpTopics();
}

void PlayerClient::updateLevelName()
{
    const Position& at = getPosition();
    if (at.level < 0 || !gWorld)
        return;
    // Names are compared, not level numbers, so walking between two levels of the same name shows
    // no message.
    const String name = gWorld->getLevelName(at.level);
    if (name == levelName_)
        return;
    // Stored even when it is empty, so going through a level without a name and back announces the
    // first one again.
    levelName_ = name;
    if (name.empty() || !gGraphicsSystem)
        return;
    // A level counts as discovered while its bit in the server's visited list is still clear.
    // Level 0 and levels past the end of the list are announced as entered. The bit is not set
    // here; it arrives with a later state.
    const bool discovered =
        at.level != 0 && at.level < visitedLevels_.count() && !visitedLevels_[static_cast<size_t>(at.level)];
    gGraphicsSystem->addTextMessage(String::format(discovered ? "$$Discovered$$ %s" : "$$Entering$$ %s", name.c_str()),
                                    320.0f, 100.0f, 5.0f, 2, 1, false);
}

void PlayerClient::updateTimedActionSound()
{
    const EntityClient* body = getBody();
    const int action = body ? body->getTimerKind() : 0;
    // Compares with the kind that was last given a sound, so a running sound is not started again
    // each frame.
    if (action == timedActionSound_)
        return;
    // Indexed by the body's timer kind and giving a place in sounds_: kind 4 plays sound 3. Kinds
    // 0, 1 and 7 are silent, and so is a kind outside the table.
    const int soundFor[] = {-1, -1, kSoundIdentifying, 2, 3, 4, kSoundCreatingGate, -1};
    const int sound = action >= 0 && action < 8 ? soundFor[action] : -1;
    if (sound >= 0) {
        if (gSoundSystem)
            gSoundSystem->playSound(sounds_[sound], getEntityNumber(), kTimedActionSlot, true, at3(getPosition()));
        timedActionSound_ = action;
        return;
    }
    // Reached for silent kinds. Since 0 is stored below, a silent kind such as 1 comes here each
    // frame but stops nothing twice. The sound for finished identifying plays when that action
    // gives way to a silent one; a change to another sounding action has already returned above.
    if (timedActionSound_ != 0) {
        if (gSoundSystem)
            gSoundSystem->stopSound(getEntityNumber(), kTimedActionSlot);
        if (timedActionSound_ == kTimedActionIdentifyingItem)
            playSoundOnce(kSoundDoneIdentifying);
    }
    timedActionSound_ = 0;
}

void PlayerClient::updateQuestClock()
{
    const QuestClient* quest = findMostUrgentQuest();
    if (!quest || !gGameClient)
        return;
    // Rounding up gives one tick for each whole second: 59.2 seconds left count as 60 and stay
    // silent, 59.0 count as 59 and tick. The remembered second keeps further frames of the same
    // second quiet.
    const int t = static_cast<int>(std::ceil(quest->getTimeLeft(gGameClient->getGameTime())));
    if (t < 60 && t != lastTickSecond_) {
        playSoundOnce(kSoundTimeTick);
        lastTickSecond_ = t;
    }
}

void PlayerClient::updateLowHealth()
{
    const EntityClient* body = getBody();
    // A missing body counts as health 0, which fails the test below and so ends the warning, just
    // as death does.
    const int health = body ? body->getHealth() : 0;
    // The level is an amount of health, not a share of the maximum. With the fallback 0 no
    // positive health lies below it and the warning stays off.
    const float warning = gameSystemFloat("LowHealthSoundWarningLevel", 0.0f);
    if (health > 0 && static_cast<float>(health) < warning) {
        // Started just on the change into low health; lowHealthPlaying_ marks it as running until
        // health recovers or reaches 0.
        if (!lowHealthPlaying_ && gSoundSystem)
            gSoundSystem->playSound(sounds_[kSoundLowHealth], getEntityNumber(), 0, true, Position3());
        lowHealthPlaying_ = true;
    } else if (lowHealthPlaying_) {
        if (gSoundSystem)
            gSoundSystem->stopSoundsOfResource(sounds_[kSoundLowHealth]);
        lowHealthPlaying_ = false;
    }
}

void PlayerClient::updateLight()
{
    const EntityClient* body = getBody();
    if (!body || !gLightingSystem)
        return;
    Color color;
    float radius = 0.0f;
    body->getLight(color, radius);
    // Black or a radius of 0 means the body gives no light, and then none is added for this frame.
    if (!(color == Color(kColorIndexBlack)) && radius > 0.0f)
        gLightingSystem->addLight(getPosition(), color, radius, 1);
}

void PlayerClient::updateSelectionRange()
{
    const EntityClient* selected = selected_.get();
    if (!selected)
        return;
    const float range = gameSystemFloat("MaxSelectedEntityDistance", 0.0f);
    // A range of 0 or less, which a missing setting also gives, turns the limit off.
    if (range <= 0.0f || getDistance(static_cast<const EntityBase*>(selected), false) <= range)
        return;
    // An NPC of the player's own covenant stays selected at any distance.
    if (selected->isNpc() && selected->getCovenantIndex() == getCovenantIndex())
        return;
    selected_ = nullptr;
}

void PlayerClient::updateHelpTopics()
{
    const EntityClient* body = getBody();
    if (!body)
        return;
    // Half is a whole number: of 101 it is 50, so health 50 passes and 49 asks for the topic. The
    // test runs each frame, and showHelpTopic passes over topics that were seen.
    if (body->getHealth() < body->getMaxHealth() / 2)
        showHelpTopic("LowHealth");
    const EntityClient* member = gGameClient ? gGameClient->getEntity(getPartyMember(0)) : nullptr;
    if (member && member->getHealth() < member->getMaxHealth() / 2)
        showHelpTopic("PartyMemberLowHealth");
    if (body->isDead())
        showHelpTopic("Death");
}

// The position goes from the player to the body, while light, skin, visible items, covenant, alpha
// and scale go from the body to the player. The body is hidden because the player stands in for it
// at the same spot.
void PlayerClient::syncWithEntity()
{
    EntityClient* body = getBody();
    if (!body)
        return;
    body->EntityBase::setPosition(getPosition());
    body->setHiddenExtra(true);
    Color color;
    float radius = 0.0f;
    body->getLight(color, radius);
    setLight(color, radius);
    setOverrideSkin(body->getSkin());
    copyVisibleItems(*body);
    setCovenantIndex(body->getCovenantIndex());
    setAlpha(body->getAlpha());
    setScale(body->getScale());
}

// Sets the present, the target and the network position alike. If one kept the old place, the
// player could glide back towards it. The walk is dropped too, as its path starts from the old
// place.
void PlayerClient::warp(const Position& position)
{
    EntityBase::setPosition(position);
    setMovePosition(position);
    setNetworkPosition(position);
    snapToTarget();
    stopWalking();
}

// ---------------------------------------------------------------- the entity's operations

void PlayerClient::setPosition(const Position& position)
{
    // A move of at most 0.01 on both axes within the same level is not stored. The world is told
    // in either case and gets the stored position, not the argument.
    const Position& now = getPosition();
    if (std::fabs(position.x - now.x) > 0.01f || std::fabs(position.y - now.y) > 0.01f || position.level != now.level)
        EntityBase::setPosition(position);
    if (gWorld)
        gWorld->updatePlayerPosition(-1, getPosition(), nullptr);
}

// Adds the solid entities whose centre lies in the box around the player. The mask has one bit for
// each solid type, so type 2 needs bit value 4. The player's own body is left out, as it would
// block the player where it stands.
void PlayerClient::addNearbyBlockers(CollisionMap& map, const Vector2& halfExtent, int solidTypeMask)
{
    if (!gGameClient)
        return;
    const Position& at = getPosition();
    for (int n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* other = gGameClient->getEntity(n);
        if (!other || other == getBody() || !other->isSolid() ||
            !(solidTypeMask & (1 << static_cast<int>(other->getSolidType()))))
            continue;
        const Vector2 d = other->getPosition() - at;
        if (std::fabs(d.x) <= halfExtent.x && std::fabs(d.y) <= halfExtent.y)
            map.addBlocker(other);
    }
}

// A requirement of 0 is met by everyone. Otherwise the class may grant it, or any skill with at
// least one level whose definition lists it; the loops cover four trees of fifteen skills.
bool PlayerClient::canUseItemRequirement(ItemRequirement requirement)
{
    if (requirement == 0)
        return true;
    const CharacterClass* characterClass = getCharacterClass();
    if (characterClass && characterClass->canUseItemRequirement(requirement))
        return true;
    for (int tree = 0; tree < 4; ++tree)
        for (int index = 0; index < 15; ++index) {
            const SkillClient* skill = getSkill(tree, index);
            if (skill && skill->getLevel() > 0 && skill->getDefinition() &&
                skill->getDefinition()->hasItemRequirement(requirement))
                return true;
        }
    return false;
}

ItemBase* PlayerClient::getItem(int bag, int slot) { return inventory_->getItem(bag, slot); }

bool PlayerClient::hasFreeSlot(int bag) { return inventory_->hasFreeSlot(bag); }

int PlayerClient::getBagSize(int bag) const { return inventory_->getBagSize(bag); }

bool PlayerClient::canAttack(const SkillEntity* target) const
{
    // The cast gives null both for a null target and for one that is not a client entity, and
    // either way the answer is false.
    const auto* entity = dynamic_cast<const EntityClient*>(target);
    return entity && entity->isAttackable();
}

bool PlayerClient::isSelectedOwnCovenantNpc() const
{
    const EntityClient* selected = selected_.get();
    return selected && selected->isNpc() && selected->getCovenantIndex() == getCovenantIndex();
}

const Array<StatusEffectClient*>& PlayerClient::getPlayerStatusEffects() const
{
    // The body's effects are preferred, and the player's own list stands in while there is none,
    // so the reference is valid in both cases.
    const EntityClient* body = getBody();
    return body ? body->getStatusEffects() : getStatusEffects();
}

// ---------------------------------------------------------------- statistics and items

int PlayerClient::getBagWorth(int bag) const
{
    // The unique_ptr hands out a non-const inventory even in a const method, so the cast is what
    // selects the const getBag.
    const InventoryBag* items = static_cast<const InventoryBase&>(*inventory_).getBag(bag);
    if (!items)
        return 0;
    // Summed in 64 bits and then clamped: two items worth 2000000000 each would overflow an int
    // and give INT_MAX instead.
    int64_t sum = 0;
    for (int slot = 0; slot < items->getSize(); ++slot)
        if (ItemBase* item = items->getItem(slot))
            sum += item->getValue(true);
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

int PlayerClient::getEquipmentWorth() const { return getBagWorth(kBagEquipment); }

// Bags 0 to kLastWorthBag include the equipment bag, so the equipment's worth is a part of this
// sum and must not be added to it again.
int PlayerClient::getInventoryWorth() const
{
    int64_t sum = 0;
    for (int bag = 0; bag <= kLastWorthBag; ++bag)
        sum += getBagWorth(bag);
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

// Changes which set is marked as active and plays one sound; no item is moved here. The places are
// tried in order, backup 0, equipment 14, backup 1, equipment 15, and the first one holding an
// item gives its drop sound.
void PlayerClient::switchItemSet()
{
    itemSet_ = itemSet_ == 0 ? 1 : 0;
    const int where[][2] = {{kBagBackup, 0}, {kBagEquipment, 14}, {kBagBackup, 1}, {kBagEquipment, 15}};
    for (const auto& place : where)
        if (auto* item = dynamic_cast<ItemClient*>(inventory_->getItem(place[0], place[1]))) {
            item->playDropSound();
            return;
        }
}

SkillClient* PlayerClient::getSkill(int tree, int index) const
{
    return dynamic_cast<SkillClient*>(skills_->findSkill(tree, index));
}

bool PlayerClient::hasSkill(int tree, int index) const
{
    const SkillClient* skill = getSkill(tree, index);
    return skill && skill->getLevel() > 0;
}

SkillTree* PlayerClient::getSkillTree(int i) const
{
    const CharacterClass* characterClass = getCharacterClass();
    return characterClass ? characterClass->getSkillTree(i) : nullptr;
}

// A time step of 0 brings the skills up to date with the player's present values without letting
// time pass for them.
void PlayerClient::refreshSkills() { skills_->refresh(0.0f, this, getCharacterClass()); }

SkillBase* PlayerClient::findSkillLackingStat(int stat) const { return skills_->findSkillLackingStat(stats_, stat); }

void PlayerClient::setClass(int classIndex)
{
    CharacterClass* characterClass = gGameDefinitions ? gGameDefinitions->getCharacterClass(classIndex) : nullptr;
    // Each applied state calls this, so an unchanged class has to return before the help topic and
    // the definition are handled again. An index without a class keeps the present one.
    if (!characterClass || classIndex == getClassIndex())
        return;
    if (characterClass->getDefinition())
        showHelpTopic(characterClass->getDefinition()->getString("Name"));
    EntityClient::setCharacterClass(classIndex);
    if (characterClass->getDefinition())
        setDefinition(characterClass->getDefinition());
}

bool PlayerClient::getPlayerFlag(int flag) const
{
    return flag >= 0 && flag < playerFlags_.count() && playerFlags_[static_cast<size_t>(flag)];
}

void PlayerClient::setPlayerFlag(int flag, bool on)
{
    if (flag >= 0 && flag < playerFlags_.count())
        playerFlags_[static_cast<size_t>(flag)] = on;
}

QuestClient* PlayerClient::getQuest(int slot) const
{
    return slot >= 0 && slot < kNumQuestSlots ? quests_[slot] : nullptr;
}

// Looks for the least time left among running quests that have a time limit. The player's own
// slots come first and the comparison is strict, so with 40 seconds left on two quests the earlier
// one is kept. Quests without a limit, finished or failed ones are passed over, and null means
// nothing is urgent.
QuestClient* PlayerClient::findMostUrgentQuest() const
{
    QuestClient* best = nullptr;
    float bestLeft = 0.0f;
    const Time now = gGameClient ? gGameClient->getGameTime() : Time();
    auto consider = [&](QuestClient* quest) {
        if (!quest || !quest->isActive() || quest->isComplete() || quest->failed || !quest->definition ||
            quest->definition->maxTime <= 0.0f)
            return;
        const float left = quest->getTimeLeft(now);
        if (!best || left < bestLeft) {
            best = quest;
            bestLeft = left;
        }
    };
    for (QuestClient* quest : quests_)
        consider(quest);
    // The game's shared quests take part just when their definition calls them important.
    for (int i = 0; gGameClient && i < gGameClient->getQuestCount(); ++i) {
        QuestClient* quest = gGameClient->getQuest(i);
        if (quest && quest->definition && quest->definition->important)
            consider(quest);
    }
    return best;
}

// ---------------------------------------------------------------- party and gates

bool PlayerClient::isPartyMember(const EntityBase* entity) const
{
    if (!entity)
        return false;
    for (int member : partyMembers_)
        if (member == entity->getEntityNumber())
            return true;
    return false;
}

int PlayerClient::getPartyMember(int i) const
{
    // A place outside the list gives -1, so callers can ask for a member without checking the
    // party's size.
    return i >= 0 && i < partyMembers_.count() ? partyMembers_[static_cast<size_t>(i)] : -1;
}

// Turns the party's entity numbers into recruit slots of the covenant: a member with number 57
// held in slot 2 adds 2. It has to run while the party is still known, because reset empties
// partyMembers_ but leaves this list for the join data.
void PlayerClient::collectPartyRecruits()
{
    partyRecruits_.clear();
    const PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!covenant)
        return;
    for (int member : partyMembers_)
        for (int slot = 0; slot < covenant->getNumRecruitSlots(); ++slot) {
            const RecruitClient* recruit = covenant->getRecruit(slot);
            if (recruit && recruit->getEntityNumber() == member)
                partyRecruits_.push_back(slot);
        }
}

bool PlayerClient::isGateKnown(int level)
{
    // The first gate listed for the level decides, and a level without a gate counts as unknown.
    for (int i = 0; i < knownGates_.getNumGates(); ++i)
        if (const GateInfo* gate = knownGates_.getGate(i); gate && gate->level == level)
            return gate->known;
    return false;
}

// ---------------------------------------------------------------- help topics

bool PlayerClient::hasSeenHelpTopic(int i) const
{
    return i >= 0 && i < seenHelpTopics_.count() && seenHelpTopics_[static_cast<size_t>(i)];
}

void PlayerClient::markHelpTopicSeen(int i)
{
    if (i < 0)
        return;
    // The topic may lie past the end when the list was made before the interface had its topics,
    // so it grows to fit.
    if (i >= seenHelpTopics_.count())
        seenHelpTopics_.resize(static_cast<size_t>(i + 1), false);
    seenHelpTopics_[static_cast<size_t>(i)] = true;
    if (gUISystem) {
        // Seeing a topic offers the one that follows it. showHelpTopic moves further along if that
        // one was seen already.
        const int next = gUISystem->getNextHelpTopic(i);
        if (next >= 0)
            showHelpTopic(gUISystem->getHelpTopicName(next));
    }
}

// Offers the first unseen topic in the chain that starts at the name, with at most one button for
// each call. The topic is not marked as seen here; that is left to markHelpTopicSeen. An unknown
// name or a chain seen to its end shows nothing.
void PlayerClient::showHelpTopic(const String& name)
{
    if (!gUISystem || name.empty())
        return;
    const int topics = gUISystem->getNumHelpTopics();
    if (seenHelpTopics_.count() < topics)
        seenHelpTopics_.resize(static_cast<size_t>(topics), false);
    // Remembers the topics visited in this call, so a chain that leads back to itself, such as 3
    // to 5 to 3, ends instead of looping forever once all of it was seen.
    BitArray walked(static_cast<size_t>(topics), false);
    int index = gUISystem->findHelpTopic(name);
    while (index >= 0 && index < topics && !walked[static_cast<size_t>(index)]) {
        walked[static_cast<size_t>(index)] = true;
        if (!hasSeenHelpTopic(index)) {
            gUISystem->showHelpTopicButton(index);
            lastHelpTopic_ = gUISystem->getHelpTopicName(index);
            ++helpTopicsShown_;
            return;
        }
        index = gUISystem->getNextHelpTopic(index);
    }
}

void PlayerClient::showStartHelpTopic()
{
    if (gUISystem)
        showHelpTopic(gUISystem->getStartHelpTopic());
}

void PlayerClient::resetHelpTopics()
{
    seenHelpTopics_.assign(seenHelpTopics_.size(), false);
    showStartHelpTopic();
}

void PlayerClient::markAllHelpTopicsSeen()
{
    // Grown first, so that topics the list did not cover yet are marked as well.
    if (gUISystem && seenHelpTopics_.count() < gUISystem->getNumHelpTopics())
        seenHelpTopics_.resize(static_cast<size_t>(gUISystem->getNumHelpTopics()), false);
    seenHelpTopics_.assign(seenHelpTopics_.size(), true);
}

void PlayerClient::showPickupHelp(const EntityClient* entity)
{
    const DatabaseEntry* entry = entity && gDatabase ? gDatabase->getEntry(entity->getDefinitionIndex()) : nullptr;
    if (!entry)
        return;
    const int type = entry->getType();
    // Things other than items, money and quest items give no help. Money asks for both topics, the
    // general one first.
    if (type != kDatabaseEntryTypeItem && type != kDatabaseEntryTypeMoney && type != kDatabaseEntryTypeQuestItem)
        return;
    showHelpTopic("Alt");
    if (type == kDatabaseEntryTypeMoney)
        showHelpTopic("Money");
}

// ---------------------------------------------------------------- join data

void PlayerClient::writeJoinData(PackedData& stream, int worldId, uint32_t worldValue)
{
    // Both lists must be built before the merges and writes in the existing character's data,
    // which work on their gates.
    if (!knownGates_.isBuilt())
        knownGates_.rebuild();
    if (!allKnownGates_.isBuilt())
        allKnownGates_.rebuild();
    if (loaded_)
        writeExistingJoinData(stream, worldId, worldValue);
    else
        writeNewJoinData(stream);
}

// The order of the writes is the format the receiver reads, and the leading true tells a loaded
// character from a new one, which starts with false. Do not reorder or skip a write without
// changing the reader too.
void PlayerClient::writeExistingJoinData(PackedData& stream, int worldId, uint32_t worldValue)
{
    stream.writeBool(true);
    stream.writeString(getEntityName());
    stream.writeInt(getMaxHealth(), 32);
    stream.writeInt(getHealth(), 32);
    stream.writeInt(stats_.get(kCharacterStatClass), 32);
    stats_.write(stream);
    funStats_.write(stream);
    inventory_->write(stream, false);
    for (const QuestClient* quest : quests_)
        quest->writePackedData(stream, false);
    stream.writeBoolArray(playerFlags_);
    // Both parts must match, since one size entry can be used with different seeds. The answer is
    // written before each of the two groups that depend on it, so each can be read without looking
    // back.
    const bool sameWorld = worldId_ == worldId && worldValue_ == worldValue;
    stream.writeBool(sameWorld);
    if (sameWorld) {
        writePackedPosition(stream, gatePosition_);
        writePackedPosition(stream, raidGatePosition_);
        stream.writeBoolArray(visitedLevels_);
    }
    stream.writeInt(worldId_, 32);
    stream.writeUInt(worldValue_, 32);
    stream.writeBool(sameWorld);
    if (sameWorld) {
        // The flags loaded with the character are merged before writing; otherwise gates it had
        // found earlier would be sent as unknown.
        knownGates_.mergeKnownFlags(loadedGates_);
        allKnownGates_.mergeKnownFlags(loadedAllGates_);
        knownGates_.writeKnownFlags(stream);
        allKnownGates_.writeKnownFlags(stream);
        Array<int32_t> recruits;
        for (int recruit : partyRecruits_)
            recruits.push_back(recruit);
        stream.writeIntArray(recruits);
    } else {
        // allKnownGates_ still goes out for another world, while the gates, visited levels and
        // recruits of the old one are left out.
        allKnownGates_.mergeKnownFlags(loadedAllGates_);
        allKnownGates_.writeKnownFlags(stream);
        // Another world: none of its gates is known, and the old world's messages go.
        knownGates_.rebuild();
        if (gGraphicsSystem)
            gGraphicsSystem->clearTextMessages();
    }
    const Position& at = getPosition();
    // Exactly (0, 0) on level 0 stands for no position and sends just the false. The same point on
    // level 1 is a real position and is written.
    const bool hasPosition = !(at.level == 0 && at.x == 0.0f && at.y == 0.0f);
    stream.writeBool(hasPosition);
    if (hasPosition)
        writePackedPosition(stream, at);
}

void PlayerClient::writeNewJoinData(PackedData& stream)
{
    const String className = gUserVarSystem ? gUserVarSystem->getString("PlayerClass") : String();
    DatabaseEntry* entry = gDatabase && !className.empty() ? gDatabase->findEntry(className) : nullptr;
    // The chosen entry may be a placeholder for a random class, and the pick replaces it before
    // the search below needs a real one.
    if (entry && entry->getBool("RandomClass"))
        entry = GameClient::pickRandomClass(true, false);
    // Stays 0 when no class uses the entry, so a new character is given the first class instead of
    // an invalid index.
    int classIndex = 0;
    if (entry && gGameDefinitions)
        for (int i = 0; i < gGameDefinitions->getNumCharacterClasses(); ++i)
            if (const CharacterClass* c = gGameDefinitions->getCharacterClass(i); c && c->getDefinition() == entry) {
                classIndex = i;
                break;
            }
    // A name in the class entry wins over the one the user entered.
    String name = entry ? entry->getString("PlayerName") : String();
    if (name.empty() && gUserVarSystem)
        name = gUserVarSystem->getString("PlayerName");
    stream.writeBool(false);
    stream.writeString(name);
    stream.writeInt(classIndex, 32);
    // The skill levels the user bought in the profile, skill stats only.
    if (gGameDefinitions && gGameDefinitions->getUseNewCharSkillBonuses()) {
        const UserProfile* profile = gGameClient ? gGameClient->getUserProfile() : nullptr;
        // Collected first because the count goes before the pairs. Without a profile the list
        // stays empty, a count of 0 is written and the second loop does not touch the null
        // pointer. When the bonuses are turned off not even the count is written, so both sides
        // must agree on that setting.
        Array<int> bonuses;
        for (int stat = kCharacterStatSkill1; profile && stat <= kCharacterStatSkill60; ++stat)
            if (profile->getStat(stat) > 0)
                bonuses.push_back(stat);
        stream.writeInt(bonuses.count(), 32);
        for (int stat : bonuses) {
            stream.writeInt(stat, 32);
            stream.writeInt(profile->getStat(stat), 32);
        }
    }
    // Without user variables both choices are sent as false, so the two fields are present in
    // either case.
    stream.writeBool(gUserVarSystem && gUserVarSystem->getBool("PlayerHardcore"));
    stream.writeBool(gUserVarSystem && gUserVarSystem->getBool("PlayerLoner"));
}
