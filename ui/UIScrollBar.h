// A track between two arrows with a bar whose length shows the visible share
// of a range of items. It scrolls nothing itself: its owner tells it the item
// count and how many fit, and reads back the first visible item.
#pragma once

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/UIWidget.h"

enum class ScrollBarPart : int { None = 0, BackArrow = 1, ForwardArrow = 2, PageBack = 3, PageForward = 4, Bar = 5 };

class UIScrollBar : public UIWidget {
public:
    static constexpr float kFirstRepeat = 0.25f;
    static constexpr float kOtherRepeat = 0.05f;

    UIScrollBar();
    UIScrollBar(const UIScrollBar&) = delete;
    UIScrollBar& operator=(const UIScrollBar&) = delete;
    ~UIScrollBar() override;

    void draw() override;
    void update(float seconds) override;
    bool repeatClick(int button, bool down) override;
    void click(int button, bool down, int x, int y) override;
    bool isVisible() const override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void setRange(int count, int visible);
    // The first visible item; the widget's place is UIWidget::getPosition.
    int getPosition() const { return firstVisible; }
    void setPosition(int index);
    void scroll(int delta) { setPosition(firstVisible + delta); }
    void scrollToEnd() { setPosition(itemCount - 1); }
    // Along the right edge (vertical) or the bottom edge (horizontal) of a
    // rectangle in the menu's frame.
    void placeAlongside(const Vector2& where, const Vector2& extent);
    void dragBar(float delta, bool moveAnchor);
    bool isNeeded() const { return !(hideIfNotNeeded && allVisible); }
    ScrollBarPart hitTest(int x, int y) const;
    void stepPart(ScrollBarPart part);

    void setHideIfNotNeeded(bool value) { hideIfNotNeeded = value; }
    void setVertical(bool value) { vertical = value; }
    bool isVertical() const { return vertical; }
    int getItemCount() const { return itemCount; }
    int getVisibleCount() const { return visibleCount; }
    float getBarPosition() const { return barPosition; }
    float getBarLength() const { return barLength; }
    float getPixelsPerItem() const { return pixelsPerItem; }
    const Vector2& getDragAnchor() const { return dragAnchor; }
    ScrollBarPart getPressedPart() const { return pressedPart; }

private:
    float axisStart() const;
    float axisLength() const { return vertical ? size.y : size.x; }
    float arrowLength() const { return vertical ? arrowHeight : arrowWidth; }

    ResourceHandle upImage;
    ResourceHandle downImage;
    ResourceHandle leftImage;
    ResourceHandle rightImage;
    ResourceHandle backgroundImage;
    ResourceHandle barImage;
    ResourceHandle backgroundHorizImage;
    ResourceHandle barHorizImage;
    float trackStart = 0.0f;
    float maxBarStart = 0.0f;
    float barPosition = 0.0f;
    int firstVisible = 0;
    float barLength = 0.0f;
    float arrowWidth = 0.0f;
    float arrowHeight = 0.0f;
    Vector2 dragAnchor;
    int itemCount = 0;
    int visibleCount = 0;
    float pixelsPerItem = 0.0f;
    bool hideIfNotNeeded = false;
    bool allVisible = true;
    bool vertical = true;
    ScrollBarPart pressedPart = ScrollBarPart::None;
    // Seconds to the next repeated step; below 0 while no part is held.
    float repeatTimer = -1.0f;
};
