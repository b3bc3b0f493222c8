/*
 * Shows the contents of one bag, with its capacity as the value that steers everything. Each
 * update reads the capacity afresh from the item that holds the group, closes the menu at zero,
 * and otherwise picks a template by that number and shows or hides the slots to match. Copying a
 * template replaces the widgets, so the group has to be set on the slots again afterwards.
 */
#include "client/screens/UIBagMenu.h"

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/screens/UIItemSlot.h"
#include "game/defs/ItemBase.h"
#include "ui/UISystem.h"

int UIBagMenu::getCapacity() const
{
    PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    if (!player)
        return 0;
    int holder = kInventoryGroupIndexMain;
    int place = 0;
    // The holder's place follows from the group's distance to the first of its range: a group two
    // above kInventoryGroupIndexBag1 is held by place 2 of the main group.
    if (group >= kInventoryGroupIndexBag1 && group <= kInventoryGroupIndexBag4)
        place = group - kInventoryGroupIndexBag1;
    else if (group >= kInventoryGroupIndexLootBag1 && group <= kInventoryGroupIndexLootBag8) {
        holder = kInventoryGroupIndexLoot;
        place = group - kInventoryGroupIndexLootBag1;
    }
    const ItemBase* item = player->getInventory()->getItem(holder, place);
    return item ? item->size : 0;
}

String UIBagMenu::getTemplateName(int capacity) const
{
    // Only an exact capacity matches, and the first entry wins among equals. An empty name means
    // that no template was declared for this capacity.
    for (size_t i = 0; i < templateCapacities.size(); ++i)
        if (templateCapacities[i] == capacity)
            return templateNames[i];
    return String();
}

void UIBagMenu::applyTemplate(int capacity)
{
    const String name = getTemplateName(capacity);
    // update() comes through here each frame, so the widgets are rebuilt only when the template
    // name changes.
    if (name == currentTemplate)
        return;
    currentTemplate = name;
    UIMenu* source = gUISystem && !name.empty() ? gUISystem->findMenu(name) : nullptr;
    if (!source || source == this)
        return;
    // Each old widget is forgotten by the UI system before it goes.
    copyWidgetsFrom(source);
    setSize(source->getSize());
    // The copied slots know nothing of this menu's bag until the group is applied to them.
    setGroup(group);
}

void UIBagMenu::setGroup(int value)
{
    group = value;
    for (UIWidget* widget : widgets)
        if (auto* slot = dynamic_cast<UIItemSlot*>(widget)) {
            slot->setBag(group);
            slot->setItemSlotType(kItemSlotTypeGeneral);
        }
}

void UIBagMenu::update(float seconds)
{
    UIMenu::update(seconds);
    if (!isVisible())
        return;
    const int capacity = getCapacity();
    // Zero means the bag item or the player is gone. The return keeps the rest of the update from
    // laying out a menu that was just popped.
    if (capacity == 0) {
        if (gUISystem)
            gUISystem->popMenu(this);
        return;
    }
    applyTemplate(capacity);
    // Slot indexes count from 0, so a capacity of 6 shows slots 0 to 5 and hides the rest.
    for (UIWidget* widget : widgets)
        if (auto* slot = dynamic_cast<UIItemSlot*>(widget))
            slot->setVisible(slot->getSlotIndex() < capacity);
}

void UIBagMenu::specificProcessShow(bool)
{
    applyTemplate(getCapacity());
    if (gUISystem)
        gUISystem->addToSideStack(this);
}

void UIBagMenu::specificProcessHide()
{
    if (gUISystem)
        gUISystem->removeFromSideStack(this);
}

void UIBagMenu::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("group") == 0)
        setGroup(inventoryGroupIndexFromName(parser.getString(false)));
    else if (key.compareNoCase("bagTemplate") == 0) {
        // The capacity comes before the name in the menu file, and both lists grow together so
        // that one index serves both.
        const int capacity = parser.getInt(false);
        templateCapacities.push_back(capacity);
        templateNames.push_back(parser.getString(false));
    } else
        UIMenu::parseParm(key, parser);
}
