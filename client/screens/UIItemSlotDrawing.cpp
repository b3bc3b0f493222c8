// What an item slot draws over its picture, and its tooltip.
#include <cmath>

#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/screens/UIItemSlot.h"
#include "engine/core/ColorSystem.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

constexpr int kPopColour = 145;

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

void cover(const ResourceHandle& image, const Vector2& p, const Vector2& q, const Color& color, float alpha)
{
    gGraphicsSystem->drawImage(image, p.x, p.y, q.x, q.y, color, alpha, true, false, false, false);
}

} // namespace

// Set, unique and artifact items on a gambler's shelf show the picture of their base item, because
// their own would give away what the gamble holds. A missing base entry or an empty TextureName
// falls back to the item's own picture; an empty slot yields an empty name.
String UIItemSlot::getItemPictureName() const
{
    const ItemClient* item = getItem();
    if (!item)
        return String();
    if (bag == kInventoryGroupIndexLoot && isAtVendor(false) && isGamblerOffer() &&
        (item->rarity == kItemRaritySet || item->rarity == kItemRarityUnique || item->rarity == kItemRarityArtifact))
        if (const DatabaseEntry* base = item->getBaseItemEntry()) {
            String name = base->getString("TextureName");
            if (!name.empty())
                return name;
        }
    return item->textureName;
}

// Layers go on from bottom to top: the widget itself, the timer wipe, the red veil, the counts,
// then the drop highlight or the rarity outline, and last the unidentified mark. The order of the
// blocks is therefore the order seen on screen.
void UIItemSlot::draw()
{
    UIWidget::draw();
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const Vector2 q = p + size;
    ItemClient* item = getItem();
    PlayerClient* player = localPlayer();
    // The wipe covers the share of the timer still to run: 3 seconds left of 12 give 0.25. Testing
    // itemTimerTime first also keeps the division from a zero divisor.
    if (item && player && item->itemTimerTime > 0.0f) {
        const float f = player->getItemTimerRemaining(item->itemTimer) / item->itemTimerTime;
        if (f > 0.0f)
            gGraphicsSystem->drawClockWipe(blackImage, p.x, p.y, size.x, size.y, Color(kColorBlack), 0.5f, f);
    }
    if (!player)
        return;
    if (item && !item->meetsRequirements(player, true))
        cover(whiteImage, p, q, Color(kColorRed), 0.25f);
    // Stackable items show their count even when it is 1; items with a maxStack below 2 show none.
    if (item && item->maxStack >= 2)
        if (ResourceHandle* font = gGraphicsSystem->getStandardResource(3))
            gGraphicsSystem->drawText(*font, String::format("%d", item->count), static_cast<int>(q.x - 10.0f),
                                      static_cast<int>(q.y - 10.9f), Color(kColorWhite), true, 1.0f);
    if (itemSlotType == kItemSlotTypeBag && item &&
        (bag == kInventoryGroupIndexMain || bag == kInventoryGroupIndexLoot)) {
        // A bag lying in slot 2 of Main stands for group Bag1 + 2, one in slot 2 of Loot for
        // LootBag1 + 2. The range test below keeps the inventory from being asked about a group
        // past the last one.
        const int held = bag == kInventoryGroupIndexMain ? slotIndex + kInventoryGroupIndexBag1
                                                         : slotIndex + kInventoryGroupIndexLootBag1;
        if (held >= 0 && held < kInventoryGroupIndexCount) {
            InventoryBase* inventory = player->getInventory();
            const String text = String::format("%d/%d", inventory->countItems(held), inventory->getBagSize(held));
            const Vector2 t = gGraphicsSystem->getTextSize(font, text);
            gGraphicsSystem->drawText(font, text, static_cast<int>(p.x + size.x / 2.0f - t.x / 2.0f),
                                      static_cast<int>(q.y - t.y), Color(kColorWhite), true, 1.0f);
        }
    }
    // During a drag an empty slot must still show whether it would take the item, so the highlight
    // comes before the test for an empty slot. It also takes the place of the rarity outline.
    if (isDraggingItem()) {
        drawDropHighlight(p, q);
        if (!item)
            return;
    } else {
        if (!item)
            return;
        const bool gamblerShelf = isGamblerOffer() && bag == kInventoryGroupIndexLoot && isAtVendor(false);
        if (gUISystem && gUISystem->getSettings().showItemRarityOutlines && !gamblerShelf && gGameDefinitions)
            cover(outlineImage, p, q, Color(gGameDefinitions->getItemColor(item->rarity)), 1.0f);
    }
    if (!isGamblerOffer() && item->needsIdentification() && !item->identified && !item->alwaysIdentified)
        cover(unidentifiedImage, p, q, Color(kColorWhite), 1.0f);
}

// A slot of the wrong type gets no mark at all, so the bad highlight means that the type fits but
// canPlace() refuses the item.
void UIItemSlot::drawDropHighlight(const Vector2& p, const Vector2& q)
{
    const bool ownPlace = bag == kInventoryGroupIndexMain || bag == kInventoryGroupIndexEquipment ||
                          bag == kInventoryGroupIndexHouse || bag == kInventoryGroupIndexBookshelf;
    const bool lootPlace = bag == kInventoryGroupIndexLoot &&
                           (itemSlotType == kItemSlotTypeBag || itemSlotType == kItemSlotTypeChest ||
                            itemSlotType == kItemSlotTypeHandPrimary || itemSlotType == kItemSlotTypeHandSecondary);
    if (!ownPlace && !lootPlace)
        return;
    const auto* dragged = dynamic_cast<const UIItemSlot*>(gUISystem->getDragWidget());
    const ItemClient* item = dragged ? dragged->getItem() : nullptr;
    if (!item || !item->fitsSlotType(itemSlotType))
        return;
    // A forcedItemSlot of -1 leaves the choice of slot free; with 3, slot 3 alone can light up.
    if (item->forcedItemSlot != -1 && item->forcedItemSlot != slotIndex)
        return;
    cover(canPlace(item) ? highlightImage : highlightBadImage, p, q, Color(kColorWhite), 1.0f);
}

bool UIItemSlot::getHighlightInfo(int x, int y, String& text, String& secondText)
{
    PlayerClient* player = localPlayer();
    if (!player)
        return false;
    ItemClient* item = getItem();
    // An empty slot names its kind through a translation key. With hideIfEmpty set, the base
    // widget may still fill the texts, but the result is false.
    if (!item) {
        if (hideIfEmpty) {
            UIWidget::getHighlightInfo(x, y, text, secondText);
            return false;
        }
        text += String::format("$$%sItemSlot$$", itemSlotTypeName(itemSlotType).c_str());
        return true;
    }
    // The context keeps a pointer to these funds, so they must live until getDescription() has
    // returned.
    CovenantFunds funds;
    ItemDescriptionContext context;
    if (CovenantClient* last = gGameClient->getLastCovenant()) {
        funds.money = last->getStats().get(kCovenantStatMoney);
        context.covenant = &funds;
    }
    const bool atVendor = isAtVendor(false);
    context.forSale = bag == kInventoryGroupIndexLoot && atVendor;
    context.gamble = isGamblerOffer();
    context.repurchase = repurchaseSlot;
    context.selling = atVendor;
    context.summary = false;
    context.onBookshelf = isTomeOnBookshelf();
    context.foreignLoot = isOtherCovenantNpc();
    context.showSellValue = false;
    context.showHints = gUISystem && gUISystem->isShowSimpleTips();
    item->getDescription(player, context, text);
    if ((item->identified || item->alwaysIdentified) &&
        (item->getStat(kCharacterStatItemsChance) > 0 || item->getStat(kCharacterStatMagicChance) > 0))
        player->showHelpTopic("FindCombatPercents");
    // A count of 0 adds no line, and 1 has its own wording for the singular. The second colour
    // code follows in each case, so the text after it does not stay red.
    if (item->itemTimerTime > 0.0f) {
        const int n = ceilingSeconds(player->getItemTimerRemaining(item->itemTimer));
        text += ColorSystem::getColorCode(kColorRed);
        if (n == 1)
            text += "\nCan't use for another 1 second";
        else if (n > 1)
            text += String::format("\nCan't use for another %d seconds", n);
        text += ColorSystem::getColorCode(kPopColour);
    }
    getComparisonText(secondText);
    UIWidget::getHighlightInfo(x, y, text, secondText);
    return true;
}

// Slots of the equipment and the house give no comparison and leave secondText as it was.
void UIItemSlot::getComparisonText(String& secondText)
{
    PlayerClient* player = localPlayer();
    if (!player || bag == kInventoryGroupIndexEquipment || bag == kInventoryGroupIndexHouse)
        return;
    player->getComparisonText(getItem(), repurchaseSlot, isAtVendor(false), false, secondText);
}
