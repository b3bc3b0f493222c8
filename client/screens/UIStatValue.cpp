/*
 * Turns stat names read by a parser into block and index numbers, then fetches the live value
 * whenever it is shown. parseParm hands the names to setStat; from then on getStatValue and
 * getMaxValue go through lookUp, which chooses the source from the widget's entity type and the
 * block. The text, the bar and the marker are three ways of showing the same two numbers. No value
 * is cached, so a missing client, player or entity simply reads as 0 until it appears.
 * registerStatWidgets adds the three classes to the factory and fills the conversion table that
 * parseParm searches.
 */
#include "client/screens/UIStatValue.h"

#include <cmath>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "client/SavedPlayerStats.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/core/Saturate.h"
#include "engine/core/Time.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/SkillDefinition.h"
#include "game/enums/NameTables.h"
#include "render/GraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

// The attributes Strength .. Spirit of CharacterStat.
constexpr int kFirstAttribute = kCharacterStatStrength;
constexpr int kLastAttribute = kCharacterStatSpirit;
// A player's skills as the passive bonus walks them.
constexpr int kSkillTrees = 4;

// Built by the lambda on the first call and shared by every later one, as a function's static is
// initialised only once.
EnumNames<StatConversionType>& conversionTable()
{
    static EnumNames<StatConversionType> table = [] {
        EnumNames<StatConversionType> t;
        t.setup("StatConversionType", kConversionCount, kConversionNone);
        // The position in this list is the enum value, so the names must stay in the enum's order.
        // A conversion added to the enum without a name here would leave a null pointer at the end
        // of the array.
        const char* names[kConversionCount] = {"None",    "Money",          "MoneyShort",  "CovenantMoney",
                                               "Float",   "TimeInTwoStats", "MonsterType", "MonsterTypeAtPlayerLevel",
                                               "Percent", "Level",          "LargeNumber"};
        for (int i = 0; i < kConversionCount; ++i)
            t.set(static_cast<StatConversionType>(i), names[i]);
        return t;
    }();
    return table;
}

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

// A float the server counts in hundredths, as the widgets show it.
int hundredths(float value) { return saturatingInt(static_cast<double>(value) * 100.0); }

// The index of a name in the table the block's names come from.
int lookUpStatName(int type, const String& name)
{
    // The Global blocks share the name tables of their plain counterparts, so a name gives the
    // same index in both; only lookUp tells them apart. An unknown block gives -1, which
    // getStatValue later reads as 0.
    switch (type) {
    case kStatTypeNormal:
    case kStatTypeGlobalNormal: return characterStatFromName(name);
    case kStatTypeFun:
    case kStatTypeGlobalFun: return characterFunStatFromName(name);
    case kStatTypeCovenant:
    case kStatTypePlayerCovenant: return covenantStatFromName(name);
    case kStatTypeCovenantFun: return covenantFunStatFromName(name);
    case kStatTypeGlobalOther:
    case kStatTypeOther: return statOtherIndexFromName(name);
    default: return -1;
    }
}

// The record list gives a name and a value together; the name is dropped here, while getValueText
// asks for the same record to show the name.
int recordHolderValue(int type, int index)
{
    if (!gSavedPlayerStatsList)
        return 0;
    String holder;
    int value = 0;
    gSavedPlayerStatsList->getRecordHolder(type, index, holder, value);
    return value;
}

// What the local player's own body answers of the Other block.
int playerOtherValue(PlayerClient& player, int index)
{
    // gGameClient is used without a test because lookUp returns before this when it is null. The
    // player can exist without a body, so each value taken from the body falls back to 0.
    EntityClient* body = gGameClient->getPlayerBody();
    switch (index) {
    case kStatOtherIndexHealth: return body ? body->getHealth() : 0;
    case kStatOtherIndexMaxHealth: return body ? body->getMaxHealth() : 0;
    // Timers and damage per second are floats, but lookUp answers in int. They travel as
    // hundredths: 2.5 becomes 250, and kConversionFloat divides by 100 to show 2.5 again.
    case kStatOtherIndexTimedEvent: return body ? hundredths(body->getTimerElapsed()) : 0;
    case kStatOtherIndexMaxTimedEvent: return body ? hundredths(body->getTimerDuration()) : 0;
    case kStatOtherIndexDps: return hundredths(player.getDamagePerSecond());
    case kStatOtherIndexEquipmentWorth: return player.getEquipmentWorth();
    case kStatOtherIndexInventoryWorth: return player.getInventoryWorth();
    default: return 0;
    }
}

// The Other block for an entity that is not read through the local player. Unlike playerOtherValue
// it answers power, but neither damage per second nor the worth of items, which read 0.
int entityOtherValue(const EntityClient& entity, int index)
{
    switch (index) {
    case kStatOtherIndexHealth: return entity.getHealth();
    case kStatOtherIndexMaxHealth: return entity.getMaxHealth();
    case kStatOtherIndexPower: return entity.getPower();
    case kStatOtherIndexMaxPower: return entity.getMaxPower();
    case kStatOtherIndexTimedEvent: return hundredths(entity.getTimerElapsed());
    case kStatOtherIndexMaxTimedEvent: return hundredths(entity.getTimerDuration());
    default: return 0;
    }
}

String colorCode(int index) { return ColorSystem::getColorCode(index); }

} // namespace

const EnumNames<StatConversionType>& statConversionTypeNames() { return conversionTable(); }

// ---------------------------------------------------------------- keys

void UIStatValue::setStat(const String& typeName, const String& name, const String& maxName)
{
    // The block must be set first, because both name lookups below choose their table by it. A
    // maximum index of -1 stands for no maximum, and isStatMaxed and getValueText test for exactly
    // that.
    statType = statTypeFromName(typeName);
    statName = name;
    statIndex = lookUpStatName(statType, name);
    maxStatIndex = maxName.empty() ? -1 : lookUpStatName(statType, maxName);
}

// Keys match in any letter case. A key handled here answers false; any other goes to UIWidget,
// whose answer is passed on.
bool UIStatValue::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    const auto readColor = [&parser]() { return static_cast<int>(colorTypeFromName(parser.getString(false))); };
    if (is("stat")) {
        // The three strings are read into locals first because C++ does not fix the order in which
        // call arguments are evaluated, and each read takes the next token: block, stat, maximum.
        const String type = parser.getString(false);
        const String name = parser.getString(false);
        const String maxName = parser.getString(false);
        setStat(type, name, maxName);
    } else if (is("showName"))
        showName = parser.getBool(false);
    else if (is("divider"))
        divider = parser.getString(false);
    else if (is("conversionType"))
        conversionType = conversionTable().nameToNum(parser.getString(false));
    else if (is("showStringValue"))
        showStringValue = parser.getBool(false);
    else if (is("showStat"))
        showStat = parser.getBool(false);
    else if (is("maxedColor"))
        maxedColor = readColor();
    else if (is("increasedColor"))
        increasedColor = readColor();
    else if (is("decreasedColor"))
        decreasedColor = readColor();
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

// ---------------------------------------------------------------- values

int UIStatValue::lookUp(int type, int index) const
{
    // This test covers every use of gGameClient below, including those in playerOtherValue.
    if (!gGameClient || index < 0)
        return 0;
    PlayerClient* player = localPlayer();
    PlayerCovenantClient* own = gGameClient->getPlayerCovenant();
    // With the player as entity every block has a source, and this switch always returns. The code
    // after it serves the other entity types, for which only the Other block and a recruit's
    // Normal block give values.
    if (entityType == kEntityPlayerClient) {
        switch (type) {
        case kStatTypeNormal: return player ? player->getStatsBlock().get(index) : 0;
        case kStatTypeFun: return player ? player->getFunStats().get(index) : 0;
        case kStatTypeCovenant: {
            // The Covenant block reads the covenant chosen by statCovenantIndex, while the
            // CovenantFun and PlayerCovenant blocks below read the local player's own covenant.
            const CovenantClient* covenant = gGameClient->getCovenant(statCovenantIndex, false);
            return covenant ? covenant->getStats().get(index) : 0;
        }
        case kStatTypeCovenantFun: return own ? own->getFunStats().get(index) : 0;
        case kStatTypePlayerCovenant: return own ? own->getStats().get(index) : 0;
        case kStatTypeGlobalNormal:
        case kStatTypeGlobalFun:
        case kStatTypeGlobalOther: return recordHolderValue(type, index);
        case kStatTypeOther: return player ? playerOtherValue(*player, index) : 0;
        default: return 0;
        }
    }
    if (type == kStatTypeOther) {
        // An index that is not one of the four covenant values leaves the switch and goes on to
        // the recruit and entity code below.
        if (const CovenantBase* covenant = getCovenant()) {
            switch (index) {
            case kStatOtherIndexCovenantHealth: return covenant->getHealth();
            case kStatOtherIndexCovenantMaxHealth: return covenant->getMaxHealth();
            case kStatOtherIndexCovenantPower: return covenant->getTotalPower();
            // A covenant's power has no fixed ceiling here: its maximum is the total power of the
            // current leader, so a bar shows the share of the leader's power.
            case kStatOtherIndexCovenantMaxPower: {
                const CovenantClient* leader = gGameClient->getCovenant(gGameClient->getPowerLeader(), false);
                return leader ? leader->getTotalPower() : 0;
            }
            default: break;
            }
        }
    }
    // A selected recruit is read from the game client rather than through getEntity, and this
    // branch returns in every case.
    if (entityType == kEntitySelectedRecruit) {
        const RecruitClient* recruit = gGameClient->getSelectedRecruit();
        if (!recruit)
            return 0;
        if (type == kStatTypeNormal)
            return recruit->stats.get(index);
        if (type == kStatTypeOther && index == kStatOtherIndexDps)
            return hundredths(recruit->getDamagePerSecond());
        return 0;
    }
    const auto* entity = dynamic_cast<const EntityClient*>(getEntity());
    if (!entity || type != kStatTypeOther)
        return 0;
    return entityOtherValue(*entity, index);
}

int UIStatValue::getStatValue(int offset) const
{
    // The index is tested before the offset is added. Otherwise an unset index of -1 with offset 1
    // would become 0 and read the first stat of the block.
    if (statIndex < 0)
        return 0;
    return lookUp(statType, statIndex + offset);
}

int UIStatValue::getMaxValue() const { return maxStatIndex < 0 ? 0 : lookUp(statType, maxStatIndex); }

bool UIStatValue::isStatMaxed() const { return maxStatIndex != -1 && getStatValue(0) >= getMaxValue(); }

// ---------------------------------------------------------------- attributes

bool UIStatValue::isPlayerAttribute() const
{
    // Besides block and range this asks for a live player, so the methods that test it first may
    // use localPlayer() without another check.
    return entityType == kEntityPlayerClient && statType == kStatTypeNormal && statIndex >= kFirstAttribute &&
           statIndex <= kLastAttribute && localPlayer();
}

int UIStatValue::getBaseAttribute() const
{
    if (!isPlayerAttribute())
        return 0;
    // The block holds each attribute twice: the base value at 0 and up, and the current value at
    // kFirstAttribute and up. Subtracting the first attribute's index turns the one into the
    // other, so Strength's base is at 0.
    return localPlayer()->getStatsBlock().get(statIndex - kFirstAttribute);
}

// Adds level times change over the learned passive skills of all trees. A skill at level 3 that
// gives 5 to this attribute adds 15. The sum is kept in 64 bits and cut to the int range only at
// the end.
int UIStatValue::getPassiveSkillBonus() const
{
    if (!isPlayerAttribute())
        return 0;
    const PlayerClient* player = localPlayer();
    int64_t bonus = 0;
    for (int tree = 0; tree < kSkillTrees; ++tree)
        for (int i = 0; i < kSkillsPerTree; ++i) {
            const SkillClient* skill = player->getSkill(tree, i);
            const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
            const int level = skill ? skill->getLevel() : 0;
            // Only passive skills whose statReq is the character level count; an empty place or a
            // skill at level 0 is passed over.
            if (!definition || level <= 0 || !definition->passive || definition->statReq != kCharacterStatLevel)
                continue;
            // Reductions are left out of the bonus, so an attribute lowered by a passive skill
            // compares as decreased.
            const int change = definition->statChange.get(statIndex);
            if (change > 0)
                bonus += int64_t{level} * change;
        }
    return saturatingInt(bonus);
}

// Compares the current value with base plus passive bonus, so learned passives alone don't colour
// an attribute. With base 20 and bonus 15, a current 40 is increased, 30 is decreased and 35 is
// neither. The 64-bit sum cannot overflow.
bool UIStatValue::isIncreased() const
{
    if (!isPlayerAttribute())
        return false;
    return int64_t{getStatValue(0)} > int64_t{getBaseAttribute()} + getPassiveSkillBonus();
}

bool UIStatValue::isDecreased() const
{
    if (!isPlayerAttribute())
        return false;
    return int64_t{getStatValue(0)} < int64_t{getBaseAttribute()} + getPassiveSkillBonus();
}

// Tests the base value against the game's limit for that attribute, not the current value against
// a maximum stat as isStatMaxed does.
bool UIStatValue::isBaseAttributeMaxed() const
{
    const PlayerClient* player = localPlayer();
    if (statType != kStatTypeNormal || !player || !player->getCharacterClass() || !gGameDefinitions ||
        statIndex < kFirstAttribute || statIndex > kLastAttribute)
        return false;
    const int attribute = statIndex - kFirstAttribute;
    return player->getStatsBlock().get(attribute) >= gGameDefinitions->getMaxBaseAttribute(attribute);
}

String UIStatValue::getBaseAttributeText(bool withMaxedMark) const
{
    // The colour depends on maxedColor being set, the words only on withMaxedMark, so either can
    // appear without the other. The closing kColorPop is written only if a colour was opened.
    const bool maxed = isBaseAttributeMaxed();
    const bool coloured = maxedColor != 0 && maxed;
    String text;
    if (coloured)
        text += colorCode(maxedColor);
    text.appendFormat("%d", getBaseAttribute());
    if (withMaxedMark && maxed)
        text += " (maxed)";
    if (coloured)
        text += colorCode(kColorPop);
    return text;
}

// ---------------------------------------------------------------- texts

String UIStatValue::getConvertedValueText() const
{
    const int v = getStatValue(0);
    switch (conversionType) {
    case kConversionMoney: return formatMoneyShort(v);
    case kConversionMoneyShort: return formatMoneySlash(v);
    case kConversionCovenantMoney: return String::format("%d $$Crystals$$", v);
    // Undoes the hundredths: 1234 is shown as 12.3.
    case kConversionFloat: return String::format("%.1f", static_cast<double>(v) / 100.0);
    // This and the two monster conversions need a pair of neighbouring stats: the one at statIndex
    // and the one right after it, read with offset 1.
    case kConversionTimeInTwoStats: return Time::durationToString(v, getStatValue(1), true);
    case kConversionMonsterType: return GameClient::getSavedMonsterText(v, getStatValue(1), false);
    case kConversionMonsterTypeAtPlayerLevel: return GameClient::getSavedMonsterText(v, getStatValue(1), true);
    case kConversionPercent: {
        const int maximum = getMaxValue();
        // 45 of 60 gives 75%. A maximum of 0, as when none is set, gives 0% instead of a division
        // by zero.
        const double percent = maximum > 0 ? static_cast<double>(v) / maximum * 100.0 : 0.0;
        return String::format("%.0f%%", percent);
    }
    case kConversionLevel: return String::format("$$LevelAbrev$$ %d", v);
    case kConversionLargeNumber: return Translation::formatNumber(v);
    default: return String();
    }
}

// Picks one colour and one kind of content. The maximum colour wins over increased, and increased
// over decreased; a colour of 0 means not set, so its test is skipped and the next one gets its
// turn.
String UIStatValue::getValueText(bool forTooltip) const
{
    String text;
    int prefix = 0;
    if (maxedColor != 0 && isStatMaxed())
        prefix = maxedColor;
    else if (increasedColor != 0 && isIncreased())
        prefix = increasedColor;
    else if (decreasedColor != 0 && isDecreased())
        prefix = decreasedColor;
    if (prefix != 0)
        text += colorCode(prefix);
    bool markMaxed = forTooltip;
    // The name wins over the record holder, and the holder over the value. In a tooltip showName
    // is passed over, so the text goes on to the holder or the value.
    if (showName && !forTooltip) {
        text += Translation::makeToken(statName);
        markMaxed = false;
    } else if (showStringValue) {
        if ((statType == kStatTypeGlobalNormal || statType == kStatTypeGlobalFun || statType == kStatTypeGlobalOther) &&
            gSavedPlayerStatsList && statIndex >= 0) {
            String holder;
            int value = 0;
            gSavedPlayerStatsList->getRecordHolder(statType, statIndex, holder, value);
            text += holder;
        }
    } else if (conversionType == kConversionNone) {
        // The maximum is written out only without a conversion: 5 of 10 with the divider "/" gives
        // "5 / 10".
        if (maxStatIndex == -1)
            text.appendFormat("%d", getStatValue(0));
        else
            text.appendFormat("%d %s %d", getStatValue(0), divider.c_str(), getMaxValue());
    } else
        text += getConvertedValueText();
    if (markMaxed && isStatMaxed())
        text += " (maxed)";
    // Closes the colour opened above after the maxed mark, so the mark is coloured too and the
    // colour doesn't run into text that follows.
    if (prefix != 0)
        text += colorCode(kColorPop);
    return text;
}

void UIStatValue::draw()
{
    // The text is rebuilt before each draw, so anything set from outside is overwritten; with
    // showStat off it becomes empty while the rest of the widget is still drawn.
    setText(showStat ? getValueText(false) : String());
    UIWidget::draw();
}

// ---------------------------------------------------------------- the bar

bool UIStatBar::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("vertical") == 0)
        vertical = parser.getBool(false);
    else if (key.compareNoCase("reversed") == 0)
        reversed = parser.getBool(false);
    else
        return UIStatValue::parseParm(key, parser);
    return false;
}

void UIStatBar::draw()
{
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const float v = static_cast<float>(getStatValue(0));
    const int m = getMaxValue();
    // Without a positive maximum there is no proportion to draw, and this return also keeps the
    // division below from a divisor of 0.
    if (m <= 0)
        return;
    const float ratio = v / static_cast<float>(m);
    // Only the side along the bar shrinks: 30 of 120 in a horizontal bar 200 wide fills 50 at full
    // height.
    const float fillW = vertical ? size.x : size.x * ratio;
    const float fillH = vertical ? size.y * ratio : size.y;
    Color shown = color;
    if (isBlinking()) {
        // Written as a negated comparison so that a NaN intensity also ends the draw.
        if (!(blinkIntensity > 0.0f))
            return;
        shown *= blinkIntensity;
    }
    const ResourceHandle& image = isGlowing() ? glowTexture : texture;
    // A reversed bar starts at the lower right corner and grows back towards the upper left. At x
    // 100 and width 200, half full, it runs from 300 to 200.
    if (reversed)
        gGraphicsSystem->drawImage(image, p.x + size.x, p.y + size.y, p.x + size.x - fillW, p.y + size.y - fillH, shown,
                                   1.0f, false, false, false, false);
    else
        gGraphicsSystem->drawImage(image, p.x, p.y, p.x + fillW, p.y + fillH, shown, 1.0f, false, false, false, false);
}

bool UIStatBar::getHighlightInfo(int x, int y, String& text, String& secondText)
{
    text.clear();
    // The base class fills in its own text first and its answer is ignored: a bar always has a
    // tooltip, with the converted value or "value / maximum" appended.
    UIWidget::getHighlightInfo(x, y, text, secondText);
    if (conversionType != kConversionNone)
        text += getConvertedValueText();
    else
        text.appendFormat("%d / %d", getStatValue(0), getMaxValue());
    return true;
}

// ---------------------------------------------------------------- the marker

bool UIStatWidget::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    if (is("startPosition"))
        startPosition = readPair(parser);
    else if (is("endPosition"))
        endPosition = readPair(parser);
    else if (is("statControlsPosition"))
        statControlsPosition = parser.getBool(false);
    else if (is("statMultiplier"))
        statMultiplier = parser.getFloat(false);
    else if (is("dontDrawValue")) {
        // The flag is kept apart from the number because every int, 0 included, can be the value
        // to hide.
        hasDontDrawValue = true;
        dontDrawValue = parser.getInt(false);
    } else if (is("statWraps"))
        statWraps = parser.getBool(false);
    else
        return UIStatValue::parseParm(key, parser);
    return false;
}

// Divides the value by statMultiplier, which despite its name is the divisor: value 25 with 100
// gives 0.25. Experience debt has a formula of its own.
float UIStatWidget::getFraction() const
{
    // A divider of 0 would give no position at all: nothing or the whole line.
    const auto ratio = [](double value, double divider) -> double {
        if (divider == 0.0 || !std::isfinite(divider))
            return value > 0.0 ? 1.0 : 0.0;
        const double f = value / divider;
        return std::isfinite(f) ? f : (f > 0.0 ? 1.0 : 0.0);
    };
    double f = 0.0;
    // The debt marker stands where experience would be once the debt is added: 300 experience, 200
    // debt and 1000 needed give 0.5. Without debt it stays at the start of the line.
    if (statType == kStatTypeNormal && statIndex == kCharacterStatXpDebt) {
        const PlayerClient* player = localPlayer();
        if (!player)
            return 0.0f;
        const Stats& stats = player->getStatsBlock();
        if (stats.get(kCharacterStatXpDebt) < 1)
            return 0.0f;
        f = ratio(double(stats.get(kCharacterStatXp)) + stats.get(kCharacterStatXpDebt),
                  stats.get(kCharacterStatXpNeeded));
    } else
        f = ratio(getStatValue(0), statMultiplier);
    // Past the end the marker either stops at 1 or, with statWraps, keeps only the fraction: 2.5
    // becomes 0.5 and 2.0 becomes 0. Exactly 1 is not wrapped and stays at the end.
    if (f > 1.0)
        f = statWraps ? f - std::trunc(f) : 1.0;
    return static_cast<float>(f);
}

void UIStatWidget::update(float)
{
    if (!statControlsPosition)
        return;
    const float f = getFraction();
    // The line gives the marker's middle in x but its top in y. From 100 to 300 with a fraction of
    // 0.25 and a width of 20, x is 150 - 10 = 140.
    position.x = startPosition.x + (endPosition.x - startPosition.x) * f - 0.5f * size.x;
    position.y = startPosition.y + (endPosition.y - startPosition.y) * f;
}

void UIStatWidget::draw()
{
    if (hasDontDrawValue && getStatValue(0) == dontDrawValue)
        return;
    // Goes straight to UIWidget, past UIStatValue::draw, so the value isn't written into the
    // widget's text.
    UIWidget::draw();
}

// ---------------------------------------------------------------- the factory

namespace {

// Copies through W's copy constructor, or gives null if the source is no W. The cast also accepts
// classes derived from W and would copy only their W part, so each name must be registered with
// its own class.
template <class W>
UIWidget* cloneStat(const UIWidget& source)
{
    const auto* typed = dynamic_cast<const W*>(&source);
    return typed ? new W(*typed) : nullptr;
}

} // namespace

void registerStatWidgets()
{
    // Called only to fill the table now rather than at the first lookup.
    conversionTable();
    UISystem::registerWidgetClass(
        "StatValue", []() -> UIWidget* { return new UIStatValue; }, &cloneStat<UIStatValue>);
    UISystem::registerWidgetClass(
        "StatBar", []() -> UIWidget* { return new UIStatBar; }, &cloneStat<UIStatBar>);
    UISystem::registerWidgetClass(
        "StatWidget", []() -> UIWidget* { return new UIStatWidget; }, &cloneStat<UIStatWidget>);
}
