// One trait of a covenant as an icon, with the trait's name and description as
// its tooltip. Made by the relations menu for each covenant's two trait slots;
// menu files have no keyword for it.
#pragma once

#include "ui/UIWidget.h"

class CovenantTrait;

class UICovenantTraitIcon : public UIWidget {
public:
    explicit UICovenantTraitIcon(int slot = -1) : traitSlot(slot) {}

    void update(float seconds) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;

    // Null unless the widget's covenant is a client covenant with a trait in the slot.
    CovenantTrait* getTrait() const;
    int getTraitSlot() const { return traitSlot; }
    void setTraitSlot(int slot) { traitSlot = slot; }

private:
    int traitSlot = -1;
};
