/*
 * Checks that an item written to a PackedData stream comes back the same, and that reading
 * rebuilds an item no more often than it must. Tests write an item, rewind the stream and read it
 * into a CountingItem, whose reset counter shows whether a rebuild took place. Definitions and
 * modifiers travel as names or as indices, and writer and reader have to agree on which. Further
 * tests build streams by hand to cover unknown entries and damaged data, or send differences
 * against an earlier object.
 */
#include <memory>

#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "tests/game/defs/ItemsFixture.h"

namespace {

// Counts rebuilds: a rebuild starts with a reset.
class CountingItem : public ItemBase {
public:
    void reset() override
    {
        // Tests compare this with a count noted earlier and not with zero, because building an
        // item may reset it as well.
        ++resets;
        ItemBase::reset();
    }
    int resets = 0;
};

// Helpers for the round trip: written gives a stream ready to read, readBack a new item made from
// it, and expectSame compares the two.
class ItemStreamTest : public ItemsTest {
protected:
    static PackedData written(const ItemBase& item, bool withNames, bool packed = false)
    {
        PackedData s;
        // Set before the write, since it governs how the fields are stored.
        s.packed = packed;
        item.write(s, withNames);
        // Back to the start, so the caller can read at once; a second read of the same stream
        // needs another rewind.
        s.rewind();
        return s;
    }
    // Reads into a fresh item.
    static std::unique_ptr<CountingItem> readBack(PackedData& s, bool withNames, int version, bool* ok = nullptr)
    {
        // The item is returned even when the read fails, so a caller that cares passes ok and
        // checks it.
        auto item = std::make_unique<CountingItem>();
        const bool read = item->read(s, withNames, version);
        if (ok)
            *ok = read;
        return item;
    }
    static void expectSame(const ItemBase& a, const ItemBase& b)
    {
        EXPECT_EQ(a.getDefinition(), b.getDefinition());
        EXPECT_EQ(a.modifiers, b.modifiers);
        EXPECT_EQ(a.rarity, b.rarity);
        EXPECT_EQ(a.armor, b.armor);
        EXPECT_EQ(a.defense, b.defense);
        EXPECT_EQ(a.count, b.count);
        // The arguments are not interchangeable: a is the original and b the copy. An original
        // that is alwaysIdentified but not marked identified must yield a copy with identified
        // set.
        EXPECT_EQ(a.identified || a.alwaysIdentified, b.identified);
        EXPECT_EQ(a.broken, b.broken);
        EXPECT_EQ(a.guardMonster, b.guardMonster);
        EXPECT_EQ(a.guardArchetype, b.guardArchetype);
        // Indices 0 to 6 are single damage types and 7 is their sum.
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(a.getMinDamage(t), b.getMinDamage(t)) << t;
            EXPECT_EQ(a.getMaxDamage(t), b.getMaxDamage(t)) << t;
        }
        for (int i = 0; i < ItemBase::kStatCount; ++i)
            EXPECT_EQ(a.getStat(i), b.getStat(i)) << i;
        for (int k = 0; k < kCovenantMultiplierTypeCount; ++k)
            EXPECT_FLOAT_EQ(a.getCovenantMultiplier(k), b.getCovenantMultiplier(k)) << k;
        EXPECT_FLOAT_EQ(a.damageMult, b.damageMult);
        EXPECT_FLOAT_EQ(a.weaponSpeed, b.weaponSpeed);
        EXPECT_EQ(a.prefixName, b.prefixName);
        EXPECT_EQ(a.suffixName, b.suffixName);
        EXPECT_EQ(a.levelRequirement, b.levelRequirement);
    }
};

TEST_F(ItemStreamTest, AnItemRoundTripsInEveryForm)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.25f}, {"OfStrength", 0.75f}, {"Blessed", 0.5f}});
    sword->finishCreation();
    sword->identified = true;
    sword->count = 1;
    for (bool withNames : {false, true}) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "names " << withNames << " packed " << packed);
            // One source item serves all four combinations of names or indices and packed or not,
            // so a difference points to the format and not to the item.
            PackedData s = written(*sword, withNames, packed);
            bool ok = false;
            auto copy = readBack(s, withNames, 40, &ok);
            ASSERT_TRUE(ok);
            // Nothing may be left over; a stray field would throw off whatever is stored after the
            // item.
            EXPECT_TRUE(s.isReadWhole());
            expectSame(*sword, *copy);
        }
    }
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ItemStreamTest, GuardsCountsAndTheBrokenFlagTravel)
{
    auto guard = make("GuardContract");
    guard->setGuardMonster(entry("TownGuard"));
    guard->setBroken(true);
    PackedData s = written(*guard, true);
    auto copy = readBack(s, true, 40);
    expectSame(*guard, *copy);
    // -1 marks a value not yet worked out, so the copy computes its own when asked.
    EXPECT_EQ(copy->cachedValue, -1);

    auto potion = make("HealthPotion");
    potion->count = 7;
    PackedData p = written(*potion, false);
    auto copied = readBack(p, false, 0);
    EXPECT_EQ(copied->count, 7);
}

TEST_F(ItemStreamTest, ReadingTheSameStateRebuildsNothing)
{
    CountingItem item;
    item.setDefinition(entry("ShortSword"));
    item.addMagicModifier(entry("Flaming"), 0.4f, false);
    item.applyMagicModifiers();
    // Fills the cached value; without this the later check for -1 would pass with nothing having
    // been cleared.
    item.getValue(false);
    PackedData s = written(item, false);
    // Noted after the item is complete, so any further reset comes from the read.
    const int resets = item.resets;
    ASSERT_TRUE(item.read(s, false, 0));
    EXPECT_EQ(item.resets, resets);
    EXPECT_EQ(item.modifiers.count(), 1);
    // Quality 0.4 gives a factor of 0.8 + 0.4 x 0.4 = 0.96, and 4 x 0.96 = 3.84 is cut to 3.
    EXPECT_EQ(item.minDamage[kDamageTypeFire], 3);
    // Count and broken flag clear the cached values even so.
    EXPECT_EQ(item.cachedValue, -1);

    // Another quality for the one modifier: the item is rebuilt to match.
    CountingItem other;
    other.setDefinition(entry("ShortSword"));
    other.addMagicModifier(entry("Flaming"), 1.0f, false);
    other.applyMagicModifiers();
    PackedData changed = written(other, false);
    ASSERT_TRUE(item.read(changed, false, 0));
    // Exactly one more: the differing quality calls for a rebuild, and a single one is enough.
    EXPECT_EQ(item.resets, resets + 1);
    EXPECT_FLOAT_EQ(item.modifiers[0].quality, 1.0f);
    EXPECT_EQ(item.minDamage[kDamageTypeFire], other.minDamage[kDamageTypeFire]);
    // 4 per second x 2 seconds x 1.2 = 9.6, cut to 9.
    EXPECT_EQ(item.maxDamage[kDamageTypeFire], 9);
}

TEST_F(ItemStreamTest, ATomesModifiersAreNeitherWrittenNorCompared)
{
    auto tome = make("EmberTome");
    tome->applyMagicModifiers();
    PackedData s = written(*tome, true);
    // Definition name, identified flag, then a modifier count of 0.
    EXPECT_EQ(s.readString(), "EmberTome");
    EXPECT_FALSE(s.readBool());
    EXPECT_EQ(s.beginReadArray(), 0);

    // The reads by hand moved the position, so the stream goes back to its start before the real
    // read.
    s.rewind();
    CountingItem same;
    same.setDefinition(entry("EmberTome"));
    same.applyMagicModifiers();
    const int resets = same.resets;
    ASSERT_TRUE(same.read(s, true, 40));
    // The item holds one modifier from its definition and the stream lists none. Comparing the two
    // would find a difference and force a rebuild.
    EXPECT_EQ(same.resets, resets);
    EXPECT_EQ(same.getStat(kCharacterStatStrength), tome->getStat(kCharacterStatStrength));
}

TEST_F(ItemStreamTest, ADefinitionsOwnModifiersAreNotAddedTwice)
{
    // The definition names OfStrength: a Normal item with it reads as Common and
    // writes the modifier with the ones rolled on top.
    const std::string text = R"(
CharmedBlade
{
    Base ShortSword
    MagicModifier OfStrength
}
)";
    // Adds to the definitions already loaded, which is why the new entry can build on ShortSword.
    readMore(text);
    auto blade = make("CharmedBlade");
    blade->addMagicModifier(entry("Flaming"), 0.5f, false);
    blade->applyMagicModifiers();
    // One from the definition and one added here; both go into the stream.
    ASSERT_EQ(blade->modifiers.count(), 2);
    PackedData s = written(*blade, true);
    auto copy = readBack(s, true, 40);
    expectSame(*blade, *copy);
    // Setting the definition on the copy already brings OfStrength. Adding the one from the stream
    // as well would give about 20 instead of 10.
    EXPECT_EQ(copy->getStat(kCharacterStatStrength), 10);
    // And read again into itself it stays as it is.
    PackedData again = written(*copy, true);
    const int resets = copy->resets;
    ASSERT_TRUE(copy->read(again, true, 40));
    EXPECT_EQ(copy->resets, resets);
}

TEST_F(ItemStreamTest, OldSaveFilesNumberTheirDefinitions)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.5f}});
    sword->setGuardMonster(entry("TownGuard"));
    // Version 37 wrote indices even in files with names.
    PackedData old = written(*sword, false);
    bool ok = false;
    auto fromOld = readBack(old, true, 37, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(old.isReadWhole());
    expectSame(*sword, *fromOld);

    PackedData named = written(*sword, true);
    // The other side of the boundary: from version 38 on, withNames true means names.
    auto fromNamed = readBack(named, true, 38, &ok);
    ASSERT_TRUE(ok);
    expectSame(*sword, *fromNamed);
}

TEST_F(ItemStreamTest, AnUnknownDefinitionDropsTheItemWithOneLine)
{
    PackedData s;
    // An item of a definition this database lacks, then a known one.
    s.writeString("SwordOfElsewhere");
    s.writeBool(true);
    s.beginWriteArray(1);
    s.writeString("Flaming");
    s.writeFloat(0.5f, true);
    s.endWriteArray();
    for (int i = 0; i < 5; ++i)
        s.writeInt(3, 32, true);
    s.writeString("");
    s.writeBool(false, true);
    // A real item follows directly, to show where the failed read leaves the position.
    make("Buckler")->write(s, true);
    s.rewind();

    CountingItem lost;
    EXPECT_FALSE(lost.read(s, true, 40));
    EXPECT_EQ(lost.getDefinition(), nullptr);
    // An assertion and not an expectation, because the next line indexes the first error.
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("unknown item definition"), std::string::npos);
    // The fields were taken off the stream: the next item reads as it was written.
    CountingItem next;
    EXPECT_TRUE(next.read(s, true, 40));
    EXPECT_EQ(next.getDefinition(), entry("Buckler"));
    EXPECT_TRUE(s.isReadWhole());
}

TEST_F(ItemStreamTest, AnEntryThatIsNoItemDropsTheItem)
{
    // A damaged file naming a monster type where an item belongs.
    PackedData s;
    // This entry exists, unlike the one in the test before, but is of the wrong type. The read
    // must tell the two cases apart, as the message checked below shows.
    s.writeString("TownGuard");
    s.writeBool(true);
    s.beginWriteArray(0);
    s.endWriteArray();
    for (int i = 0; i < 5; ++i)
        s.writeInt(1, 32, true);
    s.writeString("");
    s.writeBool(false, true);
    s.rewind();

    CountingItem lost;
    EXPECT_FALSE(lost.read(s, true, 40));
    EXPECT_EQ(lost.getDefinition(), nullptr);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("no item definition"), std::string::npos);
    EXPECT_TRUE(s.isReadWhole());
}

TEST_F(ItemStreamTest, UnknownModifiersAreLeftOff)
{
    PackedData s;
    s.writeString("ShortSword");
    s.writeBool(true);
    s.beginWriteArray(2);
    // The unknown one comes first on purpose: its quality has to be read and discarded, or Flaming
    // would be read from the wrong place.
    s.writeString("OfElsewhere");
    s.writeFloat(0.5f, true);
    s.writeString("Flaming");
    s.writeFloat(0.5f, true);
    s.endWriteArray();
    for (int v : {0, 0, 10, 18, 1})
        s.writeInt(v, 32, true);
    s.writeString("");
    s.writeBool(false, true);
    s.rewind();
    auto item = readBack(s, true, 40);
    ASSERT_EQ(item->modifiers.count(), 1);
    EXPECT_EQ(item->modifiers[0].modifier, entry("Flaming"));
    // Rarity follows the modifiers kept: one of the two listed, hence Common and not Uncommon.
    EXPECT_EQ(item->rarity, kItemRarityCommon);
}

TEST_F(ItemStreamTest, ADamagedStreamFailsTheRead)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.5f}});
    PackedData s = written(*sword, false);
    PackedData cut;
    // Leaves off the end, so the fields run out partway through the item.
    cut.append(s, 0, s.getSize() - 6);
    cut.rewind();
    CountingItem item;
    EXPECT_FALSE(item.read(cut, false, 0));
    EXPECT_TRUE(cut.isBad());

    // A modifier count beyond any item's.
    PackedData many;
    many.writeInt(entry("ShortSword")->getIndex(), 32);
    many.writeBool(false);
    // The array is complete, with 1000 valid entries, so the read cannot fail for lack of data; it
    // is the count that gets refused.
    many.beginWriteArray(1000);
    for (int i = 0; i < 1000; ++i) {
        many.writeInt(entry("Flaming")->getIndex(), 32);
        many.writeFloat(0.5f);
    }
    many.endWriteArray();
    many.rewind();
    CountingItem greedy;
    EXPECT_FALSE(greedy.read(many, false, 0));
    EXPECT_TRUE(many.isBad());
    // The definition index was valid, yet it is not set: a refused stream leaves the new item
    // blank.
    EXPECT_EQ(greedy.getDefinition(), nullptr);
}

TEST_F(ItemStreamTest, ObjectModeSendsOnlyWhatChanged)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.5f}, {"OfStrength", 0.5f}});
    sword->identified = true;
    PackedData first;
    first.packed = true;
    // No earlier object to compare with, so this write carries the full state.
    first.startObject(nullptr, true);
    sword->write(first, false);
    first.finishObject(true);
    // The released object is the caller's to delete. The writer keeps it as the base for its next
    // write.
    std::unique_ptr<PackedDataObject> sent(first.releaseObject());
    first.rewind();

    CountingItem mirror;
    // The reading side mirrors the writer: it starts without an earlier object as well and keeps
    // its own result for the next round.
    first.startObjectRead(nullptr, true);
    ASSERT_TRUE(mirror.read(first, false, 0));
    first.clearObjectMode();
    std::unique_ptr<PackedDataObject> received(first.releaseObject());
    expectSame(*sword, mirror);

    // Only the count changes: the mirror updates without a rebuild.
    sword->count = 2;
    PackedData second;
    second.packed = true;
    // Written against what was sent before; the reader must hold the matching object, or the
    // omitted fields would be filled in wrongly.
    second.startObject(sent.get(), true);
    sword->write(second, false);
    second.finishObject(true);
    std::unique_ptr<PackedDataObject> sent2(second.releaseObject());
    second.rewind();
    const int resets = mirror.resets;
    second.startObjectRead(received.get(), true);
    ASSERT_TRUE(mirror.read(second, false, 0));
    second.clearObjectMode();
    std::unique_ptr<PackedDataObject> received2(second.releaseObject());
    EXPECT_EQ(mirror.count, 2);
    EXPECT_EQ(mirror.resets, resets);
    // Both carry the same item, so the smaller size comes from leaving out unchanged fields.
    EXPECT_LT(second.getBitCount(), first.getBitCount());
}

TEST_F(ItemStreamTest, CopyingGoesThroughTheStream)
{
    auto helm = magic("PlateHelm", {{"Sturdy", 0.5f}, {"OfWardens", 0.5f}});
    helm->count = 1;
    CountingItem copy;
    // The target starts without a definition and must take over everything expectSame looks at,
    // from modifiers to level requirement.
    ASSERT_TRUE(copy.copyFrom(*helm));
    expectSame(*helm, copy);
    ItemBase blank;
    // A source without a definition cannot be copied, and the caller learns of it through the
    // result.
    EXPECT_FALSE(copy.copyFrom(blank));
}

} // namespace
