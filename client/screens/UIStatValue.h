// One game statistic on screen, read afresh at every draw and tooltip: as the
// widget's text (UIStatValue), as a bar filled in proportion to its maximum
// (UIStatBar) or as a marker moved along a line (UIStatWidget). A statistic is
// a block (StatType), an index in it and an optional index of its maximum.
// None of them sends anything.
#pragma once

#include "engine/core/EnumNames.h"
#include "ui/UIWidget.h"

enum StatConversionType : int32_t {
    kConversionNone,
    kConversionMoney,
    kConversionMoneyShort,
    kConversionCovenantMoney,
    kConversionFloat,
    kConversionTimeInTwoStats,
    kConversionMonsterType,
    kConversionMonsterTypeAtPlayerLevel,
    kConversionPercent,
    kConversionLevel,
    kConversionLargeNumber,
    kConversionCount
};

// The "StatConversionType" table, filled once before any menu is read.
const EnumNames<StatConversionType>& statConversionTypeNames();

class UIStatValue : public UIWidget {
public:
    // No block at all: every value reads 0.
    static constexpr int kNoStatType = 9;

    UIStatValue() = default;
    UIStatValue(const UIStatValue&) = default;
    UIStatValue& operator=(const UIStatValue&) = default;
    ~UIStatValue() override = default;

    void draw() override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool parseParm(const String& key, TokenParser& parser) override;
    bool isStatMaxed() const override;

    // The block by name, the stat and its maximum looked up in the table the
    // block's names come from; an empty maximum is none.
    void setStat(const String& typeName, const String& statName, const String& maxName);

    int getStatValue(int offset) const;
    int getMaxValue() const;
    String getValueText(bool forTooltip) const;
    String getConvertedValueText() const;
    // The five attributes of the local player (Normal, Strength .. Spirit).
    int getBaseAttribute() const;
    int getPassiveSkillBonus() const;
    bool isIncreased() const;
    bool isDecreased() const;
    bool isBaseAttributeMaxed() const;
    String getBaseAttributeText(bool withMaxedMark) const;

    int getStatType() const { return statType; }
    int getStatIndex() const { return statIndex; }
    int getMaxStatIndex() const { return maxStatIndex; }
    const String& getStatName() const { return statName; }
    int getConversionType() const { return conversionType; }

protected:
    // The value of (type, index) for the widget's entity type; 0 when anything is missing.
    int lookUp(int type, int index) const;
    // The attribute operations hold only for these.
    bool isPlayerAttribute() const;
    // The long tooltip's texts (UIStatTooltip.cpp).
    bool buildAttributeText(String& text) const;
    void appendNextSkillSection(int attribute, String& text) const;

    String statName;
    String divider;
    bool showName = false;
    bool showStringValue = false;
    int statType = kNoStatType;
    int statIndex = -1;
    int maxStatIndex = -1;
    int statCovenantIndex = -1;
    int conversionType = kConversionNone;
    bool showStat = true;
    int maxedColor = 0;
    int increasedColor = 0;
    int decreasedColor = 0;
};

class UIStatBar : public UIStatValue {
public:
    UIStatBar() = default;
    UIStatBar(const UIStatBar&) = default;
    UIStatBar& operator=(const UIStatBar&) = default;

    void draw() override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void setVertical(bool value) { vertical = value; }
    void setReversed(bool value) { reversed = value; }

private:
    bool vertical = false;
    bool reversed = false;
};

class UIStatWidget : public UIStatValue {
public:
    UIStatWidget() = default;
    UIStatWidget(const UIStatWidget&) = default;
    UIStatWidget& operator=(const UIStatWidget&) = default;

    void draw() override;
    void update(float seconds) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    // Where along its line the value puts the marker, 0 to 1.
    float getFraction() const;

private:
    bool statControlsPosition = false;
    Vector2 startPosition;
    Vector2 endPosition;
    float statMultiplier = 0.0f;
    bool statWraps = false;
    bool hasDontDrawValue = false;
    int dontDrawValue = 0;
};

// "StatValue", "StatBar" and "StatWidget" join the widget factory.
void registerStatWidgets();
