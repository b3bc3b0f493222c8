/*
 * Holds the client's mirror of the running game and rebuilds it from packed server state.
 * readUpdate reads a message into scratch objects and stores the results as baselines, leaving the
 * mirror alone. reapplyEntities later compares a committed state with the last one applied and
 * runs what changed through the same readers, now keeping the values. update then steps entities,
 * covenants and the player between those states. The static functions and level callbacks work
 * through gGameClient, so create has to run before they have an effect.
 */
#include "client/GameClient.h"
#include "client/UIGameBindings.h"

#include <algorithm>
#include <cmath>

#include "client/CharacterExport.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "render/GraphicsSystem.h"
#include "render/effects/EffectManager.h"
#include "sound/SoundSystem.h"
#include "ui/UISystem.h"

// Set by create and cleared by destroy or the destructor. The static functions test it, since they
// can run while there is no client.
GameClient* gGameClient = nullptr;

namespace {

// Bounds the record loop in readUpdate, so a message cannot keep it running without end.
constexpr int kMaxRecords = 2 * GameClient::kEntitySlots;

// A stream that reads a committed object back: its change mask says nothing
// changed, so every value comes from the object.
struct CommittedReader {
    PackedData stream;
    explicit CommittedReader(const PackedDataObject& object)
    {
        stream.packed = true;
        // This one false bit is the whole stream: it stands for the change mask. After the rewind
        // the read meets it, finds nothing changed and takes each value from the object.
        stream.writeBool(false);
        stream.rewind();
        stream.startObjectRead(const_cast<PackedDataObject*>(&object), false);
    }
    // Takes the stream out of object mode before it goes, since the object belongs to the caller.
    ~CommittedReader() { stream.clearObjectMode(); }
};

// The game clock's step between two sections: a step of 0 or more than a
// second is a fresh start, not a step.
float clockStep(const Time& before, const Time& after)
{
    // Going from 10.0 to 10.1 seconds gives 0.1; from 10.0 to 12.0, or back to 9.0, gives 1. The
    // result is above 0 in each case, so it can be divided by.
    const double d = after.toSeconds() - before.toSeconds();
    return d == 0.0 || d > 1.0 || d < 0.0 ? 1.0f : static_cast<float>(d);
}

} // namespace

void GameClient::registerCommands()
{
    // A client that exists means the registration has been done, so a second call adds nothing
    // twice. create has to come next, because the lines after it use gGameClient without a test.
    if (gGameClient)
        return;
    create();
    EntityClient::registerClass("EntityClient", "Listener", &EntityClient::registerEventTypes,
                                &EntityClient::registerEventHandlers);
    gGameClient->registerUserVars();
    if (gClientSystem)
        gClientSystem->setMirror(gGameClient);
    if (gSoundSystem)
        gSoundSystem->setClientView(gGameClient);
    registerServerCommands();
    registerRequestCommands();
    registerTradeCommands();
    registerStoryCommands();
    gGameClient->buildUnlockList();
    registerUserCommands();
    CharacterExport::registerCommands();
}

void GameClient::registerUserVars()
{
    autoSaveTime_.registerVar("autoSaveTime", "300.0");
    drawPlayerHelmet_.registerVar("ui_drawPlayerHelmet", "1");
}

void GameClient::create()
{
    if (gGameClient)
        return;
    gGameClient = new GameClient;
    registerClientBindings();
    if (gGraphicsSystem)
        gGraphicsSystem->setClient(gGameClient);
}

void GameClient::destroy()
{
    // The mirror is taken away only if it is still this client, so one set by someone else stays
    // in place.
    if (gGameClient && gClientSystem && gClientSystem->getMirror() == gGameClient)
        gClientSystem->setMirror(nullptr);
    if (gGameClient && gSoundSystem)
        gSoundSystem->setClientView(nullptr);
    // The pointer is cleared after the delete, not before: the destructor compares gGameClient
    // with itself to decide whether to detach from the graphics system.
    delete gGameClient;
    gGameClient = nullptr;
}

bool GameClient::isPaused() const { return gClientSystem && gClientSystem->isPaused(); }

bool GameClient::isGameActive() const { return gClientSystem && gClientSystem->getState() >= 2; }

int GameClient::getCurrentLevel() const { return gClientSystem ? gClientSystem->getCurrentLevel() : -1; }

// The setting governs the local player's entity and its body. Other entities, and calls made
// before there is a player, get true, as does a variable that is not registered yet.
bool GameClient::drawPlayerHelmet(const EntityClient* e) const
{
    if (!e || !player_ || (e != player_.get() && e != player_->getBody()))
        return true;
    return !drawPlayerHelmet_.isValid() || drawPlayerHelmet_.getBool();
}

float GameClient::getAutoSaveTime() const { return autoSaveTime_.isValid() ? autoSaveTime_.getFloat() : 300.0f; }

GameClient::GameClient() : applied_(std::make_unique<NetState>())
{
    // The table has its full size from the start, so an entity number is its index and an empty
    // slot is null.
    entities_.assign(kEntitySlots, nullptr);
    // The fonts stay loaded for the program's life.
    for (int font = 0; font < 8 && gGameDefinitions && gResourceSystem; ++font) {
        precached_.emplace_back();
        gResourceSystem->request(gGameDefinitions->getFontName(font), precached_.back());
    }
    init();
    newsTimer_.setRegistered();
    autoSaveTimer_.setRegistered();
    // The callbacks are static and take no client, so they look up gGameClient themselves.
    if (gWorld)
        gWorld->addLevelListener(&GameClient::onLevelLoaded, &GameClient::onLevelUnloaded, true);
    reset();
}

GameClient::~GameClient()
{
    if (userProfile_)
        userProfile_->save();
    // The player goes before reset deletes the entities, so it is not left behind with a body that
    // no longer exists.
    player_.reset();
    clearPlayerCovenant();
    if (gGraphicsSystem && gGameClient == this)
        gGraphicsSystem->setClient(nullptr);
    reset();
    // The list owns its quests, and a slot may be null where the server reported none; deleting
    // null does nothing.
    for (QuestClient* quest : quests_)
        delete quest;
    quests_.clear();
    if (gGameClient == this)
        gGameClient = nullptr;
}

PackedDataObject* GameClient::getBaseline(int type)
{
    if (type < 0 || type >= kNetworkObjectTypeCount || !gClientSystem)
        return nullptr;
    return gClientSystem->getPrototypeObject(type);
}

// Returns the mirror to the state before the first message. Clearing applied_ matters as much as
// deleting the entities: otherwise an object equal to the old one would not count as changed and
// its entity would stay missing.
void GameClient::reset()
{
    // With this false, the next reapplyEntities runs startGame again.
    started_ = false;
    sightDirty_ = false;
    mapObjectsStamp_ = -1;
    alliedVictory_ = false;
    confirmWin_ = false;
    won_ = false;
    winJustReported_ = false;
    unlocksThisGame_ = 0;
    serverMusicEntry_ = -1;
    serverMusicName_.clear();
    gameTime_ = Time();
    clearCovenants();
    for (EntityClient*& entity : entities_) {
        delete entity;
        entity = nullptr;
    }
    applied_->clear();
    timeOfDay_ = 12.0f;
    gameTimeStep_ = 1.0f;
    resetRecords();
}

void GameClient::clearCovenants()
{
    for (CovenantClient* covenant : covenants_)
        delete covenant;
    covenants_.clear();
    covenantCount_ = 0;
}

// Runs once after a reset, at the end of the first reapplyEntities, when the entities and the
// player's record have been applied. started_ is set first.
void GameClient::startGame()
{
    started_ = true;
    if (userProfile_)
        userProfile_->clearFreshUnlocks();
    // The client's own view keeps level 0 and its neighbourhood loaded.
    if (gWorld && gWorld->getLevelCount() > 0)
        gWorld->addPlayer(-1, 0);
    revealAutoMapLevel();
    // A new or a loaded game shows the game's menus (the status, the hot bar) in place of the menus before it,
    // before the start topic's button shows.
    if (gUISystem) {
        gUISystem->hideAllMenus();
        gUISystem->showGameMenus();
    }
    if (player_) {
        player_->showStartHelpTopic();
        if (gEffectManager)
            gEffectManager->startEffect(player_.get(), "rain.eff", String());
    }
    if (gUISystem)
        gUISystem->runStartGameCommands();
}

void GameClient::beginNewWorld()
{
    // The reset also clears started_, so the menus shown here are followed by the full startGame
    // once the new world's first state is applied.
    reset();
    if (gGraphicsSystem)
        gGraphicsSystem->clearTextMessages();
    revealAutoMapLevel();
    invalidateMiniMap();
    if (gUISystem) {
        gUISystem->hideAllMenus();
        gUISystem->showGameMenus();
    }
}

void GameClient::onLevelLoaded(int level)
{
    if (!gGameClient || !gWorld || !gResourceSystem || level < 0)
        return;
    const String name = gWorld->getLevelSoundFileName(level);
    if (name.empty())
        return;
    Array<ResourceHandle>& banks = gGameClient->levelSoundBanks_;
    // Grows to the world's whole level count at once, but at least far enough for this level:
    // level 5 in a count of 3 gives 6 banks. A level without a sound file has returned above.
    if (level >= banks.count())
        banks.resize(static_cast<size_t>(std::max(gWorld->getLevelCount(), level + 1)));
    gResourceSystem->request(name, banks[static_cast<size_t>(level)]);
}

void GameClient::onLevelUnloaded(int level)
{
    // An empty handle replaces the bank's. The slot stays, so the other levels keep their indexes.
    if (gGameClient && gGameClient->levelSoundBanks_.validIndex(level))
        gGameClient->levelSoundBanks_[static_cast<size_t>(level)] = ResourceHandle();
}

void GameClient::showInvalidAction(const String& text, bool silent)
{
    if (!silent)
        playSound(4, -1, 0);
    if (gGraphicsSystem && gUISystem) {
        const Vector2& at = gUISystem->getSettings().text.centerTextPosition;
        gGraphicsSystem->addTextMessage(text, at.x, at.y, 3.0f, 8, 1, false);
    }
}

void GameClient::addMessage(int type, const String& text, bool silent)
{
    // Types 4 and 5 are refused actions, which have their own sound and place; 5 is the one
    // without the sound.
    if (type == 4 || type == 5) {
        showInvalidAction(text, type == 5);
        return;
    }
    // Types 2 and 6 show text without the alert sound. The others play it unless the caller asks
    // for silence, even when there is no graphics system to show the text.
    const bool event = type != 2 && type != 6;
    if (event && !silent)
        playSound(3, -1, 0);
    if (!gGraphicsSystem || !gUISystem)
        return;
    // Where the interface's settings put the messages on the 640 x 480 screen.
    const TextLayout& at = gUISystem->getSettings().text;
    if (type == 2)
        gGraphicsSystem->addTextMessage(text, at.centerTextPosition.x, at.centerTextPosition.y, 1.0f, 8, 1, false);
    else if (type == 6)
        gGraphicsSystem->addTextMessage(text, at.relationChangeTextPosition.x, at.relationChangeTextPosition.y, 1.0f, 7,
                                        1, false);
    else
        gGraphicsSystem->addTextMessage(text, at.eventsTextPosition.x, at.eventsTextPosition.y, 30.0f, 4, 0, true);
}

EntityClient* GameClient::getEntity(int n) const
{
    // An index outside the table and an empty slot both give null, so callers need one test.
    return n >= 0 && n < entities_.count() ? entities_[static_cast<size_t>(n)] : nullptr;
}

// The links are stored on the attached entity, not on its owner, so the whole table is searched.
// The first match in slot order wins, and a tag of -1 finds nothing.
EntityClient* GameClient::findAttachedEntity(const EntityClient* e, int tag) const
{
    if (!e || tag == -1)
        return nullptr;
    for (EntityClient* other : entities_) {
        if (!other)
            continue;
        int entity = -1, at = -1;
        other->getLinkIds(entity, at);
        if (entity == e->getEntityNumber() && at == tag)
            return other;
    }
    return nullptr;
}

EntityBase* GameClient::findAttachedEntity(EntityBase* owner, int tag) const
{
    // An owner that is not a client entity becomes null in the cast, and the other overload
    // answers that with null.
    return findAttachedEntity(dynamic_cast<const EntityClient*>(owner), tag);
}

Color GameClient::getCovenantColor(EntityBase* owner) const
{
    const int index = owner ? owner->getCovenantIndex() : -1;
    // An entity without a covenant, or with one that has no record yet, gets colour 0.
    const CovenantClient* covenant =
        index >= 0 && index < covenants_.count() ? covenants_[static_cast<size_t>(index)] : nullptr;
    return Color(covenant ? static_cast<int>(covenant->getColor()) : 0);
}

CovenantClient* GameClient::getCovenant(int i, bool create)
{
    if (i >= 0 && i < covenants_.count())
        return covenants_[static_cast<size_t>(i)];
    if (!create || i < 0 || i >= GameSection::kMaxCovenants)
        return nullptr;
    // Fills the gap below the index as well: with one record held, asking for 3 makes 1, 2 and 3.
    // A covenant's position in the list therefore stays equal to its index.
    while (covenants_.count() <= i)
        covenants_.push_back(new CovenantClient(covenants_.count()));
    return covenants_[static_cast<size_t>(i)];
}

String GameClient::getCovenantLabel(int i)
{
    CovenantClient* covenant = getCovenant(i, false);
    return covenant && gGameDefinitions ? gGameDefinitions->getCovenantLabel(covenant) : String();
}

QuestClient* GameClient::getQuest(int i) const
{
    return i >= 0 && i < quests_.count() ? quests_[static_cast<size_t>(i)] : nullptr;
}

String GameClient::getNpcName(int i) const
{
    return i >= 0 && i < npcNames_.count() ? npcNames_[static_cast<size_t>(i)] : String();
}

int GameClient::getNpcType(int i) const
{
    return i >= 0 && i < npcTypes_.count() ? npcTypes_[static_cast<size_t>(i)] : 0;
}

void GameClient::init()
{
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    // Without this entry the client still runs, but with no interface sounds, theme music or extra
    // resources.
    if (!entry) {
        reportError("GameSystem database entry not found!");
        return;
    }
    // The position in this list is the number that playSound takes: 3 is the message alert and 4
    // the invalid action. A new name in the middle would shift those after it.
    static const char* const kSoundKeys[kSoundCount] = {
        "SoundNameItemPickup",    "SoundNameQuestComplete", "SoundNameQuestFailed",       "SoundNameMessageAlert",
        "SoundNameInvalidAction", "SoundNameLostEffect",    "SoundNameBuyItem",           "SoundNameSellItem",
        "SoundNameUseSlot",       "SoundNameSkillIncrease", "SoundNameAttributeIncrease", "SoundNameWonGame",
        "SoundNameLostGame"};
    for (int k = 0; k < kSoundCount; ++k) {
        const String& name = entry->getString(kSoundKeys[k]);
        if (!name.empty() && gResourceSystem)
            gResourceSystem->request(name, sounds_[k]);
    }
    themeMusicName_ = entry->getString("ThemeMusicName");
    musicFadeTime_ = entry->getFloat("MusicFadeTime");
    Array<String> precache;
    entry->getStringValues("precache", precache);
    for (const String& name : precache) {
        precached_.emplace_back();
        if (gResourceSystem)
            gResourceSystem->request(name, precached_.back());
    }
}

void GameClient::playSound(int k, int entityNumber, int slot)
{
    if (k < 0 || k > 10)
        return;
    // Counted even when there is no sound system, so the count tells what was asked for, not what
    // was heard.
    ++soundsPlayed_[k];
    // An entity number of -1 stands for the local player's entity.
    if (gSoundSystem)
        gSoundSystem->playSound(sounds_[k], entityNumber == -1 ? localEntityNumber_ : entityNumber, slot, false,
                                Position3());
}

bool GameClient::hasActiveTownThreat(bool attacks, bool sieges) const
{
    for (const QuestClient* quest : quests_)
        if (quest && quest->isActive() && !quest->isComplete() &&
            ((quest->type == kQuestTypeTownAttack && attacks) || (quest->type == kQuestTypeSiege && sieges)))
            return true;
    return false;
}

void GameClient::setAlliedVictory(bool on)
{
    // Each applied game section calls this, so without the test every one would run the menu
    // command, and while the victory stands save the game again.
    if (on == alliedVictory_)
        return;
    alliedVictory_ = on;
    if (on && services_.saveGameOnExit)
        services_.saveGameOnExit();
    if (gCommandSystem)
        gCommandSystem->execute(on ? "showMenu AlliedVictory" : "hideMenu AlliedVictory", true, CommandSource::Program);
}

void GameClient::setConfirmWin(bool on)
{
    if (on == confirmWin_)
        return;
    confirmWin_ = on;
    if (gCommandSystem)
        gCommandSystem->execute(on ? "showMenu ConfirmWin" : "hideMenu ConfirmWin", true, CommandSource::Program);
}

// Reads the game section for two purposes. With apply false, covenants, quests and weather go into
// scratch objects and only the stream moves on; with true they go straight into the mirror. Both
// ways must read the same values in the same order. The plain fields go to out, and the caller
// decides whether to keep them.
bool GameClient::readGameSection(PackedData& s, GameSection& out, bool apply)
{
    out.clock.read(s);
    out.difficulty = s.readInt(32);
    out.covenantCount = s.readInt(32);
    // The count is checked before it drives the loop, and the clock must be finite because
    // clockStep subtracts it.
    if (s.isBad() || !std::isfinite(out.clock.seconds) || out.covenantCount < 0 ||
        out.covenantCount > GameSection::kMaxCovenants) {
        s.markBad("game section covenants");
        return false;
    }
    for (int c = 0; c < out.covenantCount; ++c) {
        if (apply) {
            // The index is below kMaxCovenants here, so getCovenant returns a record and needs no
            // null test.
            if (!getCovenant(c, true)->readPackedData(s, out.covenantCount, true))
                return false;
        } else {
            CovenantClient scratch(c);
            if (!scratch.readPackedData(s, out.covenantCount, false))
                return false;
        }
    }
    out.timeOfDay = s.readFloat();
    const int npcs = s.beginReadArray();
    if (s.isBad() || !std::isfinite(out.timeOfDay) || npcs < 0 || npcs > GameSection::kMaxNpcs) {
        s.markBad("game section NPCs");
        return false;
    }
    out.npcTypes.clear();
    out.npcNames.clear();
    for (int i = 0; i < npcs && !s.isBad(); ++i) {
        const int type = s.readInt(32);
        // An unknown type becomes 0 instead of being left out, so types and names stay paired by
        // index.
        out.npcTypes.push_back(type >= 0 && type < kNpcTypeCount ? type : 0);
        out.npcNames.push_back(s.readString());
    }
    s.endReadArray();
    const int quests = s.beginReadArray();
    if (s.isBad() || quests < 0 || quests > GameSection::kMaxQuests) {
        s.markBad("game section quests");
        return false;
    }
    // With five quests held and three arriving, all five are deleted and the three slots are
    // filled afresh. With equal or more arriving, the held objects are kept and updated.
    if (apply && quests < quests_.count()) {
        // A shorter list makes every quest new.
        for (QuestClient* quest : quests_)
            delete quest;
        quests_.clear();
    }
    if (apply)
        while (quests_.count() < quests)
            quests_.push_back(nullptr);
    PackedDataObject* questBase = getBaseline(kNetworkObjectTypeQuest);
    for (int i = 0; i < quests && !s.isBad(); ++i) {
        const bool present = s.beginReadObject(questBase);
        if (present) {
            QuestClient scratch;
            QuestClient* target = &scratch;
            bool isNew = false;
            if (apply) {
                QuestClient*& slot = quests_[static_cast<size_t>(i)];
                // A null slot marks a quest not seen before. This is set while applying only, so a
                // checking read does not show the help topic below.
                isNew = slot == nullptr;
                if (isNew)
                    slot = new QuestClient;
                target = slot;
            }
            // The mirror rebuilds what the core derives; a scratch read only checks.
            target->readPackedData(s, apply, false, 0);
            const bool ok = !s.isBad();
            // The quest's place in the list is its index, which is not read from the stream here.
            target->gameQuestIndex = i;
            if (isNew && target->type == kQuestTypeRecruit) {
                if (player_)
                    player_->showHelpTopic("Recruit");
                else if (services_.showHelpTopic)
                    services_.showHelpTopic("Recruit");
            }
            if (!ok) {
                s.endReadObject();
                s.markBad("game section quest");
                return false;
            }
        } else if (apply) {
            // A quest that is gone leaves a null slot, so the quests after it keep their indexes.
            delete quests_[static_cast<size_t>(i)];
            quests_[static_cast<size_t>(i)] = nullptr;
        }
        s.endReadObject();
    }
    s.endReadArray();
    out.foodFactor = s.readFloat();
    out.drinkFactor = s.readFloat();
    if (s.isBad() || !std::isfinite(out.foodFactor) || !std::isfinite(out.drinkFactor)) {
        s.markBad("game section factors");
        return false;
    }
    if (apply) {
        if (!weather_.readPackedData(s))
            return false;
    } else {
        WeatherClient scratch;
        if (!scratch.readPackedData(s))
            return false;
    }
    out.alliedVictory = s.readBool();
    out.confirmWin = s.readBool();
    return !s.isBad();
}

// Reads the message in its fixed order: game section, deletions, then entity records up to the end
// mark. Each object is read against its baseline and then stored; the mirror is not changed until
// reapplyEntities.
bool GameClient::readUpdate(PackedData& message, ClientSystem& client)
{
    message.startObjectRead(client.findBaseline(kNetworkObjectTypeGame, -1), false);
    GameSection section;
    bool ok = readGameSection(message, section, false);
    message.clearObjectMode();
    // The object is handed over before ok is tested, so a failed read passes it on as well.
    client.storeBaseline(message.releaseObject(), kNetworkObjectTypeGame, -1);
    if (!ok || !client.readDeletions(message))
        return false;
    // The loop allows one pass more than kMaxRecords, so a message with exactly that many records
    // can still reach its end mark.
    for (int records = 0; records <= kMaxRecords; ++records) {
        int number = -1, type = -1;
        const int head = client.readEntityRecordHead(message, number, type);
        // A head of 0 ends the list properly; a negative one is a failed read.
        if (head <= 0)
            return head == 0;
        message.startObjectRead(client.findBaseline(type, number), false);
        EntityRecord record;
        ok = record.read(message, type);
        message.clearObjectMode();
        client.storeEntityObject(message.releaseObject(), type, number);
        if (!ok)
            return false;
    }
    message.markBad("entity records");
    return false;
}

void GameClient::applyGameSection(const PackedDataObject& object)
{
    CommittedReader reader(object);
    GameSection section;
    if (!readGameSection(reader.stream, section, true))
        return;
    // Must come before the next line, which overwrites the old clock that the step is measured
    // from.
    gameTimeStep_ = clockStep(gameTime_, section.clock);
    gameTime_ = section.clock;
    setDifficultyLevel(section.difficulty);
    covenantCount_ = section.covenantCount;
    timeOfDay_ = section.timeOfDay;
    npcTypes_ = section.npcTypes;
    npcNames_ = section.npcNames;
    setFoodMultiplier(section.foodFactor);
    setDrinkMultiplier(section.drinkFactor);
    // These two go through their setters, which compare with the old value and open or close the
    // menus.
    setAlliedVictory(section.alliedVictory);
    setConfirmWin(section.confirmWin);
}

void GameClient::deleteEntity(int number)
{
    if (number < 0 || number >= kEntitySlots)
        return;
    delete entities_[static_cast<size_t>(number)];
    entities_[static_cast<size_t>(number)] = nullptr;
}

void GameClient::applyEntity(const PackedDataObject& object, int type, int number)
{
    if (number < 0 || number >= kEntitySlots)
        return;
    CommittedReader reader(object);
    EntityRecord record;
    // The record is read in full before the slot is touched, so a failed read leaves the old
    // entity as it was.
    if (!record.read(reader.stream, type))
        return;
    EntityClient*& slot = entities_[static_cast<size_t>(number)];
    // A slot whose network type has changed holds a different entity now, so the old one is
    // deleted and a fresh one made, with no state carried over.
    const bool isNew = slot == nullptr || slot->getNetworkType() != type;
    if (isNew) {
        delete slot;
        slot = new EntityClient;
        slot->setEntityNumber(number);
    }
    // Taken before apply changes it, so that a door or obstacle turning solid or open is reported
    // once, at the change.
    const bool wasSolid = slot->isSolid();
    slot->apply(record, type, isNew);
    if (slot->isSolid() != wasSolid)
        onSightBlockerChanged(slot);
    // Pickup help is tied to an entity's first appearance, so later updates of the same entity do
    // not ask for it.
    if (isNew && player_)
        player_->showPickupHelp(slot);
}

// Brings the mirror to the committed state by applying just what differs from applied_. The order
// matters: game section, deletions, entities, then the player, whose record can refer to entities.
// applied_ takes the new state at the end, as the base for the next comparison.
void GameClient::reapplyEntities(const NetState& committed)
{
    Array<NetKey> changed;
    committed.collectDifferences(*applied_, changed);
    // The game section first: the entities smooth over its step.
    for (const NetKey& key : changed)
        if (key.type == kNetworkObjectTypeGame)
            if (const PackedDataObject* object = committed.find(key.type, key.id))
                applyGameSection(*object);
    // Runs after the game section, which has by then created or updated the covenant records, and
    // before any entity is applied.
    applyCovenantSection();
    // An entity is deleted when the committed state holds no object under its id. The question is
    // put by id, not by type, so a slot that changed type is left for applyEntity to replace.
    for (const NetKey& key : changed)
        if (key.type >= kNetworkObjectTypeActor && key.type <= kNetworkObjectTypeTrapGround && key.id >= 0 &&
            !committed.holdsId(key.id))
            deleteEntity(key.id);
    // Keys run by id, so the entities come in slot order.
    for (const NetKey& key : changed)
        if (key.type >= kNetworkObjectTypeActor && key.type <= kNetworkObjectTypeTrapGround)
            if (const PackedDataObject* object = committed.find(key.type, key.id))
                applyEntity(*object, key.type, key.id);
    for (const NetKey& key : changed)
        if (key.type == kNetworkObjectTypePlayer)
            if (const PackedDataObject* object = committed.find(key.type, key.id))
                applyPlayer(*object);
    *applied_ = committed;
    ++appliedMessages_;
    // Comes after the state is applied, so that startGame can find the player and its entity.
    if (!started_)
        startGame();
    winJustReported_ = false;
}

// Advances the mirror by dt between server states. The records get one step before the entities,
// covenants and player move and one after, so code that needs the new positions belongs in the
// second.
void GameClient::update(float dt)
{
    newsTimer_.update(dt);
    autoSaveTimer_.update(dt);
    updateRecordsBefore(dt);
    for (EntityClient* entity : entities_)
        if (entity)
            entity->update(dt);
    // Both limits are needed: the list can hold more records than the last section counted. With
    // four held and a count of three, the fourth is not stepped.
    for (int i = 0; i < covenantCount_ && i < covenants_.count(); ++i)
        if (CovenantClient* covenant = covenants_[static_cast<size_t>(i)])
            covenant->update(dt);
    // The local player's own step beside its body's.
    if (player_)
        player_->update(dt);
    updateRecordsAfter(dt);
}
