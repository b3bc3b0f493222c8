// The game client's local player over the sample definitions with the
// interface's slot classes registered: items put straight into the client's
// inventory, NPCs and stashes the test stands in entity slots, the queue of
// server requests and the refusals shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIItemSlot.h"
#include "client/screens/UIUseSlot.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/TokenParser.h"
#include "net/ClientSystem.h"
#include "net/transport/NetTypes.h"
#include "tests/client/ClientServicesFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

// Sets up a client-side player whose item screens can be tested without a running server. The
// client class puts the test's own entities in front of the base lookup and keeps the text of each
// refusal before passing it on. The fixture fills bags and entity slots directly, builds slot
// widgets from menu text, and reports requests and refusals as plain strings. Bags are sized in
// SetUp, before a test puts items in them, and two counters remember how much of each list has
// been reported.
class SlotClient : public BaselineGameClient {
public:
    EntityClient* getEntity(int n) const override
    {
        // The extras come first, so a stood entity hides one the base class holds under the same
        // number. If two extras share a number, the one added earlier is found.
        for (const auto& e : extras)
            if (e->getEntityNumber() == n)
                return e.get();
        return BaselineGameClient::getEntity(n);
    }
    void showInvalidAction(const String& text, bool silent) override
    {
        // Recorded whether or not the refusal is silent, so a test sees both kinds.
        refusals.push_back(text.c_str());
        BaselineGameClient::showInvalidAction(text, silent);
    }
    // Owns the stood entities. Each is allocated separately, so pointers handed out by stand()
    // stay valid when the vector grows.
    std::vector<std::unique_ptr<EntityClient>> extras;
    std::vector<std::string> refusals;
};

class ItemScreensTest : public SpawnWorldTest {
protected:
    std::string extraDatabase() const override
    {
        // Later entries build on earlier ones through Base and restate only what differs:
        // TestSack10 is TestSack8 with Size 10, and TestGuardShop turns off the Vendor flag that
        // TestShop sets.
        return R"(
TestDraught { Type Item ItemType Drink Name "Draught" CanBeUsed 1 MaxStack 10 ItemTimer HealthPotion ItemTimerTime 10 AlwaysIdentified 1 TextureName "Textures/Items/healingDraught.tga" }
TestRing { Type Item ItemType Ring Name "Ring" AlwaysIdentified 1 TextureName "Textures/Items/hearthCharm.tga" }
TestHelm { Type Item ItemType Head Name "Helm" AlwaysIdentified 1 TextureName "Textures/Items/leatherCap.tga" }
TestBound { Type Item ItemType Other Name "Bound" NoDrop 1 AlwaysIdentified 1 TextureName "Textures/Items/soulStone.tga" }
TestBalm { Type Item ItemType Drink Name "Balm" CanBeUsed 1 CanForceUse 1 AlwaysIdentified 1 TextureName "Textures/Items/manaTonic.tga" }
TestTome { Type Item ItemType Tome Name "Lore" ForcedItemSlot 2 TextFile "Texts/tomeOfEmbers.txt" AlwaysIdentified 1 TextureName "Textures/Items/tomeOfEmbers.tga" }
TestSack8 { Type Item ItemType Bag Name "Sack" Size 8 AlwaysIdentified 1 TextureName "Textures/Items/travellersPack.tga" }
TestSack10 { Base TestSack8 Size 10 }
TestSack12 { Base TestSack8 Size 12 TextureName "Textures/Items/peddlersSatchel.tga" }
TestSack16 { Base TestSack8 Size 16 TextureName "Textures/Items/muleBasket.tga" }
TestShopKind { Type MonsterArchetype Class ClassMonsterGeneric Npc 1 NpcType VendorBasic Radius 12 }
TestShop { Type MonsterType Archetype TestShopKind Name "Shop" Vendor 1 Level 1 Rarity Normal }
TestGuardShop { Base TestShop GuardVendor 1 Vendor 0 }
TestGambler { Base TestShop Gambler 1 }
TestFriendKind { Type MonsterArchetype Class ClassMonsterGeneric Npc 1 NpcType Warmaster Radius 12 }
TestFriend { Type MonsterType Archetype TestFriendKind Name "Friend" Level 1 Rarity Normal }
)";
    }
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be checked here before building on it.
        if (HasFatalFailure())
            return;
        createClientServices();
        // The same object is kept under its own type, because the extras and refusals can't be
        // reached through gGameClient.
        client = new SlotClient;
        gGameClient = client;
        gGameClient->registerUserVars();
        gUISystem->registerUserVars();
        gUISystem->registerCommands();
        registerGameScreens();
        ASSERT_TRUE(gGameClient->createPlayer(false));
        player = gGameClient->getPlayer();
        PlayerCovenantClient& own = gGameClient->createPlayerCovenant();
        // Differs from the default covenant of -1 in stand(), so an entity belongs to the player's
        // covenant only when a test passes 2.
        own.setOwnIndex(2);
        InventoryBase* inventory = player->getInventory();
        // give() checks slots against these sizes: with 60 here, slots 0 to 59 of the main bag are
        // accepted and 60 fails the test.
        inventory->setBagSize(kInventoryGroupIndexMain, 60);
        inventory->setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationCount);
        inventory->setBagSize(kInventoryGroupIndexLoot, 24);
        inventory->setBagSize(kInventoryGroupIndexBookshelf, 12);
        inventory->setBagSize(kInventoryGroupIndexStash, 8);
        player->getStats()->set(kCharacterStatLevel, 20);
        // Walks the stats by number from strength, which relies on the required attributes
        // following one another in the enum.
        for (int i = 0; i < ItemBase::kAttributeRequirementCount; ++i)
            player->getStats()->set(static_cast<CharacterStat>(kCharacterStatStrength + i), 100);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, hence the check.
        if (gUISystem)
            gUISystem->clearDragWidget(nullptr);
        destroyClientServices();
        SpawnWorldTest::TearDown();
    }

    // A fresh item of the definition in the player's inventory.
    ItemClient* give(const char* definition, int bag, int slot, int count = 1)
    {
        InventoryBase* inventory = player->getInventory();
        auto* item = dynamic_cast<ItemClient*>(inventory->createItem());
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value.
        EXPECT_NE(item, nullptr);
        if (!item)
            return nullptr;
        item->setDefinition(entry(definition));
        item->count = count;
        if (slot < 0 || slot >= inventory->getBagSize(bag)) {
            ADD_FAILURE() << "no place " << slot << " in bag " << bag;
            // The item is in no bag yet, so it is still this function's to delete.
            delete item;
            return nullptr;
        }
        // What lay there goes, as the server's state would replace it.
        inventory->deleteItem(bag, slot);
        inventory->putItem(bag, slot, item);
        return item;
    }
    // An NPC or object of the definition in an entity slot of the client.
    EntityClient* stand(const char* definition, int number, int type = kNetworkObjectTypeActor, int covenant = -1)
    {
        EntityRecord record;
        // An unknown definition name gives index -1 instead of reading through a null entry.
        record.definition = entry(definition) ? entry(definition)->getIndex() : -1;
        // Both positions are the same point, so the record describes an entity that isn't moving.
        record.position = record.movePosition = Position(0, Vector2(200.0f, 200.0f));
        record.maxHealth = record.health = 10;
        record.covenant = covenant;
        auto e = std::make_unique<EntityClient>();
        e->apply(record, type, true);
        e->setEntityNumber(number);
        e->setCovenantIndex(covenant);
        client->extras.push_back(std::move(e));
        // The move above left e empty, so the pointer is taken from the list, which now owns the
        // entity.
        return client->extras.back().get();
    }
    // An item slot as a menu file gives it.
    static std::unique_ptr<UIItemSlot> slot(const std::string& keys)
    {
        auto made = std::make_unique<UIItemSlot>();
        // The braces and a 32 by 32 size are added here, so callers pass only the keys their case
        // is about.
        const std::string text = "{\n" + keys + "\nsize 32 32\n}\n";
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        made->readBlock(parser);
        made->finishSetup();
        made->update(0.0f);
        return made;
    }
    // Copies the texts and leaves the queue as it is, so repeated calls return the earlier
    // requests again.
    static std::vector<std::string> queued()
    {
        std::vector<std::string> out;
        for (const SavedCommand& c : gClientSystem->getConnection().getQueue())
            out.push_back(c.text.c_str());
        return out;
    }
    // What happened since the last call: the requests queued and the refusals shown.
    std::vector<std::string> taken()
    {
        std::vector<std::string> all = queued();
        // Skips what earlier calls returned: with 3 seen and 5 queued, entries 3 and 4 are copied.
        // This needs a queue that doesn't shrink between calls.
        std::vector<std::string> out(all.begin() + static_cast<long>(seenRequests), all.end());
        seenRequests = all.size();
        // Refusals follow all new requests whatever order they happened in; the prefix tells the
        // two apart.
        for (size_t i = seenRefusals; i < client->refusals.size(); ++i)
            out.push_back("refused " + client->refusals[i]);
        seenRefusals = client->refusals.size();
        return out;
    }
    static UIWidget* dragged() { return gUISystem->getDragWidget(); }

    SlotClient* client = nullptr;
    PlayerClient* player = nullptr;
    size_t seenRequests = 0;
    size_t seenRefusals = 0;
};
