// The client's one mirror of the server's game: 1,500 entity slots by entity
// number, the covenants, quests, NPC list and weather of the game section. A
// state message is decoded whole first (readUpdate, which changes nothing of
// the mirror); once the connection commits it, reapplyEntities applies every
// object that differs from the one applied last, from the committed objects.
#pragma once

#include <array>
#include <functional>
#include <list>
#include <memory>

#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/UnlockClient.h"
#include "client/UserProfile.h"
#include "client/WeatherClient.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameBase.h"
#include "net/ClientMirror.h"
#include "render/RenderClient.h"
#include "sound/SoundClientView.h"

class ClientSystem;
class NetState;
class PackedData;
class PackedDataObject;

// The game section as Game::writeGameState writes it, decoded.
struct GameSection {
    static constexpr int kMaxCovenants = 64;
    static constexpr int kMaxNpcs = 1500;
    static constexpr int kMaxQuests = 256;

    Time clock;
    int difficulty = 0;
    int covenantCount = 0;
    float timeOfDay = 12.0f;
    Array<int> npcTypes;
    Array<String> npcNames;
    float foodFactor = 1.0f;
    float drinkFactor = 1.0f;
    bool alliedVictory = false;
    bool confirmWin = false;
};

// A covenant's place in a ranking.
struct GameCovenantValue {
    int covenantIndex = -1;
    int value = 0;
};

class GameClient : public GameBase, public RenderClient, public ClientMirror, public SoundClientView {
public:
    static constexpr int kEntitySlots = 1500;
    // The game's sounds by the number playSound takes (the "GameSystem" keys' order).
    static constexpr int kSoundCount = 13;
    static constexpr int kSoundLostEffect = 5;

    // What the application gives the client.
    struct AppServices {
        std::function<void()> saveGameOnExit;
        // The local player's help topics; none until the player exists.
        std::function<void(const String&)> showHelpTopic;
        // A new message in the user's mail program (address, subject, body).
        std::function<void(const String&, const String&, const String&)> composeMail;
    };

    GameClient();
    ~GameClient() override;
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // Once: makes the game client, installs it as the renderer's client, the
    // client connection's mirror and the sound's view, registers its user
    // variables (autoSaveTime, ui_drawPlayerHelmet), the server's warps and the
    // user commands, then loads the user of UserName.
    static void registerCommands();
    // The server's event texts and their companions (GameClientServerTexts.cpp).
    static void registerServerCommands();
    // autoSaveTime and ui_drawPlayerHelmet.
    void registerUserVars();
    static void create();
    static void destroy();

    void setAppServices(AppServices services) { services_ = std::move(services); }
    const AppServices& getAppServices() const { return services_; }

    // The prototype the join brought for a network object type; null past 15.
    PackedDataObject* getBaseline(int networkObjectType) override;

    void reset();
    void endGame() { reset(); }
    // The server's new world: the game emptied, the messages cleared, the game menus shown.
    void beginNewWorld();
    // The first update of a game: level 0 kept in view, the interface's start commands run.
    void startGame();

    // The game section and the entity records of a state message, decoded
    // into the state being built; false (the message dropped) when any of it
    // does not read.
    bool readUpdate(PackedData& message, ClientSystem& client) override;
    // After a commit: the objects that changed since the last apply, the
    // player's state last.
    void reapplyEntities(const NetState& committed) override;
    // The game section at the stream's cursor (object mode). With apply the
    // mirror takes it (covenants, quests and the weather are read in place);
    // without, it is read into scratch objects and nothing changes.
    bool readGameSection(PackedData& stream, GameSection& out, bool apply);

    // Once per frame: the client's timers, the entities in slot order, the
    // covenants, the local player, the win and the autosave.
    void update(float dt) override;
    Timer& getNewsTimer() { return newsTimer_; }
    Timer& getAutoSaveTimer() { return autoSaveTimer_; }

    // A refused action (the invalid-action sound unless silent), centred on screen.
    void showInvalidAction(const String& text, bool silent) override;
    // A text by message type: 4 and 5 refusals, 2 a short note, 6 a relation
    // change, others an event of the history with the alert sound unless silent.
    void addMessage(int type, const String& text, bool silent);
    // The server's adventureWon: handled by the update after the rest of its message.
    void setWon() { won_ = winJustReported_ = true; }
    bool isWinPending() const { return started_ && won_ && !winJustReported_; }

    // The world's levels coming into and out of the client's view: their sound banks.
    static void onLevelLoaded(int level);
    static void onLevelUnloaded(int level);
    const ResourceHandle* getLevelSoundBank(int level) const
    {
        return levelSoundBanks_.validIndex(level) ? &levelSoundBanks_[static_cast<size_t>(level)] : nullptr;
    }

    // What the renderer and the sound ask.
    bool isPaused() const override;
    Position getPlayerPosition() const override;
    // The local player's body.
    EntityBase* getPlayerEntity() const override;
    bool isGameActive() const override;
    bool isInGame() const override { return started_ && getCurrentLevel() >= 0; }
    int getCurrentLevel() const override;
    bool isGameStarted() const override { return started_; }
    // Null for -1 and for an empty slot.
    EntityClient* getEntity(int n) const override;
    // The local player's head equipment is drawn as ui_drawPlayerHelmet says; every other entity's is.
    bool drawPlayerHelmet(const EntityClient* e) const;
    float getAutoSaveTime() const;

    // The start level explored on the world map when its area says AutoMap.
    void revealAutoMapLevel();
    // A new world: the mini map's window is filled again.
    static void invalidateMiniMap();
    // The maps' frame (GameClientMaps.cpp).
    void updateWorldMap() override;
    bool isWorldMapShown() const override;
    void drawWorldMap() override;
    void drawMiniMap() override;
    float getExploredFraction(const Position& p) const override;
    // The entity passes (GameClientDrawing.cpp): the player first, then every
    // other slot but the player's own entity.
    void drawWorldOverlays() override;
    void drawHudOverlays() override;

    EntityClient* findAttachedEntity(const EntityClient* e, int tag) const;
    EntityBase* findAttachedEntity(EntityBase* owner, int tag) const override;
    // The named colour of the owner's covenant; entry 0 (white) without one.
    Color getCovenantColor(EntityBase* owner) const override;
    // i past the end with create grows the array to i, each new covenant with its own index.
    CovenantClient* getCovenant(int i, bool create);
    int getCovenantCount() const { return covenantCount_; }
    // The game's count as its section gives it.
    void setCovenantCount(int count) { covenantCount_ = count; }
    String getCovenantLabel(int i);
    QuestClient* getQuest(int i) const;
    int getQuestCount() const { return quests_.count(); }
    int getNpcCount() const { return npcNames_.count(); }
    String getNpcName(int i) const;
    int getNpcType(int i) const;
    WeatherClient& getWeather() { return weather_; }
    const Time& getGameTime() const { return gameTime_; }
    float getGameTimeStep() const { return gameTimeStep_; }
    float getTimeOfDay() const { return timeOfDay_; }
    bool isAlliedVictory() const { return alliedVictory_; }
    bool isConfirmWin() const { return confirmWin_; }
    void setAlliedVictory(bool on);
    void setConfirmWin(bool on);
    bool hasActiveTownThreat(bool attacks, bool sieges) const;
    // Sound k (0 to 10) for the owner (the local player's entity for -1) in the slot.
    void playSound(int k, int entityNumber, int slot);
    int getSoundsPlayed(int k) const { return k >= 0 && k < kSoundCount ? soundsPlayed_[k] : 0; }
    // The local player's entity number; -1 until the local player is in.
    int getLocalEntityNumber() const override { return localEntityNumber_; }
    void setLocalEntityNumber(int number) { localEntityNumber_ = number; }
    // Where the maps see the local player: the local player's own position,
    // else its entity's (level -1 without either).
    Position getLocalPlayerPosition() const
    {
        const EntityClient* player = player_ ? player_.get() : getEntity(localEntityNumber_);
        return player ? Position(player->getPosition()) : Position();
    }
    const String& getThemeMusicName() const { return themeMusicName_; }
    float getMusicFadeTime() const { return musicFadeTime_; }
    // A covenant seen before fell.
    void playEliminatedSound() { ++eliminatedSounds_; }
    int getEliminatedSounds() const { return eliminatedSounds_; }

    // The client connection's view mapping at the current zoom.
    Vector2 worldToScreen3(const Position3& p) const override;

    // ----- Picking (GameClientPicking.cpp) -----

    // The entity's rectangle on the 640 x 480 screen (y grows downwards: top < bottom).
    void getScreenRect(const EntityClient* e, Vector2& bottomLeft, Vector2& topRight) const;
    // The clickable entity under the point: highest priority, then nearest centre, then lowest slot.
    EntityClient* pickEntity(int x, int y, const EntityClient* excluded) const;
    void updateEntityUnderMouse() override;
    EntityClient* getEntityUnderMouse() const { return entityUnderMouse_.get(); }
    void setEntityUnderMouse(EntityClient* entity) { entityUnderMouse_ = entity; }

    // ----- Names (GameClientNames.cpp) -----

    static void decorateMonsterName(int rarity, const String& name, bool isNpc, String& text, bool nameForm,
                                    bool withRarity, int level);
    static void getNpcName(const EntityClient* npc, String& text, bool withName, bool withTitle);
    static String getSavedMonsterText(int monsterEntry, int packed, bool withAtLevel);

    // ----- Line of sight and map shaders (ClientSight.cpp) -----

    // 41 x 41 cells of GridSize around a centre; a set cell is hidden.
    static constexpr int kSightGridSide = 41;
    static constexpr int kSightGridCells = kSightGridSide * kSightGridSide;
    using SightGrid = Array<uint8_t>;
    bool isLineOfSightActive() const override;
    bool isPositionVisible(const Position& p) const override;
    // The 3 x 3 cells around the point's cell; a grid never built sees nothing.
    bool isVisibleIn(const Position& p, const SightGrid& grid, const Position& centre) const;
    // 1 seen, 0 hidden, blended between the previous and the current grid while the player walks.
    float getVisibility(const Position& p, bool lenient) const override;
    // Every frame: new grids when the player's move position or a sight blocker changed.
    void updateVisibility();
    void buildVisibilityGrids(const Position& centre, SightGrid& hidden, SightGrid& lenient) const;
    void onSightBlockerChanged(const EntityClient* e);
    const SightGrid& getSightGrid(bool lenient, bool previous) const;
    const Position& getSightCentre(bool previous) const { return previous ? previousSightCentre_ : sightCentre_; }
    // A new reference to the map shader of the first map object within 4 units of the tile; -1 when none.
    ResourceHandle getMapShaderAt(int level, int tileX, int tileY);
    // The slots of the entities that show a map shader, listed again after each update message.
    const Array<int>& getMapObjects();
    // Each tile of its own level a map object's shader covers, once, the first
    // object in slot order deciding (as getMapShaderAt answers for it), by
    // level, row and column.
    struct MapShaderTile {
        int level = -1, x = 0, y = 0;
        // The shader's resource slot, which its entity or level holds; -1 for none.
        int shader = -1;
        ResourceHandle getShader() const
        {
            ResourceHandle handle;
            if (shader != -1)
                handle.unsafeSetIndex(shader);
            return handle;
        }
    };
    void collectMapShaderTiles(Array<MapShaderTile>& out);
    int getAppliedMessages() const { return appliedMessages_; }
    int getSightBuilds() const { return sightBuilds_; }

    // ----- The player's covenant, the rankings, the news, the loss and the light -----

    // Null until the player's covenant exists.
    PlayerCovenantClient* getPlayerCovenant() const { return playerCovenant_.get(); }
    PlayerCovenantClient& createPlayerCovenant();
    void clearPlayerCovenant();
    // The covenant section of a state message, decoded to be applied after
    // the commit; nothing to read when the game uses no covenants.
    bool readCovenantState(PackedData& message);
    // The player's covenant is eliminated.
    bool isGameLost() const;
    // The loss has been handled (until the next reset).
    bool isGameLostShown() const { return gameLost_; }
    bool isGameOver() const { return gameOver_; }
    void onGameLost();
    const String& getLossText() const { return lossText_; }
    void rankCovenantsByInfluence();
    void rankCovenantsByPower();
    // -1 without covenants.
    int getInfluenceLeader() const;
    int getPowerLeader() const;
    // The covenant's place from 0; -1 when it is not ranked.
    int getInfluenceRank(int covenant) const;
    int getPowerRank(int covenant) const;
    int getCovenantAtPowerRank(int rank) const;
    // What the effects ask of the weather (the renderer's spawn multiplier and wind).
    float getWeatherIntensity() const { return weather_.getEffectiveIntensity(); }
    Vector2 getWeatherWind() const { return weather_.getEffectiveWind(); }
    // The rain and wind effects read the same.
    float getWeatherSpawnMultiplier() const override { return getWeatherIntensity(); }
    Vector3 getWind() const override
    {
        const Vector2 wind = getWeatherWind();
        return Vector3(wind.x, wind.y, 0.0f);
    }
    const Color& getAmbientColor() const { return ambientColor_; }
    void updateAmbientLight(float dt);
    // The local player's level's sound bank: its random sounds, and its base
    // sound looping, cross-faded when the bank names another.
    void updateLevelSounds(float dt);
    void playLevelBaseSound(const ResourceHandle& sound, float fadeIn);
    void stopLevelBaseSound(float fadeOut);
    const String& getCurrentLevelBaseSound() const { return currentLevelBaseSound_; }

    // ----- The user profile (null until a user is loaded) -----
    UserProfile* getUserProfile() const { return userProfile_.get(); }
    bool hasUserProfile() const { return userProfile_ != nullptr; }
    // Gone without being saved.
    void dropUserProfile() { userProfile_.reset(); }
    // The profile's file name; empty without a profile.
    String getUserName() const { return userProfile_ ? userProfile_->getName() : String(); }
    void updateUserNameVar();
    // The profile of NewUserName, saved at once; the one before saved first.
    void newUser();
    // The profile of UserName; none when it does not load. The one before is saved first.
    bool loadUser();
    // The file of UserName; the profile too when it is that user's.
    void deleteUser();
    static bool verifyUserName() { return UserProfile::verifyNewName(); }
    // One row per profile file: its stored name shown (empty when it does not
    // read), its file name as the value.
    static void getAvailableUsers(Array<Info>& out);

    // ----- The local player and the client connection's mirror -----

    // Null until the start made it.
    PlayerClient* getPlayer() const { return player_.get(); }
    EntityClient* getPlayerBody() const { return player_ ? player_->getBody() : nullptr; }
    // The entity the player interacts with (its selected NPC); null without one.
    EntityClient* getSelectedNpc() const;
    // Party member i's entity; null out of range or without a player.
    EntityClient* getPartyMember(int i) const;

    bool readJoinState(PackedData& message, PackedDataObject* prototypes[14]) override;
    bool writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed) override;
    // A new player (with a covenant when the game uses them); with load the
    // user's character file and explored map are read, and a character that
    // does not load leaves no player.
    bool createPlayer(bool load) override;
    void clearPlayer() override;
    // The character and its explored map, while a player exists.
    void saveCharacter() override;
    void setPlayerLevel(int level) override;
    void resetForNewWorld() override;
    // The local player's mouse buttons.
    bool buttonPress(int button, bool down, int x, int y) override
    {
        return player_ && player_->handleMouseButton(button, down, x, y);
    }
    bool readCovenantState(PackedData& message, ClientSystem&) override { return readCovenantState(message); }
    bool readPlayer(PackedData& message) override;
    void updatePlayerEntity() override;
    PlayerInput getInput() const override;
    bool isGameRunning() const override { return player_ != nullptr; }
    // No part of the client pauses the game.
    bool isPauseRequested() const override { return false; }
    // The profile's: its file name, its unlocked names, its difficulty; without
    // one no name, nothing unlocked and the normal difficulty.
    String getProfileName() const override { return getUserName(); }
    bool isUnlocked(const String& name) const override { return userProfile_ && userProfile_->isUnlocked(name); }
    String getEntityRecordName(int entityNumber) const override;
    int getUserDifficulty() const override { return userProfile_ ? userProfile_->getDifficulty() : 1; }
    void getAvailableClasses(Array<Info>& out, bool official, bool unofficial, bool specialAllowed,
                             bool unlockedOnly) const override;
    void getAvailableAdventures(Array<Info>& out, bool official, bool unofficial, bool unlockedOnly) const override;
    int getPlayerEntityNumber() const override { return localEntityNumber_; }
    int getPlayerCovenantIndex() const override;

    // The Class entries that pass: official or unofficial as asked, special
    // ones when allowed, only player classes, unlocked ones when asked.
    static void buildClassList(Array<Info>& out, bool official, bool unofficial, bool specialAllowed,
                               bool unlockedOnly);
    static void buildAdventureList(Array<Info>& out, bool official, bool unofficial, bool unlockedOnly);
    // A random player class among those that pass; null when none does.
    static DatabaseEntry* pickRandomClass(bool unlockedOnly, bool officialOnly);

    // The server's warp "level x y": the player there at once, and the
    // server told it arrived. A value that is not finite or a level the
    // world lacks is ignored.
    void handleWarp(const Array<String>& args);
    void handleWarpDir(const Array<String>& args);
    // The won adventure: once, in the update after the message that said so.
    void onGameWon();
    const String& getWinText() const { return winText_; }

    // ----- The server's event texts (GameClientServerTexts.cpp) -----
    struct CommandRow {
        const char* name;
        CommandHandler handler;
        const char* format;
        const char* argNames;
        const char* description;
        bool internal;
        int flags;
    };
    static constexpr int kMaxUnlocksPerGame = 64;
    static constexpr int kMaxUnlockNameLength = 64;
    static constexpr int kDialogSoundSlot = -3;
    // The server texts and their companions, as registered.
    static const CommandRow* getServerTextRows(int& count);
    void handleMsgCommand(const Array<String>& args);
    void handleDmgCommand(const Array<String>& args);
    void handleKillCommand(const Array<String>& args);
    void handleDeathCommand(const Array<String>& args);
    void handleTimerCommand(const Array<String>& args);
    void handleUsedSkillCommand(const Array<String>& args);
    void handleItemTimerCommand(const Array<String>& args);
    // Complete triples only, at most as many as an offer may hold; a
    // counter-proposal (3) becomes the offer being built.
    void handleOfferToPlayer(const Array<String>& args);
    void handleOfferExpired(const Array<String>& args);
    void handleDipResCommand(const Array<String>& args);
    void handleNpcChat(const Array<String>& args);
    // The voice of the "DialogSoundSystem" key between the first "$$" and the first "~".
    void playNpcChatSound(const String& chatText);
    void clearNpcChat() { npcChatText_.clear(); }
    void stopNpcChatSound();
    // Only in a game, a plain name, at most kMaxUnlocksPerGame a game; others are refused.
    void handleUnlockCommand(const Array<String>& args);
    void handleLockCommand(const Array<String>& args);
    void handleAdventureWon(const Array<String>& args);
    // The relation menu's text for the covenant's answer; cleared for a covenant that does not exist.
    void setDiplomacyResponse(int response, int covenant);
    const String& getDiplomacyResponse() const { return diplomacyResponse_; }
    const String& getNpcChatText() const { return npcChatText_; }
    int getNpcChatSoundOwner() const { return npcChatSoundOwner_; }
    int getNpcChatSoundsPlayed() const { return npcChatSoundsPlayed_; }
    const TradeOffer& getIncomingOffer() const { return incomingOffer_; }
    const Array<TradeItem>& getOfferItems() const { return offerItems_; }
    int getUnlocksThisGame() const { return unlocksThisGame_; }
    int getRefusedServerTexts() const { return refusedServerTexts_; }

    // ----- Requests, debugging commands and the interface's queries (GameClientRequests.cpp) -----
    static const CommandRow* getRequestRows(int& count);
    static void registerRequestCommands();
    const Time& getTime() const { return gameTime_; }
    // The player covenant's record of the entity: its recruit's, else the potential recruit's; null otherwise.
    RecruitClient* getRecruitForEntity(const EntityClient* entity) const;
    RecruitClient* getSelectedRecruit() const;
    void showHelpTopic(const String& name);
    TradeRoute getTradeRouteBetween(int i, int j);
    CovenantTreaty getTreatyBetween(int i, int j);
    float getRelationBetween(int a, int b);
    int countAllies(CovenantClient* c);
    int countActiveCovenants(const CovenantClient* c) { return countCovenants(c, false); }
    int countEliminatedCovenants(const CovenantClient* c) { return countCovenants(c, true); }
    String getCovenantShortLabel(int i);
    // The player's covenant unless another is strictly nearer.
    CovenantClient* findNearestCovenant(const Position& p);
    // The covenant with the highest competition value; the first of equals.
    CovenantClient* findLeadingCovenant();
    // The entry that stands for the player's own covenant in the covenant list.
    CovenantClient* getLastCovenant() { return getCovenant(covenantCount_ - 1, false); }

    // ----- Trade and diplomacy with the partner (GameClientTrade.cpp) -----
    static const CommandRow* getTradeRows(int& count);
    static void registerTradeCommands();
    // The relations menu's pick; its diplomacy response is cleared.
    void setTradePartner(int covenant);
    int getTradePartner() const { return tradePartner_; }
    // Money, influence and crystals replace the side's earlier one; each change is sent for appraisal.
    void addTradeItem(int side, int type, int value);
    // "offer %d %d" with the type and the partner, then each item.
    void sendOffer(int offerType);
    void addToOffer(const Array<String>& args);
    void addItemToOffer(const Array<String>& args);
    void addTradeRouteToOffer(const Array<String>& args);
    void addAdventureToOffer(const Array<String>& args);
    void chooseGoldAmount(const Array<String>& args) { chooseAmount(args, "ChooseGoldAmount"); }
    void chooseInfluenceAmount(const Array<String>& args) { chooseAmount(args, "ChooseInfluenceAmount"); }
    void chooseCrystalsAmount(const Array<String>& args) { chooseAmount(args, "ChooseCrystalsAmount"); }
    // The typed amounts, refused with the not-enough text beyond the side's means or an int.
    void addGoldToOffer(const Array<String>& args);
    void addInfluenceToOffer(const Array<String>& args);
    void addCrystalsToOffer(const Array<String>& args);
    void chooseOtherCovenant(const Array<String>& args);
    void addAgreementToOffer(const Array<String>& args);
    void removeFromOffer(const Array<String>& args);
    void clearOffer();
    // The offer being built emptied, with nothing said or sent.
    void clearOfferItems() { offerItems_.clear(); }
    void clearOfferCommand(const Array<String>&) { clearOffer(); }
    void offerTrade(const Array<String>& args);
    void acceptTrade(const Array<String>& args);
    void rejectTrade(const Array<String>& args);
    void ignoreTrade(const Array<String>& args);
    void cancelCurrentTreaty(const Array<String>& args);
    void declareWar(const Array<String>& args);
    void startRumor(const Array<String>& args);
    bool hasTradeItem(int side, int type, int value) const;
    int getTradeSideMoney(int side);
    int getTradeSideInfluence(int side);
    int getTradeSideCrystals(int side);
    void getTreatyTexts(int treaty, Info& row);
    void getTradeRouteTexts(int size, Info& row);
    void appendMoneyRow(int side, Array<Info>& out);
    void appendInfluenceRow(int side, Array<Info>& out);
    void appendCrystalsRow(int side, Array<Info>& out);
    void listTradeItems(int side, Array<Info>& out);
    void listOfferItems(const Array<TradeItem>& offer, int side, Array<Info>& out);
    void listTradeTreaties(int side, Array<Info>& out);
    void listCovenantsForAgreement(int kind, int side, Array<Info>& out);
    bool hasCovenantsForAgreement(int kind, int side);
    void getCurrentTreaties(Array<Info>& out);

    // ----- Unlocks, characters, story and music (GameClientStory.cpp) -----
    static void registerStoryCommands();
    // One record per Unlock entry, in database order.
    void buildUnlockList();
    const Array<std::unique_ptr<UnlockClient>>& getUnlocks() const { return unlocks_; }
    // Every record whose conditions hold unlocks its name, in list order.
    void applyUnlocks();
    // The record of that name (case-blind); the text unchanged when none.
    void describeUnlock(const String& name, bool withTitle, String& text) const;
    // One row per character file: name, covenant, level, class and modes; the name as value.
    static void getAvailableCharacters(Array<Info>& out);
    static bool verifyCharName();
    void parseCharacter();
    void updateParsedCharacter(const PlayerClient* character);
    void setParsedCharacterLevel(const PlayerClient& character);
    void updateParsedCharacterBeats(const PlayerClient& character);
    void randomPlayerName();
    // The files of PlayerName's character, reduced to a plain name.
    void deleteCharacter();
    // The user's adventure save, kept under the user's name.
    void deleteUserSaveAdventure();
    static void getClassNames(Array<Info>& out);
    static void getUserClassNames(Array<Info>& out);
    static void getWorldNames(Array<Info>& out);
    static void getUserWorldNames(Array<Info>& out);
    static void getNumCovenantOptions(Array<Info>& out);
    static void getAvailableQuests(Array<Info>& out);
    void updateStory(const String& userVar, const String& storyUserVar);
    void playStoryVoice(const String& userVar, bool force);
    void stopStoryVoice();
    int getStoryVoicesPlayed() const { return storyVoicesPlayed_; }
    void selectBestAdventure(const String& worldUserVar, const String& unlockText, const String& defaultValue);
    // The music entry and volume of the player's state.
    void setServerMusic(int entryIndex, float volume);
    const String& getServerMusicName() const { return serverMusicName_; }
    // Once per client frame, in and out of a game.
    void updateMusic(float seconds) override;
    const String& getCurrentMusicName() const { return currentMusicName_; }
    int getMusicStarts() const { return musicStarts_; }
    // The menus' player outside a game, of the class "ClassFake".
    void buildFakePlayer();
    void updateFakePlayer();
    void deleteFakePlayer();

    // What the sound asks.
    Position getListenerPosition() const override { return getPlayerPosition(); }
    bool getEntityPosition(int entity, Position3& out) const override;
    bool isBusyCursor() const override;

private:
    struct ScreenView;
    ScreenView getScreenView() const;
    void getScreenRect(const EntityClient* e, const ScreenView& view, Vector2& bottomLeft, Vector2& topRight) const;
    // The user commands, lists and checks, then the profile of UserName.
    static void registerUserCommands();
    static void registerRows(const CommandRow* rows, int count);
    // The game is under way with the server whose lines are run.
    bool isInServerGame() const;
    void refuseServerText(const String& line);
    int countCovenants(const CovenantClient* c, bool eliminated);
    void chooseAmount(const Array<String>& args, const char* menu);
    void addAmount(int64_t amount, int64_t owned, int type, const char* refusal);
    void answerOffer(const char* head);
    // False for an item whose row cannot be shown.
    bool getOfferRow(const TradeItem& item, Info& row);
    void updateAutoSave();
    // The name and volume the music should have now; empty for none.
    String chooseMusic(float& volume) const;
    void applyPlayer(const PackedDataObject& object);

    // The frame's steps of the records: before the entities (the news timer,
    // the history) and after the covenants (the rest).
    void updateRecordsBefore(float dt);
    void updateRecordsAfter(float dt);
    void resetRecords();
    void applyCovenantSection();
    void updateNews();

    // The sounds, theme music and precache list of the "GameSystem" entry.
    void init();
    void applyGameSection(const PackedDataObject& object);
    void applyEntity(const PackedDataObject& object, int type, int number);
    void deleteEntity(int number);
    void clearCovenants();

    AppServices services_;
    Array<EntityClient*> entities_;
    int covenantCount_ = 0;
    Array<CovenantClient*> covenants_;
    Time gameTime_;
    float gameTimeStep_ = 1.0f;
    bool started_ = false;
    bool alliedVictory_ = false;
    bool confirmWin_ = false;
    bool won_ = false;
    bool winJustReported_ = false;
    float timeOfDay_ = 12.0f;
    Timer newsTimer_;
    Timer autoSaveTimer_;
    Array<ResourceHandle> levelSoundBanks_;
    Array<QuestClient*> quests_;
    Array<int> npcTypes_;
    Array<String> npcNames_;
    WeatherClient weather_;
    // The committed objects applied last, to find what changed.
    std::unique_ptr<NetState> applied_;
    int eliminatedSounds_ = 0;
    int soundsPlayed_[kSoundCount] = {};
    ResourceHandle sounds_[kSoundCount];
    String themeMusicName_;
    float musicFadeTime_ = 0.0f;
    String currentMusicName_;
    ResourceHandle musicHandle_;
    float musicVolume_ = 1.0f;
    int musicStarts_ = 0;
    int serverMusicEntry_ = -1;
    float serverMusicVolume_ = 1.0f;
    String serverMusicName_;
    int storyVoicesPlayed_ = 0;
    Array<std::unique_ptr<UnlockClient>> unlocks_;
    // Resources the "precache" list keeps loaded for the program's life.
    std::list<ResourceHandle> precached_;
    int localEntityNumber_ = -1;
    UserVarRef autoSaveTime_;
    UserVarRef drawPlayerHelmet_;

    std::unique_ptr<PlayerCovenantClient> playerCovenant_;
    // Decoded with the message, applied with its commit.
    std::unique_ptr<CovenantSection> pendingCovenant_;
    bool gameOver_ = false;
    bool gameLost_ = false;
    String lossText_;
    Array<GameCovenantValue> influenceRanking_;
    Array<GameCovenantValue> powerRanking_;
    Color ambientColor_ = Color(1.0f, 1.0f, 1.0f);
    float ambientTransitionTime_ = 0.0f;
    String currentLevelBaseSound_;
    std::unique_ptr<UserProfile> userProfile_;

    std::unique_ptr<PlayerClient> player_;
    String winText_;

    // What the server texts and the trade menus keep.
    String npcChatText_;
    int npcChatSoundOwner_ = -1;
    int npcChatSoundsPlayed_ = 0;
    String diplomacyResponse_;
    TradeOffer incomingOffer_;
    Array<TradeItem> offerItems_;
    int tradePartner_ = -1;
    int unlocksThisGame_ = 0;
    int refusedServerTexts_ = 0;
    Position sightCentre_, previousSightCentre_;
    SightGrid hidden_, hiddenLenient_, previousHidden_, previousHiddenLenient_;
    // Per grid above (in getSightGrid's order: hidden, lenient, previous
    // hidden, previous lenient), whether any of the nine cells around each
    // cell is open, one cell beyond the grid on every side: the point test
    // in one read. Made again whenever the grids or their centres change.
    static constexpr int kSightReachSide = kSightGridSide + 2;
    using SightReach = std::array<uint8_t, kSightReachSide * kSightReachSide>;
    std::array<SightReach, 4> sightReach_{};
    // The distance between the two centres, for the fade.
    float sightSpan_ = 0.0f;
    void refreshSightReach();
    bool isVisibleAround(const Position& p, const SightReach& reach, const Position& centre, float grid) const;
    bool sightDirty_ = false;
    mutable int sightBuilds_ = 0;
    Array<int> mapObjects_;
    int mapObjectsStamp_ = -1;
    // Counts the state messages applied, for the map objects' list.
    int appliedMessages_ = 0;
    SafePtr<EntityClient> entityUnderMouse_;
};

extern GameClient* gGameClient;
