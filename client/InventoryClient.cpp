#include "client/InventoryClient.h"

#include "client/GameClient.h"
#include "client/ItemClient.h"

ItemBase* InventoryClient::createItem() { return new ItemClient; }

// The server writes its inventories against no item baseline.
PackedDataObject* InventoryClient::getItemBaseline() { return nullptr; }

GameBase* InventoryClient::getGame() const { return gGameClient; }
