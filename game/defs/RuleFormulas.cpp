// The rules of the game computed from the GameSystem values. Server and client
// run the same code, so both sides agree on every number.
#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/core/Stats.h"
#include "engine/core/Time.h"
#include "engine/loc/Translation.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"

// ---------------------------------------------------------------------------
// Levels, goals and experience

float GameDefinitions::getGoalMult(int levelA, int levelB) const
{
    // Widened first, since levels at opposite ends of the int range would overflow an int
    // subtraction.
    const int64_t difference = int64_t{levelB} - levelA;
    // The sign picks the factor and the size says how often it applies: from level 10 to 13 the
    // hard factor counts three times, from 13 to 10 the easy one does.
    const float factor = difference > 0 ? mHardGoalEachLevel : mEasyGoalEachLevel;
    const int64_t steps = difference > 0 ? difference : -difference;
    // Equal levels give 1 whatever the factor is. A NaN factor is handed back here, as it would
    // never compare equal in the loop below.
    if (steps == 0 || std::isnan(factor))
        return steps == 0 ? 1.0f : factor;
    // One multiplication per level of difference. The sign is the factor's to
    // the power of the steps; the magnitude stops changing once it reaches 0,
    // infinity or a value the factor rounds back to. Levels may come from the
    // network: a difference no level range holds is taken as a power at once.
    const float magnitude = std::fabs(factor);
    constexpr int64_t kStepsMultiplied = 2 * kMaxLevelLimit;
    float mult = 1.0f;
    int64_t i = 0;
    for (; i < steps && i < kStepsMultiplied; ++i) {
        const float next = mult * magnitude;
        if (next == mult)
            break;
        mult = next;
    }
    // Only a loop that ran its full length with steps left gets here. One that broke off early has
    // a settled product, which stands. The power is taken over all steps and replaces the product
    // instead of continuing it.
    if (i == kStepsMultiplied && i < steps)
        mult = static_cast<float>(std::pow(static_cast<double>(magnitude), static_cast<double>(steps)));
    // The loop worked on the magnitude, so the sign is put back here: a factor of -0.5 gives
    // -0.125 over three steps and 0.25 over two.
    return factor < 0.0f && steps % 2 != 0 ? -mult : mult;
}

float GameDefinitions::getGoalPercent(int levelA, int levelB) const { return 100.0f * getGoalMult(levelA, levelB); }

// The base is multiplied by the entry of each level from 2 up to the given one. With a base of 100
// and multipliers of 1.5 and 2 for levels 2 and 3, level 3 needs 300. Level 1 and below need the
// base, levels above the maximum need what the maximum does, and a list that is too short ends the
// product early.
int GameDefinitions::getXpNeeded(int level) const
{
    float x = mBaseXpNeededEachLevel;
    const int last = std::min(mMaxLevel, level);
    for (int k = 2; k <= last && mXpMultEachLevel.validIndex(k); ++k)
        x *= mXpMultEachLevel[static_cast<size_t>(k)];
    return saturatingInt(std::ceil(x));
}

// Finds the level whose running total of experience steps first covers the value, then charges
// mTaxMult for each level above 1. With a base of 100 and multipliers of 2, the totals are 100 and
// 300, so a value of 250 lands on level 2 and pays one mTaxMult, rounded down.
int GameDefinitions::getTaxes(int value) const
{
    const float v = static_cast<float>(value);
    if (mBaseXpNeededEachLevel > v)
        return 0;
    int level = 1;
    float step = mBaseXpNeededEachLevel;
    float sum = step;
    for (int k = 2; k <= mMaxLevel && mXpMultEachLevel.validIndex(k); ++k) {
        // A value equal to the total stays on the level reached: 100 in the example above is still
        // level 1 and pays nothing.
        if (v <= sum)
            break;
        // The same product as in getXpNeeded, but not rounded up at each level.
        step *= mXpMultEachLevel[static_cast<size_t>(k)];
        level = k;
        sum += step;
    }
    return saturatingInt(std::floor(static_cast<float>(level - 1) * mTaxMult));
}

int GameDefinitions::getSkillPointsForLevel(int level) const
{
    // Without an interval the points never rise; this also keeps a 0 out of the division below.
    if (mLevelsBetweenSkillPointRaises <= 0)
        return mBaseSkillPointsPerLevel;
    // The integer division makes the points rise in jumps: with a base of 5 and a raise of 1 every
    // 10 levels, level 25 gives 2 * 1 + 5 = 7. The product is taken in 64 bits so that it cannot
    // overflow an int.
    const int64_t points =
        int64_t{level / mLevelsBetweenSkillPointRaises} * mSkillPointRaise + mBaseSkillPointsPerLevel;
    return saturatingInt(static_cast<double>(points));
}

int GameDefinitions::getTotalSkillPoints(int level) const
{
    // Level 1 brings no points of its own, so the sum starts at 2 and is 0 for level 1 and below.
    int64_t total = 0;
    for (int k = 2; k <= level; ++k)
        total += getSkillPointsForLevel(k);
    return saturatingInt(static_cast<double>(total));
}

// ---------------------------------------------------------------------------
// Kills

void GameDefinitions::recordKill(const DatabaseEntry* monsterTypeEntry, int victimLevel, int extraLevels,
                                 int killerLevel, Stats& stats, int i) const
{
    // One byte each: a level out of range must not spill into its neighbour.
    auto byte = [](int level) { return static_cast<int32_t>(std::clamp(level, 0, 255)); };
    // A kill takes two neighbouring stats, the type's database index and the packed levels. The -1
    // for no type is what getStatKillValue tests for.
    stats.set(i, monsterTypeEntry ? monsterTypeEntry->getIndex() : -1);
    // Victim level in the lowest byte, extra levels in the next, killer level in the third: 12, 2
    // and 10 pack to 12 + 512 + 655360 = 655884. getStatKillValue unpacks the same layout, so both
    // must change together.
    stats.set(i + 1, byte(victimLevel) | byte(extraLevels) << 8 | byte(killerLevel) << 16);
}

// The goal percentage from the killer's level to the victim's level plus its extra levels, times
// the archetype's multiplier and rounded down. At equal levels and a multiplier of 1.5 that is
// 150.
int GameDefinitions::getKillValue(int killerLevel, int victimLevel, int extraLevels, float archetypeXpMult) const
{
    // Added in 64 bits and then limited to the int range, so that large levels cannot wrap round.
    const int target = saturatingInt(static_cast<double>(int64_t{victimLevel} + extraLevels));
    return saturatingInt(std::floor(getGoalMult(killerLevel, target) * 100.0f * archetypeXpMult));
}

int GameDefinitions::getKillValue(int killerLevel, int victimLevel, int extraLevels, const MonsterType* type) const
{
    // Without a type the multiplier is 0.
    return getKillValue(killerLevel, victimLevel, extraLevels, type ? type->getXpMult() : 0.0f);
}

int GameDefinitions::getStatKillValue(const Stats& stats, int i, bool useKillerLevel) const
{
    const int entryIndex = stats.get(i);
    // The -1 that recordKill stores for no type is not looked up at all.
    const MonsterType* type = entryIndex == -1 ? nullptr : getMonsterTypeByEntry(entryIndex);
    if (!type)
        return 0;
    const int levels = stats.get(i + 1);
    // Without the killer's level the kill is valued as if by a level 1 killer, which makes it the
    // same whoever struck.
    const int killerLevel = useKillerLevel ? (levels >> 16) & 0xff : 1;
    return getKillValue(killerLevel, levels & 0xff, (levels >> 8) & 0xff, type);
}

// ---------------------------------------------------------------------------
// Combat

float GameDefinitions::getHitChance(int attack, int defense) const
{
    // Has to come first: with a defence of 0 as well, the formula below would divide 0 by 0.
    if (attack == 0)
        return 0.0f;
    const int a = saturatingInt(static_cast<double>(static_cast<float>(attack) * 1.5f));
    // The two formulas meet at 0.5, where one and a half times the attack equals the defence. An
    // attack of 100 counts as 150: against a defence of 75 it hits with 0.75, against 300 with
    // 0.25.
    if (a >= defense)
        return 1.0f - 0.5f * static_cast<float>(defense) / static_cast<float>(a);
    // Only a negative attack falls below a defence of 0: it never hits.
    if (defense == 0)
        return 0.0f;
    return 0.5f * static_cast<float>(a) / static_cast<float>(defense);
}

// The average damage divided by the attack time, which the stat holds in thousandths of a second.
// Damage of 10 to 20 at a speed of 2000 gives 30 / (2 + 2) = 7.5.
float GameDefinitions::getDamagePerSecond(const Stats* stats) const
{
    if (!stats)
        return 0.0f;
    const float minimum = static_cast<float>(stats->get(kCharacterStatMinDamage));
    const float maximum = static_cast<float>(stats->get(kCharacterStatMaxDamage));
    const float s = static_cast<float>(stats->get(kCharacterStatAttackSpeed)) / 1000.0f;
    // An attack time of 0 would divide by zero, so it gives 0 just as damage below 1 does.
    if (minimum < 1.0f || maximum < 1.0f || !(s > 0.0f))
        return 0.0f;
    return (minimum + maximum) / (s + s);
}

float GameDefinitions::getDisarmTrapChance(int trapLevel, int disarmSkill) const
{
    // Without any skill there is no chance, even against a trap level low enough for the formula
    // to give one.
    if (disarmSkill == 0)
        return 0.0f;
    // Even levels give one half and each level of difference moves it by 0.05: skill 14 against
    // trap 10 gives 0.7. From 10 levels above or below, the clamp holds it at 1 or 0.
    const float chance = static_cast<float>(int64_t{disarmSkill} - trapLevel) * 0.05f + 0.5f;
    return std::clamp(chance, 0.0f, 1.0f);
}

float GameDefinitions::getResistanceFactor(float resistance, int level) const
{
    // Adding 1 and halving takes the midpoint between the minimum absorb share and full
    // absorption: a minimum of 0.5 counts as 0.75.
    const float r = resistance * mResistanceAbsorbMultiplier * (mResistanceMinAbsorbPercent + 1.0f) * 0.5f;
    const MonsterBaseInfo* generic = getMonsterBaseInfo(getGenericMonsterClassIndex());
    // The yardstick is the average damage of the generic monster class at that level. If
    // resistance absorbs 30 and the generic monster deals 40 to 80, the factor is 30 / 60 = 0.5.
    const float m =
        generic
            ? (static_cast<float>(generic->getMinDamage(level)) + static_cast<float>(generic->getMaxDamage(level))) *
                  0.5f
            : 0.0f;
    // Limits the factor to 1 and keeps a yardstick of 0, as when there is no generic class, out of
    // the division.
    if (r >= m || m <= 0.0f)
        return 1.0f;
    return r / m;
}

// One sound per attack, so the order of the tests is a ranking: critical with crushing, then
// critical, crushing and deep wounds. A critical hit that also causes deep wounds sounds like a
// critical hit. The avoidance matters only for a miss.
AttackSoundType GameDefinitions::getAttackSoundType(bool hit, bool critical, bool crushing, bool deepWounds,
                                                    int avoidance) const
{
    if (hit) {
        if (critical)
            return crushing ? kAttackSoundTypeDeadlyHit : kAttackSoundTypeCriticalHit;
        if (crushing)
            return kAttackSoundTypeCrushingBlow;
        return deepWounds ? kAttackSoundTypeDeepWounds : kAttackSoundTypeNormalHit;
    }
    if (avoidance == kAvoidanceTypeBlock)
        return kAttackSoundTypeBlock;
    if (avoidance == kAvoidanceTypeParry || avoidance == kAvoidanceTypeDeflection)
        return kAttackSoundTypeParry;
    return kAttackSoundTypeNormalMiss;
}

// ---------------------------------------------------------------------------
// Items, prices and money

float GameDefinitions::getPointsValue(int valueKind, float points) const
{
    return points * getValueEachPoint(valueKind);
}

float GameDefinitions::getPointsValue(int valueKind, int points) const
{
    // The cast selects the float overload; passing the int on would call this method again without
    // end.
    return getPointsValue(valueKind, static_cast<float>(points));
}

float GameDefinitions::getPriceIncreaseMult(float rawValue) const
{
    const float interval = mIntervalForPriceIncrease;
    const float increase = mPriceIncreaseEachInterval;
    // Written as a negated test so that a NaN interval is turned away along with 0 and negative
    // ones.
    if (!(interval > 0.0f))
        return 1.0f;
    // Linear in the raw value: with an interval of 100 and an increase of 10, a value of 300 gives
    // (3 + 1) * 10 * 0.1 + 1 = 5. A value of 0 already gives 2, because of the 1 added to the
    // quotient.
    return (rawValue / interval + 1.0f) * increase * (increase / interval) + 1.0f;
}

float GameDefinitions::getArmorValueMult(int itemRequirement) const
{
    switch (itemRequirement) {
    case kItemRequirementArmorCloth: return mArmorValueMultCloth;
    case kItemRequirementArmorLeather: return mArmorValueMultLeather;
    case kItemRequirementArmorMail: return mArmorValueMultMail;
    case kItemRequirementArmorPlate: return mArmorValueMultPlate;
    default: return 1.0f;
    }
}

// Falls in a straight line from the maximum at price 0 to the minimum at the threshold. With
// percentages of 30 and 10 and a threshold of 1000, a price of 250 sells at 30 - 0.25 * 20 = 25.
float GameDefinitions::getSellPercent(int price) const
{
    // A threshold of 0 (or less) leaves no range to fall over.
    if (price >= mMinSellPercentPrice || mMinSellPercentPrice <= 0)
        return mMinSellPercent;
    const float share = static_cast<float>(price) / static_cast<float>(mMinSellPercentPrice);
    return mMaxSellPercent - share * (mMaxSellPercent - mMinSellPercent);
}

float GameDefinitions::getAverageMoney(int level) const
{
    // The middle of the range, weighted by the chance in percent: 2 to 4 per level at a chance of
    // 50 averages 15 at level 10.
    return (mMinMoneyPerLevel + mMaxMoneyPerLevel) * 0.5f * (static_cast<float>(mMoneyChance) / 100.0f) *
           static_cast<float>(level);
}

String GameDefinitions::getItemNameColorCode(int itemRarity, int itemType) const
{
    // Tomes and treasure maps stay white whatever their rarity.
    if (itemType == kItemTypeTome || itemType == kItemTypeTreasureMap)
        return ColorSystem::getColorCode(kColorWhite);
    return getItemColorCode(itemRarity);
}

EquipedLocation GameDefinitions::getEquipLocationOfType(int itemType) const
{
    // The cast relies on the item types from head to ring having the same numbers as their equip
    // locations; reordering either enum breaks it.
    if (itemType >= kItemTypeHead && itemType <= kItemTypeRing)
        return static_cast<EquipedLocation>(itemType);
    switch (itemType) {
    case kItemTypeJewelry: return kEquipedLocationJewelry1;
    // A two-handed item goes into the primary hand.
    case kItemTypeHandPrimary:
    case kItemTypeHandBoth: return kEquipedLocationHandPrimary;
    case kItemTypeHandSecondary: return kEquipedLocationHandSecondary;
    case kItemTypeRanged: return kEquipedLocationRanged;
    default: return kEquipedLocationNone;
    }
}

// ---------------------------------------------------------------------------
// Covenants, trade routes and rumours

int GameDefinitions::getTradeRouteValue(int baseTaxes, int size, const Time& age) const
{
    // Whole minutes are summed as 64-bit integers, which keeps a long age exact until the
    // conversion to float.
    const int64_t minutes = (int64_t{age.days} * 24 + age.hours) * 60 + age.minutes;
    const float seconds = static_cast<float>(minutes) * 60.0f + age.seconds;
    // Growth is linear from the start value, which may be negative: a start of -20 with 5 per hour
    // stands at -10 after two hours.
    const float growth = seconds * getTradeRouteIncreasePerHour(size) / 3600.0f + getTradeRouteStart(size);
    // The cap works only upwards, so a route still in debt keeps its negative value.
    const float value = std::min(static_cast<float>(baseTaxes) * getTradeRouteMaxPercent(size), growth);
    return saturatingInt(std::floor(value + 0.5f));
}

// Adds up the debt a route runs through before its value reaches 0. A start of -20 growing by 5
// per hour takes 4 hours at an average of -10, which is 40; with a tax period of 1800 seconds it
// is charged twice an hour, so the cost is 80.
int GameDefinitions::getTradeRoutePayoffCost(int size) const
{
    const float start = getTradeRouteStart(size);
    const float increase = getTradeRouteIncreasePerHour(size);
    // Without growth or tax periods a route that starts in debt never pays off.
    if (increase == 0.0f || mTaxPeriod == 0.0f)
        return start == 0.0f ? 0 : INT32_MAX;
    return saturatingInt(std::ceil(start * start / increase * (3600.0f / mTaxPeriod) * 0.5f));
}

float GameDefinitions::getInfluenceMult(int kind) const
{
    switch (kind) {
    case 0: return mInfluenceMultCombatXp;
    case 1: return mInfluenceMultSecretXp;
    case 2: return mInfluenceMultQuestXp;
    case 3: return mInfluenceMultExplorationXp;
    default: return 0.0f;
    }
}

int GameDefinitions::getRumorCost(int planning, int level) const
{
    // Rounded up: level 3 at 2.5 per level costs 8.
    return saturatingInt(std::ceil(static_cast<float>(level) * getRumorCostPerLevel(planning)));
}

// Draws an outcome by weight, numbered in the order of the four weights, which need not add up to
// 100. With weights of 50, 30, 15 and 5, a roll of 60 is past the first 50 but below 80 and gives
// 1.
int GameDefinitions::rollRumorFailure() const
{
    const float w1 = mRumorFailureChancePartial;
    const float w2 = mRumorFailureChanceComplete;
    const float w3 = mRumorFailureChanceUnknownBackfire;
    const float w4 = mRumorFailureChanceCompleteBackfire;
    const float r = RandomSystem::randomScaled(w1 + w2 + w3 + w4, 0);
    if (r < w1)
        return 0;
    if (r < w1 + w2)
        return 1;
    if (r < w1 + w2 + w3)
        return 2;
    return 3;
}

// ---------------------------------------------------------------------------
// Time of day

bool GameDefinitions::isNight(float timeOfDay) const { return timeOfDay < mSunriseStart || timeOfDay > mSunsetEnd; }

// Night and full day return their colour as it is; sunrise and sunset blend the two in proportion
// to the time passed. With a sunrise from 6 to 8, a time of 6.5 lies a quarter of the way from
// night to day.
Color GameDefinitions::getDaylightColor(float t, const Color& day, const Color& night) const
{
    if (isNight(t))
        return night;
    if (t > mSunriseEnd && t < mSunsetStart)
        return day;
    // A span of no length changes at once.
    auto fraction = [](float from, float span) { return span != 0.0f ? from / span : 1.0f; };
    if (t >= mSunriseStart && t <= mSunriseEnd) {
        const float f = fraction(t - mSunriseStart, mSunriseEnd - mSunriseStart);
        return Color(night.r + f * (day.r - night.r), night.g + f * (day.g - night.g), night.b + f * (day.b - night.b));
    }
    // Only times from the start to the end of sunset are left here, so the blend runs from day
    // back to night.
    const float f = fraction(t - mSunsetStart, mSunsetEnd - mSunsetStart);
    return Color(day.r - f * (day.r - night.r), day.g - f * (day.g - night.g), day.b - f * (day.b - night.b));
}

// ---------------------------------------------------------------------------
// Positions

namespace {

// Shared by all GameDefinitions objects and null until a source is set; getStartPosition then
// falls back to a default vector.
GameDefinitions::LevelStartPositionSource gLevelStartPositionSource = nullptr;

} // namespace

void GameDefinitions::setLevelStartPositionSource(LevelStartPositionSource source)
{
    gLevelStartPositionSource = source;
}

Position GameDefinitions::getStartPosition() const
{
    Vector2 v;
    if (mUseLevelStartPosition)
        v = gLevelStartPositionSource ? gLevelStartPositionSource(0, String()) : Vector2();
    else
        v = Vector2(static_cast<float>(mStartTileX) * mTileSize, (static_cast<float>(mStartTileY) - 1.0f) * mTileSize);
    Position p(0, v);
    // The start position is put on the grid, unlike the town centre, which is returned as
    // calculated.
    p.snapToGrid();
    return p;
}

Position GameDefinitions::getTownCenterPosition() const
{
    return Position(
        0, Vector2(static_cast<float>(mTownCenterTileX) * mTileSize, static_cast<float>(mTownCenterTileY) * mTileSize));
}

// An index without a gate gives the town centre, so callers get a usable position for any number.
Position GameDefinitions::getTownGatePosition(int i) const
{
    if (mTownGatePositions.validIndex(i))
        return mTownGatePositions[static_cast<size_t>(i)];
    return getTownCenterPosition();
}

Position GameDefinitions::getNpcPosition(int npcType) const
{
    return mNpcPositions.validIndex(npcType) ? mNpcPositions[static_cast<size_t>(npcType)] : Position();
}

// Level -1 marks a missing place. A type outside the list is judged by the level of a default
// Position.
bool GameDefinitions::hasNpcPosition(int npcType) const { return getNpcPosition(npcType).level != -1; }

SimpleDirection GameDefinitions::getNpcDirection(int npcType) const
{
    return mNpcDirections.validIndex(npcType) ? mNpcDirections[static_cast<size_t>(npcType)] : kSimpleDirectionNorth;
}

// ---------------------------------------------------------------------------
// Texts

namespace {

// A text in its colour, ending in the code that restores the colour before it.
String coloured(ColorType color, const String& text)
{
    return ColorSystem::getColorCode(color) + text + ColorSystem::getColorCode(kColorPop);
}

// A translated name in its colour.
String colouredToken(ColorType color, const String& key) { return coloured(color, Translation::makeToken(key)); }

} // namespace

String GameDefinitions::getTreatyText(int treaty) const
{
    // The translation key is built from the enum's table name, so renaming a table entry also
    // changes the key that is looked up.
    return colouredToken(getTreatyColor(treaty),
                         "Treaty" + gCovenantTreatyTable.numToName(static_cast<CovenantTreaty>(treaty)));
}

String GameDefinitions::getTreatyDescription(int treaty) const
{
    String text = getTreatyText(treaty) + "\n\n";
    // Only these four treaties have a description; the others end after the heading and its blank
    // line.
    switch (treaty) {
    case kCovenantTreatyPeace:
    case kCovenantTreatyNonAggressionPact:
    case kCovenantTreatyMutualProtectionPact:
    case kCovenantTreatyAlliance:
        text += Translation::makeToken("Treaty" + gCovenantTreatyTable.numToName(static_cast<CovenantTreaty>(treaty)) +
                                       "Desc");
        break;
    default: break;
    }
    return text;
}

String GameDefinitions::getTradeRouteText(int size) const
{
    return colouredToken(getTradeRouteColor(size),
                         "TradeRoute" + gTradeRouteTable.numToName(static_cast<TradeRoute>(size)));
}

String GameDefinitions::getTradeRouteDescription(int size) const
{
    String text = getTradeRouteText(size) + " Trade Route\n\n";
    text.appendFormat("Start value: %.0f Taxes\n", static_cast<double>(getTradeRouteStart(size)));
    // The limit is stored as a fraction and shown as a percentage: 0.25 reads 25%.
    text.appendFormat("Max value: %.0f%% of Base Taxes\n", static_cast<double>(100.0f * getTradeRouteMaxPercent(size)));
    text.appendFormat("Increase Per Hour: %.1f\n", static_cast<double>(getTradeRouteIncreasePerHour(size)));
    return text;
}

// Own names come from players and peers: escaped, they cannot end the colour
// or the token they stand in, nor start one of their own. The definition's short
// name is data and may itself be a token.
String GameDefinitions::getCovenantLabel(const CovenantBase* covenant) const
{
    if (!covenant)
        return String();
    const String name = Translation::escapeText(covenant->getName());
    // A player's covenant shows its name as typed, while the name of any other is a translation
    // key.
    return covenant->playerControlled() ? coloured(covenant->getColor(), name)
                                        : colouredToken(covenant->getColor(), name);
}

String GameDefinitions::getCovenantShortLabel(const CovenantBase* covenant) const
{
    if (!covenant)
        return String();
    const String shortName = covenant->getDefinitionShortName();
    // Without a short name the covenant's own name stands in, and only that one is escaped.
    return coloured(covenant->getColor(), shortName.empty() ? Translation::escapeText(covenant->getName()) : shortName);
}
