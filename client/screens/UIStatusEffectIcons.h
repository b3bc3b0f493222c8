// A row of up to ten small pictures, one per status effect on the widget's
// entity, with the effect's name and description as the tooltip of each; or
// only the monster enhancements of a champion. The effects are read from the
// entity at every draw and tooltip; the widget sends nothing.
#pragma once

#include "engine/objects/SimpleData.h"
#include "engine/resources/Resource.h"
#include "ui/UIWidget.h"

class StatusEffectClient;

// One icon place: the effect shown and its picture.
class StatusEffectData : public SimpleData {
public:
    StatusEffectData() = default;
    StatusEffectData(const StatusEffectData&) = default;
    StatusEffectData& operator=(const StatusEffectData&) = default;
    ~StatusEffectData() override = default;

    // The entry's "TextureName"; null releases the picture.
    void readDefinition(DatabaseEntry* entry) override;

    // Null clears the record; the picture is asked for only when the effect's entry differs.
    void set(StatusEffectClient* shown);
    void clear();

    StatusEffectClient* getEffect() const { return effect; }
    const ResourceHandle& getIcon() const { return icon; }

private:
    StatusEffectClient* effect = nullptr;
    ResourceHandle icon;
};

class UIStatusEffectIcons : public UIWidget {
public:
    static constexpr int kMaxIcons = 10;

    UIStatusEffectIcons() = default;
    UIStatusEffectIcons(const UIStatusEffectIcons&) = default;
    UIStatusEffectIcons& operator=(const UIStatusEffectIcons&) = default;
    ~UIStatusEffectIcons() override = default;

    void draw() override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    // The records from the entity's effects, as every draw and tooltip begins.
    void refresh() override;
    int getCount() const { return count; }
    const StatusEffectData& getRecord(int i) const { return records[i]; }

    static void registerWidgetClass();

private:
    int count = 0;
    StatusEffectData records[kMaxIcons];
    Vector2 offset = Vector2(18.0f, 0.0f);
    Vector2 iconSize = Vector2(16.0f, 16.0f);
    bool enhancementsOnly = false;
};
