// The item tooltip: display text with translation keys, tokens with arguments
// and colour codes, built line by line for the viewer and the place the item
// is shown in.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/ColorSystem.h"
#include "engine/core/Markup.h"
#include "engine/core/Saturate.h"
#include "engine/core/Time.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/defs/ItemOwner.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/StatusEffectBase.h"

namespace {

constexpr int kItemFont = 7;
// Passed to getMinDamage and getMaxDamage to get the sum over the damage types instead of one
// type's value.
constexpr int kAllDamageTypes = 7;

String code(int color) { return ColorSystem::getColorCode(color); }

// The code is built on the first call and kept in a function-local static, so the colour system is
// asked when the first text is built and not during static initialization. The returned reference
// stays valid for later calls. Each colour opened in this code is closed by appending it.
const String& pop()
{
    static const String p = ColorSystem::getColorCode(kColorPop);
    return p;
}

String rarityColor(int rarity) { return gGameDefinitions ? gGameDefinitions->getItemColorCode(rarity) : String(); }

// Rounds down, also below zero: 12.9 gives 12 and -0.5 gives -1. The result goes through
// saturatingInt because a plain cast of a float outside the range of int is undefined.
int floorToInt(float value) { return saturatingInt(static_cast<double>(std::floor(value))); }

// The class a power requirement stands for: Mana the mage's, Faith the priest's.
const CharacterClass* powerClass(ItemRequirement requirement)
{
    if (!gGameDefinitions)
        return nullptr;
    if (requirement == kItemRequirementMana)
        return gGameDefinitions->findCharacterClass("Mage");
    if (requirement == kItemRequirementFaith)
        return gGameDefinitions->findCharacterClass("Priest");
    // For any other requirement there is no power class. appendCombatLines then leaves out its
    // power lines, while appendBonusLines passes the null on to the effect's description.
    return nullptr;
}

// Each text brings its own leading line break, so the empty default adds no blank line and the
// caller can append the result without testing it.
const char* requirementText(ItemRequirement requirement)
{
    switch (requirement) {
    case kItemRequirementMana: return "\n$$RequiresClassMage$$";
    case kItemRequirementFaith: return "\n$$RequiresClassPriest$$";
    case kItemRequirementArmorCloth: return "\n$$RequiresArmorSkillCloth$$";
    case kItemRequirementArmorLeather: return "\n$$RequiresArmorSkillLeather$$";
    case kItemRequirementArmorMail: return "\n$$RequiresArmorSkillMail$$";
    case kItemRequirementArmorPlate: return "\n$$RequiresArmorSkillPlate$$";
    case kItemRequirementWeaponDagger: return "\n$$RequiresWeaponSkillDagger$$";
    case kItemRequirementWeaponAxe: return "\n$$RequiresWeaponSkillAxes$$";
    case kItemRequirementWeaponSword: return "\n$$RequiresWeaponSkillSword$$";
    case kItemRequirementWeaponSwordTwoHanded: return "\n$$RequiresWeaponSkillTwoHandedSword$$";
    case kItemRequirementWeaponMace: return "\n$$RequiresWeaponSkillMace$$";
    case kItemRequirementWeaponStaff: return "\n$$RequiresWeaponSkillStaff$$";
    case kItemRequirementShield: return "\n$$RequiresSkillShield$$";
    case kItemRequirementCape: return "\n$$RequiresSkillCape$$";
    default: return "";
    }
}

// Coloured only when the condition holds.
void appendMarked(String& text, bool marked, int color, const String& body)
{
    // The body carries its own line break, so the colour code lands before the break and the
    // closing code after the last character.
    if (marked)
        text += code(color);
    text += body;
    if (marked)
        text += pop();
}

} // namespace

// Builds colour, prefix or quality, name, suffix and closing code in that order. An uncommon item
// with prefix P, name N and suffix S gives "P N S" in its colour; without colour the result is the
// bare name, with no affixes or quality.
String ItemBase::getDisplayName(bool withColor) const
{
    if (!withColor)
        return name;
    String text = gGameDefinitions ? gGameDefinitions->getItemNameColorCode(rarity, itemType) : String();
    // Affixes belong to common and uncommon items and the quality word to normal ones, so the two
    // do not meet in one name. Other rarities show the name alone, even if affix names are set.
    const bool affixes = rarity == kItemRarityCommon || rarity == kItemRarityUncommon;
    if (affixes && !prefixName.empty())
        text += prefixName + " ";
    // The quality name is a translation key and needs the dollar signs around it; the affixes and
    // the name are appended as they stand.
    if (rarity == kItemRarityNormal && !qualityName.empty())
        text += "$$" + qualityName + "$$ ";
    text += name;
    if (affixes && !suffixName.empty())
        text += " " + suffixName;
    text += pop();
    return text;
}

// Two early exits come first, the gambler's offer and the unidentified item, because both must
// hide what the full text reveals. After them the lines are added from name to value by the append
// helpers. It is not const because the price getters it reaches are not.
void ItemBase::getDescription(ItemOwner* owner, const ItemDescriptionContext& context, String& text)
{
    // Without an owner, stats or an inventory nothing is appended, not even the font code. The
    // helpers below use the owner's stats and inventory without testing them again and rely on
    // this check.
    Stats* stats = owner ? owner->getStats() : nullptr;
    if (!stats || !owner->getInventory())
        return;
    makeMarkupCode(text, 'f', kItemFont);
    // Tested before identification, so a gambler's offer shows the base name and the price but
    // neither rarity nor bonuses. Both flags are needed; gamble without forSale gets the normal
    // text.
    if (context.gamble && context.forSale) {
        appendGambleOffer(owner, text);
        return;
    }
    // Stops before the display name, whose affixes would give the modifiers away, and before the
    // bonuses, requirements and values.
    if (needsIdentification()) {
        appendUnidentified(context, text);
        return;
    }
    text += getDisplayName(true);
    // These items have a name of their own, so a second line in the rarity's colour tells what
    // kind of item they are based on.
    if (isSetUniqueOrArtifact())
        text += "\n" + rarityColor(rarity) + baseName + pop();
    if (!description.empty())
        text += "\n" + description;
    if (!guardMonster) {
        if (gGameDefinitions && gGameDefinitions->getShowItemRarities())
            text += "\n$$Rarity$$: " + rarityColor(rarity) + itemRarityName(rarity, true) + pop();
        const String basicType = getBasicTypeText();
        if (!basicType.empty())
            text += "    $$BasicType$$: " + basicType;
    } else {
        // A guard's text starts with the monster, whatever came before.
        text.clear();
        appendGuardLines(text);
    }
    // Must follow the guard branch, which empties the text; placed earlier, this line would be
    // lost for a dead guard.
    if (broken)
        text += guardMonster ? "\n$$ItemDead$$" : "\n$$ItemBroken$$";
    if (itemType == kItemTypeHandBoth)
        text += "\n$$Twohanded$$";
    appendCombatLines(text);
    appendBonusLines(text);
    if (setEntry)
        appendSetLines(owner, text);
    if (maxStack > 1)
        text.appendFormat("\n$$MaxStack$$: %d", maxStack);
    if (itemTimer != kItemTimerNone)
        text += "\n$$ReuseTime$$: " + Time::secondsToString(itemTimerTime, false, 0.05f);
    appendRequirementLines(owner, *stats, text);
    // A tome lying on the bookshelf itself gets neither line, since the question is already
    // answered by where it lies.
    if (itemType == kItemTypeTome && inventoryGroup != kInventoryGroupIndexBookshelf)
        text +=
            context.onBookshelf ? "\n$$AlreadyHaveThisTomeOnOurBookshelf$$" : "\n$$DontHaveThisTomeOnOurBookshelf$$";
    if (context.showHints)
        appendHints(context, text);
    // Called whether or not hints are wanted; the context flags decide inside which of the value
    // lines appear.
    appendValueLines(owner, context, text);
}

void ItemBase::appendGambleOffer(ItemOwner* owner, String& text)
{
    text += baseName + code(kColorCyan) + "\n$$RightClickToGambleOn$$" + pop();
    const int price = getGamblePrice();
    // A price equal to the viewer's money is still affordable: with 500 money, 500 stays plain and
    // 501 is marked.
    const bool unaffordable = price > owner->getStats()->get(kCharacterStatMoney);
    // The red covers the label alone; the amount is appended after the colour is closed and keeps
    // the format of formatMoneyShort.
    appendMarked(text, unaffordable, kColorRed, "\n$$GamblePrice$$: ");
    text += formatMoneyShort(price);
}

void ItemBase::appendUnidentified(const ItemDescriptionContext& context, String& text) const
{
    const String color = rarityColor(rarity);
    text += color;
    if (rarity == kItemRarityNormal && !qualityName.empty())
        text += "$$" + qualityName + "$$ ";
    // For set, unique and artifact items the name would tell which one it is, so the base name
    // stands in until the item is identified.
    text += isSetUniqueOrArtifact() ? baseName : name;
    text += pop();
    text += "\n$$Rarity$$: " + color + itemRarityName(rarity, true) + pop();
    const String basicType = getBasicTypeText();
    if (!basicType.empty())
        text += "    $$Type$$: " + basicType;
    text += code(kColorCyan);
    if (isInStashOrLoot() && !context.foreignLoot)
        text += "\n$$RightClickToLoot$$";
    else
        text += context.summary ? "\n$$Unidentified$$" : "\n$$RightClickToIdentify$$";
    text += pop();
}

void ItemBase::appendGuardLines(String& text) const
{
    const ItemWorldInfo world = getWorldInfo();
    // The entry's level counts from the world's lowest monster level: level 5 in a world starting
    // at 10 gives 14, and in a world starting at 1 it stays 5. The sum is made in 64 bits so that
    // it cannot overflow before it is narrowed.
    const int level =
        saturatingInt(static_cast<double>(int64_t{guardMonster->getInt("Level", 0)} + world.lowestMonsterLevel - 1));
    text += guardMonster->getString("Name") + " $$Guard$$";
    // A missing level reads as 0 and, with a lowest level of 1, ends here: the guard then shows
    // its name without level or combat values.
    if (level <= 0)
        return;
    text.appendFormat(" ($$LevelAbrev$$ %d)", level);
    const MonsterBaseInfo* info =
        guardArchetype && gGameDefinitions ? gGameDefinitions->getMonsterBaseInfo(guardArchetype->classIndex) : nullptr;
    const CharacterClass* cls =
        guardArchetype && gGameDefinitions ? gGameDefinitions->getCharacterClass(guardArchetype->classIndex) : nullptr;
    // Without an archetype or a known class the combat values cannot be worked out, and the text
    // ends after the level.
    if (!info || !cls)
        return;
    // info is non-null only when the definitions exist, so the pointer needs no further test here.
    const GameDefinitions& defs = *gGameDefinitions;
    const int d = world.difficulty;
    const float k = 1.4f;
    const int dexterity = info->getAttribute(1, level);
    const int vitality = info->getAttribute(2, level);
    text.appendFormat("\n\n$$Armor$$: %d",
                      floorToInt(guardArchetype->armorMult * k * static_cast<float>(info->getArmor(level)) *
                                 defs.getDifficultyArmorMult(d)));
    // Attack takes neither an archetype factor nor a difficulty factor, unlike the other three
    // values. With 33 from dexterity, 33 x 1.4 = 46.2 is shown as 46.
    text.appendFormat("\n$$Attack$$: %d", floorToInt(static_cast<float>(cls->getAttackFromDexterity(dexterity)) * k));
    text.appendFormat("\n$$Defense$$: %d", floorToInt(guardArchetype->defenseMult * k *
                                                      static_cast<float>(cls->getDefenseFromDexterity(dexterity)) *
                                                      defs.getDifficultyDefenseMult(d)));
    // Health uses its own factor of 6 in place of k: vitality 20 with 2 health per point and all
    // other factors at 1 gives 240. The line break at the end leaves an empty line before whatever
    // follows.
    text.appendFormat("\n$$MaxHealth$$: %d\n",
                      floorToInt(6.0f * guardArchetype->healthMult * static_cast<float>(vitality) * cls->healthPerVit *
                                 defs.getDifficultyHealthMult(d)));
}

void ItemBase::appendCombatLines(String& text) const
{
    int lo = getMinDamage(kAllDamageTypes);
    int hi = getMaxDamage(kAllDamageTypes);
    // weaponSpeed is the fraction taken off the time per attack, so a larger value means faster
    // attacks: speed 5 with 0.2 gives 4.
    const float s = speed - speed * weaponSpeed;
    // The test on s also protects the division below; a weaponSpeed of 1 or more brings s to 0 or
    // less and drops all three damage texts.
    if (lo > 0 && hi > 0 && s > 0.0f) {
        if (lo > hi)
            std::swap(lo, hi);
        text += "\n" + Translation::makeToken("XtoYDamage", "%d %d", lo, hi);
        text.appendFormat("     $$Speed$$ %.2f", static_cast<double>(s));
        // Average damage divided by the time per attack: 10 to 30 at speed 4 gives 40 / 8 = 5.0.
        // Both ends become floats before they are added, so large values cannot overflow an int.
        text.appendFormat("\n%.1f $$DamagePerSecond$$",
                          static_cast<double>((static_cast<float>(lo) + static_cast<float>(hi)) / (2.0f * s)));
    }
    const int a = getArmor();
    if (a > 0)
        text.appendFormat("\n%d $$armor$$", a);
    if (defense > 0)
        text.appendFormat("\n%d $$defense$$", defense);
    if (minHealthGain > 0)
        text += "\n" + Translation::makeToken("RegainXtoYHealth", "%d %d", minHealthGain, maxHealthGain);
    if (healthGainPercent > 0.0f)
        text.appendFormat("\nRegain %.0f%% health", static_cast<double>(100.0f * healthGainPercent));
    if (powerGainPercent > 0.0f || minPowerGain >= 1) {
        // The power's name comes from the class behind the item's requirement, so an item that
        // requires neither Mana nor Faith shows no power gain even when it has one.
        if (const CharacterClass* cls = powerClass(itemRequirement)) {
            if (minPowerGain > 0)
                text += Translation::makeToken("RegainXtoYPower", "%d %d %s", minPowerGain, maxPowerGain,
                                               cls->powerName.c_str());
            if (powerGainPercent > 0.0f)
                text.appendFormat("\nRegain %.0f%% %s", static_cast<double>(100.0f * powerGainPercent),
                                  cls->powerName.c_str());
        }
    }
}

void ItemBase::appendBonusLines(String& text) const
{
    for (int i = 0; i < kStatCount; ++i) {
        // Zero means no bonus and gets no line. Negative values are shown as well, the format
        // writing their sign.
        const int v = getStat(i);
        if (v == 0)
            continue;
        const String n = characterStatName(i, true);
        // These three stats are already in percent and are printed unchanged. Health regeneration
        // is held in hundredths, so 250 reads +2.5; the remaining stats are plain amounts.
        if (i == kCharacterStatExtraMoney || i == kCharacterStatItemsChance || i == kCharacterStatMagicChance)
            text.appendFormat("\n%+d%% %s", v, n.c_str());
        else if (i == kCharacterStatHealthRegen)
            text.appendFormat("\n%+.1f %s", static_cast<double>(static_cast<float>(v) / 100.0f), n.c_str());
        else
            text.appendFormat("\n%+d %s", v, n.c_str());
    }
    for (int k = 0; k < kCovenantMultiplierTypeCount; ++k) {
        // A multiplier of 1 is neutral and skipped; 1.25 reads +25.0% and 0.9 reads -10.0%.
        const float m = getCovenantMultiplier(k);
        if (m != 1.0f)
            text.appendFormat(
                "\n%+.1f%% %s", static_cast<double>((m - 1.0f) * 100.0f),
                gCovenantMultiplierTypeTable.numToName(static_cast<CovenantMultiplierType>(k), true).c_str());
    }
    // Passes the stored factor through getBonusMult and turns the result into percent. Without
    // definitions the stored factor is used directly, so 0.15 reads 15.
    auto bonus = [](float x) {
        return static_cast<double>((gGameDefinitions ? gGameDefinitions->getBonusMult(x, true) : x) * 100.0f);
    };
    if (damageMult > 0.0f)
        text.appendFormat("\n%+.0f%% $$damage$$", bonus(damageMult));
    if (minDamageMult > 0.0f)
        text.appendFormat("\n%+.0f%% $$MinimumDamage$$", bonus(minDamageMult));
    if (maxDamageMult > 0.0f)
        text.appendFormat("\n%+.0f%% $$MaximumDamage$$", bonus(maxDamageMult));
    // The loop starts at fire, leaving out physical damage, and relies on the types up to magic
    // being consecutive in the enum. These amounts are also part of the total in
    // appendCombatLines, which sums all types. One end of at least 1 is enough for a line.
    for (int t = kDamageTypeFire; t <= kDamageTypeMagic; ++t) {
        const int lo = minDamage[static_cast<size_t>(t)];
        const int hi = maxDamage[static_cast<size_t>(t)];
        if (lo >= 1 || hi >= 1)
            text += "\n+" + Translation::makeToken("XtoYDamageType", "%d %d $$%s$$", lo, hi, damageTypeName(t).c_str());
    }
    // Armor and weapon speed are printed straight from their fractions, without the conversion the
    // damage bonuses above go through.
    if (armorMult > 0.0f)
        text.appendFormat("\n%+.0f%% $$armor$$", static_cast<double>(armorMult * 100.0f));
    if (weaponSpeed > 0.0f)
        text.appendFormat("\n%+.0f%% $$WeaponSpeed$$", static_cast<double>(weaponSpeed * 100.0f));
    if (useEffect) {
        text += "\n";
        // An effect that uses the level is described with the class of the item's requirement and
        // no per-level effect; any other effect gets the per-level effect and no class.
        if (statusEffectUseLevel)
            text += useEffect->getDescription(nullptr, 1, 0, powerClass(itemRequirement));
        else
            text += useEffect->getDescription(useEffectPerLevel, 1, 0, nullptr);
    }
}

// Requires a non-null setEntry and an owner with an inventory, both checked by getDescription. The
// names are listed first because that loop also counts the worn pieces, which the bonus texts
// after it need.
void ItemBase::appendSetLines(ItemOwner* owner, String& text) const
{
    const InventoryBase* inventory = owner->getInventory();
    text += code(kColorCyan);
    text.appendFormat("\n\n%s $$Set$$", setEntry->getString("SetName").c_str());
    text += pop() + ": ";
    const Array<String> items = entry_read::readTexts(*setEntry, DatabaseKey("Item"));
    const int n = items.count();
    int worn = 0;
    for (int i = 0; i < n; ++i) {
        const DatabaseEntry* e = gDatabase ? gDatabase->findEntry(items[static_cast<size_t>(i)]) : nullptr;
        // A name the database does not know is left out of the list and cannot count as worn,
        // though it still counts in n.
        if (!e)
            continue;
        int group = 0, index = -1;
        inventory->findItemOfDefinition(e, group, index);
        // An index of -1 stands for not found. A piece found in another group, such as a bag, is
        // owned but not worn and keeps the dark colour.
        const bool isWorn = index != -1 && group == kInventoryGroupIndexEquipment;
        worn += isWorn ? 1 : 0;
        text += code(isWorn ? kColorCyan : kColorDarkCyan) + e->getString("Name") + pop();
        if (i != n - 1)
            text += ", ";
        // The first name shares the title's line, the rest come in pairs.
        if (i % 2 == 0 || i == n - 1)
            text += "\n";
    }
    // Captures worn by reference and must run after the loop has finished counting. A bonus out of
    // reach is still described, just darker: with 3 needed, 2 worn pieces give dark cyan and 3
    // give cyan.
    auto bonus = [&](const StatusEffectBase* effect, int needed, const String& token) {
        if (!effect)
            return;
        text += code(worn < needed ? kColorDarkCyan : kColorCyan) + "\n" + token + ":\n" +
                effect->getDescription(nullptr, 1, 0, nullptr) + pop();
    };
    bonus(partialBonusEffect, partialBonusCount, Translation::makeToken("WithXItems", "%d", partialBonusCount));
    bonus(partialBonusEffect2, partialBonusCount2, Translation::makeToken("WithXItems", "%d", partialBonusCount2));
    bonus(fullBonusEffect, setItemCount, Translation::makeToken("WithAllXItems", "%d", n));
}

void ItemBase::appendRequirementLines(ItemOwner* owner, const Stats& stats, String& text) const
{
    // A requirement of 1 is met by everyone and not mentioned. Meeting the level exactly is
    // enough: for 20, level 19 turns the line red and level 20 does not.
    if (levelRequirement > 1)
        appendMarked(text, stats.get(kCharacterStatLevel) < levelRequirement, kColorRed,
                     String::format("\n$$RequiresLevel$$ %d", levelRequirement));
    for (int i = 0; i < kAttributeRequirementCount; ++i) {
        const int needed = statRequirements[static_cast<size_t>(i)];
        if (needed <= 0)
            continue;
        // The requirement's index is added to the strength stat, so statRequirements must keep the
        // order of the stats that follow strength in the enum.
        const int stat = kCharacterStatStrength + i;
        appendMarked(text, stats.get(stat) < needed, kColorRed,
                     String::format("\n$$Requires$$ %d %s", needed, characterStatName(stat, true).c_str()));
    }
    appendMarked(text, !owner->canUseItemRequirement(itemRequirement), kColorRed, requirementText(itemRequirement));
}

void ItemBase::appendHints(const ItemDescriptionContext& context, String& text) const
{
    text += code(kColorCyan);
    if (!context.summary) {
        if (context.forSale) {
            text += "\n\n$$PressSpaceOrRightClickToBuy$$";
        } else {
            const char* action = nullptr;
            const bool holderGroup = inventoryGroup == kInventoryGroupIndexMain ||
                                     inventoryGroup == kInventoryGroupIndexStash ||
                                     inventoryGroup == kInventoryGroupIndexLoot;
            // The first match wins, so the order matters: a bag in the loot offers opening before
            // looting, and a usable item offers use before equipping. At most one action is shown.
            if (itemType == kItemTypeBag && holderGroup)
                action = "\n\n$$RightClickToOpen$$";
            else if (isInStashOrLoot() && !context.foreignLoot)
                action = "\n\n$$RightClickToLoot$$";
            else if (canBeUsed)
                action = gGameDefinitions && gGameDefinitions->getEitherButtonToUseItem()
                             ? "\n\n$$LeftOrRightClickToUse$$"
                             : "\n\n$$RightClickToUse$$";
            else if (isEquipmentInContainerBag())
                action = guardMonster ? "\n\n$$PutHouseLayoutScreenSlot$$" : "\n\n$$RightClickToEquip$$";
            if (action)
                text += action;
            // When an action already claims the mouse button, the text offers only the key for
            // reading; otherwise it names the click as well.
            if (!textFile.empty())
                text += action ? "\n\n$$PressKeyToReadHistory$$" : "\n\n$$ClickOrPressKeyToReadHistory$$";
        }
    }
    // Goods in a vendor's slot are excluded, since the viewer does not own them yet.
    if (context.selling && !context.forSale)
        text += "\n\n$$PressKeyOrDropOntoVendorToSell$$";
    text += pop();
}

void ItemBase::appendValueLines(ItemOwner* owner, const ItemDescriptionContext& context, String& text)
{
    // Later rules override earlier ones. By default just the retail value is shown, and not for a
    // buy-back slot. With a vendor open, the viewer's own item shows its sell value and the
    // vendor's goods their retail value. showSellValue takes precedence over that, and summary
    // turns both lines on whatever the rest says.
    bool sellLine = false;
    bool retailLine = !context.repurchase;
    if (context.showSellValue) {
        sellLine = true;
        retailLine = true;
    } else if (context.selling) {
        sellLine = !context.forSale;
        retailLine = context.forSale && !context.repurchase;
    }
    if (context.summary)
        sellLine = retailLine = true;

    const bool guard = guardMonster != nullptr;
    // Guards are priced in crystals, a plain number, and other items in money.
    auto price = [guard](int amount) {
        return guard ? String::format("%d $$Crystals$$", amount) : formatMoneyShort(amount);
    };
    // Both amounts are for a single piece, so a stack of five shows the price of one.
    const int value = getValue(false);
    const int sellPrice = getSellPrice();
    if (sellLine)
        text += "\n$$SellValue$$: " + price(sellPrice);
    // Buying back costs the same as the sell price, so selling by mistake and buying back loses
    // nothing.
    if (context.repurchase)
        text += "\n$$RepurchasePrice$$: " + price(sellPrice);
    if (retailLine && value >= 1) {
        bool red = false;
        // A guard is paid for by the covenant and other items by the viewer, so the price is
        // compared with the matching purse. Without a covenant a guard's price stays unmarked.
        if (context.forSale)
            red = guard ? context.covenant && value > context.covenant->money
                        : value > owner->getStats()->get(kCharacterStatMoney);
        appendMarked(text, red, kColorRed, "\n$$RetailValue$$: ");
        text += price(value);
    }
    if (guard) {
        const int upkeep = getGuardUpkeep();
        // A viewer without a covenant counts as having no spare crystals, so a guard for sale with
        // an upkeep of 1 or more is marked yellow. With a covenant, upkeep 3 is marked at 2 spare
        // crystals and plain at 3.
        const int spare = context.covenant ? context.covenant->spareCrystals : 0;
        if (upkeep >= 1)
            appendMarked(text, context.forSale && spare < upkeep, kColorYellow,
                         "\n" + Translation::makeToken("CrystalCostPerTaxPeriod", "%d", upkeep));
    }
}
