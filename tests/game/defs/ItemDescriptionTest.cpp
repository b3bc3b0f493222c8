/*
 * Compares the description text that an item writes for a viewer, including colour codes and line
 * breaks. Each test makes an item, fills an ItemDescriptionContext, adjusts the owner's stats or
 * bags where that matters, and sends it all through describe(). A colour code often stands before
 * the line break of the line it colours, and pop() ends it, so expected strings have to keep that
 * order. Where a whole text would distract, a test searches for a fragment or compares the end.
 */
#include "engine/core/Markup.h"
#include "engine/core/Time.h"
#include "game/defs/Money.h"
#include "game/defs/StatusEffectBase.h"
#include "tests/game/defs/ItemsFixture.h"

namespace {

// Joins a viewer to an inventory and supplies short builders for the expected text.
class ItemDescriptionTest : public ItemsTest {
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so that has to be called explicitly, before
        // anything is built on it.
        ItemsTest::SetUp();
        // The link is made in both directions: the inventory knows its owner, and the description
        // is handed the owner alone, so it can reach the worn pieces just through owner.inventory.
        inventory.setOwner(&owner);
        owner.inventory = &inventory;
        inventory.setBagSize(kInventoryGroupIndexMain, 8);
        // None serves as the number of equipment slots, which relies on it coming after the real
        // locations in the enum.
        inventory.setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationNone);
        inventory.setBagSize(kInventoryGroupIndexBookshelf, 4);
    }
    // The text is taken by value and returned, so a test can start with earlier content and see
    // whether getDescription() appends to it, replaces it or leaves it alone.
    String describe(ItemBase& item, const ItemDescriptionContext& context, String text = String())
    {
        item.getDescription(&owner, context, text);
        return text;
    }
    static ItemDescriptionContext none() { return ItemDescriptionContext(); }
    // Item descriptions open with this code; the text of a guard with a monster starts without it.
    static String font() { return makeMarkupCode('f', 7); }
    static String copper(int n) { return c(kColorCopper) + String::format("%d$$CP$$", n) + pop(); }
    // The silver form ends with a space inside its colour, because a copper part follows it.
    static String silver(int n) { return c(kColorSilver) + String::format("%d$$SP$$ ", n) + pop(); }

    // Declared before the inventory and so destroyed after it, which keeps the inventory's owner
    // pointer valid for its whole life.
    TestOwner owner;
    TestInventory inventory;
};

// The offer must not give away the modifiers, so the expected text has the base name, the hint and
// the price, with neither rarity nor damage. A purse of 50 doesn't cover the price of 75.
TEST_F(ItemDescriptionTest, AGambleOfferShowsTheBaseItemAndItsPrice)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    ItemDescriptionContext offer;
    offer.forSale = true;
    offer.gamble = true;
    const String head = font() + "$$ShortSword$$" + c(kColorCyan) + "\n$$RightClickToGambleOn$$" + pop();
    EXPECT_EQ(describe(*sword, offer), head + "\n$$GamblePrice$$: " + copper(75));
    // Only the label goes red; the amount keeps its coin colours.
    owner.stats.set(kCharacterStatMoney, 50);
    EXPECT_EQ(describe(*sword, offer), head + c(kColorRed) + "\n$$GamblePrice$$: " + pop() + copper(75));
}

TEST_F(ItemDescriptionTest, AnUnidentifiedItemShowsOnlyItsNameAndRarity)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.5f}});
    sword->setInventoryGroup(kInventoryGroupIndexLoot);
    const String grey = ColorSystem::getColorCode("LightGrey");
    // The string ends with the cyan code still open; each expectation adds its own hint and the
    // closing pop().
    const String head = font() + grey + "$$ShortSword$$" + pop() + "\n$$Rarity$$: " + grey + "$$Common$$" + pop() +
                        "    $$Type$$: $$BasicTypeSword$$" + c(kColorCyan);
    // The hint depends on the context: foreign loot is offered for identification, a summary
    // states the condition without naming an action, and the viewer's own loot is offered for
    // looting.
    ItemDescriptionContext foreign;
    foreign.foreignLoot = true;
    EXPECT_EQ(describe(*sword, foreign), head + "\n$$RightClickToIdentify$$" + pop());
    foreign.summary = true;
    EXPECT_EQ(describe(*sword, foreign), head + "\n$$Unidentified$$" + pop());
    EXPECT_EQ(describe(*sword, none()), head + "\n$$RightClickToLoot$$" + pop());
}

TEST_F(ItemDescriptionTest, AnIdentifiedWeaponListsWhatItDoesAndNeeds)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    sword->identified = true;
    // This turns the skill line red. The strength line is red as well, since the owner has 12 of
    // the 14 needed; the +10 strength on the sword doesn't count towards its own requirement.
    owner.forbidden.insert(kItemRequirementWeaponSword);
    const String green = ColorSystem::getColorCode("LimeGreen");
    // The damage line includes the fire damage of the prefix: 10 + 3 and 18 + 6 give 13 to 24. The
    // mean of 18.5 divided by the speed of 2.00 is 9.25, shown as 9.2.
    const String expected = font() + green + "$$Flaming$$ $$ShortSword$$ $$OfStrength$$" + pop() +
                            "\n$$ShortSwordDesc$$" + "\n$$Rarity$$: " + green + "$$Uncommon$$" + pop() +
                            "    $$BasicType$$: $$BasicTypeSword$$" + "\n$$XtoYDamage~<13@@24@@>~$$" +
                            "     $$Speed$$ 2.00" + "\n9.2 $$DamagePerSecond$$" + "\n+10 $$Strength$$" +
                            "\n+$$XtoYDamageType~<3@@6@@$$Fire$$@@>~$$" + "\n$$RequiresLevel$$ 6" + c(kColorRed) +
                            "\n$$Requires$$ 14 $$Strength$$" + pop() + c(kColorRed) + "\n$$RequiresWeaponSkillSword$$" +
                            pop() + "\n$$RetailValue$$: " + silver(3) + copper(15);
    EXPECT_EQ(describe(*sword, none()), expected);
}

TEST_F(ItemDescriptionTest, AGuardShowsItsMonsterInsteadOfTheItem)
{
    auto guard = make("GuardContract");
    guard->setGuardMonster(entry("TownGuard"));
    const String monster = "$$TownGuard$$ $$Guard$$ ($$LevelAbrev$$ 5)\n\n$$Armor$$: 33\n$$Attack$$: 42"
                           "\n$$Defense$$: 21\n$$MaxHealth$$: 648\n";
    // What the text held before is gone too.
    EXPECT_EQ(describe(*guard, none(), "earlier lines"),
              monster + "\n$$RetailValue$$: 750 $$Crystals$$" + "\n$$CrystalCostPerTaxPeriod~<30@@>~$$");

    // For sale to a covenant that cannot pay for it nor keep it.
    CovenantFunds funds;
    // The price of 750 exceeds 500, so its label turns red, and the upkeep of 30 exceeds 10, so
    // that line turns yellow. The covenant's funds decide here, not the owner's money.
    funds.money = 500;
    funds.spareCrystals = 10;
    ItemDescriptionContext sale;
    sale.forSale = true;
    // The context holds a pointer, so funds must outlive it, and the later changes to funds reach
    // the same sale.
    sale.covenant = &funds;
    EXPECT_EQ(describe(*guard, sale), monster + c(kColorRed) + "\n$$RetailValue$$: " + pop() + "750 $$Crystals$$" +
                                          c(kColorYellow) + "\n$$CrystalCostPerTaxPeriod~<30@@>~$$" + pop());
    funds.money = 800;
    // Exactly 30 covers the upkeep of 30, so the warning colour goes.
    funds.spareCrystals = 30;
    EXPECT_EQ(describe(*guard, sale),
              monster + "\n$$RetailValue$$: 750 $$Crystals$$" + "\n$$CrystalCostPerTaxPeriod~<30@@>~$$");

    // A dead guard.
    guard->setBroken(true);
    // The line about death takes the place of both price and upkeep.
    EXPECT_EQ(describe(*guard, none()), monster + "\n$$ItemDead$$");
}

TEST_F(ItemDescriptionTest, ASetItemCountsTheWornPieces)
{
    auto helm = make("WardenHelm");
    // The worn helm is a different object from the one described, so pieces are matched by what
    // they are and not by address.
    inventory.putItem(kInventoryGroupIndexEquipment, kEquipedLocationHead, make("WardenHelm").release());
    // In the main bag the mail is owned but not worn, so its name stays dark. With one of two
    // pieces on, both bonuses stay dark too.
    inventory.putItem(kInventoryGroupIndexMain, 2, make("WardenMail").release());
    const String green = ColorSystem::getColorCode("SpringGreen");
    // The effect texts come from the effects themselves, so this test covers the frame around them
    // and not their wording.
    const String pair = helm->partialBonusEffect->getDescription(nullptr, 1, 0, nullptr);
    const String whole = helm->fullBonusEffect->getDescription(nullptr, 1, 0, nullptr);
    const String head = font() + green + "$$WardenHelm$$" + pop() + "\n" + green + "$$IronHelm$$" + pop() +
                        "\n$$Rarity$$: " + green + "$$Set$$" + pop() + "    $$BasicType$$: $$BasicTypePlateArmor$$" +
                        "\n5 $$armor$$" + c(kColorCyan) + "\n\n$$WardensWatch$$ $$Set$$" + pop() + ": ";
    // One part is wrapped in String because two string literals can't be joined with +.
    const String tail =
        "\n$$RequiresLevel$$ 3" + String("\n$$RequiresArmorSkillPlate$$") + "\n$$RetailValue$$: " + copper(15);
    EXPECT_EQ(describe(*helm, none()), head + c(kColorCyan) + "$$WardenHelm$$" + pop() + ", \n" + c(kColorDarkCyan) +
                                           "$$WardenMail$$" + pop() + "\n" + c(kColorDarkCyan) +
                                           "\n$$WithXItems~<2@@>~$$:\n" + pair + pop() + c(kColorDarkCyan) +
                                           "\n$$WithAllXItems~<2@@>~$$:\n" + whole + pop() + tail);

    // Both worn: every bonus is lit.
    ItemBase* mail = inventory.getItem(kInventoryGroupIndexMain, 2);
    // The mail leaves the bag before it is put on. The pointer fetched above is what still refers
    // to it, as the slot no longer does.
    inventory.removeItem(kInventoryGroupIndexMain, 2);
    inventory.putItem(kInventoryGroupIndexEquipment, kEquipedLocationChest, mail);
    EXPECT_EQ(describe(*helm, none()), head + c(kColorCyan) + "$$WardenHelm$$" + pop() + ", \n" + c(kColorCyan) +
                                           "$$WardenMail$$" + pop() + "\n" + c(kColorCyan) +
                                           "\n$$WithXItems~<2@@>~$$:\n" + pair + pop() + c(kColorCyan) +
                                           "\n$$WithAllXItems~<2@@>~$$:\n" + whole + pop() + tail);
}

// The layout puts the first name on a line of its own and then two to a line: A, then B and C, D
// and E, and F as the remainder. No piece is worn, so all names are dark.
TEST_F(ItemDescriptionTest, SixSetItemsComeOneThenInPairs)
{
    auto a = make("SixA");
    const String text = describe(*a, none());
    auto name = [](const char* n) { return c(kColorDarkCyan) + "$$" + n + "$$" + pop(); };
    const String names = "$$SixSet$$ $$Set$$" + pop() + ": " + name("SixA") + ", \n" + name("SixB") + ", " +
                         name("SixC") + ", \n" + name("SixD") + ", " + name("SixE") + ", \n" + name("SixF") + "\n";
    EXPECT_NE(text.find(names), std::string::npos) << text;
}

TEST_F(ItemDescriptionTest, AnItemForSaleShowsOnlyTheBuyHint)
{
    auto potion = make("HealthPotion");
    ItemDescriptionContext sale;
    sale.forSale = true;
    // Selling is switched on as well, yet being for sale wins: the sell hint and the sell value
    // stay away, and so do the use and history hints of the potion.
    sale.selling = true;
    sale.showHints = true;
    // A purse of 20 is less than the value of 26, so the price label turns red.
    owner.stats.set(kCharacterStatMoney, 20);
    const String white = c(kColorWhite);
    EXPECT_EQ(describe(*potion, sale),
              font() + white + "$$HealthPotion$$" + pop() + "\n$$Rarity$$: " + white + "$$Normal$$" + pop() +
                  "\n$$RegainXtoYHealth~<20@@30@@>~$$" + "\n$$MaxStack$$: 10" + "\n$$ReuseTime$$: " +
                  Time::secondsToString(2.0f, false, 0.05f) + c(kColorCyan) + "\n\n$$PressSpaceOrRightClickToBuy$$" +
                  pop() + c(kColorRed) + "\n$$RetailValue$$: " + pop() + copper(26));
}

TEST_F(ItemDescriptionTest, HintsNameTheFirstThingThePlayerCanDo)
{
    // The hint depends on item type, group and whether the loot is foreign. The same helm is
    // offered for looting, gets no hint at all, or can be equipped.
    struct Case {
        const char* item;
        int group;
        bool foreign;
        const char* hints;
    } cases[] = {
        {"HealthPotion", kInventoryGroupIndexMain, false, "\n\n$$RightClickToUse$$\n\n$$PressKeyToReadHistory$$"},
        {"Satchel", kInventoryGroupIndexStash, false, "\n\n$$RightClickToOpen$$"},
        {"PlateHelm", kInventoryGroupIndexLoot, false, "\n\n$$RightClickToLoot$$"},
        {"PlateHelm", kInventoryGroupIndexLoot, true, ""},
        {"PlateHelm", kInventoryGroupIndexBag2, false, "\n\n$$RightClickToEquip$$"},
        {"GuardContract", kInventoryGroupIndexStashBag1, false, "\n\n$$PutHouseLayoutScreenSlot$$"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.item);
        auto item = make(t.item);
        if (item->itemType == kItemTypeGuard)
            item->setGuardMonster(entry("TownGuard"));
        item->setInventoryGroup(static_cast<InventoryGroupIndex>(t.group));
        ItemDescriptionContext context;
        context.showHints = true;
        context.foreignLoot = t.foreign;
        const String text = describe(*item, context);
        // Searching with the colour code and its pop() makes the match exact, so an extra hint
        // would fail it. For foreign loot the hints are empty, but the pair of codes is still
        // expected.
        EXPECT_NE(text.find(c(kColorCyan) + t.hints + pop()), std::string::npos) << text;
    }
    // A history without an action.
    auto potion = make("HealthPotion");
    // Without a use action the history hint has a different wording and comes first, followed by
    // the sell hint. The sell value is floor(26 x 0.48175) = 12.
    potion->canBeUsed = false;
    ItemDescriptionContext context;
    context.showHints = true;
    context.selling = true;
    EXPECT_NE(describe(*potion, context)
                  .find("\n\n$$ClickOrPressKeyToReadHistory$$\n\n$$PressKeyOrDropOntoVendorToSell$$" + pop() +
                        "\n$$SellValue$$: " + copper(12)),
              std::string::npos);
    // A summary has no action hints but the sell hint and both values.
    context.summary = true;
    // The end of the text is compared, so the sell hint must come straight before the two values,
    // with sell before retail.
    EXPECT_TRUE(describe(*potion, context)
                    .ends_with(c(kColorCyan) + "\n\n$$PressKeyOrDropOntoVendorToSell$$" + pop() +
                               "\n$$SellValue$$: " + copper(12) + "\n$$RetailValue$$: " + copper(26)));
}

TEST_F(ItemDescriptionTest, ValueAndRepurchaseLines)
{
    auto sword = make("ShortSword");
    owner.stats.set(kCharacterStatStrength, 20);
    // Value 73, sold for floor(73 x 0.48175).
    struct Case {
        // Being for sale outranks selling, and a repurchase shows the sell value under another
        // label in place of the retail price. A summary gives sell and retail together, while
        // showSellValue on a repurchase brings out all three lines in the order sell, repurchase,
        // retail.
        bool forSale, repurchase, selling, summary, showSell;
        const char* lines;
    } cases[] = {
        {false, false, false, false, false, "\n$$RetailValue$$: <R>"},
        {false, false, true, false, false, "\n$$SellValue$$: <S>"},
        {true, false, true, false, false, "\n$$RetailValue$$: <R>"},
        {true, true, true, false, false, "\n$$RepurchasePrice$$: <S>"},
        {true, true, false, false, false, "\n$$RepurchasePrice$$: <S>"},
        {true, true, true, false, true, "\n$$SellValue$$: <S>\n$$RepurchasePrice$$: <S>\n$$RetailValue$$: <R>"},
        {false, false, false, true, false, "\n$$SellValue$$: <S>\n$$RetailValue$$: <R>"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.lines);
        ItemDescriptionContext context;
        context.forSale = t.forSale;
        context.repurchase = t.repurchase;
        context.selling = t.selling;
        context.summary = t.summary;
        context.showSellValue = t.showSell;
        String lines = t.lines;
        // 73 x 0.48175 is 35.17, so <S> stands for 35 copper. The placeholders keep the amounts
        // out of the table.
        lines.replaceAll("<S>", copper(35));
        lines.replaceAll("<R>", copper(73));
        const String text = describe(*sword, context);
        // Tying the lines to the skill requirement shows that no other price line slips in before
        // them.
        EXPECT_TRUE(text.ends_with("$$RequiresWeaponSkillSword$$" + lines)) << text;
    }
    // A guard's prices are crystals.
    auto guard = make("GuardContract");
    guard->setGuardMonster(entry("TownGuard"));
    ItemDescriptionContext buyBack;
    buyBack.forSale = true;
    buyBack.repurchase = true;
    // The factor used for the sword would give floor(750 x 0.48175) = 361, so the 234 crystals
    // follow a separate rule for guards.
    EXPECT_NE(describe(*guard, buyBack).find("\n$$RepurchasePrice$$: 234 $$Crystals$$"), std::string::npos);
}

TEST_F(ItemDescriptionTest, PowerAndHealthRegainLines)
{
    auto draught = make("ManaDraught");
    const String text = describe(*draught, none());
    // The token follows the rarity line without a break of its own.
    EXPECT_NE(text.find(pop() + "$$RegainXtoYPower~<10@@15@@$$Mana$$@@>~$$\nRegain 25% $$Mana$$"), std::string::npos)
        << text;
    // The gain is stored as a fraction, so 0.5 is printed as 50%.
    draught->healthGainPercent = 0.5f;
    EXPECT_NE(describe(*draught, none()).find("\nRegain 50% health"), std::string::npos);
}

TEST_F(ItemDescriptionTest, SmallerLines)
{
    auto dagger = make("Dagger");
    // The bonus lifts the minimum to 7, above the maximum of 4. Swapping the two for display
    // leaves the mean at 5.5, which at speed 1.00 is also the damage per second.
    dagger->statChanges.set(kCharacterStatMinDamage, 5);
    // Minimum above maximum shows them the other way round.
    EXPECT_NE(describe(*dagger, none()).find("\n$$XtoYDamage~<4@@7@@>~$$     $$Speed$$ 1.00\n5.5 $$DamagePerSecond$$"),
              std::string::npos);
    dagger->setBroken(true);
    EXPECT_NE(describe(*dagger, none()).find("\n$$ItemBroken$$"), std::string::npos);
    EXPECT_NE(describe(*make("GreatSword"), none()).find("\n$$Twohanded$$"), std::string::npos);

    auto tome = make("TomeOfEmbers");
    ItemDescriptionContext shelf;
    EXPECT_NE(describe(*tome, shelf).find("\n$$DontHaveThisTomeOnOurBookshelf$$"), std::string::npos);
    shelf.onBookshelf = true;
    EXPECT_NE(describe(*tome, shelf).find("\n$$AlreadyHaveThisTomeOnOurBookshelf$$"), std::string::npos);
    // Once the tome lies on the bookshelf itself neither note appears, although onBookshelf is
    // still set.
    tome->setInventoryGroup(kInventoryGroupIndexBookshelf);
    EXPECT_EQ(describe(*tome, shelf).find("Bookshelf"), std::string::npos);

    auto rich = magic("ShortSword", {{"OfTaxes", 0.0f}, {"Blessed", 1.0f}});
    // An unidentified item would hide the modifier lines tested below.
    rich->identified = true;
    const String text = describe(*rich, none());
    // Taxes are printed with one decimal, damage and weapon speed with none.
    EXPECT_NE(text.find("\n+40.0% $$Taxes$$"), std::string::npos) << text;
    EXPECT_NE(text.find("\n+60% $$damage$$"), std::string::npos) << text;
    EXPECT_NE(text.find("\n+30% $$WeaponSpeed$$"), std::string::npos) << text;

    // Nothing for a viewer without stats or an inventory.
    owner.hasStats = false;
    // The text passed in comes back untouched, unlike the guard's description, which discards it.
    EXPECT_EQ(describe(*rich, none(), "kept"), "kept");
    // The stats are restored first, so that the missing inventory is the one reason for the second
    // refusal.
    owner.hasStats = true;
    owner.inventory = nullptr;
    EXPECT_EQ(describe(*rich, none(), "kept"), "kept");
}

} // namespace
