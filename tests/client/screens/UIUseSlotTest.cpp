// The hot bar: filling use slots by clicks from item slots and from each
// other, using them, the ran-out place found again, the records the player
// keeps through its character file, and record numbers it cannot hold.
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "render/DrawTrace.h"
#include "tests/client/screens/ItemScreensFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Drives hot bar widgets through mouse clicks, updates, drawing and a console command, and checks
// them against the records the player keeps. A record holds a kind (a), a group (b), a place (c)
// and a definition index (d); kind 0 is an inventory item, 1 a skill and 2 an empty place. Widget
// and record are separate state: store and clicks write the record, while playerChanged rebuilds
// the widget from it. Tests that start from a given record therefore set it before they build the
// widget.
class UIUseSlotTest : public ItemScreensTest {
protected:
    static std::unique_ptr<UIUseSlot> useSlot(int index)
    {
        auto made = std::make_unique<UIUseSlot>();
        made->setIndex(index);
        // Places lie 40 apart and are 32 wide, so index 2 covers x 180 to 212; the veil test
        // relies on these numbers.
        made->setPosition(Vector2(100.0f + 40.0f * static_cast<float>(index), 400.0f));
        made->setSize(Vector2(32.0f, 32.0f));
        made->finishSetup();
        return made;
    }
    PlayerClient::UseSlotInfo record(int i) const { return player->getUseSlot(i); }
    int potionIndex() const { return entry("TestDraught")->getIndex(); }
    static bool holdsItemAt(const UIUseSlot& use, int bag, int index)
    {
        // The starting values describe an empty place, so outputs left untouched cannot pass for
        // an item.
        int kind = 2, group = -1, place = -1;
        if (!use.getSlot())
            return false;
        use.getSlot()->getSlotInfo(kind, group, place);
        return kind == 0 && group == bag && place == index;
    }
};

} // namespace

TEST_F(UIUseSlotTest, ClicksFillMoveAndUseTheHotBarPlaces)
{
    give("TestDraught", kInventoryGroupIndexMain, 5, 3);
    auto item = slot("inventorySlot Main 5");
    auto first = useSlot(0);
    auto second = useSlot(1);
    const int db = potionIndex();
    // Sound counts are running totals, so the test compares differences from these starting
    // values.
    const int pickups = client->getSoundsPlayed(0);
    const int useSounds = client->getSoundsPlayed(8);

    struct Step {
        const char* what;
        UIWidget* target;
        int button;
        // After the press: what is dragged, the two records' kinds and places, the sounds 8 so far.
        UIWidget* dragged;
        int firstKind, firstPlace, secondKind, secondPlace;
        int useSoundCount;
        std::vector<std::string> sent;
    };
    // The steps form one sequence, each starting from the state the previous one left. The first
    // place begins with a skill (kind 1, place 0), which the potion then replaces with kind 0,
    // place 5. Moving it to the second place changes two records but adds one sound, and dropping
    // it on itself adds a sound with no record changed.
    const Step steps[] = {
        {"pick the potion up", item.get(), 0, item.get(), 1, 0, 2, -1, 0, {}},
        {"put it on the first place", first.get(), 0, nullptr, 0, 5, 2, -1, 1, {}},
        {"use the first place", first.get(), 1, nullptr, 0, 5, 2, -1, 1, {"useItem 0 5"}},
        {"use the inventory place", item.get(), 1, nullptr, 0, 5, 2, -1, 1, {"useItem 0 5"}},
        {"an empty place with nothing dragged", second.get(), 0, nullptr, 0, 5, 2, -1, 1, {}},
        {"pick the first place up", first.get(), 0, first.get(), 0, 5, 2, -1, 1, {}},
        {"move it to the second", second.get(), 0, nullptr, 2, -1, 0, 5, 2, {}},
        {"pick the second up", second.get(), 0, second.get(), 2, -1, 0, 5, 2, {}},
        {"drop it on itself", second.get(), 0, nullptr, 2, -1, 0, 5, 3, {}},
        {"a middle press", second.get(), 2, nullptr, 2, -1, 0, 5, 3, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Four units in from the corner puts the press inside the widget, wherever it stands.
        s.target->mouseButton(s.button, true, static_cast<int>(s.target->getScreenPosition().x) + 4,
                              static_cast<int>(s.target->getScreenPosition().y) + 4);
        EXPECT_EQ(dragged(), s.dragged);
        EXPECT_EQ(record(0).a, s.firstKind);
        EXPECT_EQ(record(0).c, s.firstPlace);
        EXPECT_EQ(record(1).a, s.secondKind);
        EXPECT_EQ(record(1).c, s.secondPlace);
        EXPECT_EQ(client->getSoundsPlayed(8) - useSounds, s.useSoundCount);
        // taken() has to hand over what was sent since the last step: the two uses each expect a
        // single "useItem 0 5", and the step after them expects nothing.
        EXPECT_EQ(taken(), s.sent);
    }
    EXPECT_EQ(client->getSoundsPlayed(0) - pickups, 1) << "only the item slot's pick-up sounds";
    // The item never left its place, and the moved record names its definition.
    EXPECT_EQ(player->getInventory()->getItem(kInventoryGroupIndexMain, 5)->getDefinition(), entry("TestDraught"));
    EXPECT_EQ(record(1).b, kInventoryGroupIndexMain);
    EXPECT_EQ(record(1).d, db);
    EXPECT_EQ(first->getSlot(), nullptr);
}

TEST_F(UIUseSlotTest, ARanOutItemIsVeiledExplainedAndFoundAgainInABag)
{
    give("TestDraught", kInventoryGroupIndexMain, 7, 1);
    // The fields in order are kind, group, place and definition index; the widget built next must
    // already hold this item.
    player->setUseSlot(2, PlayerClient::UseSlotInfo{0, kInventoryGroupIndexMain, 7, potionIndex()});
    auto use = useSlot(2);
    ASSERT_TRUE(holdsItemAt(*use, kInventoryGroupIndexMain, 7));

    // The last piece used up: the next update records the ran-out place.
    player->getInventory()->deleteItem(kInventoryGroupIndexMain, 7);
    use->update(0.1f);
    EXPECT_EQ(record(2).a, 0);
    EXPECT_EQ(record(2).b, kInventoryGroupIndexMain);
    // Place -1 with the kind and definition kept marks an item that ran out. The definition is
    // what allows another piece to be matched to the place later.
    EXPECT_EQ(record(2).c, -1);
    EXPECT_EQ(record(2).d, potionIndex());

    DrawTrace trace;
    gGraphicsSystem->setDrawTrace(&trace);
    use->draw();
    gGraphicsSystem->setDrawTrace(nullptr);
    bool veiled = false;
    // The veil is recognised by its half alpha and red colour, then must cover the whole place: x
    // 180 to 212, y 400 to 432.
    for (const DrawCall& call : trace.getCalls())
        if (call.operation == DrawCall::kImage && call.alpha == 0.5f && call.color == Color(kColorRed))
            veiled = call.x0 == 180.0f && call.y0 == 400.0f && call.x1 == 212.0f && call.y1 == 432.0f;
    EXPECT_TRUE(veiled);
    String text, second;
    EXPECT_TRUE(use->getHighlightInfo(190, 410, text, second));
    EXPECT_EQ(text, "^c001$$RanOutOfThisItem$$^c145$$GeneralItemSlot$$\n\n$$ToRemoveFromSlotPressDelete$$");

    // One appears in the second bag: the place holds it again.
    give("TestSack8", kInventoryGroupIndexMain, 1);
    // The sack has to open the second bag first, or place 3 there would not exist for the potion.
    ASSERT_EQ(player->getInventory()->getBagSize(kInventoryGroupIndexBag2), 8);
    give("TestDraught", kInventoryGroupIndexBag2, 3, 2);
    use->update(0.1f);
    EXPECT_TRUE(holdsItemAt(*use, kInventoryGroupIndexBag2, 3));
    // The record follows at the next loss only; the slot itself moved.
    use->store();
    EXPECT_EQ(record(2).b, kInventoryGroupIndexBag2);
    EXPECT_EQ(record(2).c, 3);
}

TEST_F(UIUseSlotTest, AnEmptyPlaceShowsBlackWithItsKeyAndAsksForSomething)
{
    player->setUseSlot(3, PlayerClient::UseSlotInfo{});
    auto use = useSlot(3);
    EXPECT_EQ(use->getSlot(), nullptr);
    // The text starts filled to show that the call replaces it. The point (0, 0) lies outside this
    // widget, which starts at x 220, and the hint is still given.
    String text = "kept", second;
    EXPECT_TRUE(use->getHighlightInfo(0, 0, text, second));
    EXPECT_EQ(text, "$$PutSkillsOrItemsHere$$");
    DrawTrace trace;
    gGraphicsSystem->setDrawTrace(&trace);
    use->draw();
    gGraphicsSystem->setDrawTrace(nullptr);
    ASSERT_GE(trace.getCalls().count(), 1);
    const DrawCall& black = trace.getCalls()[0];
    EXPECT_EQ(black.operation, DrawCall::kImage);
    EXPECT_EQ(black.handle, gGraphicsSystem->getStandardResource(1)->getIndex());
    EXPECT_EQ(black.alpha, 1.0f);
}

TEST_F(UIUseSlotTest, TheRecordsComeBackThroughTheCharacterFileAndRebuildThePlaces)
{
    give("TestDraught", kInventoryGroupIndexMain, 9, 4);
    player->setUseSlot(4, PlayerClient::UseSlotInfo{0, kInventoryGroupIndexMain, 9, potionIndex()});
    player->setUseSlot(5, PlayerClient::UseSlotInfo{0, kInventoryGroupIndexMain, -1, potionIndex()});
    PackedData stream;
    player->writeUseSlots(stream);
    // Both records are wiped after writing, so what is found later can have come only from the
    // stream.
    player->setUseSlot(4, PlayerClient::UseSlotInfo{});
    player->setUseSlot(5, PlayerClient::UseSlotInfo{});
    auto fourth = useSlot(4);
    EXPECT_EQ(fourth->getSlot(), nullptr);
    stream.rewind();
    ASSERT_TRUE(player->readUseSlots(PlayerClient::kSaveVersion, stream));
    // The widget was built on an empty record, so it has to be told to rebuild itself after the
    // records are read.
    fourth->playerChanged();
    EXPECT_TRUE(holdsItemAt(*fourth, kInventoryGroupIndexMain, 9));
    // A ran-out place finds the item at its first update, wherever it lies.
    auto fifth = useSlot(5);
    EXPECT_FALSE(holdsItemAt(*fifth, kInventoryGroupIndexMain, 9));
    // An update with no elapsed time is enough: the search for a ran-out item does not wait for
    // time to pass.
    fifth->update(0.0f);
    EXPECT_TRUE(holdsItemAt(*fifth, kInventoryGroupIndexMain, 9));
}

TEST_F(UIUseSlotTest, AnIndexOutsideTheRecordsIsReportedOnceAndStaysEmpty)
{
    const int records = player->getNumUseSlots();
    // One index below the range, the first one past it, and a huge one that would show up if the
    // record table grew to fit.
    for (int index : {-1, PlayerClient::kMaxUseSlots, 1 << 30}) {
        SCOPED_TRACE(index);
        // Created inside the loop and before the widget, so each index has its own count, covering
        // construction and the three calls that follow. One report in total is allowed, not one
        // per call.
        ReportCapture capture;
        auto use = useSlot(index);
        use->playerChanged();
        use->store();
        use->clearAndStore();
        EXPECT_EQ(use->getSlot(), nullptr);
        EXPECT_EQ(capture.count(), 1u);
        EXPECT_EQ(player->getNumUseSlots(), records);
    }
}

TEST_F(UIUseSlotTest, DeleteOverAPlaceEmptiesItThroughTheCommand)
{
    give("TestDraught", kInventoryGroupIndexMain, 6, 2);
    player->setUseSlot(0, PlayerClient::UseSlotInfo{0, kInventoryGroupIndexMain, 6, potionIndex()});
    UIMenu* hud = new UIMenu;
    hud->setName("TestHud");
    // Built by hand and put into a menu, because the command finds its target through the widget
    // under the mouse.
    auto* use = new UIUseSlot;
    use->setIndex(0);
    // Where the mouse of a run without input stands.
    use->setPosition(Vector2(0.0f, 0.0f));
    use->setSize(Vector2(32.0f, 32.0f));
    hud->addWidget(use);
    gUISystem->addMenu(hud);
    ASSERT_NE(use->getSlot(), nullptr);
    const int sounds = client->getSoundsPlayed(8);
    // The menu hidden, nothing is under the mouse: nothing changes.
    gCommandSystem->execute("clearUseSlot", true, CommandSource::Menu);
    EXPECT_NE(use->getSlot(), nullptr);
    gUISystem->showMenu("TestHud", true);
    // Makes sure the shown menu really puts this place under the mouse; otherwise the command
    // below would prove nothing.
    ASSERT_EQ(gUISystem->getWidgetUnderMouse(false), use);
    gCommandSystem->execute("clearUseSlot", true, CommandSource::Menu);
    EXPECT_EQ(use->getSlot(), nullptr);
    EXPECT_EQ(record(0).a, 2);
    // One more sound over both commands, so the first, with the menu hidden, made none.
    EXPECT_EQ(client->getSoundsPlayed(8), sounds + 1);
}

TEST_F(UIUseSlotTest, ANewPlayerFillsTheHotBarWithItsFirstSkill)
{
    // The hot bar is read while another player (with an empty first place) is there.
    player->setUseSlot(0, PlayerClient::UseSlotInfo{});
    UIMenu* hud = new UIMenu;
    hud->setName("TestHotBar");
    auto* use = new UIUseSlot;
    use->setIndex(0);
    use->setSize(Vector2(32.0f, 32.0f));
    hud->addWidget(use);
    // The menu is registered before the new player exists. The test never calls playerChanged
    // itself, so creating the player has to refresh the hot bar.
    gUISystem->addMenu(hud);
    ASSERT_EQ(use->getSlot(), nullptr);
    ASSERT_TRUE(gGameClient->createPlayer(false));
    // The fixture's pointer still names the previous player and must be replaced before anything
    // else uses it.
    player = gGameClient->getPlayer();
    ASSERT_NE(use->getSlot(), nullptr) << "the new player's records reach the hot bar";
    int kind = 2, group = -1, index = -1;
    use->getSlot()->getSlotInfo(kind, group, index);
    // Kind 1, group 0, index 0 is the first skill, the same entry the click test finds in its
    // first place at the start.
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(index, 0);
}
