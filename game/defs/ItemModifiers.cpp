// Magic modifiers on items, and the item's stream form: definition, modifiers
// with their qualities and the rolled base values rebuild the same item.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/defs/KeyFamily.h"

namespace {

// Each bonus of a modifier is a pair of keys: its value at level L is Base + L x PerLevel.
struct BonusKeys {
    // Value at level 0; a modifier without this key falls back to the default the caller passes.
    KeyFamily base;
    KeyFamily perLevel;

    // The suffix goes ahead of "Base" and "PerLevel", so both families index the same names in the
    // same order and one index i serves the pair.
    BonusKeys(const String& prefix, const String* names, int count, const String& suffix)
        : base(prefix, names, count, suffix + "Base"), perLevel(prefix, names, count, suffix + "PerLevel")
    {
    }
    template <class T>
    BonusKeys(const String& prefix, const EnumNames<T>& table)
        : base(prefix, table, "Base"), perLevel(prefix, table, "PerLevel")
    {
    }
};

// Keys for each modifier field read here, built once and shared through keys(), so applying
// modifiers does not put key strings together again.
struct ModifierKeys {
    DatabaseKey prefix{"Prefix"}, name{"Name"}, magicRequirement{"MagicRequirement"}, minLevel{"MinLevel"},
        itemLevel{"ItemLevel"};
    BonusKeys statChange{"StatChange", gCharacterStatNames, ItemBase::kStatCount, ""};
    BonusKeys covMult{"CovMult", gCovenantMultiplierTypeTable};
    // DamageMult, MinDamageMult, MaxDamageMult, ArmorMult, WeaponSpeed.
    BonusKeys multipliers{"", kMultiplierNames, 5, ""};
    // Fire .. Magic.
    BonusKeys minElemental{"Min", gDamageTypeNames + 1, kDamageTypeCount - 1, "Damage"};
    // The table's first name is skipped, as above, so index 0 here is damage type 1; readers must
    // pass t - 1.
    BonusKeys maxElemental{"Max", gDamageTypeNames + 1, kDamageTypeCount - 1, "Damage"};

    // The order must match the targets array in applyMagicModifiers, which pairs the two by index.
    static const String kMultiplierNames[5];
};

const String ModifierKeys::kMultiplierNames[5] = {"DamageMult", "MinDamageMult", "MaxDamageMult", "ArmorMult",
                                                  "WeaponSpeed"};

const ModifierKeys& keys()
{
    // Built on the first call rather than at program start, because the constructor reads name
    // tables that are themselves initialised at start-up.
    static const ModifierKeys k;
    return k;
}

// Rolls land within a fifth either side of the nominal value, from 80% to 120%.
constexpr float kRollSpread = 0.2f;

// Linear in level: a base of 10 with 0.5 per level gives 20 at level 20.
float readBonus(const DatabaseEntry& e, const BonusKeys& k, int i, int level, float defaultBase, float defaultPerLevel)
{
    return e.getFloat(k.base[i], defaultBase) + static_cast<float>(level) * e.getFloat(k.perLevel[i], defaultPerLevel);
}

} // namespace

// The first draw only picks the half: below 0.66 the quality is a second draw scaled to 0.5,
// otherwise that draw is lifted by 0.5. Low qualities are therefore favoured.
float randomModifierQuality()
{
    const float r = RandomSystem::randomScaled(1.0f, 0);
    if (r < 0.66f)
        return RandomSystem::randomScaled(0.5f, 0);
    return RandomSystem::randomScaled(0.5f, 0) + 0.5f;
}

// ---------------------------------------------------------------------------
// Adding modifiers

bool ItemBase::allowsMagicRequirement(int requirement) const
{
    return requirement == kMagicRequirementNone ||
           magicRequirements.find(static_cast<MagicRequirement>(requirement)) >= 0;
}

// Records the modifier and updates names, rarity and level requirement, but adds no bonuses;
// applyMagicModifiers does that later for the whole list. A false return leaves the item
// unchanged. The force flag bypasses only modifiersAllowed, never the null or requirement checks.
bool ItemBase::addMagicModifier(DatabaseEntry* modifier, float quality, bool force)
{
    if (!modifier || (!force && !modifiersAllowed))
        return false;
    const ModifierKeys& k = keys();
    const String& requirement = modifier->getString(k.magicRequirement);
    if (!allowsMagicRequirement(magicRequirementFromName(requirement.empty() ? "None" : requirement)))
        return false;
    // A negative quality asks for a random one; the stream passes the stored quality so the same
    // rolls come back.
    if (quality < 0.0f)
        quality = randomModifierQuality();
    if (modifier->getBool(k.prefix)) {
        ++prefixCount;
        prefixName = modifier->getString(k.name);
    } else {
        ++suffixCount;
        suffixName = modifier->getString(k.name);
    }
    // Items with more than two affixes show none.
    if (int64_t{prefixCount} + suffixCount > 2) {
        // The counts are not reset, so each further modifier sets a name above and has it cleared
        // again here.
        prefixName.clear();
        suffixName.clear();
    }
    modifiers.push_back({modifier, quality});
    // Must follow the push, since rarity is taken from the length of the list.
    updateRarityFromModifiers();
    if (!isSetUniqueOrArtifact()) {
        // The requirement only ever rises. With item level 30 and a factor of 0.75 this gives 22,
        // which wins over a MinLevel of 10 and a current requirement of 15.
        const float fromLevel = static_cast<float>(modifier->getInt(k.itemLevel, 0)) * modifierLevelRequirement;
        levelRequirement =
            std::max({levelRequirement, modifier->getInt(k.minLevel, 0), saturatingInt(std::floor(fromLevel))});
    }
    return true;
}

// One to four modifiers map to Common up to VeryRare; with none, or more than four, the rarity
// stays as it was. The rarity set here also decides whether write() stores the list.
void ItemBase::updateRarityFromModifiers()
{
    if (isSetUniqueOrArtifact() || itemType == kItemTypeTome)
        return;
    switch (modifiers.count()) {
    case 1: rarity = kItemRarityCommon; break;
    case 2: rarity = kItemRarityUncommon; break;
    case 3: rarity = kItemRarityRare; break;
    case 4: rarity = kItemRarityVeryRare; break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Rolls

float ItemBase::readModifierValue(const DatabaseEntry* modifier, const String& key, int level, float defaultBase,
                                  float defaultPerLevel)
{
    // Without a modifier the defaults alone give the value, still scaled by level.
    if (!modifier)
        return defaultBase + static_cast<float>(level) * defaultPerLevel;
    return modifier->getFloat(key + "Base", defaultBase) +
           static_cast<float>(level) * modifier->getFloat(key + "PerLevel", defaultPerLevel);
}

// Maps quality onto the whole numbers from lo to hi. For value 10 and quality 0.5, lo is 8, hi is
// 12 and the span 5, so the result is 8 + floor(2.5) = 10.
int ItemBase::rollModifierInt(int value, float quality)
{
    if (value < 1)
        return 0;
    const float v = static_cast<float>(value);
    const int lo = saturatingInt(std::floor(v - kRollSpread * v));
    const int hi = saturatingInt(std::ceil(v + kRollSpread * v));
    const float span = static_cast<float>(int64_t{hi} - lo + 1);
    int r = saturatingInt(static_cast<double>(lo) + std::floor(span * quality));
    // A value of 1 has lo = 0, so a low quality would otherwise roll the bonus away entirely.
    r = std::max(r, 1);
    // Quality 1 lands one past the top, 8 + 5 = 13 in the case of value 10, and is brought back to
    // 12.
    return std::clamp(r, lo, hi);
}

float ItemBase::rollModifierFloat(float value, float quality)
{
    // Written as a negated test so that NaN also yields 0.
    if (!(value > 0.0f))
        return 0.0f;
    const float lo = std::max(0.0f, value - kRollSpread * value);
    const float hi = value + kRollSpread * value;
    return lo + (hi - lo) * quality;
}

// Only multipliers above 1 raise anything.
float ItemBase::rollCovenantFactor(float multiplier, float quality)
{
    if (multiplier == 1.0f)
        return 1.0f;
    // Only the part above 1 is spread: 1.5 rolls between 1.4 and 1.6, not between 1.2 and 1.8.
    const float d = multiplier - 1.0f;
    return d > 0.0f ? 1.0f + rollModifierFloat(d, quality) : 1.0f;
}

// Adds the bonuses of every listed modifier on top of the current fields, so a second call on the
// same item would count them twice. One quality drives all rolls of a modifier. Physical damage is
// not touched.
void ItemBase::applyMagicModifiers()
{
    const ModifierKeys& k = keys();
    const float chestPercent = gGameDefinitions ? gGameDefinitions->getBalanceArmorPiecePercent(kItemTypeChest) : 0.0f;
    const float piecePercent = gGameDefinitions ? gGameDefinitions->getBalanceArmorPiecePercent(itemType) : 0.0f;
    for (const ItemModifier& m : modifiers) {
        if (!m.modifier)
            continue;
        const DatabaseEntry& e = *m.modifier;
        const float q = m.quality;
        // The level comes from the modifier's own entry, not from the item.
        const int level = e.getInt(k.itemLevel, 0);
        for (int i = 0; i < kStatCount; ++i) {
            // Rounded down before the roll, so a bonus of 0.9 becomes 0 and gives nothing.
            const int v = saturatingInt(std::floor(readBonus(e, k.statChange, i, level, 0.0f, 0.0f)));
            int r = rollModifierInt(v, q);
            // Armour from a modifier follows the piece's share of a full set.
            if (i == kCharacterStatArmor && piecePercent > 0.0f)
                r = saturatingInt(std::ceil(static_cast<float>(r) * piecePercent / chestPercent));
            statChanges.add(i, r);
        }
        for (int t = 0; t < kCovenantMultiplierTypeCount; ++t) {
            const float value = readBonus(e, k.covMult, t, level, 1.0f, 0.0f);
            // Covenant factors multiply across modifiers, while the multipliers below are summed.
            covenantMultipliers[static_cast<size_t>(t)] *= rollCovenantFactor(value, q);
        }
        float* targets[5] = {&damageMult, &minDamageMult, &maxDamageMult, &armorMult, &weaponSpeed};
        for (int i = 0; i < 5; ++i)
            *targets[i] += rollModifierFloat(readBonus(e, k.multipliers, i, level, 0.0f, 0.0f), q);
        for (int t = kDamageTypeFire; t <= kDamageTypeMagic; ++t) {
            const float a = rollModifierFloat(readBonus(e, k.minElemental, t - 1, level, 0.0f, 0.0f), q);
            const float b = rollModifierFloat(readBonus(e, k.maxElemental, t - 1, level, 0.0f, 0.0f), q);
            const size_t slot = static_cast<size_t>(t);
            // The bonus is scaled by speed and rounded down, so 10 at speed 1.5 adds 15. The sum
            // is made in double and saturated, so large values cannot wrap.
            minDamage[slot] = saturatingInt(static_cast<double>(minDamage[slot]) + std::floor(a * speed));
            maxDamage[slot] = saturatingInt(static_cast<double>(maxDamage[slot]) + std::floor(b * speed));
        }
    }
}

// ---------------------------------------------------------------------------
// Stream

namespace {

// A null entry is written as -1.
int entryIndex(const DatabaseEntry* e) { return e ? e->getIndex() : -1; }

// Relies on the four rarities from Common to VeryRare being consecutive in the enum.
bool writesModifiers(ItemRarity rarity) { return rarity >= kItemRarityCommon && rarity <= kItemRarityVeryRare; }

} // namespace

// Field order and widths must mirror readRecord exactly; a change to one needs the same change in
// the other.
void ItemBase::write(PackedData& stream, bool withNames) const
{
    const GameDefinitions* defs = gGameDefinitions;
    auto writeRef = [&](const DatabaseEntry* e) {
        if (defs)
            defs->writeEntryRef(entryIndex(e), withNames, stream);
        else if (withNames)
            stream.writeString(e ? e->getName() : String());
        else
            stream.writeInt(entryIndex(e), 32);
    };
    writeRef(getDefinition());
    stream.writeBool(identified || alwaysIdentified);
    // At other rarities an empty list is written even if the item holds modifiers.
    const int n = writesModifiers(rarity) ? modifiers.count() : 0;
    stream.beginWriteArray(n);
    for (int i = 0; i < n; ++i) {
        const ItemModifier& m = modifiers[static_cast<size_t>(i)];
        writeRef(m.modifier);
        stream.writeFloat(m.quality, true);
    }
    stream.endWriteArray();
    stream.writeInt(armor, 32, true);
    stream.writeInt(defense, 32, true);
    stream.writeInt(minDamage[kDamageTypePhysical], 32, true);
    stream.writeInt(maxDamage[kDamageTypePhysical], 32, true);
    stream.writeInt(count, 32, true);
    writeRef(guardMonster);
    stream.writeBool(broken, true);
}

// Parses into a plain record without touching any item, so a bad stream can be rejected before
// anything changes.
void ItemBase::readRecord(PackedData& stream, bool withNames, int version, ItemStreamRecord& out)
{
    auto readRef = [&]() -> DatabaseEntry* {
        if (gGameDefinitions)
            return gGameDefinitions->readEntryRef(stream, withNames, version);
        // Without the definitions the fields are still taken off the stream.
        if (withNames && version >= GameDefinitions::kFirstNamedRefVersion)
            stream.readString();
        else
            stream.readInt(32);
        return nullptr;
    };
    out = ItemStreamRecord();
    out.definition = readRef();
    out.identified = stream.readBool();
    const int n = stream.beginReadArray();
    if (n > kMaxStreamModifiers)
        stream.markBad("more modifiers on an item than any item can carry");
    // The bad flag is tested on every pass, so the loop does not run through a long count once the
    // stream has failed.
    for (int i = 0; i < n && !stream.isBad(); ++i) {
        ItemModifier m;
        m.modifier = readRef();
        // Read even when the reference came back null, so the next modifier starts at the right
        // position.
        m.quality = stream.readFloat();
        // A modifier this database does not know is left off the item.
        if (m.modifier)
            out.modifiers.push_back(m);
    }
    stream.endReadArray();
    out.armor = stream.readInt(32);
    out.defense = stream.readInt(32);
    out.minDamage = stream.readInt(32);
    out.maxDamage = stream.readInt(32);
    out.count = stream.readInt(32);
    out.guardMonster = readRef();
    out.broken = stream.readBool();
}

// Returns false with the item unchanged if the stream is bad or the definition is unusable.
bool ItemBase::read(PackedData& stream, bool withNames, int version)
{
    ItemStreamRecord record;
    readRecord(stream, withNames, version, record);
    if (stream.isBad())
        return false;
    return apply(record);
}

bool ItemBase::apply(const ItemStreamRecord& record)
{
    if (!record.definition) {
        reportError("An item in the stream names an unknown item definition; the item is dropped.\n");
        return false;
    }
    // A damaged file can name any entry; only item kinds make an item.
    const DatabaseEntryType type = record.definition->getType();
    if (type != kDatabaseEntryTypeItem && type != kDatabaseEntryTypeMoney && type != kDatabaseEntryTypeQuestItem) {
        reportError("An item in the stream names an entry that is no item definition; the item is dropped.\n");
        return false;
    }
    const int index = record.definition->getIndex();
    // The costly rebuild runs only when something it would restore differs; otherwise just the
    // fields below are updated.
    if (differsFromStream(index, record.modifiers, record.armor, record.defense, record.minDamage, record.maxDamage))
        rebuild(index, record.modifiers, record.armor, record.defense, record.minDamage, record.maxDamage);
    // Set after the possible rebuild, which resets the item first.
    identified = record.identified;
    if (record.count != count) {
        count = record.count;
        clearCachedValues();
    }
    setGuardMonster(record.guardMonster);
    broken = record.broken;
    clearCachedValues();
    return true;
}

bool ItemBase::differsFromStream(int definitionIndex, const Array<ItemModifier>& list, int armorValue, int defenseValue,
                                 int minPhysical, int maxPhysical) const
{
    if (getDefinitionIndex() != definitionIndex || armor != armorValue || defense != defenseValue ||
        minDamage[kDamageTypePhysical] != minPhysical || maxDamage[kDamageTypePhysical] != maxPhysical)
        return true;
    // For these kinds the list is not compared, so a difference in modifiers alone does not cause
    // a rebuild.
    if (isSetUniqueOrArtifact() || itemType == kItemTypeTome)
        return false;
    return !(modifiers == list);
}

void ItemBase::rebuild(int definitionIndex, const Array<ItemModifier>& list, int armorValue, int defenseValue,
                       int minPhysical, int maxPhysical)
{
    reset();
    clearDefinition();
    setDefinition(definitionIndex);
    // The definition's own modifiers are back already and lead the written list:
    // adding them again would double their bonuses.
    size_t first = 0;
    // Skips the leading entries both lists share: if the definition gives A and B and the stream
    // holds A, B and C, only C is added.
    while (first < list.size() && first < modifiers.size() && modifiers[first] == list[first])
        ++first;
    for (size_t i = first; i < list.size(); ++i)
        addMagicModifier(list[i].modifier, list[i].quality, false);
    // The streamed rolls replace whatever setDefinition left in these fields, so this has to come
    // after it.
    armor = armorValue;
    defense = defenseValue;
    minDamage[kDamageTypePhysical] = minPhysical;
    maxDamage[kDamageTypePhysical] = maxPhysical;
    // Run once, when the list is complete; running it after each added modifier would apply the
    // earlier ones again.
    applyMagicModifiers();
}

// Copies by way of the stream form, so only what write() stores is carried over, and a source
// without a valid definition makes it return false.
bool ItemBase::copyFrom(const ItemBase& other)
{
    PackedData stream;
    other.write(stream, false);
    stream.rewind();
    return read(stream, false, 0);
}
