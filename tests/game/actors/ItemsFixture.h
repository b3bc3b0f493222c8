// Players with items of the sample content in a server game: items made from
// their entries and put into bags or onto the ground beside a player, and the
// messages a player's client is sent.
#pragma once

#include <string>

#include "engine/database/Database.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "tests/game/actors/PlayerFixture.h"

class ItemsTest : public PlayerTest {
protected:
    static Item* make(const char* entry, int count = 1)
    {
        Item* item = SpawnSystem::newItem(gDatabase->findEntry(entry), false);
        EXPECT_NE(item, nullptr) << entry;
        if (item && count != item->count) {
            item->count = count;
            item->clearCachedValues();
        }
        return item;
    }
    static Item* put(Player* p, const char* entry, int bag, int slot, int count = 1)
    {
        Item* item = make(entry, count);
        p->getOwnInventory()->putItem(bag, slot, item);
        EXPECT_EQ(p->getOwnInventory()->getItem(bag, slot), item) << entry;
        return item;
    }
    static Item* at(Player* p, int bag, int slot)
    {
        return dynamic_cast<Item*>(p->getOwnInventory()->getItem(bag, slot));
    }
    static const char* entryAt(Player* p, int bag, int slot)
    {
        const Item* item = at(p, bag, slot);
        return item ? item->getDefinition()->getName().c_str() : "";
    }
    static int powerup(int i) { return gGameDefinitions->getInventoryPowerupsStart() + i; }
    // Lying for ever beside the position.
    static ItemGround* drop(const char* entry, const Position& near, int count = 1)
    {
        ItemGround* ground = ItemGround::placeItem(near, make(entry, count), true, false, false);
        EXPECT_NE(ground, nullptr) << entry;
        return ground;
    }
    std::string lastMessage(const Player* p) const { return lastCommand(p, "msg"); }
    static std::string refusal(const char* token) { return std::string("msg 4 \"$$") + token + "$$\""; }
    // A new character of the class beside the sample vendor of the kind, trading with it.
    Player* joinAtVendor(NpcType kind, Vendor*& vendor, const char* classEntry = "ClassWarden")
    {
        vendor = dynamic_cast<Vendor*>(game->createTownNpc(kind));
        EXPECT_NE(vendor, nullptr);
        Player* p = join(classEntry);
        Position beside = vendor->getPosition();
        beside.x += 20.0f;
        p->teleportTo(beside);
        p->confirmWarp(beside);
        p->setInteraction(Player::kInteractionTrading, vendor->getEntityNumber());
        EXPECT_EQ(p->getVendor(), vendor);
        return p;
    }
};
