/*
 * Connects the client's own widget and menu classes to the UI system, so that it can create them
 * from a name. A widget class is registered here with a function that makes a blank one and one
 * that copies an existing one, while a menu type gets only the maker. Some widget families
 * register through their own functions. The last step hands over two slot commands, which receive
 * a plain widget and act only on the slot type they know.
 */
#include "client/screens/GameScreens.h"

#include "client/screens/UIBagMenu.h"
#include "client/screens/UIHelp.h"
#include "client/screens/UIItemSlot.h"
#include "client/screens/UIModelWidget.h"
#include "client/screens/UIRelationsMenu.h"
#include "client/screens/UISkillSlot.h"
#include "client/screens/UIStatValue.h"
#include "client/screens/UIStatusEffectIcons.h"
#include "client/screens/UIUseSlot.h"
#include "ui/UISystem.h"

namespace {

// Copies through W's copy constructor. The result is null when the source is not a W, so each name
// has to be registered with the cloner of the same class its maker creates.
template <class W>
UIWidget* cloneOf(const UIWidget& source)
{
    const auto* typed = dynamic_cast<const W*>(&source);
    return typed ? new W(*typed) : nullptr;
}

void sellHighlightedItem(UIWidget* widget)
{
    // The cast also gives null for a null widget, so a command without an item slot under it does
    // nothing.
    if (auto* slot = dynamic_cast<UIItemSlot*>(widget)) {
        slot->sell();
        slot->buy();
    }
}

void clearUseSlot(UIWidget* widget)
{
    if (auto* slot = dynamic_cast<UIUseSlot*>(widget))
        slot->clearAndStore();
}

} // namespace

void registerGameScreens()
{
    UISystem::registerWidgetClass(
        "UseSlot", []() -> UIWidget* { return new UIUseSlot; }, &cloneOf<UIUseSlot>);
    UISystem::registerWidgetClass(
        "ItemSlot", []() -> UIWidget* { return new UIItemSlot; }, &cloneOf<UIItemSlot>);
    UISystem::registerMenuType("BagMenu", []() -> UIMenu* { return new UIBagMenu; });
    UIModelWidget::registerWidgetClass();
    // The help pop-up and the skill screens.
    UISystem::registerWidgetClass(
        "Help", []() -> UIWidget* { return new UIHelp; }, &cloneOf<UIHelp>);
    UISystem::registerWidgetClass(
        "SkillSlot", []() -> UIWidget* { return new UISkillSlot; }, &cloneOf<UISkillSlot>);
    UISystem::registerWidgetClass(
        "SkillSlotIncrease", []() -> UIWidget* { return new UISkillSlotIncrease; }, &cloneOf<UISkillSlotIncrease>);
    UISystem::registerWidgetClass(
        "SkillSlotDecrease", []() -> UIWidget* { return new UISkillSlotDecrease; }, &cloneOf<UISkillSlotDecrease>);
    UISystem::registerWidgetClass(
        "SkillSlotRecruit", []() -> UIWidget* { return new UISkillSlotRecruit; }, &cloneOf<UISkillSlotRecruit>);
    // The character sheet's and the HUD's stat values, bars, markers and effect icons.
    registerStatWidgets();
    UIStatusEffectIcons::registerWidgetClass();
    // The covenants' relations screen.
    UISystem::registerMenuType("RelationsMenu", []() -> UIMenu* { return new UIRelationsMenu; });
    UISystem::setSlotCommands(&sellHighlightedItem, &clearUseSlot);
}
