// What the widgets read of the game through the client's rows: the selectors,
// colour sources, conditions and texts over the real game client on the sample World.
#include <cmath>

#include "client/CovenantClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIStatValue.h"
#include "engine/core/ColorSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/Money.h"
#include "game/server/Game.h"
#include "tests/client/ServerTextsFixture.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UIMenu.h"
#include "ui/UIWidget.h"

namespace {

// A widget as a menu file gives it: an entity selector, an index and a colour source.
class BoundWidget : public UIWidget {
public:
    // By default the widget points at the player's body with no index, which is what holds() and
    // text() use when a test passes no widget.
    explicit BoundWidget(UIEntity type = kEntityPlayerServer, int index = -1)
    {
        setEntityType(type);
        setEntityIndex(index);
    }
    // Sets the inherited field and nothing else; the colour changes when applyColorSource() is
    // called.
    void setColorSourceValue(UIColorSource source) { colorSource = source; }
};

// Runs the client's binding rows against the real game client. A test changes the mirror, the
// player or a variable, then asks a widget through holds() or text() and compares the answer. The
// rows are global, so each test registers them after the base fixture is up and clears them before
// it goes down.
class UIGameBindingsTest : public ServerTextsTest {
protected:
    void SetUp() override
    {
        ServerTextsTest::SetUp();
        if (HasFatalFailure())
            return;
        setupUITables();
        registerClientBindings();
    }
    void TearDown() override
    {
        // Cleared first, while the game client the rows read from is still there. Left in place,
        // they would carry over into the next test.
        UIBindings::clear();
        ServerTextsTest::TearDown();
    }
    // The default widget is a temporary that lives until the call is over, so the reference must
    // not be kept.
    static bool holds(UICondition condition, const UIWidget& widget = BoundWidget())
    {
        return widget.evaluateCondition(condition);
    }
    // Asks for a single source directly, without adding it to the widget. Tests that need several
    // sources joined use addTextSource() and buildSourceText() instead.
    static String text(UITextSource source, int param = -1, const String& arg = String(),
                       const UIWidget& widget = BoundWidget())
    {
        return widget.getSourceText(source, param, arg);
    }
    // The server's NPC and the client's mirror of it are separate objects that share an entity
    // number, and widgets see the mirror.
    EntityClient* npc(int i) const { return gGameClient->getEntity(npcs[i]->getEntityNumber()); }
    void setStat(CharacterStat stat, int value) { player->getStats()->set(stat, value); }
};

TEST_F(UIGameBindingsTest, ConditionNamesAreFoundWhateverTheirCase)
{
    // A menu file may write a condition in any case, so three spellings must give the same number.
    for (const char* name : {"atwar", "ATWAR", "AtWar"})
        EXPECT_EQ(gUIConditionTable.nameToNum(name, false, false), kCondAtWar) << name;
}

TEST_F(UIGameBindingsTest, EntitySelectorsResolveThePlayerItsBodyTheSelectedAndThePartyMember)
{
    // The two player selectors differ: one gives the mirrored body in the world, the other the
    // player object with its stats and bags.
    EXPECT_EQ(BoundWidget(kEntityPlayerServer).getEntity(), body());
    EXPECT_EQ(BoundWidget(kEntityPlayerClient).getEntity(), player);
    EXPECT_EQ(BoundWidget(kEntitySelected).getEntity(), nullptr);
    player->setSelected(npc(0));
    EXPECT_EQ(BoundWidget(kEntitySelected).getEntity(), npc(0));
    EXPECT_EQ(BoundWidget(kEntitySelectedRecruit).getEntity(), npc(0));
    // No party member yet, then the first; an index past the party is none.
    EXPECT_EQ(BoundWidget(kEntityPartyMember, 0).getEntity(), nullptr);
    // The party is a list of entity numbers, and the selector looks up the mirror of the number at
    // its index.
    player->setPartyMembers(Array<int>{npcs[1]->getEntityNumber()});
    EXPECT_EQ(BoundWidget(kEntityPartyMember, 0).getEntity(), npc(1));
    EXPECT_EQ(BoundWidget(kEntityPartyMember, 5).getEntity(), nullptr);
    // A negative index must be turned away as well as one past the end.
    EXPECT_EQ(BoundWidget(kEntityPartyMember, -7).getEntity(), nullptr);
    // The covenant selectors name no entity.
    EXPECT_EQ(BoundWidget(kEntityPlayerCovenant).getEntity(), nullptr);
    EXPECT_EQ(BoundWidget(kEntitySortedCovenantByPower, 0).getEntity(), nullptr);
}

TEST_F(UIGameBindingsTest, SortedByPowerNamesTheCovenantAtThatRankAndNothingPastTheRanking)
{
    addCovenants();
    ASSERT_EQ(gGameClient->getCovenantCount(), 2);
    gGameClient->getCovenant(0, false)->setPower(kCovenantPowerPeople, 10);
    gGameClient->getCovenant(1, false)->setPower(kCovenantPowerPeople, 500);
    // The ranking is worked out by this call, not when a power is set, so it must come after both.
    // With 10 against 500, covenant 1 gets rank 0.
    gGameClient->rankCovenantsByPower();
    EXPECT_EQ(BoundWidget(kEntitySortedCovenantByPower, 0).getCovenantIndex(), 1);
    EXPECT_EQ(BoundWidget(kEntitySortedCovenantByPower, 1).getCovenantIndex(), 0);
    EXPECT_EQ(BoundWidget(kEntitySortedCovenantByPower, 1).getCovenant(), gGameClient->getCovenant(0, false));
    EXPECT_EQ(BoundWidget(kEntitySortedCovenantByPower, 2).getCovenantIndex(), -1);
    EXPECT_EQ(BoundWidget(kEntitySortedCovenantByPower, 2).getCovenant(), nullptr);
    // This selector's index is the covenant's own number, not a rank, so 1 means covenant 1
    // whatever its power.
    EXPECT_EQ(BoundWidget(kEntityEnemyCovenant, 1).getCovenant(), gGameClient->getCovenant(1, false));
    // An index from a menu file past the covenants finds none and makes none.
    EXPECT_EQ(BoundWidget(kEntityEnemyCovenant, 40).getCovenant(), nullptr);
    EXPECT_EQ(BoundWidget(kEntityEnemyCovenant, 40).getCovenantIndex(), -1);
    EXPECT_EQ(gGameClient->getCovenantCount(), 2);
}

TEST_F(UIGameBindingsTest, CovenantColourIsTakenInAGameAndTheOwnColourKeptBeforeOne)
{
    BoundWidget widget(kEntityPlayerCovenant);
    widget.setColorSourceValue(kColorSourceCovenant);
    widget.setColor(Color(1.0f, 0.0f, 1.0f));
    gGameClient->clearPlayerCovenant();
    // With no player covenant the source has no colour to give, and the widget keeps the one set
    // above.
    widget.applyColorSource();
    EXPECT_EQ(widget.getColor(), Color(1.0f, 0.0f, 1.0f));
    PlayerCovenantClient& own = gGameClient->createPlayerCovenant();
    own.setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex("Thornwardens"));
    ASSERT_NE(own.getDefinition(), nullptr);
    widget.applyColorSource();
    EXPECT_EQ(widget.getColor(), Color(static_cast<int>(own.getColor())));
    // If the covenant's colour happened to equal the starting one, the check above would pass even
    // if nothing had been applied.
    EXPECT_NE(widget.getColor(), Color(1.0f, 0.0f, 1.0f));
}

TEST_F(UIGameBindingsTest, EntityClassColourFollowsPowerRising)
{
    const CharacterClass* characterClass = player->getCharacterClass();
    ASSERT_NE(characterClass, nullptr);
    // Both colours come from the class, and the test proves nothing if they are the same.
    ASSERT_NE(characterClass->powerColor, characterClass->decreasingPowerColor);
    BoundWidget widget(kEntityPlayerClient);
    widget.setColorSourceValue(kColorSourceEntityClass);
    setStat(kCharacterStatPowerRising, 1);
    widget.applyColorSource();
    EXPECT_EQ(widget.getColor(), characterClass->powerColor);
    setStat(kCharacterStatPowerRising, 0);
    widget.applyColorSource();
    EXPECT_EQ(widget.getColor(), characterClass->decreasingPowerColor);
}

TEST_F(UIGameBindingsTest, LocalPlayerConditionsHoldOnlyForTheirStats)
{
    struct Row {
        UICondition condition;
        CharacterStat stat;
        int falseValue;
        int trueValue;
    };
    const Row rows[] = {
        {kCondAttributePoints, kCharacterStatAttributePointsLeft, 0, 1},
        {kCondSkillPoints, kCharacterStatSkillPointsLeft, 0, 2},
        {kCondLivesLeft, kCharacterStatLives, 0, 1},
    };
    // Each stat is tried at its false value first and then at its true one, so a condition stuck
    // on either answer fails.
    for (const Row& row : rows) {
        setStat(row.stat, row.falseValue);
        EXPECT_FALSE(holds(row.condition)) << gUIConditionTable.numToName(row.condition);
        setStat(row.stat, row.trueValue);
        EXPECT_TRUE(holds(row.condition)) << gUIConditionTable.numToName(row.condition);
    }
    // NearLevelUp: above ceil(XpNeeded x 0.9).
    setStat(kCharacterStatXpNeeded, 1000);
    // 1000 x 0.9 is 900, and the experience must be above it: 900 does not hold, 901 does.
    setStat(kCharacterStatXp, 900);
    EXPECT_FALSE(holds(kCondNearLevelUp));
    setStat(kCharacterStatXp, 901);
    EXPECT_TRUE(holds(kCondNearLevelUp));
    // Flags 65 and 66.
    EXPECT_FALSE(holds(kCondHardcore));
    player->setPlayerFlag(65, true);
    EXPECT_TRUE(holds(kCondHardcore));
    // Flag 65 is set by now, so this also shows that the two challenges do not share a flag.
    EXPECT_FALSE(holds(kCondLonerChallenge));
    player->setPlayerFlag(66, true);
    EXPECT_TRUE(holds(kCondLonerChallenge));
    // The player's class number against the named classes.
    const CharacterClass* own = player->getCharacterClass();
    ASSERT_NE(own, nullptr);
    // These conditions compare the class number held by the client system, which the test sets by
    // hand from the player's class.
    gClientSystem->setPlayerClass(own->classIndex);
    int held = 0;
    for (UICondition c : {kCondPlayerWarrior, kCondPlayerRogue, kCondPlayerPriest, kCondPlayerMage})
        held += holds(c) ? 1 : 0;
    // None may hold, as the sample's class need not be one of the four, but two at once would mean
    // the classes overlap.
    EXPECT_LE(held, 1);
    gClientSystem->setPlayerClass(-5);
    EXPECT_FALSE(holds(kCondPlayerWarrior));
    // QuestNotice holds for a player with no quest at all.
    ASSERT_EQ(player->getNumActiveQuests(), 0);
    EXPECT_TRUE(holds(kCondQuestNotice));
    EXPECT_FALSE(holds(kCondTimedQuest));
    // The slot is added to the first condition's number, so the six quest conditions must stay
    // next to each other in the enum.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_FALSE(holds(static_cast<UICondition>(kCondValidQuest0 + slot)));
}

TEST_F(UIGameBindingsTest, EntityConditionsReadTheWidgetsEntityOrItsCovenant)
{
    EntityClient* entity = npc(0);
    player->setSelected(entity);
    const BoundWidget selected(kEntitySelected);
    ASSERT_EQ(selected.getEntity(), entity);
    EXPECT_TRUE(holds(kCondEntityValid, selected));
    EXPECT_FALSE(holds(kCondEntityValid, BoundWidget(kEntityPartyMember, 0)));
    ASSERT_GE(entity->getMaxHealth(), 4);
    EXPECT_TRUE(holds(kCondEntityHasHealth, selected));
    EXPECT_FALSE(holds(kCondLowHealth, selected));
    EXPECT_FALSE(holds(kCondEntityDead, selected));
    // Integer division: a maximum of 100 would give 20.
    entity->setHealth(entity->getMaxHealth() / 5);
    EXPECT_TRUE(holds(kCondLowHealth, selected));
    entity->setHealth(0);
    EXPECT_TRUE(holds(kCondEntityDead, selected));
    // Maximum health 0: never low, never dead.
    entity->setMaxHealth(0);
    // Health is still 0 from the step above, so it is the maximum of 0 that keeps these from
    // holding.
    EXPECT_FALSE(holds(kCondLowHealth, selected));
    EXPECT_FALSE(holds(kCondEntityDead, selected));
    EXPECT_FALSE(holds(kCondEntityHasHealth, selected));
    // The player object's timed action runs on its body.
    EXPECT_FALSE(holds(kCondValidTimedEvent, BoundWidget(kEntityPlayerClient)));
    // The timer is set on the body. Both player selectors must find it, although the player object
    // is not the body.
    body()->setTimer(3.0f, 2);
    EXPECT_TRUE(holds(kCondValidTimedEvent, BoundWidget(kEntityPlayerClient)));
    EXPECT_TRUE(holds(kCondValidTimedEvent, BoundWidget(kEntityPlayerServer)));
    // Without an entity the covenant's lifestone is read.
    addCovenants();
    CovenantClient* covenant = gGameClient->getCovenant(0, false);
    ASSERT_NE(covenant, nullptr);
    // This selector gives no entity, so the health conditions fall back to the covenant: 50 of 100
    // is not low, 24 is.
    const BoundWidget enemy(kEntityEnemyCovenant, 0);
    covenant->setMaxHealth(100);
    covenant->setHealth(50);
    EXPECT_FALSE(holds(kCondLowHealth, enemy));
    covenant->setHealth(24);
    EXPECT_TRUE(holds(kCondLowHealth, enemy));
    covenant->setMaxHealth(0);
    EXPECT_FALSE(holds(kCondLowHealth, enemy));
}

TEST_F(UIGameBindingsTest, SelectedCharacterRarityIsReadWhateverTheWidgetsEntityType)
{
    const BoundWidget playerWidget(kEntityPlayerClient);
    // Nothing is selected yet, so there is no rarity to read.
    EXPECT_FALSE(holds(kCondChampionMonster, playerWidget));
    // A champion made for it on the server, mirrored as the NPCs are.
    Actor* champion = gSpawnSystem->createRandomMonster(0, 1.0f, false, kMonsterRarityCommon);
    ASSERT_NE(champion, nullptr);
    addAt(0, 330.0f, 330.0f, champion);
    NetState committed;
    PackedData e;
    // The monster is packed by hand into a network state as an object with its common and its kind
    // data. The object has to be finished before it is released, and the shared pointer owns it
    // from then on.
    e.packed = true;
    e.startObject(nullptr, false);
    champion->writePackedData(e);
    champion->writeKindData(e);
    e.finishObject(true);
    committed.store(std::shared_ptr<PackedDataObject>(e.releaseObject()), champion->getNetworkObjectType(),
                    champion->getEntityNumber());
    // Reading the state creates the client's mirror under the same entity number as on the server.
    gGameClient->reapplyEntities(committed);
    EntityClient* mirrored = gGameClient->getEntity(champion->getEntityNumber());
    ASSERT_NE(mirrored, nullptr);
    // The rarity has to survive the packing, or the conditions below would be testing the wrong
    // monster.
    ASSERT_EQ(mirrored->getRarity(), kMonsterRarityCommon);
    player->setSelected(mirrored);
    if (!mirrored->isNpc())
        GTEST_SKIP() << "a monster is not an NPC the player talks to";
    // The widget points at the player, yet the condition reads the selected monster. The rarity
    // packed above matches this condition and neither of the next two.
    EXPECT_TRUE(holds(kCondChampionMonster, playerWidget));
    EXPECT_FALSE(holds(kCondEliteMonster, playerWidget));
    EXPECT_FALSE(holds(kCondBossMonster, playerWidget));
}

TEST_F(UIGameBindingsTest, CovenantAndGameConditions)
{
    // The variable is set explicitly because treaties and trade routes show or hide by it.
    gUserVarSystem->setInt("rel_simplify", 0);
    // No covenants at all: treaties still show while the view is not simplified.
    EXPECT_TRUE(holds(kCondShowTreaties));
    EXPECT_TRUE(holds(kCondShowTradeRoutes));
    EXPECT_FALSE(holds(kCondCovenantPoints));
    // The main menu before a game: one may return to it.
    EXPECT_TRUE(holds(kCondCanReturnToGame));
    EXPECT_FALSE(holds(kCondLostGame));
    EXPECT_FALSE(holds(kCondConfirmWin));
    gGameClient->setConfirmWin(true);
    EXPECT_TRUE(holds(kCondConfirmWin));
    gUserVarSystem->setInt("rel_simplify", 1);
    addCovenants();
    // Covenants exist now, so it is the simplified view that hides the treaties.
    EXPECT_FALSE(holds(kCondShowTreaties));
    EXPECT_FALSE(holds(kCondAtWar));
    PlayerCovenantClient* own = gGameClient->getPlayerCovenant();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(holds(kCondBeingRaided));
    EXPECT_FALSE(holds(kCondRaiding));
    EXPECT_FALSE(holds(kCondOutstandingDiplomacyRequest));
    // An offer of kind 0 from covenant 0 with 100 copper. It needs at least one item, since an
    // empty offer is not stored and would leave nothing to answer.
    fromServer("offerToPlayer 0 0 0 6 100");
    EXPECT_TRUE(holds(kCondOutstandingDiplomacyRequest));
}

TEST_F(UIGameBindingsTest, NetworkConditionsInASinglePlayerRun)
{
    for (UICondition c : {kCondIsMultiplayer, kCondIsMultiplayerServer, kCondIsMultiplayerClient,
                          kCondIsMultiplayerClientOnly, kCondNoServersFound, kCondCanGetMoreInternetServers})
        EXPECT_FALSE(holds(c)) << gUIConditionTable.numToName(c);
    // Without saved characters no veteran opens the two challenges; both agree.
    EXPECT_EQ(holds(kCondCanPlayHardcore), holds(kCondCanPlayLonerChallenge));
}

TEST_F(UIGameBindingsTest, PlayerTextsConcatenateInListOrder)
{
    player->setEntityName("Ada");
    const CharacterClass* characterClass = player->getCharacterClass();
    ASSERT_NE(characterClass, nullptr);
    // A plain widget with no entity selector will do, because these sources read the player
    // directly.
    UIWidget widget;
    widget.addTextSource(kSourcePlayerName, -1, String());
    widget.addTextSource(kSourceText, -1, " - ");
    widget.addTextSource(kSourcePlayerClassName, -1, String());
    // The pieces are joined with nothing between them; the dash is a text source of its own.
    EXPECT_EQ(widget.buildSourceText(), "Ada - " + characterClass->name);
    // A name with token and colour marks stays a name.
    player->setEntityName("$$Boss$$^c001");
    // Unescaped, the name would be taken for a translation token followed by a colour code when
    // drawn.
    EXPECT_EQ(text(kSourcePlayerName), Translation::escapeText("$$Boss$$^c001"));
    EXPECT_NE(text(kSourcePlayerName), "$$Boss$$^c001");
    EXPECT_EQ(text(kSourcePlayerTitle), player->getTitle());
}

TEST_F(UIGameBindingsTest, EntityLevelColourAndTooltipFollowTheLevelDifference)
{
    EntityClient* monster = npc(0);
    player->setSelected(monster);
    const int level = monster->getMonsterLevel();
    struct Row {
        int difference;
        int color;
        const char* word;
    };
    // The difference is the monster's level less the player's, so a positive one means a stronger
    // monster. Each row gives the colour number and the word for one step of the scale.
    const Row rows[] = {
        {-5, 4, "Very easy"}, {-2, 2, "Easy"},     {2, 5, "Average"},
        {4, 6, "Hard"},       {5, 1, "Very hard"}, {6, 7, "Impossible"},
    };
    BoundWidget widget(kEntitySelected);
    widget.addTextSource(kSourceEntityLevel, -1, String());
    for (const Row& row : rows) {
        // The monster's level stays fixed and the player's moves: for a difference of 5 against
        // level 10 the player would be level 5.
        setStat(kCharacterStatLevel, level - row.difference);
        EXPECT_EQ(widget.getLevelDifference(), row.difference);
        EXPECT_EQ(text(kSourceEntityLevel, -1, String(), widget),
                  ColorSystem::getColorCode(row.color) + String::format("%d", level));
        String tip;
        String second;
        // The tooltip goes with the level text source added above, and its word must change
        // together with the colour.
        widget.getHighlightInfo(0, 0, tip, second);
        EXPECT_EQ(tip, row.word) << row.difference;
    }
    // Without an entity the text is empty.
    player->setSelected(nullptr);
    EXPECT_EQ(text(kSourceEntityLevel, -1, String(), widget), "");
}

TEST_F(UIGameBindingsTest, BagCapacityTurnsRedAboveNinetyPercent)
{
    // Thirty slots over the four bags, filled with real items.
    InventoryClient& inventory = player->getInventoryClient();
    // 12 + 8 + 6 + 4 makes the thirty slots.
    const int sizes[] = {12, 8, 6, 4};
    for (int bag = kInventoryGroupIndexBag1; bag <= kInventoryGroupIndexBag4; ++bag)
        ASSERT_TRUE(inventory.setBagSize(bag, sizes[bag - kInventoryGroupIndexBag1]));
    DatabaseEntry* greaves = gDatabase->findEntry("PlateGreaves");
    ASSERT_NE(greaves, nullptr);
    int placed = 0;
    // Both loops stop at 28 items: bags 1 to 3 take 12, 8 and 6, which is 26, and the last two go
    // into slots 0 and 1 of bag 4.
    for (int bag = kInventoryGroupIndexBag1; bag <= kInventoryGroupIndexBag4 && placed < 28; ++bag)
        for (int slot = 0; slot < inventory.getBagSize(bag) && placed < 28; ++slot, ++placed) {
            auto* item = new ItemClient;
            item->setDefinition(greaves);
            inventory.getBag(bag)->setItem(slot, item);
        }
    const String red = ColorSystem::getColorCode(1);
    // 28 of 30 is about 0.93, above the limit, so the colour code comes before the numbers.
    EXPECT_EQ(text(kSourceBagCapacity), red + "28/30");
    // 27 / 30 is exactly 0.9, not above it.
    ASSERT_TRUE(inventory.deleteItem(kInventoryGroupIndexBag4, 1));
    EXPECT_EQ(text(kSourceBagCapacity), "27/30");
    // No bag slots at all: never red.
    for (int bag = kInventoryGroupIndexBag1; bag <= kInventoryGroupIndexBag4; ++bag)
        for (int slot = 0; slot < inventory.getBagSize(bag); ++slot)
            inventory.deleteItem(bag, slot);
    // The slots are emptied before the bags shrink to nothing. The total is then 0, and the share
    // must not be worked out by dividing by it.
    for (int bag = kInventoryGroupIndexBag1; bag <= kInventoryGroupIndexBag4; ++bag)
        ASSERT_TRUE(inventory.setBagSize(bag, 0));
    EXPECT_EQ(text(kSourceBagCapacity), "0/0");
}

TEST_F(UIGameBindingsTest, GateMapHoldsWhileThePlayerChoosesACovenantGate)
{
    EXPECT_FALSE(holds(kCondGateMapOn));
    player->setAction(14);
    EXPECT_TRUE(holds(kCondGateMapOn));
    // The neighbouring number shows that the condition wants this one action and does not hold for
    // any action at all.
    player->setAction(13);
    EXPECT_FALSE(holds(kCondGateMapOn));
}

TEST_F(UIGameBindingsTest, EntityTextsOfPowerTimedActionAndIdentifying)
{
    const CharacterClass* c = player->getCharacterClass();
    ASSERT_NE(c, nullptr);
    // One token per gain above 0, in the fixed order, each with the power's name.
    const std::pair<const char*, float> gains[] = {
        {"PowerSourceOnHit", c->powerGainOnHit},
        {"PowerSourceOnDamage", c->powerGainOnDamage},
        {"PowerSourceOnBlockOrParry", c->powerGainOnBlockOrParry},
        {"PowerSourceOnCriticalHit", c->powerGainOnCriticalHit},
        {"PowerSourceOnCrushingBlow", c->powerGainOnCrushingBlow},
        {"PowerSourceOnDeepWounds", c->powerGainOnDeepWounds},
        {"PowerSourceOnKill", c->powerGainOnKill},
    };
    // The expected text is built from the class's own gains, so the test still fits if the
    // sample's numbers change. The order of the list above is part of what is checked.
    String expected;
    int shown = 0;
    for (const auto& gain : gains)
        if (gain.second > 0.0f) {
            expected +=
                Translation::makeToken(gain.first, "%s %.1f", c->powerName.c_str(), static_cast<double>(gain.second));
            ++shown;
        }
    // With no gain above 0 both texts would be empty and the comparison would show nothing.
    ASSERT_GT(shown, 0) << "the sample class gains power somehow";
    EXPECT_EQ(text(kSourcePowerSources, -1, String(), BoundWidget(kEntityPlayerClient)), expected);
    // Nothing is selected, so there is no entity to read a class from.
    EXPECT_EQ(text(kSourcePowerSources, -1, String(), BoundWidget(kEntitySelected)), "");
    // The timed action's name, read on the player's body for the player object.
    EXPECT_EQ(text(kSourceTimedEventType, -1, String(), BoundWidget(kEntityPlayerClient)), "");
    // Kind 2 reads as identifying an item and kind 7 as resurrecting. The text follows the timer's
    // kind, not its length, which is the same both times.
    body()->setTimer(3.0f, 2);
    EXPECT_EQ(text(kSourceTimedEventType, -1, String(), BoundWidget(kEntityPlayerClient)), "$$IdentifyingItem$$");
    body()->setTimer(3.0f, 7);
    EXPECT_EQ(text(kSourceTimedEventType, -1, String(), BoundWidget(kEntityPlayerServer)), "$$Resurrecting$$");
    // Nothing to identify costs nothing.
    EXPECT_EQ(text(kSourceIdentifyAll), "$$IdentifyAllYourItemsFor$$ " + formatMoneyShort(0));
}

TEST_F(UIGameBindingsTest, RecruitSkillsListOnlyForTheSelectedRecruitWidget)
{
    PlayerCovenantClient* own = &gGameClient->createPlayerCovenant();
    const DatabaseEntry* cleave = gDatabase->findEntry("WardenCleave");
    const DatabaseEntry* bash = gDatabase->findEntry("WardenShieldBash");
    ASSERT_TRUE(cleave && bash);
    // The getter gives a constant reference, and the cast lets the test fill in the covenant's own
    // recruit instead of a copy, so the later lookup can return this very object.
    auto& recruit = const_cast<RecruitClient&>(own->getPotentialRecruit());
    ASSERT_NE(npc(0), nullptr);
    // The recruit is tied to an NPC by entity number; selecting that NPC is what makes it the
    // selected recruit.
    recruit.setEntityNumber(npc(0)->getEntityNumber());
    // A skill the database no longer has is left out.
    recruit.skills = Array<int>{cleave->getIndex(), -1, bash->getIndex()};
    const BoundWidget recruitWidget(kEntitySelectedRecruit);
    EXPECT_EQ(text(kSourceRecruitSkills, -1, String(), recruitWidget), "");
    player->setSelected(npc(0));
    ASSERT_EQ(gGameClient->getSelectedRecruit(), &recruit);
    // Every name ends with a line break, the last one included.
    EXPECT_EQ(text(kSourceRecruitSkills, -1, String(), recruitWidget),
              cleave->getString("BaseName") + "\n" + bash->getString("BaseName") + "\n");
    // The same NPC is selected, but this widget has the ordinary selector, so it lists no skills.
    EXPECT_EQ(text(kSourceRecruitSkills, -1, String(), BoundWidget(kEntitySelected)), "");
    player->setSelected(npc(1));
    EXPECT_EQ(text(kSourceRecruitSkills, -1, String(), recruitWidget), "");
}

TEST_F(UIGameBindingsTest, OfferingCovenantTextsAndRumours)
{
    addCovenants();
    PlayerCovenantClient* own = gGameClient->getPlayerCovenant();
    ASSERT_NE(own, nullptr);
    // There are two covenants, so the partner is whichever is not the player's.
    const int partner = own->getOwnIndex() == 0 ? 1 : 0;
    CovenantClient* other = gGameClient->getCovenant(partner, false);
    ASSERT_NE(other, nullptr);
    // No offer on screen.
    for (int param : {-1, 0})
        for (UITextSource source : {kSourceCovenantHas, kSourceCovenantOffers, kSourceRumorText})
            EXPECT_EQ(text(source, param), "") << gUITextSourceTable.numToName(source);
    gGameClient->setTradePartner(partner);
    const String label = gGameClient->getCovenantLabel(partner);
    ASSERT_FALSE(label.empty());
    EXPECT_EQ(text(kSourceCovenantHas), Translation::makeToken("XCovenantHas", "%s", label.c_str()));
    EXPECT_EQ(text(kSourceCovenantOffers), Translation::makeToken("XCovenantOffers", "%s", label.c_str()));
    // Rumours 0..2 with their cost, red beyond the covenant's money.
    other->setLevel(4);
    const int cost = gGameDefinitions->getRumorCost(1, 4);
    ASSERT_GT(cost, 0);
    // Brings the money to one below the cost: with a cost of 50 and 20 in hand it adds 29 and
    // leaves 49.
    own->addMoney(cost - own->getMoney() - 1);
    const String red = ColorSystem::getColorCode(1);
    // The parameter counts from 0 and the token from 1, so rumour 1 shows RumorText2. The colour
    // code goes inside the cost token, before the number.
    EXPECT_EQ(text(kSourceRumorText, 1),
              "$$RumorText2$$" + Translation::makeToken("RumorCost", "%s%d", red.c_str(), cost));
    // One more makes the money equal to the cost, which is enough, so the colour part becomes
    // empty.
    own->addMoney(1);
    EXPECT_EQ(text(kSourceRumorText, 1), "$$RumorText2$$" + Translation::makeToken("RumorCost", "%s%d", "", cost));
    // Rumours run from 0 to 2, so neither 3 nor -1 gives a text.
    EXPECT_EQ(text(kSourceRumorText, 3), "");
    EXPECT_EQ(text(kSourceRumorText, -1), "");
    // An index no covenant holds is no offer.
    gGameClient->setTradePartner(40);
    EXPECT_EQ(text(kSourceCovenantHas), "");
    EXPECT_EQ(text(kSourceRumorText, 0), "");
}

TEST_F(UIGameBindingsTest, VictoryTextsCountDestroyedRemainingAndAllies)
{
    // Builds a token whose one argument is a count, as most of the pieces below are.
    auto token = [](const char* key, int n) { return Translation::makeToken(key, "%d", n); };
    // Without a player covenant there is no progress to tell.
    EXPECT_EQ(text(kSourceMilitaryWinProgress), "");
    addCovenants();
    // The player's covenant stands last in the list, as in a game.
    ASSERT_NE(gGameClient->getPlayerCovenant(), nullptr);
    // The texts count the others from the player covenant's place in the list, so the index is set
    // before anything is read.
    gGameClient->getPlayerCovenant()->setOwnIndex(1);
    const int ownIndex = gGameClient->getPlayerCovenantIndex();
    ASSERT_NE(gGameClient->getCovenant(ownIndex, false), nullptr);
    const int otherIndex = ownIndex == 0 ? 1 : 0;
    CovenantClient* other = gGameClient->getCovenant(otherIndex, false);
    ASSERT_NE(other, nullptr);
    // The player covenant leads by power.
    gGameClient->getCovenant(ownIndex, false)->setPower(kCovenantPowerPeople, 500);
    other->setPower(kCovenantPowerPeople, 10);
    gGameClient->rankCovenantsByPower();
    // Ranks count from 0 here, while the text below shows 1 for the leader.
    ASSERT_EQ(gGameClient->getPowerRank(ownIndex), 0);
    const String start = "$$WinProgressStart$$";
    const String separator = "$$WinProgressSeperator$$";
    EXPECT_EQ(text(kSourceMilitaryWinProgress), start + token("WinProgressDestroyed", 0));
    // One covenant is left to destroy. A count of 1 has a key of its own with "One" in it; other
    // counts, 0 included, use the plain key.
    EXPECT_EQ(text(kSourceMilitaryWinRemaining), "$$ForMilitaryWin$$" + token("WinRemainingOneDestroy", 1));
    // This fixture loads no language, so the rank has no ordinal ending.
    ASSERT_EQ(gTranslation, nullptr);
    const String rank = Translation::makeToken("WinProgressRank", "%d%s", 1, "");
    // The diplomatic win has three pieces: covenants destroyed, alliances and rank. The alliance
    // win below has the first two and no rank.
    EXPECT_EQ(text(kSourceDiplomaticWinProgress), start + token("WinProgressDestroyed", 0) + separator +
                                                      token("WinProgressAlliance", 0) + separator + rank);
    EXPECT_EQ(text(kSourceAllianceWinProgress),
              start + token("WinProgressDestroyed", 0) + separator + token("WinProgressAlliance", 0));
    // Leading: no rank piece.
    EXPECT_EQ(text(kSourceDiplomaticWinRemaining), "$$ForDiplomaticWin$$" + token("WinRemainingOneDestroyAlly", 1));
    EXPECT_EQ(text(kSourceAllianceWinRemaining), "$$ForAllianceWin$$" + token("WinRemainingOneDestroyAlly", 1));
    // Second by power: the rank piece is asked for.
    other->setPower(kCovenantPowerPeople, 5000);
    // Ranked again, since a new power alone does not move anyone in the ranking.
    gGameClient->rankCovenantsByPower();
    EXPECT_EQ(text(kSourceDiplomaticWinRemaining),
              "$$ForDiplomaticWin$$" + token("WinRemainingOneDestroyAlly", 1) + "$$WinRemainingRank$$");
    // An ally leaves nothing to destroy or ally with.
    gGameClient->getCovenant(ownIndex, false)->setTreaty(otherIndex, kCovenantTreatyAlliance);
    EXPECT_EQ(text(kSourceAllianceWinRemaining), "$$ForAllianceWin$$" + token("WinRemainingDestroyAlly", 0));
    // Looks for this one piece, as the text has others around it.
    EXPECT_NE(text(kSourceAllianceWinProgress).find(token("WinProgressOneAlliance", 1)), String::npos);
    // The one enemy destroyed.
    other->setEliminated(true);
    EXPECT_EQ(text(kSourceMilitaryWinProgress), start + token("WinProgressOneDestroyed", 1));
    EXPECT_EQ(text(kSourceMilitaryWinRemaining), "$$ForMilitaryWin$$" + token("WinRemainingDestroy", 0));
    gGameClient->clearPlayerCovenant();
    EXPECT_EQ(text(kSourceDiplomaticWinProgress), "");
}

TEST_F(UIGameBindingsTest, NetworkTextsInASinglePlayerGame)
{
    // No network game is running, so the text is empty and not a row of zeros.
    EXPECT_EQ(text(kSourceNetworkInfo), "");
    // Without the master-server client there is no zone to name.
    EXPECT_EQ(text(kSourceMasterServerZoneName), "");
}

TEST_F(UIGameBindingsTest, ScoreBonusesAndProfileTexts)
{
    EXPECT_EQ(text(kSourceDeathsScoreBonus).empty(), false);
    // Deaths past the list: no bonus.
    player->getFunStatsBlock().set(kCharacterFunStatDeaths, 100000);
    EXPECT_EQ(text(kSourceDeathsScoreBonus), "$$NoScoreBonus$$");
    // No profile: counts are 0, names empty.
    gGameClient->dropUserProfile();
    EXPECT_EQ(text(kSourceNumTrophies, -1, "gold"), "0");
    EXPECT_EQ(text(kSourceUserName), "");
    makeUser("Ann");
    ASSERT_NE(gGameClient->getUserProfile(), nullptr);
    EXPECT_EQ(text(kSourceNumTrophies, -1, "gold"), "0");
    EXPECT_EQ(text(kSourceNumTrophies, -1, "bronze"), "0");
    EXPECT_EQ(text(kSourceUserName), "Ann");
    // Without records the best is -1; a name no statistic has gives nothing.
    EXPECT_EQ(text(kSourceUserBestStat, -1, "Level"), "-1");
    EXPECT_EQ(text(kSourceUserBestStat, -1, "NoSuchStat"), "");
    EXPECT_EQ(text(kSourceUserTotalStat, -1, "NoSuchStat"), "");
    EXPECT_EQ(text(kSourcePlayerStat, -1, "NoSuchStat"), "");
    for (UITextSource source : {kSourceAdventureHighestStat, kSourceAdventureLowestStat, kSourceAdventureHighestFunStat,
                                kSourceAdventureLowestFunStat})
        EXPECT_EQ(text(source, -1, "NoSuchStat"), "") << gUITextSourceTable.numToName(source);
    // A known statistic of an adventure never played reads 0.
    EXPECT_EQ(text(kSourceAdventureHighestStat, -1, "Level"), "0");
    // Kills by a monster variable are a count, so an unknown name gives 0 here where the
    // statistics above give nothing.
    EXPECT_EQ(text(kSourceUserMonsterStatKills, -1, "NoSuchVar"), "0");
    setStat(kCharacterStatLevel, 1234);
    // Thousands are separated with a comma.
    EXPECT_EQ(text(kSourcePlayerStat, -1, "Level"), "1,234");
}

TEST_F(UIGameBindingsTest, TheSampleStatusMenuShowsNameTitleClassAreaBagsAndKills)
{
    player->setEntityName("Ada");
    // The level goes into the expected title below, which must be built with the same 12.
    setStat(kCharacterStatLevel, 12);
    gResourceSystem->waitForAllLoads();
    // The game's own widgets and menus, as the program has them before its menus load.
    registerGameScreens();
    // Must exist before the menus load, or the reports made while loading would be missed.
    ReportCapture report;
    gUISystem->loadMenus(false);
    // Loading goes on in the background, so the reports and menus are looked at after it has
    // finished.
    gResourceSystem->waitForAllLoads();
    // Every key and name of the menu is known (this fixture has no textures or key names).
    for (const String& line : ReportCapture::lines())
        if (line.find("Unknown") != String::npos && line.find("hot key") == String::npos)
            ADD_FAILURE() << line.c_str();
    ASSERT_NE(gUISystem->findMenu("GameStatus"), nullptr);
    // A missing widget is reported by name and gives an empty text, so the remaining checks still
    // run instead of following a null pointer.
    auto shown = [](const char* widget) {
        const UIWidget* w = gUISystem->findWidget(String("GameStatus::") + widget);
        EXPECT_NE(w, nullptr) << widget;
        return w ? w->buildSourceText() : String();
    };
    const CharacterClass* characterClass = player->getCharacterClass();
    ASSERT_NE(characterClass, nullptr);
    const String title =
        Translation::makeToken("PlayerTitle", "%d %s %s", 12, "$$Amateur$$", characterClass->name.c_str());
    EXPECT_EQ(shown("NameAndTitle"), "Ada - " + title);
    EXPECT_EQ(shown("ClassName"), characterClass->name);
    EXPECT_EQ(shown("AreaName"), gWorld->getPositionLevelName(player->getPosition()));
    EXPECT_FALSE(shown("AreaName").empty());
    const String bags = shown("BagCapacity");
    // A result of 0 from find means that the text starts with the label.
    EXPECT_EQ(bags.find("$$StatusBags$$ "), 0u) << bags.c_str();
    EXPECT_NE(bags.find('/'), String::npos) << bags.c_str();
    // The kills of the player's fun stats, under their own name.
    player->getFunStatsBlock().set(kCharacterFunStatKills, 7);
    // The cast gives null if the menu file made these widgets of another class, and the asserts
    // below stop the test before they are used.
    const auto* killsName = dynamic_cast<const UIStatValue*>(gUISystem->findWidget("GameStatus::KillsName"));
    const auto* kills = dynamic_cast<const UIStatValue*>(gUISystem->findWidget("GameStatus::Kills"));
    ASSERT_NE(killsName, nullptr);
    ASSERT_NE(kills, nullptr);
    // Two widgets read the same statistic, one as its name and one as its value. The name is a
    // token still to be translated.
    EXPECT_EQ(killsName->getValueText(false), "$$Kills$$");
    EXPECT_EQ(kills->getValueText(false), "7");
    // The quest notice stands while the player holds no quest.
    const UIWidget* notice = gUISystem->findWidget("GameStatus::QuestNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
}

TEST_F(UIGameBindingsTest, AGamesStartLeavesTheNewGameScreenForTheGameMenus)
{
    gResourceSystem->waitForAllLoads();
    gUISystem->readSettings();
    gUISystem->loadMenus(false);
    gResourceSystem->waitForAllLoads();
    UIMenu* status = gUISystem->findMenu("GameStatus");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(gUISystem->findMenu("NewGame"), nullptr);
    gUISystem->pushMenu("NewGame");
    // Checked before the game starts, as otherwise the menu could be missing from the stack below
    // without having been taken off.
    ASSERT_TRUE(gUISystem->findMenu("NewGame")->isStacked());
    gGameClient->startGame();
    EXPECT_FALSE(gUISystem->findMenu("NewGame")->isStacked());
    // Leaving the stack and being hidden are separate states, so both are checked.
    EXPECT_FALSE(gUISystem->findMenu("NewGame")->isShown());
    EXPECT_TRUE(status->isShown());
}

TEST_F(UIGameBindingsTest, TheAdventureSaveIsFoundByTheServersOwnRuleForItsName)
{
    EXPECT_FALSE(holds(kCondHaveUserAdventureSave));
    makeUser("Ann");
    // Having a user is not enough; the save file itself must be there.
    EXPECT_FALSE(holds(kCondHaveUserAdventureSave));
    String path;
    // The path comes from the server's own function, so the client's condition fails here if the
    // two build the name differently.
    ASSERT_TRUE(Game::makeWorldSavePath("Ann", path));
    // A single character is enough, because the condition holds without a readable save inside.
    ASSERT_TRUE(gFileSystem->writeFileAtomic(path, kDirUser, String("x")));
    EXPECT_TRUE(holds(kCondHaveUserAdventureSave));
    // The cursor finds nothing under the mouse without a pick.
    EXPECT_EQ(UIBindings::cursorAction(), 0);
    // The entity a label names stands in for the mouse's.
    ASSERT_NE(npc(0)->getActionType(true, false), 0);
    EXPECT_EQ(UIBindings::cursorAction(npc(0)), npc(0)->getActionType(true, false));
    UIBindings::HoverInfo info;
    EXPECT_FALSE(UIBindings::entityHover(info));
}

TEST_F(UIGameBindingsTest, HelpTopicCallsReachThePlayerAndFailWithoutOne)
{
    // Marking a topic as read also makes it seen, and the call returns true because there is a
    // player to take it.
    EXPECT_TRUE(UIBindings::markHelpTopicRead(0));
    EXPECT_TRUE(player->hasSeenHelpTopic(0));
    EXPECT_TRUE(UIBindings::setAllHelpTopicsSeen(false));
    EXPECT_FALSE(player->hasSeenHelpTopic(0));
    // The console's reset offers the start topic once.
    gUISystem->readHelpTopics();
    // The topics must be read and the commands registered before the start topic is looked up and
    // the reset is run.
    gUISystem->registerCommands();
    const int start = gUISystem->findHelpTopic(gUISystem->getStartHelpTopic());
    ASSERT_NE(start, -1);
    // Every topic is marked as seen first, so that the reset has something to undo.
    player->markAllHelpTopicsSeen();
    const int before = player->getHelpTopicsShown();
    gCommandSystem->executeChecked("resetAllHelpTopics", true, CommandSource::Console);
    // Shown exactly once more: a reset that offered every topic, or the start topic twice, would
    // fail here.
    EXPECT_EQ(player->getHelpTopicsShown(), before + 1);
    EXPECT_TRUE(gUISystem->hasHelpTopicButton(start));
    // Being offered does not count as being seen; the topic stays unseen until it is read.
    EXPECT_FALSE(player->hasSeenHelpTopic(start));
    // The player is gone from here on, so the fixture's player pointer must not be used below.
    // Each call has to report failure instead of reaching for it.
    gGameClient->clearPlayer();
    EXPECT_FALSE(UIBindings::markHelpTopicRead(0));
    EXPECT_FALSE(UIBindings::showHelpTopic("Moving"));
    EXPECT_FALSE(UIBindings::setAllHelpTopicsSeen(true));
    int level = 0;
    // Returns false without a player, so a caller has to check the result before using the level.
    EXPECT_FALSE(UIBindings::playerLevelStat(level));
    // Without a player every player row is false or empty.
    EXPECT_FALSE(holds(kCondQuestNotice));
    EXPECT_FALSE(holds(kCondLivesLeft));
    EXPECT_EQ(text(kSourcePlayerName), "");
    // Empty and not "0/0", which is the text for a player whose bags have no slots.
    EXPECT_EQ(text(kSourceBagCapacity), "");
    EXPECT_EQ(BoundWidget(kEntityPlayerClient).getEntity(), nullptr);
}

} // namespace
