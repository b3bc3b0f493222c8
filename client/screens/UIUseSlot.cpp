/*
 * Holds one hotbar place: an inner item or skill slot that it creates, draws, uses and deletes,
 * and that the player can drag in, out and between places. assign builds the inner slot and clear
 * destroys it, while store and load carry its four identifying numbers to and from the player's
 * record under this widget's index. Changes made by clicking or clearing are always followed by
 * store, or the next load would bring back the old content.
 */
#include "client/screens/UIUseSlot.h"

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/screens/UIItemSlot.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "render/GraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

constexpr int kSoundUseSlot = 8;

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

void playUseSlotSound()
{
    if (gGameClient)
        gGameClient->playSound(kSoundUseSlot, -1, 0);
}

// An item slot whose index is -1 points at no carried item any more. The starting kind of 2 is
// neither item nor skill, so a slot that fills in nothing doesn't count as run out.
bool ranOut(UISlotBase* slot)
{
    int kind = 2, group = -1, index = -1;
    slot->getSlotInfo(kind, group, index);
    return kind == 0 && index == -1;
}

} // namespace

UIUseSlot::UIUseSlot()
{
    canClick = true;
    showHotKey = true;
    clickButton = 6;
}

// The inner slot is not taken over: clear deletes it, so two widgets sharing one pointer would
// delete it twice.
UIUseSlot::UIUseSlot(const UIUseSlot& other) : UIWidget(other), index(other.index) {}

UIUseSlot::~UIUseSlot() { clear(); }

bool UIUseSlot::hasValidIndex()
{
    if (index >= 0 && index < PlayerClient::kMaxUseSlots)
        return true;
    // Reported once per widget, since load and store may run into the same wrong index again and
    // again.
    if (!indexReported) {
        indexReported = true;
        reportDeveloper("Use slot %s has index %d outside 0..%d\n", internalName.c_str(), index,
                        PlayerClient::kMaxUseSlots - 1);
    }
    return false;
}

// Replaces the content: kind 0 makes an item slot, kind 1 a skill slot, and any other kind just
// leaves the place empty. The arguments are plain copies, so they stay valid even if they came
// from the slot that clear deletes.
void UIUseSlot::assign(int kind, int group, int slotIndex, int databaseIndex, bool added)
{
    clear();
    UISlotBase* made = nullptr;
    if (kind == 0)
        made = new UIItemSlot;
    else if (kind == 1) {
        // The skill slots' class joins the factory with the skill screens.
        UIWidget* widget = UISystem::createWidget("SkillSlot");
        made = dynamic_cast<UISlotBase*>(widget);
        if (!made)
            delete widget;
    }
    if (!made)
        return;
    slot = made;
    slot->setSlot(group, slotIndex);
    slot->setSlotDatabaseIndex(databaseIndex);
    slot->setFullDisplay(false);
    slot->setOnHotbar(true);
    // An item that is no longer carried has no inventory place to take a picture from, so it comes
    // from the item's database entry.
    if (kind == 0 && slotIndex == -1 && databaseIndex != -1 && gDatabase)
        if (DatabaseEntry* entry = gDatabase->getEntry(databaseIndex))
            slot->setTexture(entry->getString("TextureName"));
    // Brought up to date before addedToHotbar is called; load passes false for added, so restoring
    // a saved place doesn't count as adding.
    slot->update(0.0f);
    if (added)
        slot->addedToHotbar();
}

void UIUseSlot::clear()
{
    if (!slot)
        return;
    // The player and the UI system are told before the delete, so that neither is left with a
    // pointer to the dead slot.
    if (PlayerClient* player = localPlayer())
        player->removeUseHint(slot);
    if (gUISystem) {
        gUISystem->clearDragWidget(this);
        gUISystem->forgetWidget(slot);
    }
    delete slot;
    slot = nullptr;
}

void UIUseSlot::store()
{
    PlayerClient* player = localPlayer();
    if (!player || !hasValidIndex())
        return;
    // An empty place stores the info as constructed, which overwrites whatever the player had
    // there.
    PlayerClient::UseSlotInfo info;
    if (slot) {
        slot->getSlotInfo(info.a, info.b, info.c);
        info.d = slot->getSlotDatabaseIndex();
    }
    player->setUseSlot(index, info);
}

void UIUseSlot::load()
{
    PlayerClient* player = localPlayer();
    if (!player)
        return;
    if (!hasValidIndex()) {
        clear();
        return;
    }
    const PlayerClient::UseSlotInfo info = player->getUseSlot(index);
    assign(info.a, info.b, info.c, info.d, false);
}

void UIUseSlot::clearAndStore()
{
    clear();
    store();
    playUseSlotSound();
}

void UIUseSlot::use()
{
    if (slot)
        slot->use();
}

void UIUseSlot::click(int button, bool down, int, int)
{
    if (!down)
        return;
    // Button 1 uses the content. Button 0 picks it up when no slot is being dragged, and otherwise
    // drops the dragged slot here.
    if (button == 1) {
        use();
        return;
    }
    if (button != 0 || !gUISystem)
        return;
    UIWidget* dragged = gUISystem->getDragWidget();
    UISlotBase* source = dynamic_cast<UISlotBase*>(dragged);
    UIUseSlot* sourceUseSlot = nullptr;
    // A dragged use slot stands for its inner slot; if it is empty, the source stays null and the
    // click counts as a pick-up.
    if (!source)
        if ((sourceUseSlot = dynamic_cast<UIUseSlot*>(dragged)))
            source = sourceUseSlot->slot;
    if (!source) {
        if (slot)
            gUISystem->setDragWidget(this);
        return;
    }
    int kind = 2, group = -1, slotIndex = -1;
    source->getSlotInfo(kind, group, slotIndex);
    const int databaseIndex = source->getSlotDatabaseIndex();
    // From here the source may be this use slot's own slot, which assign deletes.
    assign(kind, group, slotIndex, databaseIndex, true);
    gUISystem->clearDragWidget(nullptr);
    store();
    // Dropping from another use slot moves the content, so the old place is emptied and stored as
    // well. Dropped on itself, the place has just been rebuilt and must not be cleared.
    if (sourceUseSlot && sourceUseSlot != this) {
        sourceUseSlot->clear();
        sourceUseSlot->store();
    }
    playUseSlotSound();
}

void UIUseSlot::update(float seconds)
{
    if (!slot)
        return;
    if (slot->findContent()) {
        slot->update(seconds);
        return;
    }
    // Content that can't be found is cleared inside the inner slot, which itself stays, and the
    // changed numbers are stored.
    slot->clearSlot();
    store();
}

void UIUseSlot::draw()
{
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const Vector2 q = p + size;
    if (slot) {
        // The inner slot borrows this widget's place, size and hot key for one draw and gets its
        // own back afterwards. The menu is taken off because p is already a screen position.
        const Vector2 oldPosition = slot->getPosition();
        const Vector2 oldSize = slot->getSize();
        UIMenu* oldMenu = slot->getMenu();
        const int oldHotKey = slot->getHotKey();
        const bool oldShowHotKey = slot->getShowHotKey();
        slot->setPosition(p);
        slot->setSize(size);
        slot->setMenu(nullptr);
        slot->setHotKey(hotKey);
        slot->setShowHotKey(showHotKey);
        slot->draw();
        slot->setPosition(oldPosition);
        slot->setSize(oldSize);
        slot->setMenu(oldMenu);
        slot->setHotKey(oldHotKey);
        slot->setShowHotKey(oldShowHotKey);
        // Drawn after the slot so that the red lies over the picture of an item that has run out.
        if (ranOut(slot))
            if (ResourceHandle* white = gGraphicsSystem->getStandardResource(0))
                gGraphicsSystem->drawImage(*white, p.x, p.y, q.x, q.y, Color(kColorRed), 0.5f, true, false, false,
                                           false);
        return;
    }
    if (ResourceHandle* black = gGraphicsSystem->getStandardResource(1))
        gGraphicsSystem->drawImage(*black, p.x, p.y, q.x, q.y, Color(kColorWhite), 1.0f, true, false, false, false);
    drawHotKey();
}

bool UIUseSlot::getHighlightInfo(int x, int y, String& text, String& secondText)
{
    if (!slot) {
        text = "$$PutSkillsOrItemsHere$$";
        return true;
    }
    if (ranOut(slot))
        text += "^c001$$RanOutOfThisItem$$^c145";
    slot->getHighlightInfo(x, y, text, secondText);
    text += "\n\n$$ToRemoveFromSlotPressDelete$$";
    return true;
}

void UIUseSlot::dropOnWorld()
{
    // The drag ends even if the place is empty; without a game client the content is used on no
    // entity.
    if (slot)
        slot->useOn(gGameClient ? gGameClient->getEntityUnderMouse() : nullptr);
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
}

bool UIUseSlot::dropOn(UIWidget* target)
{
    // A refused drop returns before the drag is cleared, so the player still holds the slot and
    // can try elsewhere.
    if (!slot || !slot->dropOn(target))
        return false;
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
    return true;
}

bool UIUseSlot::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("index") == 0) {
        // The range isn't tested here but by hasValidIndex, when the place is loaded or stored.
        index = parser.getInt(false);
        return false;
    }
    return UIWidget::parseParm(key, parser);
}
