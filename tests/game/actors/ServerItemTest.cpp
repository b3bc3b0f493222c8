// The server's items as a creature holds them: the inventory and its owner, the
// item's stats and damage, its on-use skill, and the entity of an item lying on
// the ground.
#include "engine/data/PackedData.h"
#include "game/actors/ItemGround.h"
#include "game/defs/DamageList.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

// Fixture for the item tests. Its entries are bare on purpose: an item has little more than its
// type, and a test sets stat changes, damage, count or rarity on the object itself, so that the
// expected sums can be read off the test.
class ServerItemTest : public CreatureTest {
protected:
    // TestFlask is the one with a use: it names TestQuick as its skill and has a sound for its
    // disappearing. TestQuick is a skill entry, and also serves below as an entry that is neither
    // item, money nor quest item.
    std::string extraDatabase() const override
    {
        return R"(
TestQuick { Base SkillDefaults BasicSkill 1 }
TestFlask { Type Item ItemType Drink CanBeUsed 1 OnUseSkill "TestQuick" ModelName "Items/pouch.mdl"
            DisappearSoundName "Sounds/fizzle.ogg" }
TestLoaf { Type Item ItemType Food }
TestRing { Type Item ItemType Ring }
TestAxe { Type Item ItemType HandPrimary MinDamageBase 3 MaxDamageBase 5 Speed 1 }
TestPlate { Type Item ItemType Chest ArmorBase 10 DefenseBase 4 }
TestCoins { Type Money ModelName "Items/pouch.mdl" }
TestLetter { Type QuestItem }
TestTome { Type Item ItemType Tome }
)";
    }
};

// A creature that shows another inventory's bag in its Loot bag, as a player
// looting a chest does.
class TestLooter : public TestCreature {
public:
    // Only the Loot bag is replaced, and only while another bag is set. For other indexes the
    // creature answers as usual.
    InventoryBag* getBag(int index) override
    {
        return index == kInventoryGroupIndexLoot && shown ? shown : Sentient::getBag(index);
    }
    // Not owned. The test points it at a bag of its local chest, which has to outlive the looter.
    InventoryBag* shown = nullptr;
};

} // namespace

TEST_F(ServerItemTest, TheInventoryKnowsItsCreatureAndAsksItForBagsItDoesNotOwn)
{
    auto* looter = makeCreature<TestLooter>("ClassWarden");
    Inventory* inventory = looter->getOwnInventory();
    EXPECT_EQ(inventory->getSentient(), looter);
    Inventory chest;
    chest.setBagSize(kInventoryGroupIndexLoot, 4);
    looter->shown = chest.getBag(kInventoryGroupIndexLoot);
    // The qualified call goes past the override to the inventory's own bag. Although the looter
    // already shows the chest, the inventory must not ask it as long as the bag counts as owned.
    EXPECT_EQ(inventory->getBag(kInventoryGroupIndexLoot), inventory->InventoryBase::getBag(kInventoryGroupIndexLoot))
        << "an owned bag is the inventory's own";
    // From here on the same call goes to the creature, which answers with the chest's bag.
    inventory->markBagBorrowed(kInventoryGroupIndexLoot);
    EXPECT_EQ(inventory->getBag(kInventoryGroupIndexLoot), looter->shown);
    EXPECT_EQ(inventory->getBag(27), nullptr);
    EXPECT_EQ(inventory->getBag(-1), nullptr);
    // Only a creature owns an inventory; what it makes are server items.
    Entity plain;
    // An entity that is no creature is not taken as owner, and getOwner stays null instead of
    // keeping a pointer of the wrong kind.
    chest.setOwner(&plain);
    EXPECT_EQ(chest.getOwner(), nullptr);
    // The declared type is the base, so the cast has to show that a server item was made. It
    // belongs to the caller, who deletes it.
    ItemBase* made = chest.createItem();
    EXPECT_NE(dynamic_cast<Item*>(made), nullptr);
    delete made;
    delete looter;
}

TEST_F(ServerItemTest, StatsOfTheEquipmentAndTheBookshelfByMode)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    Inventory* inventory = s->getOwnInventory();
    // Both bags need slots before the tome and the stowed ring can be placed in them.
    inventory->setBagSize(kInventoryGroupIndexBookshelf, 2);
    inventory->setBagSize(kInventoryGroupIndexMain, 4);
    Item* ring = newItem("TestRing");
    ring->statChanges.set(kCharacterStatSpirit, 2);
    Item* plate = newItem("TestPlate");
    plate->statChanges.set(kCharacterStatArmor, 1);
    Item* tome = newItem("TestTome");
    tome->statChanges.set(kCharacterStatSpirit, 5);
    Item* stowed = newItem("TestRing");
    // The 100 is there to be noticed: if the Main bag counted, Spirit would come to 107 and not 7.
    stowed->statChanges.set(kCharacterStatSpirit, 100);
    ASSERT_EQ(s->placeItem(ring, kInventoryGroupIndexEquipment), 0);
    ASSERT_EQ(s->placeItem(plate, kInventoryGroupIndexEquipment), 0);
    ASSERT_EQ(s->placeItem(tome, kInventoryGroupIndexBookshelf), 0);
    ASSERT_EQ(s->placeItem(stowed, kInventoryGroupIndexMain), 0);
    struct Case {
        CharacterStat stat;
        int mode;
        int total;
    };
    // Spirit is 2 from the ring and 5 from the tome on the shelf, in modes 0 and 1. For armor the
    // mode matters: mode 0 sees only the change of 1 put on the plate, mode 1 the plate's whole
    // armor. Modes 2 and 3 give nothing here.
    const Case cases[] = {
        {kCharacterStatSpirit, 0, 7},
        {kCharacterStatSpirit, 1, 7},
        {kCharacterStatSpirit, 2, 0},
        {kCharacterStatArmor, 0, 1},
        {kCharacterStatArmor, 1, plate->getArmor()},
        {kCharacterStatDefense, 1, plate->getDefense()},
        {kCharacterStatArmor, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inventory->sumStat(c.stat, 0, c.mode), c.total) << c.stat << " mode " << c.mode;
    // The third argument is a running total that the bag adds to: 10 + 5 = 15. Asked for by its
    // index, the Main bag is summed as well, since only sumStat chooses the bags.
    EXPECT_EQ(inventory->sumBagStat(kInventoryGroupIndexBookshelf, kCharacterStatSpirit, 10, 0), 15);
    EXPECT_EQ(inventory->sumBagStat(kInventoryGroupIndexMain, kCharacterStatSpirit, 0, 0), 100);
    EXPECT_EQ(ring->addStatToTotal(kCharacterStatSpirit, INT32_MAX, 0), INT32_MAX) << "sums saturate";
    delete s;
}

TEST_F(ServerItemTest, EquipmentDamageOfEveryTypeInModeOne)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    Item* axe = newItem("TestAxe");
    // The entry gives physical damage only. The cold damage is set by hand, so that a second type
    // has to come through.
    axe->minDamage[kDamageTypeCold] = 1;
    axe->maxDamage[kDamageTypeCold] = 2;
    ASSERT_EQ(s->placeItem(axe, kInventoryGroupIndexEquipment), 0);
    DamageList none;
    // Mode 0 must leave the list untouched, so a separate, empty list is used for it.
    s->getOwnInventory()->addEquipmentDamage(0, none);
    EXPECT_EQ(none.size(), 0);
    DamageList list;
    s->getOwnInventory()->addEquipmentDamage(1, list);
    int lo = 0, hi = 0;
    list.getRange(kDamageTypePhysical, lo, hi);
    // Physical damage is compared with the item's own getters and not with the 3 and 5 of its
    // entry.
    EXPECT_EQ(lo, axe->getMinDamage(kDamageTypePhysical));
    EXPECT_EQ(hi, axe->getMaxDamage(kDamageTypePhysical));
    list.getRange(kDamageTypeCold, lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    delete s;
}

TEST_F(ServerItemTest, AnItemMadeWithAnOnUseSkillCarriesIt)
{
    Item* flask = newItem("TestFlask");
    ASSERT_NE(flask->getOnUseSkill(), nullptr);
    EXPECT_EQ(flask->getOnUseSkill()->getDefinition(), gGameDefinitions->findSkillDefinition("TestQuick"));
    EXPECT_EQ(flask->getOnUseSkill()->getTree(), 0);
    // The skill is already there after newItem, and finishing the creation must not lose it.
    flask->finishCreation();
    EXPECT_NE(flask->getOnUseSkill(), nullptr);
    Item* loaf = newItem("TestLoaf");
    EXPECT_EQ(loaf->getOnUseSkill(), nullptr);
    EXPECT_FALSE(flask->identified);
    flask->identify();
    EXPECT_TRUE(flask->identified);
    // Food and drink take the game's price factors.
    game->setFoodMultiplier(2.0f);
    game->setDrinkMultiplier(0.5f);
    EXPECT_FLOAT_EQ(loaf->getPriceMult(), 2.0f);
    EXPECT_FLOAT_EQ(flask->getPriceMult(), 0.5f);
    Item* ring = newItem("TestRing");
    // A ring is neither food nor drink, so it keeps the factor 1 while both of the game's factors
    // are changed.
    EXPECT_FLOAT_EQ(ring->getPriceMult(), 1.0f);
    delete ring;
    delete loaf;
    delete flask;
}

TEST_F(ServerItemTest, TheGroundEntityOwnsItsItemAndTellsItsKind)
{
    auto* ground = new ItemGround();
    Item* flask = newItem("TestFlask");
    flask->rarity = kItemRarityRare;
    // Item and definition are set before the entity enters the game. From here the item belongs to
    // the ground entity, and the test does not delete it.
    ground->setItem(flask);
    ground->setDefinition(flask->getDefinition());
    addAt(0, 100, 100, ground);
    EXPECT_EQ(flask->getGround(), ground);
    EXPECT_EQ(ground->getNetworkObjectType(), kNetworkObjectTypeItemGround);
    EXPECT_FALSE(ground->canPurge());
    EXPECT_TRUE(ground->shouldSave()) << "it lies for ever";
    // A lying time makes the item temporary, and what will vanish by itself is not saved. Without
    // one it is kept.
    ground->setLyingTime(30.0f);
    EXPECT_FALSE(ground->shouldSave());
    PackedData stream;
    ground->writeKindData(stream);
    stream.rewind();
    // For an ordinary item the kind is its rarity.
    EXPECT_EQ(stream.readInt(32), kItemRarityRare);
    // Money tells its amount, a quest item its quest entry, anything else nothing.
    auto kindOf = [&](const char* entry, void (*prepare)(Item*)) {
        ItemGround g;
        Item* item = newItem(entry);
        prepare(item);
        g.setItem(item);
        g.setDefinition(item->getDefinition());
        PackedData data;
        g.writeKindData(data);
        data.rewind();
        // The result -2 stands for an empty stream. It has to differ from -1, which a quest item
        // without a quest entry really writes.
        return data.getBitCount() == 0 ? -2 : data.readInt(32);
    };
    EXPECT_EQ(kindOf("TestCoins", [](Item* i) { i->count = 250; }), 250);
    EXPECT_EQ(kindOf("TestLetter", [](Item*) {}), -1);
    EXPECT_EQ(kindOf("TestLetter", [](Item* i) { i->setQuestEntry(gDatabase->findEntry("GameSystem")); }),
              gDatabase->findEntry("GameSystem")->getIndex());
    EXPECT_EQ(kindOf("TestQuick", [](Item*) {}), -2);
    // The item goes with the entity.
    game->deleteEntity(ground, true);
}

TEST_F(ServerItemTest, AGroundItemThatExpiresSaysSoAndOnePickedUpFadesQuietly)
{
    auto place = [&](float lying) {
        auto* ground = new ItemGround();
        Item* flask = newItem("TestFlask");
        ground->setItem(flask);
        ground->setDefinition(flask->getDefinition());
        ground->setLyingTime(lying);
        addAt(0, 200, 200, ground);
        return ground;
    };
    ItemGround* expired = place(30.0f);
    // Sounds made while the item was being placed are dropped, so that the one counted comes from
    // the deletion.
    link.sounds.clear();
    // Deleting an item that has a lying time counts as its expiry, without waiting the 30 seconds.
    // The sound is the one its entry names.
    game->deleteEntity(expired, true);
    ASSERT_EQ(link.sounds.size(), 1u);
    EXPECT_EQ(link.sounds[0].file, "Sounds/fizzle.ogg");
    EXPECT_FLOAT_EQ(link.sounds[0].range, 300.0f);

    ItemGround* picked = place(30.0f);
    EXPECT_TRUE(picked->isLanded());
    picked->startDisappearing();
    EXPECT_TRUE(picked->isDisappearing());
    EXPECT_FALSE(picked->isLanded());
    link.sounds.clear();
    // The number is kept because the pointer must not be used once the entity is gone; looking the
    // number up then gives null.
    const int number = picked->getEntityNumber();
    // Steps of 0.05 seconds make 1.95 seconds here, just short of the 2 that the fading takes, so
    // the item is almost invisible but still there. Two more steps go past the end.
    steps(39);
    EXPECT_EQ(game->getEntity(number), picked);
    EXPECT_LT(picked->getAlpha(), 0.1f);
    steps(2);
    EXPECT_EQ(game->getEntity(number), nullptr) << "gone after its 2 seconds";
    EXPECT_TRUE(link.sounds.empty());

    // With a lying time of 0 the item had no expiry, and so its deletion makes no sound.
    ItemGround* permanent = place(0.0f);
    game->deleteEntity(permanent, true);
    EXPECT_TRUE(link.sounds.empty());
}

TEST_F(ServerItemTest, ADisplayOnlyGroundItemLeavesItsItemAlone)
{
    Item* relic = newItem("TestRing");
    {
        // The inner block ends the entity's life while the item lives on. Display only means that
        // the destructor leaves the item alone, which is why the test can still ask it and deletes
        // it itself.
        ItemGround shown;
        shown.setDisplayOnly(true);
        shown.setItem(relic);
    }
    EXPECT_EQ(relic->getGround(), nullptr) << "the link reads null once the entity is gone";
    delete relic;
}

TEST_F(ServerItemTest, AFallingItemHasNotLandedYet)
{
    auto* ground = new ItemGround();
    Item* flask = newItem("TestFlask");
    ground->setItem(flask);
    ground->setDefinition(flask->getDefinition());
    addAt(0, 300, 300, ground);
    ground->playFallAnimation();
    EXPECT_TRUE(ground->isPlayingAnimation("fall"));
    EXPECT_FALSE(ground->isLanded());
    // A resting item plays idle in its step. During the fall that must wait, and isLanded stays
    // false until the fall animation is over, which it is 20 steps later.
    steps(1);
    EXPECT_TRUE(ground->isPlayingAnimation("fall")) << "idle does not cut the fall short";
    steps(20);
    EXPECT_TRUE(ground->isLanded());
    EXPECT_TRUE(ground->isPlayingAnimation("idle"));
}
