// An inventory as the client mirrors it: its items are ItemClients.
#pragma once

#include "game/defs/InventoryBase.h"

class GameBase;

class InventoryClient : public InventoryBase {
public:
    void setOwner(ItemOwner* owner) override { owner_ = owner; }
    ItemOwner* getOwner() override { return owner_; }
    ItemBase* createItem() override;
    PackedDataObject* getItemBaseline() override;
    GameBase* getGame() const;

private:
    ItemOwner* owner_ = nullptr;
};
