// One place of an inventory on screen: a bag of the local player, the
// equipment, what the player loots or buys from, a stash, the house or the
// bookshelf. It finds its item in the client's inventory on every use and
// keeps no copy; every change is a request queued for the server, and the
// refusals the client can tell at once are shown with the invalid-action sound.
#pragma once

#include "client/screens/UISlotBase.h"

class DatabaseEntry;
class ItemBase;
class ItemClient;
class PlayerClient;

class UIItemSlot : public UISlotBase {
public:
    UIItemSlot();
    UIItemSlot(const UIItemSlot&) = default;
    UIItemSlot& operator=(const UIItemSlot&) = delete;

    ~UIItemSlot() override = default;
    void draw() override;
    void update(float seconds) override;
    void use() override;
    void click(int button, bool down, int x, int y) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    void finishSetup() override;
    void dropOnWorld() override;
    bool parseParm(const String& key, TokenParser& parser) override;
    String getHistoryName() const override;
    bool dropOn(UIWidget* target) override;

    void getSlotInfo(int& kind, int& group, int& index) override;
    void setSlot(int group, int index) override;
    void clearSlot() override;
    int getSlotDatabaseIndex() override;
    void setSlotDatabaseIndex(int databaseIndex) override;
    bool findContent() override;
    bool useOn(EntityClient* target) override;

    // Null for slot -1, without a local player, or a stash bag without its stash open.
    ItemClient* getItem() const;
    bool isAtVendor(bool guard) const;
    bool isGamblerOffer() const;
    bool isBagWithItems() const;
    bool canAfford();
    bool canTake() const;
    bool acceptsIntoBag(const UIItemSlot* dragged) const;
    bool canPlace(const ItemBase* item) const;
    bool mustStayInInventory(const ItemBase* item) const;
    bool isTomeOnBookshelf() const;
    bool isOtherCovenantNpc() const;
    // The dragged widget is an item slot that shows an item.
    static bool isDraggingItem();
    String getItemPictureName() const;
    void getComparisonText(String& secondText);
    void buy();
    void sell();

    int getBag() const { return bag; }
    void setBag(int value) { bag = value; }
    int getSlotIndex() const { return slotIndex; }
    int getItemSlotType() const { return itemSlotType; }
    void setItemSlotType(int value) { itemSlotType = value; }
    bool isVendorSlot() const { return vendorSlot; }
    bool isRepurchaseSlot() const { return repurchaseSlot; }
    bool isOnlyDrop() const { return onlyDrop; }
    bool getHideIfEmpty() const { return hideIfEmpty; }
    bool getCanMove() const { return canMove; }
    const DatabaseEntry* getRememberedDefinition() const { return rememberedDefinition; }

private:
    // The bag this Bag slot of Main or Loot holds (Bag1..4, LootBag1..8), else -1.
    int getHeldBag() const;
    void putDown(UIItemSlot* dragged);
    void pickUp();
    void useOrOpen();
    void drawDropHighlight(const Vector2& p, const Vector2& q);

    int bag = 0;
    int slotIndex = -1;
    int itemSlotType = 19;
    bool vendorSlot = false;
    bool repurchaseSlot = false;
    ResourceHandle whiteImage;
    ResourceHandle blackImage;
    ResourceHandle highlightImage;
    ResourceHandle highlightBadImage;
    ResourceHandle outlineImage;
    ResourceHandle unidentifiedImage;
    DatabaseEntry* rememberedDefinition = nullptr;
    DatabaseEntry* shownDefinition = nullptr;
    bool onlyDrop = false;
    String emptyTexture;
    Color emptyColor;
    bool hideIfEmpty = false;
    bool canMove = true;
};
