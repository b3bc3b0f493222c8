/*
 * Loads a covenant's diplomacy and starting settings from its database entry and answers questions
 * from them: chances, relation changes, starting amounts, names and texts. readDefinition expands
 * a key list in which the kind given for a key selects both its Keys type and its read function,
 * so those two sets of names must stay in step. The getters leave the loaded values alone, but
 * those that use randomIn may answer differently on each call. Several also scale or cap by
 * gGameDefinitions and have a fixed fallback while it is null. The text functions go from covenant
 * to definition to entry and pick a line at random.
 */
#include "game/defs/CovenantDefinition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"

// ---------------------------------------------------------------------------
// Chance lines

ChanceLine ChanceLine::through(float startX, float startY, float endX, float endY)
{
    // A line from (0, 100) to (50, 0) gets slope (100 - 0) / (0 - 50) = -2 and intercept 100, so
    // relation 25 yields 50. Equal X values would divide by zero, so such a line keeps its default
    // members.
    ChanceLine line;
    if (startX == endX)
        return line;
    line.slope = (startY - endY) / (startX - endX);
    line.intercept = startY - line.slope * startX;
    return line;
}

// Only the relation is clamped, not the result: the line with slope -2 and intercept 100 gives -20
// at relation 60.
float ChanceLine::at(float relation) const { return slope * std::clamp(relation, 0.0f, 100.0f) + intercept; }

// ---------------------------------------------------------------------------
// Loading

namespace {

// The keys of each kind, spelled and hashed once per program run.
using KeysText = DatabaseKey;
using KeysFloat = DatabaseKey;
using KeysInt = DatabaseKey;
using KeysTime = DatabaseKey;
using KeysColor = DatabaseKey;
using KeysNames = DatabaseKey;
using KeysEntries = DatabaseKey;
using KeysFirstFloats = DatabaseKey;
using KeysFirstNames = DatabaseKey;

// readFamily puts the value of key i into slot i, and the getters index by enum value, so the
// names handed to a family must follow the order of their enum.
struct KeysLevel : KeyFamily {
    explicit KeysLevel(const char* prefix)
        : KeyFamily(prefix, gCovenantDifficultyLevelNames, kCovenantDifficultyLevelCount)
    {
    }
};
struct KeysTreaty : KeyFamily {
    explicit KeysTreaty(const char* prefix) : KeyFamily(prefix, gCovenantTreatyTable) {}
};
struct KeysRoute : KeyFamily {
    explicit KeysRoute(const char* prefix) : KeyFamily(prefix, gTradeRouteTable) {}
};
// One prefix yields the four keys of a line, so a prefix of "Raid" would read RaidStartX,
// RaidStartY, RaidEndX and RaidEndY.
struct KeysLine {
    DatabaseKey startX, startY, endX, endY;
    explicit KeysLine(const String& prefix)
        : startX(prefix + "StartX"), startY(prefix + "StartY"), endX(prefix + "EndX"), endY(prefix + "EndY")
    {
    }
};

using entry_read::readText;
using entry_read::readFloat;
using entry_read::readInt;

Time readTime(const DatabaseEntry& e, const DatabaseKey& k)
{
    Time t;
    t.set(0, 0, e.getInt(k, 0), 0.0f);
    return t;
}

ColorType readColor(const DatabaseEntry& e, const DatabaseKey& k) { return colorTypeFromName(e.getString(k)); }

template <size_t N>
std::array<float, N> readFamily(const DatabaseEntry& e, const KeyFamily& keys)
{
    // The braces zero the array, so slots without a key stay 0. The loop is bounded by both the
    // key count and N, so a longer name table cannot write past the end.
    std::array<float, N> values{};
    for (int i = 0; i < keys.count() && static_cast<size_t>(i) < N; ++i)
        values[static_cast<size_t>(i)] = e.getFloat(keys[i], 0.0f);
    return values;
}

CovenantDefinition::FieldLevel readLevel(const DatabaseEntry& e, const KeysLevel& k)
{
    return readFamily<kCovenantDifficultyLevelCount>(e, k);
}
CovenantDefinition::FieldTreaty readTreaty(const DatabaseEntry& e, const KeysTreaty& k)
{
    return readFamily<kCovenantTreatyCount>(e, k);
}
CovenantDefinition::FieldRoute readRoute(const DatabaseEntry& e, const KeysRoute& k)
{
    return readFamily<kTradeRouteCount>(e, k);
}

ChanceLine readLine(const DatabaseEntry& e, const KeysLine& k)
{
    return ChanceLine::through(e.getFloat(k.startX, 0.0f), e.getFloat(k.startY, 0.0f), e.getFloat(k.endX, 0.0f),
                               e.getFloat(k.endY, 0.0f));
}

Array<String> readNames(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<String> values;
    e.getStringValues(k, values, true, false);
    return values;
}

// A name that finds no entry keeps its place as null.
Array<DatabaseEntry*> readEntries(const DatabaseEntry& e, const DatabaseKey& k)
{
    // Keeping the nulls means position i here still matches name i in the entry, but users of the
    // list must test each element.
    Array<DatabaseEntry*> entries;
    for (const String& name : readNames(e, k))
        entries.push_back(gDatabase ? gDatabase->findEntry(name) : nullptr);
    return entries;
}

Array<float> readFirstFloats(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<float> values;
    e.getFloatValues(k, values, true, true);
    return values;
}

Array<String> readFirstNames(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<String> values;
    e.getStringValues(k, values, true, true);
    return values;
}

template <size_t N>
float elementAt(const std::array<float, N>& values, int i)
{
    // Treaties, route sizes and difficulty levels arrive as plain ints, so a value outside the
    // table reads as 0 instead of memory beyond the array.
    return i >= 0 && static_cast<size_t>(i) < N ? values[static_cast<size_t>(i)] : 0.0f;
}

float randomIn(float min, float max) { return RandomSystem::randomRange(min, max, 0); }

} // namespace

// A null entry leaves the values loaded earlier untouched.
void CovenantDefinition::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
// Pasting the kind Float gives KeysFloat and readFloat, which is why even plain keys have an alias
// per kind. The static object is built on the first pass and shared by all definitions, and the
// braces give each expansion its own scope so that the repeated name keys does not clash. A new
// kind needs both a Keys type and a read function.
#define GV_COVENANT_READ(kind, member, key) \
    { \
        static const Keys##kind keys(#key); \
        member = read##kind(*entry, keys); \
    }
    GV_COVENANT_DEFINITION_KEYS(GV_COVENANT_READ)
#undef GV_COVENANT_READ
}

// ---------------------------------------------------------------------------
// Getters

#define GV_COVENANT_RANGE_DEFINITION(getter, minMember, maxMember) \
    float CovenantDefinition::get##getter() const { return randomIn(minMember, maxMember); }
// Each entry of the list becomes one getter that draws anew between its two members on every call,
// so a caller that needs a stable value must store it.
GV_COVENANT_RANDOM_RANGES(GV_COVENANT_RANGE_DEFINITION)
#undef GV_COVENANT_RANGE_DEFINITION

float CovenantDefinition::getRelationChangeDemand(bool randomise) const
{
    // Without randomise the answer is the middle of the range and repeatable: -10 to -4 gives -7.
    if (randomise)
        return randomIn(relationChangeMinDemand, relationChangeMaxDemand);
    return (relationChangeMinDemand + relationChangeMaxDemand) * 0.5f;
}

float CovenantDefinition::getClassChance(int) const { return 0.0f; }

float CovenantDefinition::getRelationStartRaid(int difficultyLevel) const
{
    return elementAt(relationStartRaid, difficultyLevel);
}

float CovenantDefinition::getRelationForPeaceTreaty(int difficultyLevel) const
{
    return elementAt(relationForPeaceTreaty, difficultyLevel);
}

float CovenantDefinition::getRelationChangeCancelledTreaty(int treaty) const
{
    return elementAt(relationChangeCancelledTreaty, treaty);
}

float CovenantDefinition::getRelationChangeCancelledTradeRoute(int routeSize) const
{
    return elementAt(relationChangeCancelledTradeRoute, routeSize);
}

float CovenantDefinition::getRelationForTradeRoute(int routeSize) const
{
    return elementAt(relationForTradeRoute, routeSize);
}

float CovenantDefinition::getRelationChangeTradeRouteStart(int routeSize) const
{
    // The variance is a fraction of the value, not an absolute amount: a value of 10 with variance
    // 0.2 draws between 8 and 12. A route size outside the table gives 0 for both ends.
    const float v = elementAt(relationChangeTradeRouteStart, routeSize);
    const float s = v * relationChangeTradeRouteVariance;
    return randomIn(v - s, v + s);
}

namespace {

// The factor for a friend bound by that pact; a trade partner's for any other treaty.
float byPact(int treaty, float trade, float nonAggressionPact, float mutualProtectionPact, float alliance)
{
    // The four factors are all floats, so the compiler will not notice swapped arguments; callers
    // must pass trade, non-aggression, mutual protection, alliance in that order.
    switch (treaty) {
    case kCovenantTreatyNonAggressionPact: return nonAggressionPact;
    case kCovenantTreatyMutualProtectionPact: return mutualProtectionPact;
    case kCovenantTreatyAlliance: return alliance;
    default: return trade;
    }
}

} // namespace

float CovenantDefinition::getRaidChanceMultEnemyRaidingFriend(int treaty) const
{
    return byPact(treaty, raidChanceMultEnemyRaidingFriendTrade, raidChanceMultEnemyRaidingFriendNonAggressionPact,
                  raidChanceMultEnemyRaidingFriendMutualProtectionPact, raidChanceMultEnemyRaidingFriendAlliance);
}

float CovenantDefinition::getRaidChanceMultEnemyBeingRaidedByFriend(int treaty) const
{
    return byPact(
        treaty, raidChanceMultEnemyBeingRaidedByFriendTrade, raidChanceMultEnemyBeingRaidedByFriendNonAggressionPact,
        raidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact, raidChanceMultEnemyBeingRaidedByFriendAlliance);
}

float CovenantDefinition::getOfferChance(bool isDemand, bool isGift, int tradeType, int treaty) const
{
    // The treaty argument matters only for treaty trades. Where both flags are set, a demand takes
    // precedence over a gift. Influence and crystals have no chance as a plain trade and give 0
    // there, while an item has the same chance in all three cases.
    switch (tradeType) {
    case kTradeTypeItem: return tradeChanceItem;
    case kTradeTypeInfluence: return isDemand ? demandChanceInfluence : isGift ? giftChanceInfluence : 0.0f;
    case kTradeTypeCrystals: return isDemand ? demandChanceCrystals : isGift ? giftChanceCrystals : 0.0f;
    case kTradeTypeTreaty: break;
    default: return 0.0f;
    }
    // A treaty is never given as a gift.
    float demand = 0.0f;
    float trade = 0.0f;
    // Only these four treaties have chances of their own; others, such as an alliance or a
    // non-aggression pact, give 0 here.
    switch (treaty) {
    case kCovenantTreatyPeace:
        demand = demandChancePeace;
        trade = tradeChancePeace;
        break;
    case kCovenantTreatyWar:
        demand = demandChanceWar;
        trade = tradeChanceWar;
        break;
    case kCovenantTreatyBreakTreaty:
        demand = demandChanceBreakTreaty;
        trade = tradeChanceBreakTreaty;
        break;
    case kCovenantTreatyBreakTradeRoute:
        demand = demandChanceBreakTradeRoute;
        trade = tradeChanceBreakTradeRoute;
        break;
    default: return 0.0f;
    }
    return isDemand ? demand : isGift ? 0.0f : trade;
}

float CovenantDefinition::getAgreementBonus(float relation) const
{
    // The bonus grows from 0 at the threshold, without a jump: with a minimum of 60 and a
    // multiplier of 0.5, relation 60 gives 0 and relation 80 gives 10.
    if (relation < agreementBonusMinRelation)
        return 0.0f;
    return (relation - agreementBonusMinRelation) * agreementBonusMult;
}

float CovenantDefinition::getRelationForAdventure(int levelA, int levelB) const
{
    // Widened: levels come from the covenants' state and may lie far apart.
    const double d = static_cast<double>(levelB) - levelA;
    // With levelA 10 and levelB 14, d is 4 and four times the higher-level change is added; with
    // the levels swapped, four times the lower-level change is. The distance is positive in both
    // branches, so the sign of the loaded value decides whether the requirement rises or falls.
    double r = relationForAdventure;
    if (d > 0)
        r += d * relationForAdventureChangeHigherLevel;
    else if (d < 0)
        r += -d * relationForAdventureChangeLowerLevel;
    // There is a lower bound only; a large level gap can raise the result without limit here.
    return std::max(relationForAdventureMin, static_cast<float>(r));
}

int CovenantDefinition::getMinComparisionInfluence(int level) const
{
    const float goalPercent = gGameDefinitions ? gGameDefinitions->getGoalPercent(1, level) : 0.0f;
    // Rounds down, so 50 kills at a goal percent of 0.03 give 1, not 1.5. Without game definitions
    // the result is 0.
    return saturatingInt(std::floor(static_cast<double>(minComparisionInfluenceNumKills) * goalPercent));
}

int CovenantDefinition::getStartRecruitLevel(int level) const
{
    const float percent = randomIn(startRecruitMinLevelPercent, startRecruitMaxLevelPercent);
    // Rounds to nearest and never goes below level 1: level 20 at 0.62 gives 12, while level 1 at
    // 0.2 would round to 0 and is raised to 1.
    return std::max(1, saturatingInt(std::floor(static_cast<double>(level) * percent + 0.5)));
}

int CovenantDefinition::getStartNumRecruits(int level) const
{
    const int maxRecruits = gGameDefinitions ? gGameDefinitions->getMaxRecruits() : 0;
    // Rounds down before the cap, so level 7 at 0.5 per level gives 3 recruits. Without game
    // definitions the cap is 0.
    return std::min(saturatingInt(std::floor(static_cast<double>(level) * startNumRecruitsPerLevel)), maxRecruits);
}

int CovenantDefinition::getStartMoneyDrops(int level) const
{
    if (!gGameDefinitions)
        return 0;
    const GameDefinitions& g = *gGameDefinitions;
    // The average worth of one drop: the chance as a fraction, times the mean money per level,
    // times the level. A chance of 50, amounts of 2 and 4 and level 10 give 0.5 * 3 * 10 = 15.
    const double perDrop = g.getMoneyChance() / 100.0 *
                           (static_cast<double>(g.getMinMoneyPerLevel()) + g.getMaxMoneyPerLevel()) / 2.0 * level;
    // Level counts here as well as in perDrop, so the money grows faster than linearly with it. A
    // base of 20 plus 1 per level at level 10 makes 30 drops, and at 15 each that is 450.
    // Fractions of a drop are kept, and only the product is rounded down.
    const double drops =
        static_cast<double>(startMoneyDropsBase) + static_cast<double>(level) * startMoneyDropsPerLevel;
    return saturatingInt(std::floor(drops * perDrop));
}

int CovenantDefinition::getStartNumRelics(int level) const
{
    const int relics = saturatingInt(std::floor(static_cast<double>(level) * startNumRelicsPerLevel));
    return std::min(relics, kMaxStartRelics);
}

DatabaseEntry* CovenantDefinition::getBaseStartItem(int i) const
{
    // Null has two meanings for the caller: the index is out of range, or the name at that place
    // found no entry.
    return baseStartItems.validIndex(i) ? baseStartItems[static_cast<size_t>(i)] : nullptr;
}

String CovenantDefinition::getTraitName(int i) const
{
    return traitNames.validIndex(i) ? traitNames[static_cast<size_t>(i)] : String();
}

String CovenantDefinition::getMoodName(float value) const
{
    // The first maximum strictly above the value wins, so the maxima must be in ascending order.
    // With 30, 70 and 101, a value of 30 already belongs to the second mood, and 101 or more finds
    // none and gives an empty name.
    for (int i = 0; i < moodMaxValues.count(); ++i)
        if (moodMaxValues[static_cast<size_t>(i)] > value)
            return moodNames.validIndex(i) ? moodNames[static_cast<size_t>(i)] : String();
    return String();
}

float CovenantDefinition::getStartingRelation(int otherDefinitionIndex) const
{
    const CovenantDefinition* other =
        gGameDefinitions ? gGameDefinitions->getCovenantDefinition(otherDefinitionIndex) : nullptr;
    // The value is read from this covenant's entry under the other's name, so the two directions
    // of a pair can differ. A missing definition or entry gives the default, but an entry without
    // the key gives 0.
    const DatabaseEntry* entry = getDefinition();
    if (!other || !entry)
        return kDefaultStartingRelation;
    return entry->getFloat("StartingRelation" + other->getName(), 0.0f);
}

// ---------------------------------------------------------------------------
// Diplomacy texts

String getRandomCovenantText(const CovenantBase* covenant, const String& key)
{
    // Each link may be missing, as a covenant's index need not name a definition; any gap ends in
    // an empty text.
    const CovenantDefinition* definition = covenant ? covenant->getDefinition() : nullptr;
    const DatabaseEntry* entry = definition ? definition->getDefinition() : nullptr;
    if (!entry)
        return String();
    Array<String> lines;
    entry->getStringValues(key, lines, true, false);
    if (lines.empty())
        return String();
    const int i = RandomSystem::randomInt(lines.count(), 0);
    // The list is known to hold a line here, so the first one can stand in if the drawn index is
    // not valid.
    return lines.validIndex(i) ? lines[static_cast<size_t>(i)] : lines[0];
}

namespace {

// The colour a response is shown in; -1 for none.
int responseColor(int response)
{
    // The -1 is a marker outside the colours, telling getDiplomacyResponseText to leave the line
    // without a colour code.
    switch (response) {
    case kCovenantResponseOfferGood:
    case kCovenantResponseGift: return kColorGreen;
    case kCovenantResponseOfferClose: return kColorYellow;
    case kCovenantResponseOfferBad:
    case kCovenantResponseDemand:
    case kCovenantResponseTradeRejected:
    case kCovenantResponseDemandRejected:
    case kCovenantResponseDemandRejectedConfirmation: return kColorRed;
    default: return -1;
    }
}

} // namespace

String getDiplomacyResponseText(const CovenantBase* covenant, int response, const String& mood)
{
    // A response from a message may be any number: one without a name has no lines.
    if (response < 0 || response >= kCovenantResponseCount)
        return String();
    // The range check above has to come before this cast and table lookup.
    const String name = gCovenantResponseTable.numToName(static_cast<CovenantResponse>(response));
    const String text = getRandomCovenantText(covenant, "DiplomacyTextResponse" + name + mood);
    if (!text.empty()) {
        const int color = responseColor(response);
        return color < 0 ? text : String(ColorSystem::getColorCode(color) + text);
    }
    // A mood without lines of its own falls back to the lines for the response alone. The second
    // call has an empty mood and cannot get here again, so the recursion is one level deep at
    // most.
    if (!mood.empty())
        return getDiplomacyResponseText(covenant, response, String());
    return String();
}
