/*
 * Keeps a user's lasting progress (unlocked names, stats, won adventures, kills and deaths) and
 * moves it to and from a versioned binary file in the user folder. load reads into a separate
 * profile and takes its contents over only when the whole file was accepted, then adds the names
 * that the won adventures unlock. recordWin and buySkillLevel change the stats and save at once,
 * while kills and deaths are only counted in memory until the next save. Files hold database
 * entries by name, and memory holds them by pointer or index, so reading looks each name up again
 * and drops those no longer found.
 */
#include "client/UserProfile.h"

#include "client/GameClient.h"
#include "client/SkillClient.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillBase.h"
#include "game/enums/NameTables.h"

namespace {

// The enum values are used directly as indexes into blocks sized by the class's own constants, so
// a stat added to an enum must also raise the constant.
static_assert(UserProfile::kStatCount == kCharacterStatNum);
static_assert(UserProfile::kFunStatCount == kCharacterFunStatCount);

// What each older version lacks or holds in another form.
constexpr int kFirstVersionWithAdventures = 42;
// Adventure records older than this carry one integer where the four stat blocks stand later; read
// skips it.
constexpr int kFirstVersionWithAdventureStats = 44;
constexpr int kFirstVersionWithClasses = 45;
constexpr int kFirstVersionWithLongFunBlocks = 46;
constexpr int kFirstVersionWithStats = 48;
constexpr int kFirstVersionWithDifficulty = 49;
constexpr int kFirstVersionWithCountedBlocks = 50;
constexpr int kFirstVersionWithKills = 51;
// Fun blocks have no stored length before version 50, so read must know it: 25 values in versions
// 44 and 45, 28 in 46 to 49.
constexpr int kShortFunBlock = 25;
constexpr int kLongFunBlock = 28;

// Far above what a user gathers; a larger count is a damaged file.
constexpr int kMaxNames = 65536;
constexpr int kMaxRecords = 65536;

// Without a variable system the result is empty, which create and verifyNewName treat like a
// missing name.
String userVar(const char* name) { return gUserVarSystem ? gUserVarSystem->getString(name) : String(); }

void setLastError(const char* key)
{
    if (gUserVarSystem)
        gUserVarSystem->setString("LastError", key);
}

// A record count read before its records, each of at least minBytes.
bool readRecordCount(PackedData& stream, int minBytes, int cap, int& count)
{
    // The count comes from the file and drives loops and a reserve, so it is checked for sign, cap
    // and the stream's own read check before a caller uses it.
    count = stream.readInt(32);
    return !stream.isBad() && count >= 0 && count <= cap && stream.checkReadCount(count, 8 * minBytes, minBytes);
}

// Linear search by database index; -1 means there is no record yet.
template <class Record>
int findRecord(const Array<std::unique_ptr<Record>>& records, int entryIndex)
{
    for (int i = 0; i < records.count(); ++i)
        if (records[static_cast<size_t>(i)]->entryIndex == entryIndex)
            return i;
    return -1;
}

// Adds one to the record of this entry and creates the record on its first use, so each index has
// at most one record made here.
template <class Record>
void countRecord(Array<std::unique_ptr<Record>>& records, int entryIndex)
{
    int i = findRecord(records, entryIndex);
    if (i < 0) {
        records.push_back(std::make_unique<Record>());
        records.back()->entryIndex = entryIndex;
        i = records.count() - 1;
    }
    Record& record = *records[static_cast<size_t>(i)];
    // Stops at the largest value, because one more step would overflow a signed integer.
    if (record.count < INT32_MAX)
        ++record.count;
}

template <class Record>
void writeRecords(PackedData& stream, const Array<std::unique_ptr<Record>>& records)
{
    // The count covers every record, so one whose entry is gone must still be written, with an
    // empty name, or the reader would take later bytes for records.
    stream.writeInt(records.count(), 32);
    for (const auto& record : records) {
        const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(record->entryIndex) : nullptr;
        stream.writeString(entry ? entry->getName() : String());
        stream.writeInt(record->count, 32);
    }
}

// Records whose archetype the database no longer has are read and dropped.
template <class Record>
bool readRecords(PackedData& stream, Array<std::unique_ptr<Record>>& records)
{
    int count = 0;
    // The smallest record is one byte for the string and four for the 32-bit count.
    if (!readRecordCount(stream, 1 + 4, kMaxRecords, count))
        return false;
    String name;
    for (int i = 0; i < count; ++i) {
        stream.readString(name);
        // Both fields are taken off the stream before the lookup may skip the record; otherwise
        // the next name would be read from the middle of this one.
        const int32_t n = stream.readInt(32);
        if (stream.isBad())
            return false;
        const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
        if (!entry)
            continue;
        records.push_back(std::make_unique<Record>());
        records.back()->entryIndex = entry->getIndex();
        records.back()->count = n;
    }
    return true;
}

// Picks one of an adventure's four blocks. The stat index passed along with it must belong to the
// same kind, as the character and fun blocks number their stats separately.
const Stats& selectBlock(const AdventureData& a, bool maximum, bool characterBlock)
{
    if (characterBlock)
        return maximum ? a.maxStats : a.minStats;
    return maximum ? a.maxFunStats : a.minFunStats;
}

// Only the first letter counts: B is bronze, S is silver and anything else is gold. Without game
// definitions each trophy is worth 0.
int trophyPointsOf(const char* trophy)
{
    if (!gGameDefinitions)
        return 0;
    if (trophy[0] == 'B')
        return gGameDefinitions->getBronzeTrophyPoints();
    if (trophy[0] == 'S')
        return gGameDefinitions->getSilverTrophyPoints();
    return gGameDefinitions->getGoldTrophyPoints();
}

} // namespace

// Blocks get their full size here because records from versions before 44 bring no stats, yet are
// still queried by index later.
AdventureData::AdventureData()
{
    minStats.resize(UserProfile::kStatCount);
    maxStats.resize(UserProfile::kStatCount);
    minFunStats.resize(UserProfile::kFunStatCount);
    maxFunStats.resize(UserProfile::kFunStatCount);
}

UserProfile::UserProfile() { stats_.resize(kStatCount); }

UserProfile::~UserProfile() { clear(); }

// Turns typed text into a bare file name: folders go first, then leading dots, then the extension.
// ".bob" becomes "bob", and a name made only of dots becomes empty, which callers must take as no
// name.
String UserProfile::reduceName(const String& name)
{
    const String file = FileSystem::stripDirectories(name);
    // A leading dot would hide the file, and ".." would name the folder above.
    const size_t first = file.find_first_not_of('.');
    if (first == std::string::npos)
        return String();
    String reduced(file.substr(first));
    FileSystem::removeExtension(reduced);
    return reduced;
}

// Expects a name that has been through reduceName; a folder left in it would lead to another place
// than the chars folder.
String UserProfile::pathOf(const String& reducedName) { return "chars/" + reducedName + ".usr"; }

// Sets up the names and the difficulty in memory only. It neither writes a file nor looks for an
// existing one; verifyNewName makes that check.
bool UserProfile::create()
{
    const String reduced = reduceName(userVar("NewUserName"));
    if (reduced.empty())
        return false;
    name_ = reduced;
    storedName_ = reduced;
    difficulty_ = worldDifficultyLevelFromName(userVar("UserDifficultyLevel"));
    return true;
}

// Reduces the name just as create does, so the file tested is the one a later save would write.
// The profile itself is not changed; the cause of a refusal goes to the LastError variable as a
// text key.
bool UserProfile::verifyNewName()
{
    const String reduced = reduceName(userVar("NewUserName"));
    if (reduced.empty()) {
        setLastError("$$ErrorUserNameEmpty$$");
        return false;
    }
    if (gFileSystem && gFileSystem->fileExists(pathOf(reduced), kDirUser)) {
        setLastError("$$ErrorUserNameUsed$$");
        return false;
    }
    return true;
}

bool UserProfile::load(const String& name)
{
    // An empty argument means the user named by the UserName variable.
    const String reduced = reduceName(name.empty() ? userVar("UserName") : name);
    if (reduced.empty() || !gFileSystem)
        return false;
    const String path = pathOf(reduced);
    std::vector<char> bytes;
    if (!gFileSystem->readFile(path, bytes, kDirUser)) {
        // A missing file is no user yet; one that is there and does not read is damaged.
        if (gFileSystem->fileExists(path, kDirUser))
            reportError("Couldn't load user profile %s: the file is empty or cannot be read\n", path.c_str());
        return false;
    }
    // Tested before the size is narrowed to int for the stream below.
    if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
        reportError("Couldn't load user profile %s: the file is larger than any profile\n", path.c_str());
        return false;
    }
    PackedData stream;
    // The refusal's one line names the cause.
    stream.setQuiet(true);
    stream.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
    // The bytes were just written into the stream, so reading has to be set back to the first one.
    stream.rewind();
    // A refused file may leave a half-filled profile behind. Reading into a separate object keeps
    // the current user's data whole in that case.
    UserProfile fresh;
    if (!fresh.read(stream)) {
        reportError("Couldn't load user profile %s: %s\n", path.c_str(), fresh.readProblem_.c_str());
        return false;
    }
    // read fills only the stored name. The name used for the path comes from the file that was
    // opened; left empty, it would make save refuse.
    fresh.name_ = reduced;
    takeFrom(fresh);
    // Must follow takeFrom, since it walks the adventures just taken over. Names an adventure's
    // entry lists but the file lacks are added and count as fresh.
    applyWinUnlocks();
    return true;
}

// Moves the lists out of the other profile, which is not to be used for its contents afterwards.
void UserProfile::takeFrom(UserProfile& other)
{
    // The fresh names live only in memory and stay.
    name_ = std::move(other.name_);
    storedName_ = std::move(other.storedName_);
    difficulty_ = other.difficulty_;
    unlocked_ = std::move(other.unlocked_);
    stats_ = other.stats_;
    adventures_ = std::move(other.adventures_);
    kills_ = std::move(other.kills_);
    deaths_ = std::move(other.deaths_);
    readProblem_.clear();
}

// Expects a newly made profile: adventures, kills and deaths are appended to what is there, and a
// false return leaves the part read so far. The order of the reads is the file format and must
// match write for the newest version. On failure readProblem_ holds the cause for load to report.
bool UserProfile::read(PackedData& stream)
{
    readProblem_.clear();
    // Keeps a cause that is already set and otherwise names the byte reached, so it must be called
    // before anything else is read.
    auto damaged = [&]() {
        if (readProblem_.empty())
            readProblem_ =
                String::format("damaged or cut short at byte %d of %d", stream.getBytePosition(), stream.getSize());
        return false;
    };
    auto refuse = [&](const char* cause) {
        readProblem_ = cause;
        return false;
    };
    const int version = stream.readInt(32);
    if (stream.isBad())
        return damaged();
    // Nothing past the version can be interpreted without knowing the layout, so an unknown one
    // ends the read here.
    if (version < kOldestVersion || version > kSaveVersion)
        return refuse("a save version this build does not read");
    storedName_ = stream.readString();
    // Files from before version 49 hold no difficulty and get Champion; no bytes may be consumed
    // for them.
    difficulty_ = version >= kFirstVersionWithDifficulty ? stream.readInt(32) : kWorldDifficultyLevelChampion;
    if (stream.isBad())
        return damaged();
    if (difficulty_ < 0 || difficulty_ >= kWorldDifficultyLevelCount)
        return refuse("a difficulty out of range");
    int count = 0;
    if (!readRecordCount(stream, 1, kMaxNames, count))
        return damaged();
    unlocked_.clear();
    unlocked_.reserve(static_cast<size_t>(count));
    // A stream that runs out ends the loop early, and the check after the stats then refuses the
    // file.
    for (int i = 0; i < count && !stream.isBad(); ++i)
        unlocked_.push_back(stream.readString());
    // From version 50 a block carries its own length; versions 48 and 49 hold exactly kStatCount
    // values. Older files have no block here, and the stats stay as constructed.
    if (version >= kFirstVersionWithCountedBlocks)
        stats_.readCounted(stream);
    else if (version >= kFirstVersionWithStats)
        stats_.read(stream, kStatCount);
    if (stream.isBad())
        return damaged();

    if (version >= kFirstVersionWithAdventures) {
        if (!readRecordCount(stream, 1, kMaxRecords, count))
            return damaged();
        // Matters only for versions 44 to 49. Version 45 gives 25 and version 46 gives 28; a wrong
        // length would shift every later field.
        const int funValues = version < kFirstVersionWithLongFunBlocks ? kShortFunBlock : kLongFunBlock;
        for (int i = 0; i < count; ++i) {
            auto record = std::make_unique<AdventureData>();
            const String name = stream.readString();
            if (version < kFirstVersionWithAdventureStats) {
                stream.readInt(32);
            } else if (version >= kFirstVersionWithCountedBlocks) {
                record->minStats.readCounted(stream);
                record->maxStats.readCounted(stream);
                record->minFunStats.readCounted(stream);
                record->maxFunStats.readCounted(stream);
            } else {
                // The fixed-length layout has the same block order as the counted one: minimum
                // before maximum, character stats before fun stats.
                record->minStats.read(stream, kStatCount);
                record->maxStats.read(stream, kStatCount);
                record->minFunStats.read(stream, funValues);
                record->maxFunStats.read(stream, funValues);
            }
            if (version >= kFirstVersionWithClasses) {
                int classes = 0;
                if (!readRecordCount(stream, 1, kMaxNames, classes))
                    return damaged();
                for (int c = 0; c < classes && !stream.isBad(); ++c)
                    record->classes.push_back(stream.readString());
            }
            if (stream.isBad())
                return damaged();
            // The lookup waits until the record's last byte is read. An adventure the database
            // lacks is then dropped without disturbing the next one.
            record->entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
            if (record->entry)
                adventures_.push_back(std::move(record));
        }
    }
    // Kills are read before deaths, as write puts them; the second read is not tried when the
    // first fails.
    if (version >= kFirstVersionWithKills && (!readRecords(stream, kills_) || !readRecords(stream, deaths_)))
        return damaged();
    if (stream.isBad())
        return damaged();
    // Every field may have read well and the layout still be wrong, so leftover bytes refuse the
    // file too.
    if (stream.getBytePosition() != stream.getSize())
        return refuse("bytes after the profile's last record");
    return true;
}

// Writes only the newest layout, whatever version was loaded. A field added or moved here needs a
// higher kSaveVersion and a matching branch in read, or existing files would be misread.
void UserProfile::write(PackedData& stream) const
{
    stream.writeInt(kSaveVersion, 32);
    stream.writeString(storedName_);
    stream.writeInt(difficulty_, 32);
    stream.writeStringArray(unlocked_);
    stats_.writeCounted(stream);
    stream.writeInt(adventures_.count(), 32);
    for (const auto& a : adventures_) {
        // The count above includes this record, so it is written even without an entry, under an
        // empty name.
        stream.writeString(a->entry ? a->entry->getName() : String());
        a->minStats.writeCounted(stream);
        a->maxStats.writeCounted(stream);
        a->minFunStats.writeCounted(stream);
        a->maxFunStats.writeCounted(stream);
        stream.writeStringArray(a->classes);
    }
    writeRecords(stream, kills_);
    writeRecords(stream, deaths_);
}

// The whole profile is built in memory first and handed over in one atomic write, so a failed save
// does not leave a half-written file in place of the old one.
bool UserProfile::save() const
{
    if (name_.empty() || !gFileSystem) {
        reportWarning("A user profile without a name is not saved\n");
        return false;
    }
    PackedData stream;
    write(stream);
    return gFileSystem->writeFileAtomic(pathOf(name_), kDirUser, stream.getData(), stream.getSize());
}

// Empties the lists only; names, difficulty, stats and fresh unlocks stay as they are.
void UserProfile::clear()
{
    unlocked_.clear();
    adventures_.clear();
    kills_.clear();
    deaths_.clear();
}

// ---------------------------------------------------------------- unlocked names

bool UserProfile::isUnlocked(const String& name) const
{
    return std::any_of(unlocked_.begin(), unlocked_.end(), [&](const String& u) { return u.compareNoCase(name) == 0; });
}

void UserProfile::unlock(const String& name)
{
    // Only a name that was not there before becomes fresh, so unlocking it again does not announce
    // it twice.
    if (unlocked_.push_backUnique(name))
        freshUnlocks_.push_back(name);
}

void UserProfile::lock(const String& name) { unlocked_.remove(name); }

bool UserProfile::isFreshUnlock(const String& name) const
{
    return std::any_of(freshUnlocks_.begin(), freshUnlocks_.end(),
                       [&](const String& u) { return u.compareNoCase(name) == 0; });
}

// Matches a part of a name and respects case, unlike isFreshUnlock, which wants the whole name in
// either case.
bool UserProfile::freshUnlocksContain(const String& text) const
{
    return std::any_of(freshUnlocks_.begin(), freshUnlocks_.end(),
                       [&](const String& u) { return u.find(text) != std::string::npos; });
}

String UserProfile::findLastUnlockWithPrefix(const String& prefix) const
{
    // Names are appended as they are unlocked, so walking from the end finds the latest. With
    // Hat1, Coat, Hat2 and the prefix "hat" the result is Hat2; no match gives an empty string.
    for (int i = unlocked_.count() - 1; i >= 0; --i) {
        const String& name = unlocked_[static_cast<size_t>(i)];
        if (name.length() >= prefix.length() && strncasecmp(name.c_str(), prefix.c_str(), prefix.length()) == 0)
            return name;
    }
    return String();
}

// Can be run again after each load or win, since unlock ignores names the profile already has.
void UserProfile::applyWinUnlocks()
{
    static const DatabaseKey kUnlockOnWin("UnlockOnWin");
    Array<String> names;
    for (const auto& a : adventures_) {
        if (!a->entry)
            continue;
        a->entry->getStringValues(kUnlockOnWin, names);
        for (const String& name : names)
            unlock(name);
    }
}

// ---------------------------------------------------------------- stats

bool UserProfile::buySkillLevel(const SkillBase& skill)
{
    // Stat 0 is a skill without a level of its own to buy.
    const int s = skill.getSkillStat();
    if (s <= 0)
        return false;
    // The cost depends on the level held now. With level 2, a cost of 3 and 5 points left, the
    // user ends at level 3 with 2 points.
    const int cost = skill.getCostForLevel(stats_.get(s));
    if (cost > stats_.get(kCharacterStatSkillPointsLeft))
        return false;
    // Both changes come after the point check and before the save, so the file never gets the
    // level without its payment.
    stats_.addCapped(s, 1, 0);
    stats_.subtractFloored(kCharacterStatSkillPointsLeft, cost, 0);
    save();
    return true;
}

// Buys through the client's player, and only while that player is a fake one. The player is used
// just to find the skill; level and points change in the profile.
bool UserProfile::buySkillLevel(int tree, int skill)
{
    const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    if (!player || !player->isFake())
        return false;
    const SkillClient* s = player->getSkill(tree, skill);
    if (!s || !buySkillLevel(*s))
        return false;
    // Runs after a successful purchase, when the profile's stats already hold the new level.
    if (gCommandSystem)
        gCommandSystem->execute("updateFakePlayer", true, CommandSource::Program);
    return true;
}

// Appends one piece of text for each fresh name, worded by the type of its entry. The list is not
// emptied, so a second call gives the same text.
void UserProfile::awardUnlocks(String& text) const
{
    if (freshUnlocks_.empty()) {
        text += "$$NoNewUnlocks$$\n";
        return;
    }
    for (const String& name : freshUnlocks_) {
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
        // A name not found by the plain lookup is tried once more as an Unlock entry; one that
        // still names nothing is passed over.
        if (!entry && gDatabase)
            entry = gDatabase->findEntry(name, "Unlock");
        if (!entry)
            continue;
        switch (entry->getType()) {
        case kDatabaseEntryTypeMonsterArchetype:
            text += Translation::makeToken("BeastiaryEntryUnlock", "%s", entry->getString("ArchetypeName").c_str());
            text += "\n";
            break;
        case kDatabaseEntryTypeAdventure:
            text += Translation::makeToken("NextAdventureUnlock", "%s", entry->getString("Name").c_str());
            text += "\n";
            break;
        case kDatabaseEntryTypeUnlock: {
            const String& unlockName = entry->getString("UnlockName");
            if (unlockName.containsNoCase("award"))
                text += Translation::makeToken("AwardUnlock", "%s", unlockName.c_str());
            text += "\n";
            break;
        }
        case kDatabaseEntryTypeClass:
            text += Translation::makeToken("ClassUnlock", "%s %s", entry->getString("PlayerName").c_str(),
                                           entry->getString("Name").c_str());
            text += "\n";
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- adventures

int UserProfile::getAdventureStat(int adventure, int stat, bool maximum, bool characterBlock) const
{
    const AdventureData* a = getAdventure(adventure);
    return a ? selectBlock(*a, maximum, characterBlock).get(stat) : 0;
}

// For maximum it is the highest of the maxima, otherwise the lowest of the minima: minima of 4 and
// 2 give 2. Without records the result is -1, which callers must not take for a real value.
int UserProfile::getBestAdventureStat(int stat, bool maximum, bool characterBlock) const
{
    int best = -1;
    for (const auto& a : adventures_) {
        const int v = selectBlock(*a, maximum, characterBlock).get(stat);
        if (best == -1 || (maximum ? v > best : v < best))
            best = v;
    }
    return best;
}

int UserProfile::getTotalAdventureStat(int stat, bool maximum, bool characterBlock) const
{
    // Summed in 64 bits and clamped at the end: two adventures with 2000000000 each give
    // 2147483647 instead of a wrapped negative number.
    int64_t total = 0;
    for (const auto& a : adventures_)
        total += selectBlock(*a, maximum, characterBlock).get(stat);
    return static_cast<int>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int UserProfile::findAdventureIndex(const DatabaseEntry* entry) const
{
    if (!entry)
        return -1;
    // Compares pointers, which works because records keep the entry pointer the database handed
    // out.
    for (int i = 0; i < adventures_.count(); ++i)
        if (adventures_[static_cast<size_t>(i)]->entry == entry)
            return i;
    return -1;
}

// The record stays owned by adventures_, and the pointer ends with it, for instance at clear or
// the next load.
AdventureData* UserProfile::findAdventureData(const DatabaseEntry* entry) const
{
    const int i = findAdventureIndex(entry);
    return i >= 0 ? adventures_[static_cast<size_t>(i)].get() : nullptr;
}

int UserProfile::findAdventureIndexByName(const String& name) const
{
    return gDatabase ? findAdventureIndex(gDatabase->findEntry(name)) : -1;
}

bool UserProfile::hasWonAdventureWithClass(int adventure, const String& className) const
{
    const AdventureData* a = getAdventure(adventure);
    return a && std::any_of(a->classes.begin(), a->classes.end(),
                            [&](const String& c) { return c.compareNoCase(className) == 0; });
}

// Tells whether the best score lies in this trophy's own band, not merely above its minimum. An
// unknown adventure has no trophy.
bool UserProfile::getTrophyScore(int adventure, const String& trophy, const String& nextTrophy) const
{
    const AdventureData* a = getAdventure(adventure);
    if (!a || !a->entry)
        return false;
    const int score = a->maxStats.get(kCharacterStatScore);
    const int low = a->entry->getInt(trophy + "TrophyMinScore", 0);
    // The band ends one point below the next trophy. With bronze at 100 and silver at 200 it runs
    // from 100 to 199, so 200 is no longer bronze. With no next trophy, or no minimum for it, high
    // is 0 or -1 and the band is open at the top.
    const int high = nextTrophy.empty() ? 0 : a->entry->getInt(nextTrophy + "TrophyMinScore", 0) - 1;
    if (score < low)
        return false;
    return !(high > 0 && score > high);
}

bool UserProfile::getTrophyScore(const String& adventure, const String& trophy, const String& nextTrophy) const
{
    return getTrophyScore(findAdventureIndexByName(adventure), trophy, nextTrophy);
}

// Gives the points of the one band the score falls in, without adding those of lower trophies; no
// trophy or no record gives 0.
int UserProfile::getTrophyPoints(const String& adventure) const
{
    const int i = findAdventureIndexByName(adventure);
    if (getTrophyScore(i, "Bronze", "Silver"))
        return trophyPointsOf("Bronze");
    if (getTrophyScore(i, "Silver", "Gold"))
        return trophyPointsOf("Silver");
    if (getTrophyScore(i, "Gold", String()))
        return trophyPointsOf("Gold");
    return 0;
}

// Only wins of adventures the database marks as official are recorded. Names listed under
// UnlockOnWin are not added here; applyWinUnlocks does that.
void UserProfile::recordWin(const String& adventure, const Stats& characterStats, const Stats& funStats,
                            const SimpleData* characterClass)
{
    static const DatabaseKey kOfficialAdventure("OfficialAdventure");
    static const DatabaseKey kOfficialClass("OfficialClass");
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(adventure) : nullptr;
    if (!entry || !entry->getBool(kOfficialAdventure))
        return;
    // Must be taken before the record changes, as the award below is the difference. A first win
    // starts from 0.
    const int before = getTrophyPoints(adventure);
    AdventureData* record = findAdventureData(entry);
    if (!record) {
        adventures_.push_back(std::make_unique<AdventureData>());
        record = adventures_.back().get();
        record->entry = entry;
        // The first win is both minimum and maximum. Merging it into the new record's own blocks
        // would let their initial values stand as minima.
        record->minStats = characterStats;
        record->maxStats = characterStats;
        record->minFunStats = funStats;
        record->maxFunStats = funStats;
    } else {
        // Each stat is merged by itself, so the minima and maxima may come from different wins.
        for (int i = 0; i < kStatCount; ++i) {
            const int v = characterStats.get(i);
            record->minStats.set(i, std::min(record->minStats.get(i), v));
            record->maxStats.set(i, std::max(record->maxStats.get(i), v));
        }
        for (int i = 0; i < kFunStatCount; ++i) {
            const int v = funStats.get(i);
            record->minFunStats.set(i, std::min(record->minFunStats.get(i), v));
            record->maxFunStats.set(i, std::max(record->maxFunStats.get(i), v));
        }
    }
    if (characterClass && characterClass->getDefinition() && characterClass->getDefinition()->getBool(kOfficialClass))
        record->classes.push_backUnique(characterClass->getName());
    // Pays only for improvement. With bronze worth 1 and silver 3, a bronze win gives 1 point, a
    // later silver win 2 more, and another win without a better trophy nothing.
    const int after = getTrophyPoints(adventure);
    if (after - before > 0)
        stats_.add(kCharacterStatSkillPointsLeft, after - before);
    save();
}

// ---------------------------------------------------------------- kills and deaths

DatabaseEntry* UserProfile::resolveArchetypeEntry(int entryIndex)
{
    static const DatabaseKey kBaseMonsterType("BaseMonsterType");
    static const DatabaseKey kArchetype("Archetype");
    if (!gDatabase)
        return nullptr;
    DatabaseEntry* entry = gDatabase->getEntry(entryIndex);
    if (!entry)
        return nullptr;
    // A variant names its base monster, and the archetype is then read from the base, so variants
    // of one monster lead to the same entry. A base that cannot be found ends the search with
    // null.
    const String& base = entry->getString(kBaseMonsterType);
    if (!base.empty()) {
        entry = gDatabase->findEntry(base);
        if (!entry)
            return nullptr;
    }
    return gDatabase->findEntry(entry->getString(kArchetype));
}

// Chooses the index to count under: the archetype's where one is found, else the entry's own, and
// -1 when the index names no entry.
int UserProfile::countedIndex(int entryIndex)
{
    if (const DatabaseEntry* archetype = resolveArchetypeEntry(entryIndex))
        return archetype->getIndex();
    // A server's index naming nothing would only grow the lists.
    return gDatabase && gDatabase->getEntry(entryIndex) ? entryIndex : -1;
}

// Called per kill and does not save; the count reaches the file with the next save of the profile.
void UserProfile::recordKill(int entryIndex)
{
    const int index = countedIndex(entryIndex);
    if (index >= 0)
        countRecord(kills_, index);
}

void UserProfile::recordDeath(int entryIndex)
{
    const int index = countedIndex(entryIndex);
    if (index >= 0)
        countRecord(deaths_, index);
}

// Wants an index as countedIndex gives it. A variant's own index finds nothing when its kills were
// counted under the archetype.
int UserProfile::findKillIndex(int entryIndex) const { return findRecord(kills_, entryIndex); }

int UserProfile::findDeathIndex(int entryIndex) const { return findRecord(deaths_, entryIndex); }

int UserProfile::getKillCount(const String& archetypeName) const
{
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(archetypeName) : nullptr;
    // An unknown name and an archetype never killed both end as 0.
    const int i = entry ? findKillIndex(entry->getIndex()) : -1;
    return i >= 0 ? kills_[static_cast<size_t>(i)]->count : 0;
}

// Mirrors getKillCount on the deaths list, with the same 0 for an unknown name.
int UserProfile::getDeathCount(const String& archetypeName) const
{
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(archetypeName) : nullptr;
    const int i = entry ? findDeathIndex(entry->getIndex()) : -1;
    return i >= 0 ? deaths_[static_cast<size_t>(i)]->count : 0;
}
