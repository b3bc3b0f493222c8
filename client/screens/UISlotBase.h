// The base of the slots that hold an item or a skill: code that does not know
// a slot's class reads what it holds, points another slot at the same thing
// and uses it on a target through these operations. Slots take their clicks
// themselves (click button 6 is no mouse button).
#pragma once

#include "ui/UIWidget.h"

class EntityClient;

class UISlotBase : public UIWidget {
public:
    UISlotBase();

    // The entity under the mouse, then the drag ends.
    void dropOnWorld() override;

    // kind 0 item, 1 skill; group and index of what the slot shows.
    virtual void getSlotInfo(int& kind, int& group, int& index) = 0;
    virtual void setSlot(int group, int index) = 0;
    virtual void clearSlot() = 0;
    virtual int getSlotDatabaseIndex() = 0;
    virtual void setSlotDatabaseIndex(int databaseIndex) = 0;
    // Whether what the slot stands for is still there, moving the slot to it.
    virtual bool findContent() = 0;
    virtual bool useOn(EntityClient*) { return false; }
    virtual void addedToHotbar() {}

    // A slot drawn at the mouse as the drag image is always drawn short.
    bool isFullDisplay() const { return fullDisplay && !isDragImage; }
    void setFullDisplay(bool value) { fullDisplay = value; }
    bool isOnHotbar() const { return onHotbar; }
    void setOnHotbar(bool value) { onHotbar = value; }
    bool isReady() const { return ready; }
    // The whole seconds still to wait, at most the int range.
    static int ceilingSeconds(float remaining);

protected:
    bool fullDisplay = true;
    bool onHotbar = false;
    bool ready = true;
};
