// One place of the hot bar: it holds a private item or skill slot built from
// the local player's use-slot record, and draws, uses and explains it in its
// own place. Filling it changes only the record; using it uses the held slot.
#pragma once

#include "client/screens/UISlotBase.h"

class UIUseSlot : public UIWidget {
public:
    UIUseSlot();
    // The widget part and the index; the clone builds its own slot from the record.
    UIUseSlot(const UIUseSlot& other);
    UIUseSlot& operator=(const UIUseSlot&) = delete;

    ~UIUseSlot() override;
    void draw() override;
    void update(float seconds) override;
    void use() override;
    void click(int button, bool down, int x, int y) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    void playerChanged() override { load(); }
    void finishSetup() override { load(); }
    void dropOnWorld() override;
    bool parseParm(const String& key, TokenParser& parser) override;
    bool dropOn(UIWidget* target) override;

    void assign(int kind, int group, int index, int databaseIndex, bool added);
    void clear();
    void store();
    void load();
    void clearAndStore();

    UISlotBase* getSlot() const { return slot; }
    int getIndex() const { return index; }
    void setIndex(int value) { index = value; }

private:
    // Reports once a record index the player cannot hold.
    bool hasValidIndex();

    UISlotBase* slot = nullptr;
    int index = -1;
    bool indexReported = false;
};
