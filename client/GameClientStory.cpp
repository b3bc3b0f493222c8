// The game client's menus before and between games: the unlock records and
// the award text, the saved characters and the checks of a new one, the
// lists of a new game, the story texts and voices, the music of every frame
// and the fake player the menus show outside a game.
#include <algorithm>
#include <string>

#include "client/GameClient.h"
#include "client/UnlockClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "game/enums/NameTables.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UISystem.h"

namespace {

// Both stat constants are indexes into a character's stats block. The value found under kStatClass
// is itself an index, which getAvailableCharacters passes to getCharacterClass.
constexpr int kStatLevel = 84;
constexpr int kStatClass = 92;
constexpr int kMusicVolumeKind = 4;

// Without the variable system every variable reads as an empty string, so callers need only one
// test for "nothing set".
String var(const char* name) { return gUserVarSystem ? gUserVarSystem->getString(name) : String(); }
void setVar(const String& name, const String& value)
{
    if (gUserVarSystem)
        gUserVarSystem->setString(name, value);
}

// Missing arguments become empty strings, so a command typed with too few of them still runs.
String argOr(const Array<String>& args, int i) { return i < args.count() ? args[static_cast<size_t>(i)] : String(); }

// The commands reach the one game client.
template <void (GameClient::*Step)()>
void clientCommand(const Array<String>&)
{
    // The method is a template argument, so each instantiation is a plain function of its own that
    // fits the command table without a captured object.
    if (gGameClient)
        (gGameClient->*Step)();
}

void updateParsedCharacterCommand(const Array<String>&)
{
    if (gGameClient)
        gGameClient->updateParsedCharacter(gGameClient->getPlayer());
}

void selectBestAdventureCommand(const Array<String>& args)
{
    if (gGameClient)
        gGameClient->selectBestAdventure(argOr(args, 0), argOr(args, 1), argOr(args, 2));
}

void updateStoryCommand(const Array<String>& args)
{
    if (gGameClient)
        gGameClient->updateStory(argOr(args, 0), argOr(args, 1));
}

void playStoryVoiceCommand(const Array<String>& args)
{
    if (gGameClient)
        gGameClient->playStoryVoice(argOr(args, 0), args.count() > 1 && args[1].toInt() != 0);
}

// The character of the name read into fresh objects, as the lists show it;
// the shared stash is taken from its bytes when the caller read them once.
struct ReadCharacter {
    // The player is loaded with a raw pointer to this covenant. Members are destroyed in reverse
    // order, so declaring the covenant first keeps it alive until the player is gone.
    std::unique_ptr<PlayerCovenantClient> covenant;
    PlayerClient player;

    // A null stash makes the reader load the shared save itself, filled bytes are parsed, and an
    // empty vector leaves the covenant as constructed, with no second try at loading. When
    // covenants are not in use the covenant stays null, which callers test before showing its
    // name.
    explicit ReadCharacter(const String& name, const std::vector<char>* stash = nullptr)
    {
        if (gGameDefinitions && gGameDefinitions->getUsingCovenants()) {
            covenant = std::make_unique<PlayerCovenantClient>();
            if (!stash)
                covenant->loadGlobalSave();
            else if (!stash->empty())
                (void)covenant->readGlobalSave(*stash);
        }
        (void)player.loadCharacter(name, covenant.get());
    }
};

// A quest of the story chain: the server names its entries in full, shorter
// names take the "Quest" prefix.
DatabaseEntry* findStoryQuest(const String& name)
{
    // Uses gDatabase unchecked, so callers test it first. A full-name hit of another type does not
    // end the search: the prefixed name is still tried, and its result must be a quest as well.
    DatabaseEntry* entry = gDatabase->findEntry(name);
    if (entry && entry->getType() == kDatabaseEntryTypeQuest)
        return entry;
    entry = gDatabase->findEntry(name, "Quest");
    return entry && entry->getType() == kDatabaseEntryTypeQuest ? entry : nullptr;
}

// The class a menu chose: the class list gives its entry name; a shown name
// matches with or without its token markers.
const CharacterClass* findNamedClass(const String& text)
{
    // Uses gGameDefinitions unchecked, so the caller tests it first. The entry name wins over a
    // shown name; among shown names the first class that matches, ignoring case, is taken.
    if (const CharacterClass* c = gGameDefinitions->findCharacterClassByEntryName(text))
        return c;
    const String plain = Translation::removeTokenMarkers(text);
    for (int i = 0; i < gGameDefinitions->getNumCharacterClasses(); ++i)
        if (gGameDefinitions->getCharacterClassName(i, true).compareNoCase(plain) == 0)
            return gGameDefinitions->getCharacterClass(i);
    return nullptr;
}

} // namespace

void GameClient::registerStoryCommands()
{
    if (!gCommandSystem)
        return;
    static const CommandRow kRows[] = {
        {"stopStoryVoice", &clientCommand<&GameClient::stopStoryVoice>, "", "", "Stops the story dialog", true, 0},
        {"randomPlayerName", &clientCommand<&GameClient::randomPlayerName>, "", "", "Generates a random player name",
         true, 0},
        {"parseCharacter", &clientCommand<&GameClient::parseCharacter>, "", "", "parses character to get some info",
         true, 0},
        {"deleteCharacter", &clientCommand<&GameClient::deleteCharacter>, "", "", "Deletes the current character", true,
         0},
        {"updateParsedCharacter", &updateParsedCharacterCommand, "", "", "Updates the parsed character", true, 0},
        {"deleteUserSaveAdventure", &clientCommand<&GameClient::deleteUserSaveAdventure>, "", "",
         "Deletes the current user adventure save", true, 0},
        {"selectBestAdventure", &selectBestAdventureCommand, "sss", "worldUuserVar unlockText defaultValue",
         "Selects the best adventure available", true, 0},
        {"updateStory", &updateStoryCommand, "ss", "userVar storyUserVar", "Updates the story", true, 0},
        {"playStoryVoice", &playStoryVoiceCommand, "sB", "userVar force", "Play the story dialog", true, 0},
        {"buildFakePlayer", &clientCommand<&GameClient::buildFakePlayer>, "", "", "Builds a fake player for use in UI",
         true, 0},
        {"updateFakePlayer", &clientCommand<&GameClient::updateFakePlayer>, "", "",
         "Updates the fake player for use in UI", true, 0},
        {"deleteFakePlayer", &clientCommand<&GameClient::deleteFakePlayer>, "", "",
         "Deletes the fake player for use in UI", true, 0},
    };
    registerRows(kRows, static_cast<int>(std::size(kRows)));
    // These procs append label and value rows to the caller's array, while the verify proc below
    // answers yes or no and leaves its reason in the LastError variable.
    gCommandSystem->registerInfoProc("getAvailableQuests", &GameClient::getAvailableQuests);
    gCommandSystem->registerInfoProc("getAvailableCharacters", &GameClient::getAvailableCharacters);
    gCommandSystem->registerInfoProc("getNumCovenantOptions", &GameClient::getNumCovenantOptions);
    gCommandSystem->registerInfoProc("getWorldNames", &GameClient::getWorldNames);
    gCommandSystem->registerInfoProc("getUserWorldNames", &GameClient::getUserWorldNames);
    gCommandSystem->registerInfoProc("getClassNames", &GameClient::getClassNames);
    gCommandSystem->registerInfoProc("getUserClassNames", &GameClient::getUserClassNames);
    gCommandSystem->registerVerifyProc("verifyCharName", &GameClient::verifyCharName);
}

// ---------------------------------------------------------------- unlocks

void GameClient::buildUnlockList()
{
    // Clearing comes before the database test, so a repeated call rebuilds the list instead of
    // doubling it, and a call without a database leaves it empty.
    unlocks_.clear();
    if (!gDatabase)
        return;
    // The records keep the order in which the database yields them, and applyUnlocks depends on
    // that order.
    for (DatabaseEntry* entry = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeUnlock); entry;
         entry = gDatabase->getNextEntryOfType(entry)) {
        auto unlock = std::make_unique<UnlockClient>();
        unlock->setDefinition(entry);
        unlocks_.push_back(std::move(unlock));
    }
}

void GameClient::applyUnlocks()
{
    // There is a single pass over the list, so a record that needs a name granted by a later
    // record has to wait for the next call.
    if (!userProfile_)
        return;
    // In list order: a name unlocked by an earlier record counts for the later ones.
    for (const auto& unlock : unlocks_)
        if (unlock->isMetBy(userProfile_.get()))
            userProfile_->unlock(unlock->getUnlockName());
}

void GameClient::describeUnlock(const String& name, bool withTitle, String& text) const
{
    // Only the first record with this name is described. When none matches, text is left exactly
    // as the caller passed it.
    for (const auto& unlock : unlocks_)
        if (unlock->getUnlockName().compareNoCase(name) == 0) {
            // The flag is turned round here: describe takes the opposite of withTitle.
            unlock->describe(!withTitle, text);
            return;
        }
}

// ---------------------------------------------------------------- characters

void GameClient::getAvailableCharacters(Array<Info>& out)
{
    if (!gFileSystem)
        return;
    Array<String> files;
    gFileSystem->listFiles("chars", "chr", files, kDirUser, false, false, false);
    // The one shared stash, read once for every character and reported once when damaged.
    std::vector<char> stash;
    // With no character files there is nothing to show the stash for, so it is not read at all.
    if (gGameDefinitions && gGameDefinitions->getUsingCovenants() && !files.empty()) {
        PlayerCovenantClient check;
        bool exists = false;
        // The bytes are fetched only after a trial load succeeds. A damaged save therefore leaves
        // the vector empty, and since each ReadCharacter below gets a non-null pointer to it, none
        // of them tries the file again.
        if (check.loadGlobalSave())
            (void)PlayerCovenantClient::readGlobalSaveFile(stash, exists);
    }
    for (String& file : files) {
        // The extension is cut off in place, because the bare name is needed three times: to load
        // the character, to open the label and as the row's value.
        FileSystem::removeExtension(file);
        ReadCharacter character(file, &stash);
        const PlayerClient& p = character.player;
        // The class may be unknown, or have no definition; the row is then still listed, with
        // nothing after the level.
        const CharacterClass* characterClass =
            gGameDefinitions ? gGameDefinitions->getCharacterClass(p.getStatsBlock().get(kStatClass)) : nullptr;
        const String className = characterClass && characterClass->getDefinition()
                                     ? characterClass->getDefinition()->getString("Name")
                                     : String();
        // "%s", "(%s)" and "\n  level %d %s", put together without a format for each.
        Info row;
        row.label = file.c_str();
        if (character.covenant) {
            row.label += '(';
            row.label += character.covenant->getName().c_str();
            row.label += ')';
        }
        // For a file "Ann" with covenant "Wolves", level 7 and class "Knight" the label reads
        // "Ann(Wolves)", then on a new line "  level 7 Knight", followed by the mode tags that
        // apply.
        row.label += "\n  level ";
        row.label += std::to_string(p.getStatsBlock().get(kStatLevel));
        row.label += ' ';
        row.label += className.c_str();
        if (p.isHardcore())
            row.label += " ($$HardcoreMode$$)";
        if (p.isLonerChallenge())
            row.label += " ($$LonerChallengeMode$$)";
        // The value is the bare name without covenant, level or tags, so it still identifies the
        // character when the label changes.
        row.value = file;
        out.push_back(row);
    }
}

bool GameClient::verifyCharName()
{
    // The tests run in a fixed order and only the first problem is reported: covenant name, then
    // an empty character name, then a name already in use. LastError is written only on failure,
    // so it means something only after a false result.
    const char* problem = nullptr;
    if (var("CovenantName").empty())
        problem = "$$ErrorCovenantNameEmpty$$";
    else if (var("playerName").empty())
        problem = "$$ErrorCharacterNameEmpty$$";
    else {
        // The name is reduced before the file is looked up, as deleteCharacter does before
        // removing files. Two typed names that reduce to the same text therefore count as the same
        // character.
        const String name = UserProfile::reduceName(var("playerName"));
        if (!name.empty() && gFileSystem && gFileSystem->fileExists("chars/" + name + ".chr", kDirUser))
            problem = "$$ErrorCharacterNameUsed$$";
    }
    if (!problem)
        return true;
    setVar("LastError", problem);
    return false;
}

void GameClient::parseCharacter()
{
    (void)var("CovenantName");
    // No stash is passed, so the reader loads the shared save itself. The character lives only for
    // this call; what remains of it are the ParsedCharacter variables.
    ReadCharacter character(var("PlayerName"));
    updateParsedCharacter(&character.player);
}

void GameClient::updateParsedCharacter(const PlayerClient* character)
{
    // The console command passes the current player straight through, and there may be none.
    if (!character)
        return;
    setParsedCharacterLevel(*character);
    updateParsedCharacterBeats(*character);
}

void GameClient::setParsedCharacterLevel(const PlayerClient& character)
{
    setVar("ParsedCharacterLevel", String::format("%d", character.getStatsBlock().get(kStatLevel)));
}

void GameClient::updateParsedCharacterBeats(const PlayerClient& character)
{
    if (!gDatabase)
        return;
    // Finds the last quest of the story by following NextQuest from the beginning quest, then
    // reports for each difficulty whether the character has that quest's solved flag.
    DatabaseEntry* quest = findStoryQuest(gDatabase->getEntryString("GameSystem", "BeginningQuest"));
    if (!quest)
        return;
    // The story's last quest; a chain that comes back on itself ends where it would repeat.
    Array<DatabaseEntry*> seen;
    // The start is entered too, so a chain leading back to it is caught. With A, B, C and then B
    // again, the walk stops with quest at C; without the list it would never end.
    seen.push_back(quest);
    while (DatabaseEntry* next = findStoryQuest(quest->getString("NextQuest"))) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end())
            break;
        seen.push_back(next);
        quest = next;
    }
    // A negative bit means there is no flag to look up, and the Beat variables then keep whatever
    // they held before.
    const int bit = quest->getInt("QuestSolvedBit");
    if (bit < 0)
        return;
    for (int d = 0; d < 4; ++d) {
        // The same quest bit has a separate flag index for each of the four difficulties. A
        // negative index is skipped, leaving that difficulty's variable untouched.
        const int flag = GameDefinitions::offsetIndex(d, bit);
        if (flag >= 0)
            setVar("ParsedCharacterBeat" + worldDifficultyLevelName(d), character.getPlayerFlag(flag) ? "1" : "0");
    }
}

void GameClient::randomPlayerName()
{
    if (!gGameDefinitions || !gNameGenerator)
        return;
    const CharacterClass* characterClass = findNamedClass(var("PlayerClass"));
    if (!characterClass)
        return;
    const uint32_t seed = RandomSystem::randomRaw(0);
    // A class without a definition counts as not male here and draws from the female name table.
    const bool male = characterClass->getDefinition() && characterClass->getDefinition()->getBool("Male");
    setVar("PlayerName", gNameGenerator->generateName(male ? "npcsMale" : "npcsFemale", seed));
}

void GameClient::deleteCharacter()
{
    const String name = UserProfile::reduceName(var("playerName"));
    // An empty name must stop here, or the paths below would consist of the folder and an
    // extension alone.
    if (name.empty() || !gFileSystem)
        return;
    for (const char* extension : {".chr", ".his", ".map", ".wld"})
        gFileSystem->removeUserFile("chars/" + name + extension, true);
    // The resume variable is cleared when it names the deleted character, so that it does not
    // point at files that are gone.
    if (var("resumeGameChar").compareNoCase(name) == 0)
        setVar("resumeGameChar", String());
}

void GameClient::deleteUserSaveAdventure()
{
    // The same folder the saves are written to.
    const String name = UserProfile::reduceName(getUserName());
    // The name comes from getUserName and not from the menu's playerName variable, so the
    // character chosen in the menu has no say in what is removed.
    if (name.empty() || !gFileSystem)
        return;
    for (const char* extension : {".map", ".chr", ".wld"})
        gFileSystem->removeUserFile("chars/" + name + extension, true);
}

// ---------------------------------------------------------------- the lists of a new game

void GameClient::getClassNames(Array<Info>& out) { buildClassList(out, true, true, true, false); }

void GameClient::getUserClassNames(Array<Info>& out) { buildClassList(out, false, true, true, true); }

void GameClient::getWorldNames(Array<Info>& out) { buildAdventureList(out, true, true, false); }

void GameClient::getUserWorldNames(Array<Info>& out) { buildAdventureList(out, false, true, true); }

void GameClient::getNumCovenantOptions(Array<Info>& out)
{
    // The random choice is always the first row, with value "0", even when there are no
    // definitions to give a range. With a minimum of 2 and a maximum of 4 the values are 0, 2, 3
    // and 4, as both ends are included.
    Info random;
    random.label = "$$NumCovenantsRandom$$";
    random.value = "0";
    out.push_back(random);
    if (!gGameDefinitions)
        return;
    for (int n = gGameDefinitions->getMinAiCovenants(); n <= gGameDefinitions->getMaxAiCovenants(); ++n) {
        Info row;
        row.label = String::format("%d $$NumCovenantsCovenants$$", n);
        row.value = String::format("%d", n);
        out.push_back(row);
    }
}

void GameClient::getAvailableQuests(Array<Info>& out)
{
    // Works on the global client, and gives an empty list unless both a selected NPC and a player
    // exist.
    const GameClient* client = gGameClient;
    const EntityClient* npc = client ? client->getSelectedNpc() : nullptr;
    const PlayerClient* player = client ? client->getPlayer() : nullptr;
    if (!npc || !player)
        return;
    for (const int32_t index : npc->getQuests()) {
        // Quests the player already has from an NPC are not offered again. An index for which the
        // client holds no quest is passed over below.
        if (player->hasQuestFromNpc(index))
            continue;
        QuestClient* quest = client->getQuest(index);
        if (!quest)
            continue;
        Info row;
        row.label = quest->getTitle(true, player->getPosition());
        // The value is the quest's index as decimal text, the same index that getQuest takes.
        row.value = String::format("%d", index);
        out.push_back(row);
    }
}

// ---------------------------------------------------------------- the story

void GameClient::updateStory(const String& userVar, const String& storyUserVar)
{
    // The lookup goes through two steps: userVar names a variable, and that variable's value names
    // the database entry. If no entry is found, the story variable keeps its old text.
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(var(userVar.c_str())) : nullptr;
    if (entry)
        setVar(storyUserVar, entry->getString("TextFile"));
}

void GameClient::playStoryVoice(const String& userVar, bool force)
{
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(var(userVar.c_str())) : nullptr;
    const int owner = getPlayerEntityNumber();
    // The old voice is stopped before any of the tests below, so moving to a story that is muted
    // or has no voice file still silences the previous one.
    if (gSoundSystem)
        gSoundSystem->stopSound(owner, kDialogSoundSlot);
    // The mute setting holds back only unforced playback; force skips it.
    if (!force && gUserVarSystem && gUserVarSystem->getBool("s_muteVoice"))
        return;
    if (!entry || entry->getString("VoiceFile").empty() || !gResourceSystem)
        return;
    // The playing channel keeps its own reference.
    ResourceHandle voice;
    gResourceSystem->request(entry->getString("VoiceFile"), voice);
    if (!voice.isValid())
        return;
    ++storyVoicesPlayed_;
    if (gSoundSystem)
        gSoundSystem->playSound(voice, owner, kDialogSoundSlot, false, Position3());
}

void GameClient::stopStoryVoice()
{
    if (!gSoundSystem)
        return;
    // The voice plays for the local player's entity once it is in a game.
    gSoundSystem->stopSound(-1, kDialogSoundSlot);
    // The owner number changes when a game starts: a voice begun in the menus belongs to -1, a
    // later one to the player's entity. Stopping just one of them could leave the other talking.
    if (getPlayerEntityNumber() != -1)
        gSoundSystem->stopSound(getPlayerEntityNumber(), kDialogSoundSlot);
}

void GameClient::selectBestAdventure(const String& worldUserVar, const String& unlockText, const String& defaultValue)
{
    // Without a profile, or when no unlock carries the prefix, the caller's default is used.
    String value = userProfile_ ? userProfile_->findLastUnlockWithPrefix(unlockText) : String();
    if (value.empty())
        value = defaultValue;
    setVar(worldUserVar, value);
}

// ---------------------------------------------------------------- music

void GameClient::setServerMusic(int entryIndex, float volume)
{
    // The database is asked only when the entry changes, while the volume is taken on every call.
    // A negative index clears the name, which lets chooseMusic fall through to the level's own
    // music.
    if (entryIndex != serverMusicEntry_) {
        serverMusicEntry_ = entryIndex;
        const DatabaseEntry* entry = gDatabase && entryIndex >= 0 ? gDatabase->getEntry(entryIndex) : nullptr;
        serverMusicName_ = entry ? entry->getString("Music") : String();
    }
    serverMusicVolume_ = volume;
}

String GameClient::chooseMusic(float& volume) const
{
    // The volume stays at 1 for every source except the server's music, which brings its own.
    volume = 1.0f;
    // With the music turned down to zero no name is chosen, so updateMusic stops the track and
    // forgets it. Turning the volume up again then starts it as new.
    if (!gSoundSystem || gSoundSystem->getVolume(kMusicVolumeKind) <= 0.0f)
        return String();
    // The first source that applies wins: the menu's music, the theme outside a game, the server's
    // music, and last the music of the player's level.
    String name = gUISystem ? gUISystem->getMenuMusic() : String();
    if (!name.empty())
        return name;
    if (!isInGame())
        return themeMusicName_;
    if (!serverMusicName_.empty()) {
        volume = serverMusicVolume_;
        return serverMusicName_;
    }
    const Position at = getPlayerPosition();
    return gWorld && gWorld->isValidLevel(at.level) ? gWorld->getLevelMusicName(at.level) : String();
}

void GameClient::updateMusic(float)
{
    if (!gSoundSystem || !gSoundSystem->isInitialized())
        return;
    float volume = 1.0f;
    const String name = chooseMusic(volume);
    // Three cases follow: a new name starts a track, the same name at most adjusts its volume, and
    // an empty name stops what was playing. Case is ignored, so a different spelling does not
    // restart the track.
    if (!name.empty() && name.compareNoCase(currentMusicName_) != 0) {
        // The name is noted before the request, so a file that fails to load is not requested
        // again on every frame.
        currentMusicName_ = name;
        if (gResourceSystem)
            gResourceSystem->request(name, musicHandle_);
        if (!musicHandle_.isValid())
            return;
        gSoundSystem->playMusic(musicHandle_, musicFadeTime_, volume);
        ++musicStarts_;
    } else if (!name.empty()) {
        // Only a change of volume reaches the sound system. If the server goes from 1.0 to 0.5,
        // one adjustment is sent; musicVolume_ then holds 0.5 and the next frame sends nothing. A
        // negative fade time counts as zero here.
        if (volume != musicVolume_)
            gSoundSystem->adjustMusic(musicFadeTime_ > 0.0f ? musicFadeTime_ : 0.0f, volume);
    } else if (!currentMusicName_.empty()) {
        gSoundSystem->stopMusic(musicFadeTime_);
        // Forgetting the name keeps the stop from being repeated each frame and lets the same
        // track start again later.
        currentMusicName_.clear();
    }
    musicVolume_ = volume;
}

// ---------------------------------------------------------------- the fake player

void GameClient::buildFakePlayer()
{
    if (player_)
        return;
    player_ = std::make_unique<PlayerClient>();
    // This mark is what updateFakePlayer and deleteFakePlayer go by to leave a real player alone.
    player_->setFake(true);
    if (gGameDefinitions)
        player_->setClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassFake"));
    player_->refreshSkills();
}

void GameClient::updateFakePlayer()
{
    if (!player_ || !player_->isFake() || !userProfile_)
        return;
    Stats& stats = *player_->getStats();
    // The copy stops at the shorter of the two ranges: with 100 stats in the player and 80 in the
    // profile, only 0 to 79 would be written. The skills are refreshed afterwards, once all the
    // new values are in place.
    for (int i = 0; i < stats.getCount() && i < UserProfile::kStatCount; ++i)
        stats.set(i, userProfile_->getStat(i));
    player_->refreshSkills();
}

void GameClient::deleteFakePlayer()
{
    // A real player survives this call, so it can be run whether or not a game has begun.
    if (player_ && player_->isFake())
        player_.reset();
}
