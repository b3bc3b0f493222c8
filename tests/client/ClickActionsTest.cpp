// What a click on an entity means, its tooltip and its shown name, the action
// switch with the menus each action opens, and the player's selection and
// skill requests, over entities of the sample definitions.
#include <functional>
#include <memory>

#include "client/ItemClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "net/transport/NetTypes.h"
#include "tests/client/LocalPlayerWorldFixture.h"
#include "ui/UIMenu.h"
#include "ui/UIWidget.h"

namespace {

// The two names are the same bit, 1 << 10 = 1024, of two different fields: kStealth goes into the
// player's state flags and kHidden into an entity record's flags.
constexpr int kStealth = 1 << 10;
constexpr int kHidden = 1 << 10;

// An entity from make belongs to the test that made it, so a test that selects one has to clear
// the selection before the entity goes.
class ClickActionsTest : public LocalPlayerWorldTest {
protected:
    std::string extraDatabase() const override
    {
        // The base's text stays in front, so its definitions remain beside the new ones. The kinds
        // differ in the fields a click depends on: the keeper sells, the elder gives quests, the
        // captive can be rescued and gives none. TestUniqueBlade takes its type from TestBlade and
        // changes the name.
        return LocalPlayerWorldTest::extraDatabase() + R"(
TestBlade { Type Item ItemType HandPrimary Name "Old Blade" }
TestUniqueBlade { Base TestBlade Name "Secret Name" }
TestTome { Type Item ItemType Tome Name "Lore" }
TestCoins { Type Money Name "Coins" }
TestBox { Type Chest Name "Box" Color "Gold" }
TestGate { Type Object Gate 1 UsableObject 1 Name "Arch" }
TestRelic { Type Item ItemType Relic Name "Relic" }
TestGreaves { Type Item ItemType Legs Name "Greaves" }
TestKeeperKind { Type MonsterArchetype Class ClassMonsterGeneric Npc 1 NpcType VendorBasic Radius 12 }
TestKeeper { Type MonsterType Archetype TestKeeperKind Name "Keeper" Vendor 1 Level 1 Rarity Normal }
TestElderKind { Type MonsterArchetype Class ClassMonsterGeneric Npc 1 NpcType Warmaster GivesQuests 1 Radius 12 }
TestElder { Type MonsterType Archetype TestElderKind Name "Elder" Level 1 Rarity Normal }
TestStewardKind { Base TestElderKind NpcType Steward }
TestSteward { Type MonsterType Archetype TestStewardKind Name "$$NpcTypeSteward$$" Level 1 Rarity Normal }
TestCaptiveKind { Base TestElderKind GivesQuests 0 CanBeRescued 1 }
TestCaptive { Type MonsterType Archetype TestCaptiveKind Name "Captive" Level 1 Rarity Normal }
)";
    }
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        PlayerCovenantClient& own = gGameClient->createPlayerCovenant();
        // The player's covenant gets index 2, and a second covenant with index 3 is made after it.
        // The cases below write those numbers into a record's covenant to mean the player's own
        // and another's.
        own.setOwnIndex(2);
        gGameClient->getCovenant(3, true);
        gUISystem->registerUserVars();
    }
    // A client entity of the definition as a record of the network type brings it.
    std::unique_ptr<EntityClient> make(const char* definition, int type,
                                       const std::function<void(EntityRecord&)>& change = {})
    {
        EntityRecord record;
        record.definition = entry(definition) ? entry(definition)->getIndex() : -1;
        // Both positions are the same, so the entity is not on its way anywhere. With level 1 and
        // full health of 10 as the start, a case changes just what it is about.
        record.position = record.movePosition = Position(1, Vector2(200.0f, 200.0f));
        record.maxHealth = record.health = 10;
        if (change)
            change(record);
        auto e = std::make_unique<EntityClient>();
        e->apply(record, type, true);
        return e;
    }
    static String colour(int i) { return ColorSystem::getColorCode(i); }
    static UIMenu* readMenu(const std::string& text)
    {
        UIMenu* menu = new UIMenu;
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        menu->load(parser);
        return menu;
    }
};

TEST_F(ClickActionsTest, EachKindOfEntityAnswersItsClickActionInAndOutOfReach)
{
    constexpr int kActor = kNetworkObjectTypeActor, kObject = kNetworkObjectTypeEntity;
    constexpr int kGround = kNetworkObjectTypeItemGround, kChest = kNetworkObjectTypeChest;
    constexpr int kGate = kNetworkObjectTypeGate;
    struct Case {
        const char* what;
        const char* definition;
        int type;
        std::function<void(EntityRecord&)> change;
        bool inReach, forced, stealthed;
        // The action's number, as setAction takes it. In the table 0 is no action, and 4 is the
        // answer for the targets out of reach, for an unforced click on a monster while stealthed
        // and for a vendor who stands still.
        int expected;
    };
    // Neighbouring rows mostly differ in one thing. Health 0 or the hidden flag takes a wolf in
    // reach from 2 to 0. An alpha of 0.5 takes an item from 23 to 0 and a captive from 26 to 0,
    // but money stays at 23.
    const Case cases[] = {
        {"a monster in reach", "GreyWolf", kActor, {}, true, false, false, 2},
        {"a monster out of reach", "GreyWolf", kActor, {}, false, false, false, 4},
        {"a hidden monster", "GreyWolf", kActor, [](EntityRecord& r) { r.flags = kHidden; }, true, false, false, 0},
        {"a dead monster", "GreyWolf", kActor, [](EntityRecord& r) { r.health = 0; }, true, false, false, 0},
        {"a monster, the player stealthed", "GreyWolf", kActor, {}, true, false, true, 4},
        {"a monster, the player stealthed, forced", "GreyWolf", kActor, {}, true, true, true, 2},
        {"a vendor who stands still", "TestKeeper", kActor, {}, true, false, false, 4},
        {"a vendor who walks", "TestKeeper", kActor, [](EntityRecord& r) { r.moveSpeed = 40; }, true, false, false, 22},
        {"a quest giver", "TestElder", kActor, [](EntityRecord& r) { r.moveSpeed = 40; }, true, false, false, 24},
        {"a quest giver out of reach", "TestElder", kActor, [](EntityRecord& r) { r.moveSpeed = 40; }, false, false,
         false, 4},
        {"a captive not yet to be rescued", "TestCaptive", kActor, [](EntityRecord& r) { r.alpha = 0.5f; }, true, false,
         false, 0},
        {"a captive to be rescued", "TestCaptive", kActor, {}, true, false, false, 26},
        {"a shared stash", "ObjectCovenantStash", kObject, {}, true, false, false, 10},
        {"a bookshelf", "ObjectBookshelf", kObject, {}, true, false, false, 11},
        {"a stash out of reach", "ObjectBookshelf", kObject, {}, false, false, false, 4},
        {"the own lifestone", "ObjectLifestone", kObject, [](EntityRecord& r) { r.covenant = 2; }, true, false, false,
         19},
        {"another's lifestone", "ObjectLifestone", kObject, [](EntityRecord& r) { r.covenant = 3; }, true, false, false,
         2},
        {"the own pedestal", "ObjectPedestal", kObject, [](EntityRecord& r) { r.covenant = 2; }, true, false, false,
         16},
        {"the covenant's gate, its level unknown", "TestGate", kGate,
         [](EntityRecord& r) {
             // With the player's own covenant, 2, the gate answers 14; the next row has the same
             // level 3 but sets no covenant, and answers 18.
             r.covenant = 2;
             r.position.level = 3;
         },
         true, false, false, 14},
        {"a gate to an unknown level", "TestGate", kGate, [](EntityRecord& r) { r.position.level = 3; }, true, false,
         false, 18},
        {"an item in reach", "TestBlade", kGround, {}, true, false, false, 23},
        {"a fading item", "TestBlade", kGround, [](EntityRecord& r) { r.alpha = 0.5f; }, true, false, false, 0},
        {"fading money", "TestCoins", kGround, [](EntityRecord& r) { r.alpha = 0.5f; }, true, false, false, 23},
        {"money out of reach", "TestCoins", kGround, {}, false, false, false, 4},
        {"a closed chest", "TestBox", kChest, [](EntityRecord& r) { r.kindFlag = true; }, true, false, false, 19},
        {"an opened chest", "TestBox", kChest, {}, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->setStateFlags(c.stealthed ? kStealth : 0);
        auto e = make(c.definition, c.type, c.change);
        ASSERT_NE(e->getDefinition(), nullptr);
        EXPECT_EQ(e->getActionType(c.inReach, c.forced), c.expected);
    }
    player->setStateFlags(0);
}

TEST_F(ClickActionsTest, HoverTextsNameTheEntityWithItsColoursAndHints)
{
    const String hint = colour(8), pop = colour(145);
    const String pickHints = hint + "\n$$LeftClickToPickUp$$\n$$HoldDownAltToSeeAllItemsOnGround$$" + pop;
    const String rare = gGameDefinitions->getMonsterColor(3);
    // If the definitions had no colour for rarity 3, the expected names below would match
    // uncoloured ones and the colour would go untested.
    ASSERT_FALSE(rare.empty());
    struct Case {
        const char* what;
        const char* definition;
        int type;
        std::function<void(EntityRecord&)> change;
        bool noHints, withName, withTitle;
        String expected;
    };
    // groundValue serves as the rarity of an item on the ground: 6 picks the item colour in the
    // unique row, while the tome keeps colour 0 in spite of its 4. The unique blade shows Old
    // Blade, its base's name, and so does not give away Secret Name.
    const Case cases[] = {
        {"a rare monster's name only", "GreyWolf", kNetworkObjectTypeActor, [](EntityRecord& r) { r.rarity = 3; }, true,
         true, false, rare + "$$GreyWolf$$"},
        {"a rare monster's decorated name", "GreyWolf", kNetworkObjectTypeActor, [](EntityRecord& r) { r.rarity = 3; },
         true, true, true, rare + "$$Elite$$ $$GreyWolf$$"},
        {"a unique item shows its base's name", "TestUniqueBlade", kNetworkObjectTypeItemGround,
         [](EntityRecord& r) { r.groundValue = 6; }, false, true, true,
         gGameDefinitions->getItemColorCode(6) + "Old Blade" + pop + pickHints},
        {"a tome is white whatever its rarity", "TestTome", kNetworkObjectTypeItemGround,
         [](EntityRecord& r) { r.groundValue = 4; }, false, true, true, colour(0) + "Lore" + pop + pickHints},
        {"a usable gate to be activated", "TestGate", kNetworkObjectTypeGate,
         [](EntityRecord& r) { r.position.level = 3; }, false, true, true,
         gWorld->getLevelName(3) + " $$Gate$$" + hint + "\n$$LeftClickToActivate$$" + pop},
        {"a chest to open",
         "TestBox",
         kNetworkObjectTypeChest,
         {},
         false,
         true,
         true,
         ColorSystem::getColorCode(String("Gold")) + "Box" + hint + "\n$$LeftClickToOpen$$" + pop},
        {"a shared stash",
         "ObjectCovenantStash",
         kNetworkObjectTypeEntity,
         {},
         false,
         true,
         true,
         String("$$SharedStashDesc$$") + hint + "\n$$LeftClickToOpen$$" + pop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = make(c.definition, c.type, c.change);
        EXPECT_EQ(e->getHoverText(c.noHints, c.withName, c.withTitle), c.expected);
    }
    // Without simple tips an item shows no hint lines.
    gUserVarSystem->setString("ui_showSimpleTips", "0");
    auto tome = make("TestTome", kNetworkObjectTypeItemGround, [](EntityRecord& r) { r.groundValue = 1; });
    EXPECT_EQ(tome->getHoverText(false, true, true), colour(0) + "Lore" + pop);
    gUserVarSystem->setString("ui_showSimpleTips", "1");
}

TEST_F(ClickActionsTest, MonsterNamesCarryTheirRarityAndSavedMonstersTheirLevels)
{
    const int wolf = entry("GreyWolf")->getIndex();
    // Level from bit 0, rarity from bit 8 and the level of the meeting from bit 16, as in the
    // saved fun stats. packed(12, 3, 9) is 12 + 768 + 589824 = 590604.
    auto packed = [](int level, int rarity, int atLevel) { return level | rarity << 8 | atLevel << 16; };
    const String pop = colour(145);
    const String rare = gGameDefinitions->getMonsterColor(3), common = gGameDefinitions->getMonsterColor(1);
    const String boss = gGameDefinitions->getMonsterColor(7);
    struct Case {
        const char* what;
        int entry, packed;
        bool withAtLevel;
        String expected;
    };
    // The level of the meeting is shown when withAtLevel asks for it. The place of the rarity's
    // word depends on the rarity: Elite comes before the name, Champion after it. Entry -1 gives
    // the text for no monster even with a level and a rarity packed.
    const Case cases[] = {
        {"a rare monster met at level 9", wolf, packed(12, 3, 9), true,
         rare + "$$Elite$$ $$GreyWolf$$" + pop + " ($$SavedMonsterTextLevel$$ 12) $$SavedMonsterTextAtLevel$$ 9"},
        {"a common monster", wolf, packed(5, 1, 2), false,
         common + "$$GreyWolf$$ $$Champion$$" + pop + " ($$SavedMonsterTextLevel$$ 5)"},
        {"a normal monster has no colours", wolf, packed(5, 0, 2), false, "$$GreyWolf$$ ($$SavedMonsterTextLevel$$ 5)"},
        {"a rarity past the table has no colour and no word", wolf, packed(5, 9, 2), false,
         "$$GreyWolf$$ ($$SavedMonsterTextLevel$$ 5)"},
        {"no monster", -1, packed(5, 3, 2), true, "$$SavedMonsterTextNone$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GameClient::getSavedMonsterText(c.entry, c.packed, c.withAtLevel), c.expected);
    }
    // The title form: the level, then the rarity's word.
    String text;
    // The first number is the rarity, 7 for a boss, and the last is the level, where 0 leaves the
    // level out. The name Grub does not come up in this form.
    GameClient::decorateMonsterName(7, "Grub", false, text, false, true, 0);
    EXPECT_EQ(text, boss + "$$Boss$$");
    text.clear();
    GameClient::decorateMonsterName(3, "Grub", false, text, false, true, 12);
    EXPECT_EQ(text, rare + "$$LevelAbrev$$ 12 $$Elite$$");
    text.clear();
    // The third argument marks an NPC: the colour of rarity 3 stays, but both the word and the
    // level go.
    GameClient::decorateMonsterName(3, "Grub", true, text, false, true, 12);
    EXPECT_EQ(text, rare) << "an NPC's title has no rarity";
    text.clear();
    GameClient::decorateMonsterName(-4, "Grub", false, text, false, true, 2);
    EXPECT_EQ(text, "$$LevelAbrev$$ 2");

    // A town NPC's title names its type's translation key.
    auto warmaster = make("TestElder", kNetworkObjectTypeActor);
    text.clear();
    GameClient::getNpcName(warmaster.get(), text, true, true);
    EXPECT_EQ(text, "Elder " + Translation::makeToken("NpcTitle", "$$NpcType%s$$", "Warmaster"));
    text.clear();
    GameClient::getNpcName(warmaster.get(), text, false, true);
    EXPECT_EQ(text, Translation::makeToken("NpcTitle", "$$NpcType%s$$", "Warmaster")) << "the title alone";
    // Named by its kind, as the sample's town NPCs are: the kind once.
    auto steward = make("TestSteward", kNetworkObjectTypeActor);
    text.clear();
    // The name is already the title's key, $$NpcTypeSteward$$, so adding the title would show the
    // same words twice; it is left out.
    GameClient::getNpcName(steward.get(), text, true, true);
    EXPECT_EQ(text, "$$NpcTypeSteward$$");
}

TEST_F(ClickActionsTest, TheActionSwitchClosesTheOldMenusAndOpensTheNewOnes)
{
    // The menus an action may open have to exist before setAction. A bare name is enough here, as
    // the test asks just whether they are shown.
    for (const char* menu : {"VendorMenuWithQuests", "VendorMenu", "Stash", "NpcMenu"})
        gUISystem->addMenu(readMenu(std::string("name ") + menu + "\n"));
    UIMenu* buySell = readMenu("name Buy-sell\n");
    auto* bag = new UIWidget;
    bag->setInternalName("BagControl");
    bag->setVisible(false);
    buySell->addWidget(bag);
    gUISystem->addMenu(buySell);
    auto vendor = make("TestKeeper", kNetworkObjectTypeActor, [](EntityRecord& r) { r.moveSpeed = 40; });
    // An action is about the selected entity, so the selection comes first. The vendor's move
    // speed of 40 makes it one that answers a click with action 22.
    player->setSelected(vendor.get());

    player->setAction(22, false, false);
    EXPECT_EQ(player->getAction(), 22);
    EXPECT_TRUE(gUISystem->isMenuVisible("Buy-sell")) << "a vendor who does not talk trades at once";
    EXPECT_TRUE(gUISystem->findWidget("Buy-sell", "BagControl")->isVisible());
    // The same action again without force opens nothing anew.
    gUISystem->popMenu("Buy-sell");
    // popMenu closed the menu without touching the action, which is still 22, so the unforced call
    // sees no change. The forced call after it runs the switch again.
    player->setAction(22, false, false);
    EXPECT_FALSE(gUISystem->isMenuVisible("Buy-sell"));
    player->setAction(22, true, false);
    EXPECT_TRUE(gUISystem->isMenuVisible("Buy-sell"));
    player->setAction(0, false, false);
    EXPECT_FALSE(gUISystem->isMenuVisible("Buy-sell"));

    // A hardcore character is kept from a shared stash.
    auto stash = make("ObjectCovenantStash", kNetworkObjectTypeEntity);
    player->setSelected(stash.get());
    player->setPlayerFlag(PlayerClient::kFlagHardcore, true);
    // Refused as a whole: the action ends at 0, not at 10. Once the flag is gone the same unforced
    // call therefore counts as a change and opens the stash.
    player->setAction(10, false, false);
    EXPECT_EQ(player->getAction(), 0);
    EXPECT_FALSE(gUISystem->isMenuVisible("Stash"));
    player->setPlayerFlag(PlayerClient::kFlagHardcore, false);
    player->setAction(10, false, false);
    EXPECT_TRUE(gUISystem->isMenuVisible("Stash"));

    // An attack while stealthed needs the stealth flag's leave.
    player->setAction(0, false, false);
    player->setStateFlags(kStealth);
    // The second argument, force, does not lift the stealth rule, and the attack is dropped to 0.
    // The third argument does lift it, and the action becomes 2.
    player->setAction(2, true, false);
    EXPECT_EQ(player->getAction(), 0);
    player->setAction(2, true, true);
    EXPECT_EQ(player->getAction(), 2);
    player->setStateFlags(0);
    // The selection still points at stash, a local that goes at the end of this test.
    player->setSelected(nullptr);
}

TEST_F(ClickActionsTest, ComparisonsNameWhatIsWornOrHeldAndTheSlotCursorsWrap)
{
    const String hint = colour(8), pop = colour(145);
    ItemClient greaves;
    greaves.setDefinition(entry("TestGreaves"));
    String text;
    // Nothing is worn on the legs, so the text ends in the line for no item. The item compared
    // last also decides which cursor the next and previous steps move.
    player->getComparisonText(&greaves, false, false, false, text);
    EXPECT_EQ(text,
              "$$CurrentlyEquipped$$\n" + hint + "$$EquippedComparisonInstructions$$" + pop + "  $$NoComparisonItem$$");

    ItemClient relic;
    relic.setDefinition(entry("TestRelic"));
    text.clear();
    player->getComparisonText(&relic, false, false, false, text);
    // The slot is shown counting from 1 while the cursor counts from 0, so cursor 0 reads as slot
    // 1.
    EXPECT_EQ(text, Translation::makeToken("InRelicSlotX", "%d", 1) + hint + "$$RelicSlotCompareScroll$$" + pop +
                        "  $$GuardRelicCompareNone$$");
    // The relic cursor wraps both ways; the recruit cursor is untouched.
    player->prevComparison();
    // One back from 0 lands on 3, so the relic slots run from 0 to 3, and one on from 3 is 0
    // again.
    EXPECT_EQ(player->getRelicSlotCursor(), 3);
    player->nextComparison();
    EXPECT_EQ(player->getRelicSlotCursor(), 0);
    EXPECT_EQ(player->getRecruitCursor(), -1);
    // Back on wearable items: without recruits the cursor stays on the player.
    text.clear();
    player->getComparisonText(&greaves, false, false, false, text);
    player->nextComparison();
    // Here -1 is the player itself. With no recruits there is no other place for the cursor, so
    // both directions end at -1.
    EXPECT_EQ(player->getRecruitCursor(), -1);
    player->prevComparison();
    EXPECT_EQ(player->getRecruitCursor(), -1);
}

TEST_F(ClickActionsTest, PickingUpSendsOneRequestAndLeavesTheActionAtNothing)
{
    auto coins = make("TestCoins", kNetworkObjectTypeItemGround);
    coins->setEntityNumber(41);
    player->setSelected(coins.get());
    // Empties the queue after the selection and before the action, so that what is found in it
    // below comes from the pick-up alone.
    gClientSystem->getConnection().reset();
    player->setAction(23, false, false);
    EXPECT_EQ(player->getAction(), 0);
    Array<String> sent;
    for (const SavedCommand& command : gClientSystem->getConnection().getQueue())
        sent.push_back(command.text);
    EXPECT_EQ(sent, Array<String>{"pickupEntity 41"});
    player->setSelected(nullptr);
}

TEST_F(ClickActionsTest, AnEntitysRecordNameIsTheNameOfItsDefinitionAPlayersClass)
{
    findOpenCentre();
    Entity* warden = add("ClassWarden", centre + Vector2(grid * 2.0f, 0.0f), true);
    commit();
    ASSERT_NE(gGameClient->getEntity(warden->getEntityNumber()), nullptr);
    EXPECT_EQ(gGameClient->getEntityRecordName(warden->getEntityNumber()), "$$Warden$$");
    // The number after the warden's belongs to no entity the client holds, and -1 is out of range;
    // both give an empty text and no failure.
    EXPECT_EQ(gGameClient->getEntityRecordName(warden->getEntityNumber() + 1), "");
    EXPECT_EQ(gGameClient->getEntityRecordName(-1), "");
}

} // namespace

namespace {

// Unlike the loose entities of most tests above, the targets here are server entities brought over
// by commit, because the next target is searched among the entities the client holds by number.
class NextTargetTest : public LocalPlayerWorldTest {
protected:
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        findOpenCentre();
        player->setRadius(4.0f);
        player->warp(centre);
        GameClient::registerRequestCommands();
    }
    static void run(const char* line) { gCommandSystem->execute(line, true, CommandSource::Menu); }
};

TEST_F(NextTargetTest, NextTargetWalksUpTheNumbersOfTheMonstersInReachAndWrapsToTheLowest)
{
    // Two wolves beside the player and one far away; a dead one beside it too.
    Entity* first = add("GreyWolf", centre + Vector2(grid, 0.0f), false);
    Entity* second = add("GreyWolf", centre + Vector2(0.0f, grid), false);
    // Twenty grid steps away is out of reach. The wolf is alive, so its distance is the one reason
    // it is passed over.
    add("GreyWolf", centre + Vector2(20.0f * grid, 0.0f), false);
    Entity* dead = add("GreyWolf", centre + Vector2(-grid, 0.0f), false);
    // Health is set before the commit that carries it to the client. The dead wolf has the same
    // maximum of 10 and stands as near as the first two, so its health of 0 alone keeps it from
    // being selected.
    for (Entity* e : served) {
        e->setMaxHealth(10);
        e->setHealth(e == dead ? 0 : 10);
    }
    commit();
    // Sorted by number here, so the test does not rest on numbers being given in the order of the
    // adds.
    EntityClient* a = gGameClient->getEntity(std::min(first->getEntityNumber(), second->getEntityNumber()));
    EntityClient* b = gGameClient->getEntity(std::max(first->getEntityNumber(), second->getEntityNumber()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    player->selectNextTarget();
    EXPECT_EQ(player->getSelected(), a) << "nothing selected: the lowest number";
    player->selectNextTarget();
    EXPECT_EQ(player->getSelected(), b);
    // This third step completes the round: had the dead or the far wolf counted as a target, it
    // would have come up somewhere in these three steps in place of a or b.
    player->selectNextTarget();
    EXPECT_EQ(player->getSelected(), a) << "past the highest: back to the lowest";
    // The commands reach the same; a party member outside the party's count selects nothing.
    player->select(nullptr, true);
    run("nextTarget");
    EXPECT_EQ(player->getSelected(), a);
    run("selectPartyMember 7");
    EXPECT_EQ(player->getSelected(), a);
    run("selectPlayer");
    EXPECT_EQ(player->getSelected(), player);
}

} // namespace
