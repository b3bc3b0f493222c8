// One skill of the local player on a skill-tree screen or the hot bar: its
// picture, level, the points the next level costs, the reuse time and the box
// joining linked skills. A full-display slot places itself at the skill's
// place in its tree. A right click uses the skill, a left click drags it (or,
// in the skill-raising mode, asks the server to raise it). The two buttons
// raise and lower the skill of their parent slot; the recruit slot shows one
// skill of the recruit the player talks to.
#pragma once

#include "client/screens/UISlotBase.h"

class SkillClient;
class SkillDefinition;

class UISkillSlot : public UISlotBase {
public:
    UISkillSlot();
    UISkillSlot(const UISkillSlot&) = default;
    UISkillSlot& operator=(const UISkillSlot&) = delete;

    ~UISkillSlot() override = default;
    void draw() override;
    void update(float seconds) override;
    void use() override;
    void click(int button, bool down, int x, int y) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool isVisible() const override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void getSlotInfo(int& kind, int& group, int& index) override;
    void setSlot(int group, int index) override;
    void clearSlot() override { setSlot(-1, -1); }
    int getSlotDatabaseIndex() override { return -1; }
    void setSlotDatabaseIndex(int) override {}
    bool findContent() override { return true; }
    void addedToHotbar() override;

    bool hasPoints() const;
    void findSkill();
    Vector2 getTreePosition(const SkillClient* of) const;
    void updateReady();
    void drawLinkBox(const SkillClient* first, const SkillClient* second);

    int getSkillTree() const { return skillTree; }
    int getSkillIndex() const { return skillIndex; }
    SkillClient* getSkill() const { return skill; }
    int getLevel() const { return level; }
    bool getCanPickup() const { return canPickup; }
    int getMinPointsToShow() const { return minPointsToShow; }
    int getMaxPointsToShow() const { return maxPointsToShow; }
    bool getIconOnly() const { return iconOnly; }
    bool getHideNumbers() const { return hideNumbers; }
    bool getManaHint() const { return manaHint; }

private:
    int skillTree = -1;
    int skillIndex = -1;
    SkillClient* skill = nullptr;
    int level = -1;
    bool canPickup = true;
    int minPointsToShow = -1;
    int maxPointsToShow = -1;
    bool iconOnly = false;
    bool hideNumbers = false;
    bool manaHint = false;
    ResourceHandle cooldownImage;
    ResourceHandle outlineImage;
};

// Raises the parent skill slot's skill by a point while the points cover it.
class UISkillSlotIncrease : public UIWidget {
public:
    UISkillSlotIncrease() { canClick = true; }
    void draw() override;
    void click(int button, bool down, int x, int y) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool canIncrease() const;
};

// Lowers the parent skill slot's skill while it stands above its starting level.
class UISkillSlotDecrease : public UIWidget {
public:
    UISkillSlotDecrease() { canClick = true; }
    void draw() override;
    void click(int button, bool down, int x, int y) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool canDecrease() const;
};

// One skill of the selected recruit's list, with the recruit's level in it.
class UISkillSlotRecruit : public UIWidget {
public:
    UISkillSlotRecruit();
    UISkillSlotRecruit(const UISkillSlotRecruit&) = default;
    UISkillSlotRecruit& operator=(const UISkillSlotRecruit&) = delete;

    void draw() override;
    void update(float seconds) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    int getSkillNumber() const { return skillNumber; }
    const SkillDefinition* getDefinition() const { return definition; }
    int getLevel() const { return level; }

private:
    int skillNumber = -1;
    SkillDefinition* definition = nullptr;
    int level = -1;
    ResourceHandle outlineImage;
};
