/*
 * Ties one inventory place, a bag and slot index pair, to a widget that shows its item and turns
 * clicks and drags into requests to the server. The item is looked up again through getItem in
 * each operation; what the slot remembers between calls is the item's definition. A click leads to
 * pickUp, putDown or useOrOpen, and putDown then buys, sells or asks for a move, while dropOnWorld
 * and dropOn end a drag elsewhere. Moves, purchases and sales are checked here first, then queued
 * as text; the slot does not move the item itself. The frame update compares definitions and
 * changes picture and colour when they differ.
 */
#include "client/screens/UIItemSlot.h"

#include <cmath>

#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UISystem.h"

namespace {

constexpr int kSoundItemPickup = 0;
constexpr int kSoundBuyItem = 6;
constexpr int kSoundSellItem = 7;
// mustStayInInventory compares with >=, so every bag index from the stash upward is closed to
// noDrop items; a new group's position in that order therefore matters.
constexpr int kFirstStashBag = kInventoryGroupIndexStash;

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

// The NPC, stash or other entity the player interacts with.
EntityClient* interactionEntity()
{
    PlayerClient* player = localPlayer();
    return player ? player->getSelected() : nullptr;
}

void refuse(const String& text)
{
    if (gGameClient)
        gGameClient->showInvalidAction(text, false);
}

void request(const String& text)
{
    if (gClientSystem)
        gClientSystem->queueServerCommand(text);
}

void playGameSound(int k)
{
    if (gGameClient)
        gGameClient->playSound(k, -1, 0);
}

// The slot type's name becomes part of a text key: a type named Ring would give
// "$$SlotCanOnlyHold$$ $$RingOnlyHold$$!", so each type name needs a matching text.
String onlyHoldText(int slotType)
{
    return String::format("$$SlotCanOnlyHold$$ $$%sOnlyHold$$!", itemSlotTypeName(slotType).c_str());
}

// The bag a bag place of Main (0..3) or Loot (0..7) holds, -1 for any other
// place: a later place of Main would otherwise stand for the stash's bags.
int heldBagOf(int bag, int slotIndex)
{
    // Place 2 of Main gives kInventoryGroupIndexBag1 + 2, which relies on the bag indices
    // following one another without a gap.
    if (bag == kInventoryGroupIndexMain && slotIndex >= 0 && slotIndex < 4)
        return slotIndex + kInventoryGroupIndexBag1;
    if (bag == kInventoryGroupIndexLoot && slotIndex >= 0 && slotIndex < 8)
        return slotIndex + kInventoryGroupIndexLootBag1;
    return -1;
}

// The shader's name comes from the game definitions under the key; with no name or no shader
// system the handle stays as it was.
void requestGameSystemShader(const char* key, ResourceHandle& handle)
{
    const String name = gGameDefinitions ? gGameDefinitions->getGameSystemText(key) : String();
    if (!name.empty() && gShaderSystem)
        gShaderSystem->requestShader(name, handle, kShaderKindInterface);
}

} // namespace

UIItemSlot::UIItemSlot() : emptyColor(Color(kColorWhite))
{
    if (gGraphicsSystem) {
        if (ResourceHandle* white = gGraphicsSystem->getStandardResource(0))
            whiteImage = *white;
        if (ResourceHandle* black = gGraphicsSystem->getStandardResource(1))
            blackImage = *black;
    }
    requestGameSystemShader("TextureNameEquipmentSlotHighlight", highlightImage);
    requestGameSystemShader("TextureNameEquipmentSlotHighlightBad", highlightBadImage);
    requestGameSystemShader("TextureNameItemOutline", outlineImage);
    requestGameSystemShader("TextureNameUnidentifiedItem", unidentifiedImage);
    if (gGameDefinitions)
        setFont(gGameDefinitions->getFontName(kFontTypeSmallDefault));
}

// ---------------------------------------------------------------- finding the item

ItemClient* UIItemSlot::getItem() const
{
    // A slot index of -1 marks an unassigned slot and yields no item, as does a missing player.
    PlayerClient* player = localPlayer();
    if (slotIndex == -1 || !player)
        return nullptr;
    if (bag >= kInventoryGroupIndexLootBag1 && bag <= kInventoryGroupIndexLootBag8) {
        // A stash's bags, only while that stash is open.
        EntityClient* stash = interactionEntity();
        if (!stash || !stash->isStash())
            return nullptr;
        InventoryBase* inventory = player->getInventory();
        // The player's own stash keeps its bags in the player's inventory; any other stash is read
        // from the covenant's, and without a covenant the place counts as empty.
        if (!stash->isPlayerStash()) {
            PlayerCovenantClient* covenant = gGameClient->getPlayerCovenant();
            inventory = covenant ? covenant->getInventory() : nullptr;
        }
        // The loot bag indices stand in for the stash bags here: kInventoryGroupIndexLootBag1 + 2
        // is read from kInventoryGroupIndexStashBag1 + 2.
        const int stashBag = bag - kInventoryGroupIndexLootBag1 + kInventoryGroupIndexStashBag1;
        return inventory ? dynamic_cast<ItemClient*>(inventory->getItem(stashBag, slotIndex)) : nullptr;
    }
    InventoryBase* inventory = player->getInventory();
    return inventory ? dynamic_cast<ItemClient*>(inventory->getItem(bag, slotIndex)) : nullptr;
}

int UIItemSlot::getHeldBag() const { return heldBagOf(bag, slotIndex); }

// ---------------------------------------------------------------- queries

bool UIItemSlot::isAtVendor(bool guard) const
{
    if (!localPlayer())
        return false;
    const EntityClient* npc = interactionEntity();
    return npc && (guard ? npc->isGuardVendor() : npc->isVendor());
}

bool UIItemSlot::isGamblerOffer() const
{
    if (!localPlayer())
        return false;
    const EntityClient* npc = interactionEntity();
    // Places 22 and 23 are exempt, so canAfford prices them by value even while a gambler is
    // selected.
    return npc && npc->isGambler() && slotIndex != 22 && slotIndex != 23;
}

bool UIItemSlot::isBagWithItems() const
{
    PlayerClient* player = localPlayer();
    const int held = getHeldBag();
    // The place must be of the bag type and also map to a bag; getHeldBag returns -1 for places
    // outside the bag rows, and that must not reach countItems.
    if (!player || itemSlotType != kItemSlotTypeBag || held < 0 || held >= kInventoryGroupIndexCount)
        return false;
    return player->getInventory()->countItems(held) > 0;
}

bool UIItemSlot::canAfford()
{
    PlayerClient* player = localPlayer();
    ItemClient* item = getItem();
    if (!player || !item)
        return false;
    int64_t price = 0;
    if (isGamblerOffer())
        price = item->getGamblePrice();
    else {
        const int value = item->getValue(false);
        // Only a repurchase slot scales the value, and the fraction is dropped: a value of 15 at a
        // factor of 0.25 is 3.75 and costs 3.
        const double factor = repurchaseSlot && gGameDefinitions ? gGameDefinitions->getSellPercent(value) : 1.0;
        price = static_cast<int64_t>(std::floor(static_cast<double>(value) * factor));
    }
    // Items with a guard monster are paid from the covenant's money, so a player without a
    // covenant cannot afford them whatever they carry.
    if (item->hasGuardMonster()) {
        PlayerCovenantClient* covenant = gGameClient->getPlayerCovenant();
        return covenant && price <= static_cast<int64_t>(covenant->getStats().get(kCovenantStatMoney));
    }
    return price <= static_cast<int64_t>(player->getStat(kCharacterStatMoney));
}

bool UIItemSlot::canTake() const
{
    if (!localPlayer())
        return false;
    // At a vendor a Loot place passes at once, without the filled bag test below. Elsewhere the
    // selected entity must share the player's covenant index, and having nothing selected refuses.
    if (bag == kInventoryGroupIndexLoot) {
        if (isAtVendor(false))
            return true;
        const EntityClient* npc = interactionEntity();
        if (!npc || !gGameClient || npc->getCovenantIndex() != gGameClient->getPlayerCovenantIndex())
            return false;
    }
    // A bag that still has items inside cannot be lifted; click asks acceptsIntoBag next, so such
    // a bag can still receive a drop.
    return !(itemSlotType == kItemSlotTypeBag && isBagWithItems());
}

bool UIItemSlot::acceptsIntoBag(const UIItemSlot* dragged) const
{
    PlayerClient* player = localPlayer();
    const int held = getHeldBag();
    if (!dragged || !player || itemSlotType != kItemSlotTypeBag || held < 0 || held >= kInventoryGroupIndexCount)
        return false;
    InventoryBase* inventory = player->getInventory();
    // An item already inside this bag passes even when the bag is full. That lets click reach
    // putDown, whose own check on bags and their contents can refuse it instead of a misleading
    // full bag message.
    return inventory->countItems(held) < inventory->getBagSize(held) || dragged->bag == held;
}

bool UIItemSlot::canPlace(const ItemBase* item) const
{
    ItemOwner* owner = localPlayer();
    // Placement rules are tested against the owner of the place: for Loot that is the selected NPC
    // if there is one, otherwise the player.
    if (bag == kInventoryGroupIndexLoot)
        if (EntityClient* npc = interactionEntity(); npc && npc->isNpc())
            owner = npc;
    if (!owner)
        return false;
    // No item always fits, which lets putDown use the same test both for a swap and for a move
    // into an empty place.
    return !item || item->canPlaceInSlot(itemSlotType, owner, bag, slotIndex);
}

bool UIItemSlot::mustStayInInventory(const ItemBase* item) const
{
    if (!localPlayer())
        return true;
    return item && item->noDrop && bag >= kFirstStashBag;
}

bool UIItemSlot::isTomeOnBookshelf() const
{
    PlayerClient* player = localPlayer();
    const ItemClient* item = getItem();
    // forcedItemSlot is the tome's fixed place on the bookshelf, and -1 means it has none. Any
    // item standing in that place counts as the tome being there.
    if (!player || !item || item->itemType != kItemTypeTome || item->forcedItemSlot == -1)
        return false;
    return player->getInventory()->getItem(kInventoryGroupIndexBookshelf, item->forcedItemSlot) != nullptr;
}

bool UIItemSlot::isOtherCovenantNpc() const
{
    const EntityClient* npc = localPlayer() ? interactionEntity() : nullptr;
    // An index of -1 is excluded first, otherwise an entity with that index would differ from the
    // player's covenant and count as foreign.
    return npc && npc->getCovenantIndex() != -1 && npc->getCovenantIndex() != gGameClient->getPlayerCovenantIndex();
}

bool UIItemSlot::isDraggingItem()
{
    // The dragged widget may be of another class, in which case the cast gives null and the answer
    // is false.
    const auto* dragged = gUISystem ? dynamic_cast<const UIItemSlot*>(gUISystem->getDragWidget()) : nullptr;
    return dragged && dragged->getItem();
}

// ---------------------------------------------------------------- the slot operations

void UIItemSlot::getSlotInfo(int& kind, int& group, int& index)
{
    kind = 0;
    group = bag;
    index = slotIndex;
}

void UIItemSlot::setSlot(int group, int index)
{
    bag = group;
    slotIndex = index;
    // The lookup reads bag and slotIndex, so both must be set before it. The definition found is
    // what findContent later searches for.
    const ItemClient* item = getItem();
    rememberedDefinition = item ? item->getDefinition() : nullptr;
}

void UIItemSlot::clearSlot()
{
    // rememberedDefinition is left in place, so a cleared slot still reports its database index
    // and findContent can fill it again.
    bag = kInventoryGroupIndexMain;
    slotIndex = -1;
}

int UIItemSlot::getSlotDatabaseIndex() { return rememberedDefinition ? rememberedDefinition->getIndex() : -1; }

void UIItemSlot::setSlotDatabaseIndex(int databaseIndex)
{
    // An index of -1 keeps the remembered definition rather than clearing it.
    if (databaseIndex != -1 && gDatabase)
        rememberedDefinition = gDatabase->getEntry(databaseIndex);
}

// Keeps the slot pointed at the remembered kind of item after it has moved. The present place is
// tried first, then Main through the fourth bag in index order, and the first match becomes the
// new place. When nothing matches, bag and slotIndex stay unchanged.
bool UIItemSlot::findContent()
{
    const ItemClient* item = getItem();
    if (item && item->getDefinition() == rememberedDefinition)
        return true;
    PlayerClient* player = localPlayer();
    if (!player || !rememberedDefinition)
        return false;
    InventoryBase* inventory = player->getInventory();
    for (int group = kInventoryGroupIndexMain; group <= kInventoryGroupIndexBag4; ++group)
        for (int i = 0; i < inventory->getBagSize(group); ++i) {
            const ItemBase* found = inventory->getItem(group, i);
            if (found && found->getDefinition() == rememberedDefinition) {
                bag = group;
                slotIndex = i;
                return true;
            }
        }
    return false;
}

bool UIItemSlot::useOn(EntityClient* target)
{
    const ItemClient* item = getItem();
    if (!item || !item->canForceUse || !target || !target->acceptsForcedItem())
        return false;
    // True means that the request was queued, not that the server carried it out; callers use it
    // to end the drag instead of dropping the item.
    request(String::format("forceUse %d %d %d", target->getEntityNumber(), bag, slotIndex));
    return true;
}

// ---------------------------------------------------------------- input

void UIItemSlot::click(int button, bool down, int, int)
{
    // Acts on the press alone; the release would otherwise repeat the action.
    if (!down)
        return;
    const bool either = gGameDefinitions && gGameDefinitions->getEitherButtonToUseItem();
    // When the definitions let either button use items, a left press skips picking up and putting
    // down and goes straight to useOrOpen.
    if (button == 0 && !either) {
        UIItemSlot* dragged = gUISystem ? dynamic_cast<UIItemSlot*>(gUISystem->getDragWidget()) : nullptr;
        if (!canMove)
            return;
        // Checked for both lifting and dropping. With nothing dragged acceptsIntoBag is false, so
        // canTake alone decides whether the item can be lifted.
        if (!canTake() && !acceptsIntoBag(dragged)) {
            if (dragged && dragged->getItem())
                refuse("$$BagIsFull$$");
            else if (itemSlotType == kItemSlotTypeBag)
                refuse("$$CantPickupBagsWithItems$$");
            else
                refuse("$$CantTakeThisItem$$");
            return;
        }
        if (dragged)
            putDown(dragged);
        else
            pickUp();
        return;
    }
    if (button == 0 || button == 1)
        useOrOpen();
}

void UIItemSlot::putDown(UIItemSlot* dragged)
{
    // Crossing between vendor and other slots is a trade, not a move. The purchase request names
    // the vendor's place alone, so the slot it was dropped on has no say in where the item lands.
    if (dragged->vendorSlot && !vendorSlot)
        dragged->buy();
    else if (vendorSlot && !dragged->vendorSlot)
        dragged->sell();
    else {
        ItemClient* draggedItem = dragged->getItem();
        ItemClient* ownItem = getItem();
        // A move may be a swap, so each item must fit the other's place; an empty side passes.
        if (dragged->canPlace(ownItem) && canPlace(draggedItem)) {
            // Keeps a bag from going into itself and its contents from trading places with it. The
            // bag in place 1 of Main holds kInventoryGroupIndexBag1 + 1, so dropping it on a slot
            // of that group is refused, and so is the reverse.
            if (dragged->getHeldBag() == bag || getHeldBag() == dragged->bag)
                refuse("$$CantMoveItemHere$$");
            else if (dragged->mustStayInInventory(ownItem) || mustStayInInventory(draggedItem))
                refuse("$$ItemMustStayInInventory$$");
            else
                request(String::format("moveItem %d %d %d %d", dragged->bag, dragged->slotIndex, bag, slotIndex));
        } else if (draggedItem && !draggedItem->fitsSlotType(itemSlotType))
            refuse(onlyHoldText(itemSlotType));
        else if (ownItem && !ownItem->fitsSlotType(dragged->itemSlotType))
            refuse(onlyHoldText(dragged->itemSlotType));
    }
    // The drag ends on every path, refused or not, and the drop sound below plays whenever the
    // dragged slot still finds an item.
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
    if (ItemClient* item = dragged->getItem())
        item->playDropSound();
}

void UIItemSlot::pickUp()
{
    if (onlyDrop || getItemPictureName().empty() || !gUISystem)
        return;
    // Nothing is sent yet: the item stays in its place until the drag ends in a drop, and this
    // slot serves as the dragged widget.
    gUISystem->setDragWidget(this);
    playGameSound(kSoundItemPickup);
}

void UIItemSlot::useOrOpen()
{
    // Vendor slots come first, so a bag offered for sale is bought rather than opened.
    if (vendorSlot) {
        buy();
        return;
    }
    if (itemSlotType != kItemSlotTypeBag) {
        use();
        return;
    }
    // Place 2 of Main runs "pushPopMenu bag2" and place 2 of Loot "pushPopMenu stashBag2"; a menu
    // must exist under each such name. Bag slots in other groups do nothing.
    if (bag == kInventoryGroupIndexMain)
        UISystem::executeCommand(String::format("pushPopMenu bag%d", slotIndex));
    else if (bag == kInventoryGroupIndexLoot)
        UISystem::executeCommand(String::format("pushPopMenu stashBag%d", slotIndex));
}

void UIItemSlot::use()
{
    ItemClient* item = getItem();
    if (!item)
        return;
    // A tome is read, not used, and opens its text from any place except a vendor's Loot.
    if (item->itemType == kItemTypeTome) {
        if (bag == kInventoryGroupIndexLoot && isAtVendor(false))
            return;
        if (gUISystem && item->getDefinition())
            gUISystem->showTextFile(item->getDefinition()->getString("TextFile"), "Story");
        return;
    }
    if (!item->canUse())
        return;
    if (!item->isInStashOrLoot() && !item->needsIdentification() && item->isEquipmentInContainerBag())
        item->playDropSound();
    item->useItem(bag, slotIndex);
}

void UIItemSlot::buy()
{
    if (!vendorSlot)
        return;
    // canAfford is also false for an empty place, hence the second look at the item: clicking an
    // empty vendor slot shows no message.
    if (canAfford()) {
        request(String::format("buyItem %d %d", bag, slotIndex));
        playGameSound(kSoundBuyItem);
    } else if (getItem())
        refuse("$$CantAffordItem$$");
}

void UIItemSlot::sell()
{
    ItemClient* item = getItem();
    const bool guardVendor = isAtVendor(true);
    // Selling needs a vendor of either kind, and Loot places are ruled out as a source.
    if (!item || !(isAtVendor(false) || guardVendor) || bag == kInventoryGroupIndexLoot)
        return;
    if (item->noDrop)
        refuse("$$CantSellItem$$");
    else if (isBagWithItems())
        refuse("$$CantSellBagsWithItems$$");
    else if (item->hasGuardMonster() && !guardVendor)
        refuse("$$CanOnlySellGuardsToGuardVendor$$");
    else if (!item->hasGuardMonster() && guardVendor)
        refuse("$$CanOnlySellItemsToVendor$$");
    else {
        request(String::format("sellItem %d %d", bag, slotIndex));
        playGameSound(kSoundSellItem);
    }
}

void UIItemSlot::dropOnWorld()
{
    const ItemClient* item = getItem();
    if (!item)
        return;
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
    // Using the item on the entity under the mouse comes before dropping it, so a noDrop item can
    // still be used this way.
    if (useOn(gGameClient ? gGameClient->getEntityUnderMouse() : nullptr))
        return;
    if (item->noDrop)
        refuse("$$CantDropItem$$");
    else
        request(String::format("dropItem %d %d", bag, slotIndex));
}

bool UIItemSlot::dropOn(UIWidget* target)
{
    // Only party member widgets take an item. On false the drag is left running, so the caller can
    // still handle the drop another way.
    if (!target || target->getEntityType() != kEntityPartyMember)
        return false;
    if (!useOn(dynamic_cast<EntityClient*>(target->getEntity())))
        return false;
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
    return true;
}

// ---------------------------------------------------------------- frame and reading

void UIItemSlot::update(float seconds)
{
    UIWidget::update(seconds);
    if (slotIndex == -1)
        return;
    ItemClient* item = getItem();
    DatabaseEntry* definition = item ? item->getDefinition() : nullptr;
    // The look is rebuilt only when the definition changes, so swapping in another item of the
    // same definition leaves picture and colour alone.
    if (definition != shownDefinition) {
        if (gUISystem)
            gUISystem->clearDragWidget(this);
        shownDefinition = definition;
        if (item) {
            setTexture(getItemPictureName());
            // An item that names no colour shows its picture as it is, not blacked out.
            setColor(definition->getString("Color").empty() ? Color(kColorWhite) : item->color);
        } else {
            if (!emptyTexture.empty())
                setTexture(emptyTexture);
            else if (!hideIfEmpty)
                setTexture("Textures/black.tga");
            else
                clearTexture();
            // The item's colour was set over the slot's own, so the empty look needs it put back
            // or the last item's tint would stay.
            setColor(emptyColor);
        }
    }
    // From here on only hotbar items that ask for a hint matter; for others ready keeps its last
    // value.
    if (!item || !item->getShowSkillHint() || !onHotbar)
        return;
    PlayerClient* player = localPlayer();
    if (item->itemTimerTime > 0.0f && player && player->getItemTimerRemaining(item->itemTimer) > 0.0f)
        ready = false;
    else {
        // The hint is added on the change from not ready to ready, once per timer run; without the
        // flag it would be added every frame.
        if (!ready && player)
            player->addUseHint(this);
        ready = true;
    }
}

void UIItemSlot::finishSetup()
{
    // The empty look the update keeps, so an empty place shows its own picture from the start.
    if (!emptyTexture.empty())
        setTexture(emptyTexture);
    else if (!hideIfEmpty)
        setTexture("Textures/black.tga");
}

bool UIItemSlot::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    if (is("inventorySlot")) {
        bag = inventoryGroupIndexFromName(parser.getString(false));
        const String where = parser.getString(false);
        // The second word is either a number, so "3" gives place 3, or the name of an equipment
        // location.
        slotIndex = where.isNumber() ? where.toInt() : equipedLocationFromName(where);
    } else if (is("itemSlotType"))
        itemSlotType = itemSlotTypeFromName(parser.getString(false));
    else if (is("vendorSlot"))
        vendorSlot = parser.getBool(false);
    else if (is("repurchaseSlot"))
        repurchaseSlot = parser.getBool(false);
    else if (is("onlyDrop"))
        onlyDrop = parser.getBool(false);
    else if (is("texture")) {
        // Kept apart from the shown texture, because update replaces that with the item's picture
        // and needs this one when the place empties.
        emptyTexture = parser.getString(false);
        setTexture(emptyTexture);
    } else if (is("color")) {
        parseColor(parser, color);
        // Copied for the same purpose: color changes with the item, emptyColor holds the parsed
        // one.
        emptyColor = color;
    } else if (is("hideIfEmpty"))
        hideIfEmpty = parser.getBool(false);
    else if (is("canMove"))
        canMove = parser.getBool(false);
    else
        return UISlotBase::parseParm(key, parser);
    // Every key handled here ends in false; unknown keys return whatever the base class answers.
    return false;
}

String UIItemSlot::getHistoryName() const
{
    const ItemClient* item = getItem();
    // Gives the same text file that use opens for a tome, or an empty string without an item or
    // definition.
    return item && item->getDefinition() ? item->getDefinition()->getString("TextFile") : String();
}
