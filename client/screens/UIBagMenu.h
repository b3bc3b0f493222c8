// A container bag opened beside the inventory: the menu takes the layout of
// the template that fits the bag's capacity, points its item slots at the
// bag, hides the places past the capacity, lines up on the side stack and
// closes itself once the bag item is gone.
#pragma once

#include "ui/UIMenu.h"

class UIBagMenu : public UIMenu {
public:
    ~UIBagMenu() override = default;
    void update(float seconds) override;
    void specificProcessShow(bool first) override;
    void specificProcessHide() override;
    void parseParm(const String& key, TokenParser& parser) override;

    // The "Size" of the bag item that holds the group; 0 without one or a local player.
    int getCapacity() const;
    String getTemplateName(int capacity) const;
    void applyTemplate(int capacity);
    void setGroup(int value);
    int getGroup() const { return group; }
    const String& getCurrentTemplate() const { return currentTemplate; }

private:
    int group = 0;
    Array<int> templateCapacities;
    Array<String> templateNames;
    String currentTemplate;
};
