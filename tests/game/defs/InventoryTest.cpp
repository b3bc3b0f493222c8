/*
 * Checks the rules an inventory applies when items are placed, moved, stacked, worn and removed,
 * and how its bags travel through a PackedData stream. Items sit in slots of numbered groups, and
 * a container item in certain slots opens a further group, so the tests follow items from group to
 * group and check both ends of a move. The first fixture links a TestInventory with a TestOwner
 * that records what it is told; the stream fixture adds a mixed set of items and slot-by-slot
 * comparison. Ownership runs through it all: an ordinary bag owns its items, a bag marked as
 * borrowed merely shows those of others.
 */
#include <memory>

#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "tests/game/defs/ItemsFixture.h"

namespace {

// The carried bags belong to slots of Main: containers in slots 0, 2 and 3 open kBag1, kBag3 and
// kBag4.
constexpr int kMain = kInventoryGroupIndexMain;
constexpr int kEquipment = kInventoryGroupIndexEquipment;
constexpr int kBag1 = kInventoryGroupIndexBag1;
constexpr int kBag3 = kInventoryGroupIndexBag3;
constexpr int kBag4 = kInventoryGroupIndexBag4;
constexpr int kStash = kInventoryGroupIndexStash;
constexpr int kLoot = kInventoryGroupIndexLoot;
constexpr int kLootBag1 = kInventoryGroupIndexLootBag1;
constexpr int kHouse = kInventoryGroupIndexHouse;
constexpr int kPrimary = kEquipedLocationHandPrimary;
constexpr int kSecondary = kEquipedLocationHandSecondary;

class InventoryTest : public ItemsTest {
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        wire(inventory, owner);
        owner.stats.set(kCharacterStatStrength, 20);
    }
    static void wire(TestInventory& inv, TestOwner& who)
    {
        // The link goes both ways: the inventory asks and tells its owner, and the owner points
        // back at the inventory.
        inv.setOwner(&who);
        who.inventory = &inv;
        inv.setBagSize(kMain, 10);
        // The location None comes after the real ones and so serves as their number. The groups
        // opened by containers get no size here; they have no slots until a container is put in
        // place.
        inv.setBagSize(kEquipment, kEquipedLocationNone);
        inv.setBagSize(kStash, 8);
        inv.setBagSize(kLoot, 16);
        inv.setBagSize(kHouse, 4);
    }
    ItemBase* put(int group, int index, const char* name, int count = 1)
    {
        return put(inventory, group, index, name, count);
    }
    static ItemBase* put(TestInventory& inv, int group, int index, const char* name, int count = 1)
    {
        // The bag takes over the item from here, so callers get a bare pointer that they must not
        // delete while an owning bag holds it.
        ItemBase* item = make(name).release();
        item->count = count;
        inv.putItem(group, index, item);
        // Fails at once if the slot did not take the item, so that a later check is not misled by
        // a faulty setup.
        EXPECT_EQ(inv.getItem(group, index), item) << name;
        return item;
    }
    // Fills every free slot of the bag with rings.
    void fill(int group)
    {
        // The bag must already have slots: for a carried bag, put its container into Main first,
        // or the loop does nothing.
        for (int i = 0; i < inventory.getBagSize(group); ++i)
            if (!inventory.getItem(group, i))
                put(group, i, "SignetRing");
    }

    // Members are destroyed in reverse order, so the owner outlives the inventory that points at
    // it.
    TestOwner owner;
    TestInventory inventory;
};

TEST_F(InventoryTest, ThereAreTwentySevenBagsAndNoOthers)
{
    // Valid groups run from 0 to 26. The first number past the end and -1 are refused with null, 0
    // or false by each call below.
    EXPECT_EQ(inventory.getNumBags(), 27);
    EXPECT_EQ(inventory.getBag(27), nullptr);
    EXPECT_EQ(inventory.getBag(-1), nullptr);
    EXPECT_EQ(inventory.getBagSize(27), 0);
    EXPECT_EQ(inventory.getBagSize(-1), 0);
    EXPECT_EQ(inventory.getItem(27, 0), nullptr);
    EXPECT_FALSE(inventory.hasFreeSlot(27));
    EXPECT_FALSE(inventory.setBagSize(27, 3));
    EXPECT_EQ(inventory.markBagBorrowed(-1), nullptr);
    ASSERT_NE(inventory.getBag(kInventoryGroupIndexBackup), nullptr);
    EXPECT_EQ(inventory.getBag(kInventoryGroupIndexBackup)->group, kInventoryGroupIndexBackup);
    // Maps a slot to the group that a container in it opens. Main's slots 0 to 3 lead to Bag1 to
    // Bag4 and slot 4 to none, the stash's slot 7 leads to its eighth bag, and the house has no
    // containers.
    EXPECT_EQ(InventoryBase::getContainerBag(kMain, 3), kBag4);
    EXPECT_EQ(InventoryBase::getContainerBag(kMain, 4), InventoryBase::kNoBag);
    EXPECT_EQ(InventoryBase::getContainerBag(kStash, 7), kInventoryGroupIndexStashBag8);
    EXPECT_EQ(InventoryBase::getContainerBag(kLoot, 0), kLootBag1);
    EXPECT_EQ(InventoryBase::getContainerBag(kHouse, 0), InventoryBase::kNoBag);
}

TEST_F(InventoryTest, StacksFillUpAndKeepTheRest)
{
    // A stack of potions holds 10. Of 8 + 7 = 15 the target takes 2 and the source keeps 5 in its
    // own slot.
    ItemBase* target = put(kMain, 4, "HealthPotion", 8);
    ItemBase* source = put(kMain, 5, "HealthPotion", 7);
    EXPECT_TRUE(inventory.moveItem(kMain, 5, kMain, 4));
    EXPECT_EQ(target->count, 10);
    EXPECT_EQ(source->count, 5);
    EXPECT_EQ(inventory.getItem(kMain, 5), source);

    // Now 8 + 2 fits exactly: the source is used up and its slot emptied, so the pointer must not
    // be used after this move.
    target->count = 8;
    source->count = 2;
    EXPECT_TRUE(inventory.moveItem(kMain, 5, kMain, 4));
    EXPECT_EQ(target->count, 10);
    EXPECT_EQ(inventory.getItem(kMain, 5), nullptr);

    // A full stack takes nothing: the two swap places.
    ItemBase* third = put(kMain, 6, "HealthPotion", 3);
    EXPECT_FALSE(inventory.canStack(target, third));
    EXPECT_TRUE(inventory.moveItem(kMain, 6, kMain, 4));
    EXPECT_EQ(inventory.getItem(kMain, 4), third);
    EXPECT_EQ(inventory.getItem(kMain, 6), target);
    // Three potions are below the limit, yet an item is refused as its own target, since merging
    // it with itself would count it twice.
    EXPECT_FALSE(inventory.canStack(third, third));
    EXPECT_FALSE(inventory.canStack(third, nullptr));
}

TEST_F(InventoryTest, TryStackGoesThroughTheCarriedBagsInOrder)
{
    // The two satchels open Bag1 and Bag2. Bag1 is filled with rings, so it offers no potion stack
    // and the search has to go on to Bag2, where 4 + 3 = 7.
    put(kMain, 0, "Satchel");
    put(kMain, 1, "Satchel");
    fill(kBag1);
    ItemBase* stack = put(kInventoryGroupIndexBag2, 2, "HealthPotion", 4);
    // The loose item stays with the test: tryStack() adds its count to a stack but does not delete
    // it.
    auto loose = make("HealthPotion");
    loose->count = 3;
    EXPECT_TRUE(inventory.tryStack(loose.get(), kBag1));
    EXPECT_EQ(stack->count, 7);
    // Main does not look into the bags.
    EXPECT_FALSE(inventory.tryStack(loose.get(), kMain));
    // The search only goes forward: started at Bag3, it does not come back to the stack in Bag2.
    EXPECT_FALSE(inventory.tryStack(loose.get(), kInventoryGroupIndexBag2 + 1));
}

TEST_F(InventoryTest, ATwoHanderPushesTheOffHandIntoTheBags)
{
    // The pouch opens Bag1 with a single slot, which fill() takes, and the satchel opens Bag2 with
    // four free ones.
    put(kMain, 0, "SmallPouch");
    put(kMain, 1, "Satchel");
    fill(kBag1);
    ItemBase* buckler = put(kEquipment, kSecondary, "Buckler");
    ItemBase* sword = put(kMain, 5, "GreatSword");
    owner.conflicts.clear();
    // The off hand is taken, yet the answer is yes, because the shield has somewhere to go.
    EXPECT_TRUE(inventory.canPlace(sword, kEquipment, kPrimary));
    EXPECT_TRUE(inventory.moveItem(kMain, 5, kEquipment, kPrimary));
    EXPECT_EQ(inventory.getItem(kEquipment, kPrimary), sword);
    EXPECT_EQ(inventory.getItem(kEquipment, kSecondary), nullptr);
    // Bag1 is full: the shield went to the first slot of Bag2.
    EXPECT_EQ(inventory.getItem(kInventoryGroupIndexBag2, 0), buckler);
    EXPECT_EQ(buckler->inventoryGroup, kInventoryGroupIndexBag2);
    ASSERT_EQ(owner.conflicts.size(), 1u);
    // The pair names the item taken up first and the item pushed out second; the reverse move
    // below gives the reverse pair.
    EXPECT_EQ(owner.conflicts[0], std::make_pair(sword, buckler));

    // Taking up the shield again pushes the two-hander out instead.
    owner.conflicts.clear();
    EXPECT_TRUE(inventory.moveItem(kInventoryGroupIndexBag2, 0, kEquipment, kSecondary));
    EXPECT_EQ(inventory.getItem(kEquipment, kSecondary), buckler);
    EXPECT_EQ(inventory.getItem(kEquipment, kPrimary), nullptr);
    // The shield still held its bag slot while the sword was put away.
    EXPECT_EQ(inventory.getItem(kInventoryGroupIndexBag2, 0), nullptr);
    EXPECT_EQ(inventory.getItem(kInventoryGroupIndexBag2, 1), sword);
    ASSERT_EQ(owner.conflicts.size(), 1u);
    EXPECT_EQ(owner.conflicts[0], std::make_pair(buckler, sword));
}

TEST_F(InventoryTest, ATwoHanderIsRefusedWhenTheBagsAreFull)
{
    // Main still has free slots, but they do not help: what is pushed out of a hand goes into the
    // carried bags, and the only one is full.
    put(kMain, 0, "Satchel");
    fill(kBag1);
    ItemBase* buckler = put(kEquipment, kSecondary, "Buckler");
    ItemBase* sword = put(kMain, 5, "GreatSword");
    EXPECT_FALSE(inventory.canPlace(sword, kEquipment, kPrimary));
    // The refusal comes before anything is moved, so both items keep their places.
    EXPECT_FALSE(inventory.moveItem(kMain, 5, kEquipment, kPrimary));
    EXPECT_EQ(inventory.getItem(kMain, 5), sword);
    EXPECT_EQ(inventory.getItem(kEquipment, kSecondary), buckler);
    // A one-handed weapon has no quarrel with the shield.
    put(kMain, 6, "ShortSword");
    EXPECT_TRUE(inventory.moveItem(kMain, 6, kEquipment, kPrimary));
}

TEST_F(InventoryTest, ARecruitsHandsInTheLootBagFollowTheSameRule)
{
    put(kMain, 0, "Satchel");
    ItemBase* buckler = put(kLoot, kSecondary, "Buckler");
    ItemBase* sword = put(kMain, 5, "GreatSword");
    // Loot slots normally have no meaning as hands. Only while the owner is looting a recruit does
    // the same pair of items conflict.
    EXPECT_EQ(inventory.getHandConflict(sword, kLoot, kPrimary), nullptr);
    owner.lootingRecruit = true;
    EXPECT_EQ(inventory.getHandConflict(sword, kLoot, kPrimary), buckler);
    EXPECT_TRUE(inventory.moveItem(kMain, 5, kLoot, kPrimary));
    // The recruit's shield ends up in the carried bag, not in a bag of the loot.
    EXPECT_EQ(inventory.getItem(kBag1, 0), buckler);
}

TEST_F(InventoryTest, DroppingOnABagPutsTheItemInside)
{
    ItemBase* satchel = put(kMain, 2, "Satchel");
    EXPECT_EQ(inventory.getBagSize(kInventoryGroupIndexBag3), 4);
    // The reverse of getContainerBag(): from a group back to the item that opens it, and null for
    // a group that no container opens.
    EXPECT_EQ(inventory.getContainerItem(kInventoryGroupIndexBag3), satchel);
    EXPECT_EQ(inventory.getContainerItem(kHouse), nullptr);
    ItemBase* sword = put(kMain, 6, "ShortSword");
    // The target slot is occupied, which would normally mean a swap. Because a container lies
    // there, the sword goes to the first free slot of that container's bag instead.
    EXPECT_TRUE(inventory.moveItem(kMain, 6, kMain, 2));
    EXPECT_EQ(inventory.getItem(kMain, 2), satchel);
    EXPECT_EQ(inventory.getItem(kInventoryGroupIndexBag3, 0), sword);
    EXPECT_EQ(inventory.getItem(kMain, 6), nullptr);

    // A full bag leaves the item where it was; the drop still counts as handled.
    fill(kInventoryGroupIndexBag3);
    ItemBase* helm = put(kMain, 7, "PlateHelm");
    EXPECT_TRUE(inventory.moveItem(kMain, 7, kMain, 2));
    EXPECT_EQ(inventory.getItem(kMain, 7), helm);
}

TEST_F(InventoryTest, BoundItemsStayWithTheirOwner)
{
    // Three satchels are needed because Bag3 is opened by the one in slot 2.
    put(kMain, 0, "Satchel");
    put(kMain, 1, "Satchel");
    put(kMain, 2, "Satchel");
    ItemBase* ring = put(kMain, 5, "SignetRing");
    // The ring is bound. It may go to the carried bags and the house, but not to the stash or the
    // loot.
    EXPECT_TRUE(inventory.moveItem(kMain, 5, kBag3, 1));
    EXPECT_EQ(inventory.getItem(kBag3, 1), ring);
    EXPECT_TRUE(inventory.moveItem(kBag3, 1, kHouse, 0));
    EXPECT_EQ(inventory.getItem(kHouse, 0), ring);
    EXPECT_FALSE(inventory.canPlace(ring, kStash, 0));
    EXPECT_FALSE(inventory.moveItem(kHouse, 0, kStash, 0));
    EXPECT_FALSE(inventory.moveItem(kHouse, 0, kLoot, 3));
    EXPECT_EQ(inventory.getItem(kHouse, 0), ring);
    // Nor may it be swapped out into the stash.
    put(kStash, 1, "ShortSword");
    // A swap has to be allowed in both directions: the sword may enter the house, but the ring
    // would have to go to the stash.
    EXPECT_FALSE(inventory.moveItem(kStash, 1, kHouse, 0));
    EXPECT_EQ(inventory.getItem(kHouse, 0), ring);
}

TEST_F(InventoryTest, PutInBagSaysWhetherTheItemMoved)
{
    put(kMain, 0, "Satchel");
    ItemBase* potion = put(kMain, 5, "HealthPotion");
    // No source slot is given: putInBag() looks up where the item lies now, which is why the
    // stranger further down cannot be swapped in.
    EXPECT_TRUE(inventory.putInBag(potion, kBag1));
    EXPECT_EQ(inventory.getItem(kBag1, 0), potion);
    EXPECT_EQ(inventory.getItem(kMain, 5), nullptr);

    // The hand is taken: the sword is swapped in.
    ItemBase* worn = put(kEquipment, kPrimary, "Dagger");
    ItemBase* sword = put(kMain, 6, "ShortSword");
    EXPECT_TRUE(inventory.putInBag(sword, kEquipment));
    EXPECT_EQ(inventory.getItem(kEquipment, kPrimary), sword);
    // The dagger gets the slot the sword came from, so the swap needs no free space.
    EXPECT_EQ(inventory.getItem(kMain, 6), worn);

    // No place to wear a tome, and a sword the owner cannot use stays put.
    ItemBase* tome = put(kMain, 7, "TomeOfEmbers");
    EXPECT_FALSE(inventory.putInBag(tome, kEquipment));
    // The ban stops the second sword from being worn but does not take the first out of the hand,
    // as the check of the primary hand below shows.
    owner.forbidden.insert(kItemRequirementWeaponSword);
    ItemBase* second = put(kMain, 8, "ShortSword");
    EXPECT_FALSE(inventory.putInBag(second, kEquipment));
    EXPECT_EQ(inventory.getItem(kMain, 8), second);
    // An item that is not in the inventory is not worn by the fallback.
    auto stranger = make("ShortSword");
    EXPECT_FALSE(inventory.putInBag(stranger.get(), kEquipment));
    EXPECT_EQ(inventory.getItem(kEquipment, kPrimary), sword);
    EXPECT_FALSE(inventory.putInBag(nullptr, kMain));
}

TEST_F(InventoryTest, ABagThatHoldsItemsCannotLeaveItsSlot)
{
    ItemBase* satchel = put(kMain, 0, "Satchel");
    ItemBase* potion = put(kBag1, 2, "HealthPotion");
    // The slots of Bag1 exist only while the satchel lies in Main slot 0, so taking it away would
    // leave the potion without a place. Moving, removing, deleting and putInBag() all keep this
    // rule.
    EXPECT_FALSE(inventory.canTakeFrom(kMain, 0));
    EXPECT_FALSE(inventory.moveItem(kMain, 0, kMain, 7));
    EXPECT_FALSE(inventory.moveItem(kMain, 0, kStash, 3));
    // Nor into another bag.
    put(kMain, 1, "Satchel");
    // Dropping on a container normally puts the item inside; here the source may not leave, so
    // Bag2 stays empty.
    EXPECT_FALSE(inventory.moveItem(kMain, 0, kMain, 1));
    EXPECT_EQ(inventory.countItems(kInventoryGroupIndexBag2), 0);
    EXPECT_FALSE(inventory.removeItem(kMain, 0));
    EXPECT_FALSE(inventory.deleteItem(kMain, 0));
    EXPECT_FALSE(inventory.putInBag(satchel, kStash));
    // Shrinking is refused for the same reason: with one slot left, the potion in slot 2 would be
    // cut off.
    EXPECT_FALSE(inventory.setBagSize(kBag1, 1));
    EXPECT_EQ(inventory.getItem(kMain, 0), satchel);
    EXPECT_EQ(inventory.getItem(kBag1, 2), potion);
    EXPECT_EQ(inventory.getBagSize(kBag1), 4);

    // Emptied, it moves, and its bag closes behind it.
    EXPECT_TRUE(inventory.moveItem(kBag1, 2, kMain, 8));
    EXPECT_TRUE(inventory.moveItem(kMain, 0, kMain, 7));
    EXPECT_EQ(inventory.getItem(kMain, 7), satchel);
    EXPECT_EQ(inventory.getBagSize(kBag1), 0);
    // Growing a bag that holds items is allowed, since no slot is lost.
    EXPECT_TRUE(inventory.setBagSize(kMain, 12));
}

TEST_F(InventoryTest, ABagNeverGoesIntoItself)
{
    ItemBase* satchel = put(kMain, 0, "Satchel");
    // The satchel is empty, so the rule about full bags does not apply. It is refused because Bag1
    // is opened by this very satchel, which would then lie inside itself.
    EXPECT_FALSE(inventory.moveItem(kMain, 0, kBag1, 0));
    EXPECT_FALSE(inventory.putInBag(satchel, kBag1));
    EXPECT_EQ(inventory.getItem(kMain, 0), satchel);
    // Into another bag it may go.
    put(kMain, 1, "Satchel");
    EXPECT_TRUE(inventory.putInBag(satchel, kInventoryGroupIndexBag2));
    EXPECT_EQ(inventory.getBagSize(kBag1), 0);
}

TEST_F(InventoryTest, PlacingSearchesTheRangeAndTheFollowingBags)
{
    // Slot 0 opens Bag1 with four slots, all filled next; slot 3 opens Bag4 with one.
    put(kMain, 0, "Satchel");
    put(kMain, 3, "SmallPouch");
    fill(kBag1);
    auto helm = make("PlateHelm");
    // Bag2 and Bag3 have no slots; Bag4 has one.
    EXPECT_EQ(inventory.placeInFirstFreeSlot(helm.get(), kBag1, 0, 0), 0);
    // Once placed, the item belongs to the bag, so the test gives up its own hold on it in the
    // same step as it compares the pointer.
    EXPECT_EQ(inventory.getItem(kBag4, 0), helm.release());
    auto crown = make("LoneCrown");
    // The helm took the last free slot. After a failure the crown still belongs to the test, which
    // tries again with it.
    EXPECT_EQ(inventory.placeInFirstFreeSlot(crown.get(), kBag1, 0, 0), 1);
    // Main stays within the range asked for.
    EXPECT_EQ(inventory.placeInFirstFreeSlot(crown.get(), kMain, 1, 2), 0);
    EXPECT_EQ(inventory.getItem(kMain, 1), crown.release());
    auto spare = make("LoneCrown");
    put(kMain, 2, "Buckler");
    EXPECT_EQ(inventory.placeInFirstFreeSlot(spare.get(), kMain, 1, 2), 1);
    // A group that does not exist counts as having no place.
    EXPECT_EQ(inventory.placeInFirstFreeSlot(spare.get(), 40, 0, 0), 1);
}

TEST_F(InventoryTest, FindingItemsAndTellingTheOwner)
{
    ItemBase* helm = put(kHouse, 2, "WardenHelm");
    int group = 0, index = 0;
    inventory.findItem(helm, group, index);
    EXPECT_EQ(group, kHouse);
    EXPECT_EQ(index, 2);
    auto outside = make("WardenHelm");
    // Not found gives group 0 and index -1. Callers have to test the index, since the group was
    // overwritten with a valid number.
    inventory.findItem(outside.get(), group, index);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(index, -1);
    // Items based on an entry count as that entry's.
    inventory.findItemOfDefinition(entry("BaseHelm"), group, index);
    EXPECT_EQ(group, kHouse);
    EXPECT_EQ(index, 2);
    inventory.findItemOfDefinition(entry("ShortSword"), group, index);
    EXPECT_EQ(index, -1);

    // Placing the helm with put() went through the same inventory, so the lists are cleared to
    // hold the move alone.
    owner.added.clear();
    owner.removed.clear();
    EXPECT_TRUE(inventory.moveItem(kHouse, 2, kHouse, 3));
    EXPECT_EQ(owner.added, (std::vector<std::pair<int, int>>{{kHouse, 3}}));
    EXPECT_EQ(owner.removed, (std::vector<std::pair<int, int>>{{kHouse, 2}}));
    EXPECT_EQ(inventory.countItems(kHouse), 1);
    // removeItem() takes the item out without deleting it, and so the test deletes it.
    EXPECT_TRUE(inventory.removeItem(kHouse, 3));
    delete helm;
    EXPECT_EQ(inventory.countItems(kHouse), 0);
    // There is nothing in slot 0, and 9 lies beyond the house's four slots.
    EXPECT_FALSE(inventory.moveItem(kHouse, 0, kHouse, 9));
}

class InventoryStreamTest : public InventoryTest {
protected:
    void fillSome()
    {
        // The satchel has to come first, because Bag1 has no slot for the helm before it. Together
        // the items cover a stack, a modified item, a nested bag, a worn item and one in the
        // house.
        put(kMain, 0, "Satchel");
        put(kMain, 4, "HealthPotion", 6);
        ItemBase* sword = put(kMain, 5, "ShortSword");
        sword->addMagicModifier(entry("Flaming"), 0.5f, false);
        sword->applyMagicModifiers();
        put(kBag1, 3, "PlateHelm");
        put(kEquipment, kSecondary, "Buckler");
        put(kHouse, 1, "SignetRing");
    }
    static void expectSameSlots(InventoryBase& a, InventoryBase& b, int group)
    {
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(a.getBagSize(group), b.getBagSize(group)) << group;
        for (int i = 0; i < a.getBagSize(group); ++i) {
            const ItemBase* x = a.getItem(group, i);
            const ItemBase* y = b.getItem(group, i);
            ASSERT_EQ(x == nullptr, y == nullptr) << group << " " << i;
            if (x) {
                // The two sides hold separate objects, so their content is compared, not the
                // pointers.
                EXPECT_EQ(x->getDefinition(), y->getDefinition());
                EXPECT_EQ(x->count, y->count);
                EXPECT_EQ(x->modifiers, y->modifiers);
                // The item's own note of its group has to be set by the reader, not just the slot.
                EXPECT_EQ(y->inventoryGroup, group);
            }
        }
    }
    static void expectSame(InventoryBase& a, InventoryBase& b)
    {
        for (int g = 0; g < a.getNumBags(); ++g)
            expectSameSlots(a, b, g);
    }
    PackedData written(bool withNames)
    {
        PackedData s;
        inventory.write(s, withNames);
        s.rewind();
        return s;
    }
    // A reader whose Loot bag shows items owned elsewhere.
    static void borrowLoot(TestInventory& reader)
    {
        reader.markBagBorrowed(kLoot);
        // The same size as wire() gives the loot, so slot numbers match those in the stream.
        reader.setBagSize(kLoot, 16);
    }
};

TEST_F(InventoryStreamTest, AnInventoryRoundTripsInEveryForm)
{
    fillSome();
    // Names and packing are independent, which makes four forms. The reader must be told about
    // names just as the writer was.
    for (bool withNames : {false, true}) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "names " << withNames << " packed " << packed);
            PackedData s;
            s.packed = packed;
            inventory.write(s, withNames);
            s.rewind();
            TestOwner otherOwner;
            // No bag sizes are set here; a full read takes them from the stream, and expectSame()
            // compares them too.
            TestInventory other;
            other.setOwner(&otherOwner);
            otherOwner.inventory = &other;
            other.read(s, true, withNames, 40);
            // The reader has used up exactly what the writer wrote; bits left over would mean that
            // the two disagree about the format.
            EXPECT_TRUE(s.isReadWhole());
            expectSame(inventory, other);
            // Read again over itself, the mirror keeps its items.
            const ItemBase* kept = other.getItem(kMain, 5);
            s.rewind();
            other.read(s, true, withNames, 40);
            // The second read updates the existing object instead of replacing it, so pointers
            // held elsewhere stay valid.
            EXPECT_EQ(other.getItem(kMain, 5), kept);
        }
    }
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(InventoryStreamTest, ObjectModeSendsTheChangedSlots)
{
    fillSome();
    TestInventory mirror;
    // Each side keeps the state of the previous round as the base for the next. The two must
    // advance together, because the changes can only be read against the state they were written
    // against.
    std::unique_ptr<PackedDataObject> sent, received;
    int firstBits = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PackedData s;
        s.packed = true;
        // In the first round the base is null, so everything is sent. The stream then gives up the
        // new state, which replaces the old one once it is no longer needed.
        s.startObject(sent.get(), true);
        inventory.write(s, false);
        s.finishObject(true);
        sent.reset(s.releaseObject());
        s.rewind();
        s.startObjectRead(received.get(), true);
        mirror.read(s, true, false, 0);
        s.clearObjectMode();
        received.reset(s.releaseObject());
        EXPECT_FALSE(s.isBad());
        expectSame(inventory, mirror);
        // The second round carries one changed count and must take less than a quarter of the
        // first round's bits.
        if (round == 0)
            firstBits = s.getBitCount();
        else
            EXPECT_LT(s.getBitCount(), firstBits / 4);
        // Potions go from 6 to 9 after the comparison, which gives the second round its change.
        inventory.getItem(kMain, 4)->count = 9;
    }
}

TEST_F(InventoryStreamTest, APartialReadSkipsTheBorrowedBags)
{
    fillSome();
    put(kLoot, 0, "Satchel");
    put(kLoot, 3, "GreatSword");
    // The modified sword makes its record differ from a plain one. A reader that skips the loot
    // still has to step over each record exactly, or the bags written after it would be read from
    // the wrong place.
    ItemBase* magicLoot = put(kLoot, 4, "ShortSword");
    magicLoot->addMagicModifier(entry("OfStrength"), 0.5f, false);
    inventory.setBagSize(kLootBag1, 4);
    put(kLootBag1, 1, "HealthPotion", 3);
    PackedData s = written(true);

    // The reader's loot shows someone else's items.
    TestOwner readerOwner;
    TestInventory reader;
    reader.setOwner(&readerOwner);
    readerOwner.inventory = &reader;
    borrowLoot(reader);
    auto shown = make("Buckler");
    // A borrowed bag gets the bare pointer while the test keeps ownership.
    reader.putItem(kLoot, 3, shown.get());
    // The first flag is false for a partial read: the stream's three loot items leave the shown
    // buckler alone.
    reader.read(s, false, true, 40);
    EXPECT_TRUE(s.isReadWhole());
    EXPECT_EQ(reader.getItem(kLoot, 3), shown.get());
    EXPECT_EQ(reader.countItems(kLoot), 1);
    // The bags written after the loot read as they were written.
    expectSameSlots(inventory, reader, kLootBag1);
    expectSameSlots(inventory, reader, kHouse);
    expectSameSlots(inventory, reader, kMain);
    expectSameSlots(inventory, reader, kBag1);
}

TEST_F(InventoryStreamTest, AFullReadNeverMakesOrDeletesTheItemsOfABorrowedBag)
{
    put(kLoot, 0, "GreatSword");
    put(kLoot, 2, "HealthPotion", 4);
    PackedData s = written(false);
    // This reader has no owner at all; reading works without one.
    TestInventory reader;
    borrowLoot(reader);
    auto shownThere = make("Buckler");
    auto shownEmpty = make("PlateHelm");
    shownThere->count = 1;
    reader.putItem(kLoot, 2, shownThere.get());
    reader.putItem(kLoot, 5, shownEmpty.get());
    reader.read(s, true, false, 0);
    EXPECT_TRUE(s.isReadWhole());
    // The item shown reads the stream's state; a slot the stream leaves empty
    // lets go of what it showed; nothing is made where nothing was shown.
    EXPECT_EQ(reader.getItem(kLoot, 2), shownThere.get());
    // The shown object itself is rewritten, definition included: the buckler has become a stack of
    // 4 potions, and its owner sees that change.
    EXPECT_EQ(shownThere->getDefinition(), entry("HealthPotion"));
    EXPECT_EQ(shownThere->count, 4);
    EXPECT_EQ(reader.getItem(kLoot, 5), nullptr);
    EXPECT_EQ(shownEmpty->getDefinition(), entry("PlateHelm"));
    EXPECT_EQ(reader.getItem(kLoot, 0), nullptr);

    // Stacking from a borrowed bag takes the item out of the slot without deleting it.
    inventory.markBagBorrowed(kLoot);
    ItemBase* foreign = inventory.getItem(kLoot, 2);
    put(kMain, 6, "HealthPotion", 2);
    EXPECT_TRUE(inventory.moveItem(kLoot, 2, kMain, 6));
    // The 4 potions of the loot join the 2 in Main.
    EXPECT_EQ(inventory.getItem(kMain, 6)->count, 6);
    EXPECT_EQ(inventory.getItem(kLoot, 2), nullptr);
    EXPECT_EQ(foreign->getDefinition(), entry("HealthPotion"));
    delete foreign;
    delete inventory.getItem(kLoot, 0);
}

TEST_F(InventoryStreamTest, AContainerSmallerThanWrittenSkipsTheRest)
{
    // No container lies in this loot, so its first bag is given four slots by hand, with items at
    // both ends.
    inventory.setBagSize(kLootBag1, 4);
    put(kLootBag1, 0, "HealthPotion", 2);
    put(kLootBag1, 3, "HealthPotion", 5);
    put(kHouse, 0, "Buckler");
    PackedData s = written(false);
    TestInventory reader;
    borrowLoot(reader);
    auto pouch = make("SmallPouch");
    // The pouch opens the reader's bag with one slot. The partial read keeps that size, fills slot
    // 0 and steps over the other three, the 5 potions among them.
    reader.putItem(kLoot, 0, pouch.get());
    reader.read(s, false, false, 0);
    EXPECT_TRUE(s.isReadWhole());
    ASSERT_EQ(reader.getBagSize(kLootBag1), 1);
    ASSERT_NE(reader.getItem(kLootBag1, 0), nullptr);
    EXPECT_EQ(reader.getItem(kLootBag1, 0)->count, 2);
    // The house is written after the loot bags, so a wrong skip would show here.
    ASSERT_NE(reader.getItem(kHouse, 0), nullptr);
    EXPECT_EQ(reader.getItem(kHouse, 0)->getDefinition(), entry("Buckler"));
}

TEST_F(InventoryStreamTest, DamagedStreamsAreRefused)
{
    fillSome();
    struct Case {
        int bags;
        // The first two cases have a bad number of bags, 28 being one too many; the others have a
        // bad size for the first bag. Even 4000 is refused, since a single bool follows it.
        int size;
    } cases[] = {{28, 1}, {-1, 1}, {1, -3}, {1, 1000000}, {1, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bags << " " << c.size);
        PackedData s;
        s.writeInt(c.bags, 32);
        s.writeInt(c.size, 32);
        s.writeBool(false);
        s.rewind();
        TestInventory reader;
        reader.read(s, true, false, 0);
        EXPECT_TRUE(s.isBad());
        // The claimed size must not be taken over before the data bears it out, so Main ends up
        // with one slot at most.
        EXPECT_LE(reader.getBagSize(kMain), 1);
    }
    // A stream cut short fails at the cut and keeps what it read.
    PackedData full;
    inventory.write(full, false);
    PackedData cut;
    // The last check needs all of Main to lie in the first half. Adding items to fillSome() can
    // move the cut and has to respect that.
    cut.append(full, 0, full.getSize() / 2);
    cut.rewind();
    TestInventory reader;
    reader.read(cut, true, false, 0);
    EXPECT_TRUE(cut.isBad());
    expectSameSlots(inventory, reader, kMain);
}

TEST_F(InventoryStreamTest, CopyingCopiesEveryOwnedBag)
{
    fillSome();
    TestInventory copy;
    copy.markBagBorrowed(kLoot);
    copy.setBagSize(kLoot, 2);
    auto foreign = make("Buckler");
    copy.putItem(kLoot, 1, foreign.get());
    // A loot item in the source as well, to show that it is not copied into the borrowed bag.
    put(kLoot, 0, "GreatSword");
    copy.copyFrom(inventory);
    for (int g = 0; g < inventory.getNumBags(); ++g)
        if (g != kLoot)
            expectSameSlots(inventory, copy, g);
    // The borrowed bag takes the size but keeps none of the items: the one it
    // showed belongs to someone else and lives on.
    EXPECT_EQ(copy.getBagSize(kLoot), 16);
    EXPECT_EQ(copy.countItems(kLoot), 0);
    EXPECT_EQ(foreign->getDefinition(), entry("Buckler"));
    // Both inventories own their items, so the copy must hold objects of its own; a shared one
    // would be deleted twice.
    EXPECT_NE(copy.getItem(kMain, 5), inventory.getItem(kMain, 5));
}

} // namespace

// Every way a slot changes keeps the bag's own count of items, which the
// creatures' step reads for their equipment.
TEST_F(InventoryStreamTest, BagsKnowWhetherTheyHoldItems)
{
    // Compares each bag's own answer with the number of items found in that group, and stops at
    // the first group where they differ.
    auto agrees = [](TestInventory& inv) {
        for (int g = 0; g < inv.getNumBags(); ++g)
            if (inv.getBag(g)->isEmpty() != (inv.countItems(g) == 0))
                return false;
        return true;
    };
    EXPECT_TRUE(inventory.getBag(kEquipment)->isEmpty());
    put(kEquipment, kSecondary, "Buckler");
    EXPECT_FALSE(inventory.getBag(kEquipment)->isEmpty());
    // Called on the bag itself, past the inventory, so the bag has to keep its count without the
    // inventory's help.
    inventory.getBag(kEquipment)->deleteItem(kSecondary);
    EXPECT_TRUE(inventory.getBag(kEquipment)->isEmpty());
    fillSome();
    EXPECT_TRUE(agrees(inventory));

    TestInventory copy;
    copy.markBagBorrowed(kLoot);
    copy.setBagSize(kLoot, 2);
    auto foreign = make("Buckler");
    copy.putItem(kLoot, 1, foreign.get());
    EXPECT_FALSE(copy.getBag(kLoot)->isEmpty());
    // A borrowed bag may shrink past what it shows.
    EXPECT_TRUE(copy.setBagSize(kLoot, 1));
    EXPECT_TRUE(copy.getBag(kLoot)->isEmpty());
    copy.setBagSize(kLoot, 2);
    // Shown again so that copyFrom() meets a filled borrowed bag and has to bring its count back
    // to zero.
    copy.putItem(kLoot, 1, foreign.get());
    copy.copyFrom(inventory);
    EXPECT_TRUE(agrees(copy));
    EXPECT_TRUE(agrees(inventory));
}
