// The interface's pop-up texts: the framed tooltip of whatever the mouse rests
// on, placed beside the area it explains, and while an Alt key is held (or
// toggled) the labels of the items lying on screen, pushed apart so they do
// not overlap; a left click on a label acts on its entity as a world click.
// The widget's own position, size and text are working storage: each box sets
// them to its text area and the base drawing draws the text.
#pragma once

#include "render/GraphicsSystem.h"
#include "ui/UIWidget.h"

class EntityClient;

class UIHelp : public UIWidget {
public:
    UIHelp();
    UIHelp(const UIHelp&) = default;
    UIHelp& operator=(const UIHelp&) = delete;

    ~UIHelp() override = default;
    void draw() override;
    void update(float seconds) override;
    bool mouseButton(int button, bool down, int x, int y) override;
    bool parseParm(const String& key, TokenParser& parser) override;
    EntityBase* getLabelEntity() const override;

    bool isShowingItems() const;
    void drawPopup(const String& popupText, const String& secondText, const Vector2& areaPosition,
                   const Vector2& areaSize, float backgroundAlpha, bool avoidOverlap, bool dimUnderMouse);
    // Sets the widget's position to the text origin and its size to textSize.
    void placeBox(const Vector2& areaPosition, const Vector2& areaSize, const Vector2& textSize, bool avoidOverlap);
    // Moves q straight up or down to the nearer place free of the boxes placed so far.
    void findFreeSpot(const Vector2& boxSize, Vector2& q, bool goingUp, bool goingDown) const;
    // Sets position and size to the text area of a second box beside the first one.
    void placeSecondBox(const Vector2& firstOrigin, const Vector2& firstSize, const Vector2& textSize);
    void drawFrame(const Vector2& origin, const Vector2& textSize, float backgroundAlpha, const Color& background);
    // The item labels' pass: placed in entity order, then their frames drawn
    // piece by piece for all of them at once (the boxes never overlap), then their texts.
    void drawLabels();
    // The label under the mouse: from the boxes the label pass laid out while they
    // still hold, else by placing every label again.
    EntityClient* findLabelEntity() const;
    // The full search, placing every label again in entity order.
    EntityClient* searchLabelEntity() const;
    // The last label pass's boxes hold: the same frame, the same labelled
    // entities at the same screen points, the same font and place.
    bool canReuseLabels() const;

    const Vector2& getBasePosition() const { return basePosition; }
    const Vector2& getBaseSize() const { return baseSize; }
    const Vector2& getBorder() const { return border; }
    bool getShowPopupHelp() const { return showPopupHelp; }
    bool getShowItemsHelp() const { return showItemsHelp; }
    bool getItemsShown() const { return itemsShown; }
    int countPlacedBoxes() const { return static_cast<int>(placedTopLeft.size()); }

private:
    // The labelled entities on screen in slot order, with their screen points.
    template <class Visit>
    void forEachLabel(Visit&& visit) const;
    static String labelText(const EntityClient& entity);
    Vector2 menuPosition() const;
    // The background and the eight frame pieces, in drawing order, each with its rectangles.
    struct FrameRects {
        Array<GraphicsSystem::ImageRect> pieces[9];
        void clear();
    };
    void addFrame(FrameRects& out, const Vector2& origin, const Vector2& textSize, const Color& background) const;
    void drawFrameRects(const FrameRects& frames, float backgroundAlpha);
    // The dim background while the mouse is inside the frame.
    bool isMouseInFrame(const Vector2& origin, const Vector2& textSize) const;
    // findFreeSpot over the placed boxes whose columns meet the box's: a box
    // moves only up or down, so no other can ever meet it.
    void searchFreeSpot(const Vector2& boxSize, Vector2& q, bool goingUp, bool goingDown) const;
    // The text origin of a box; with avoidOverlap the box joins the placed ones.
    Vector2 boxOrigin(const Vector2& areaPosition, const Vector2& areaSize, const Vector2& textSize,
                      bool avoidOverlap) const;

    Vector2 basePosition;
    Vector2 baseSize;
    Vector2 border{5.0f, 5.0f};
    Vector2 gap{20.0f, 20.0f};
    ResourceHandle borderUpperLeft;
    ResourceHandle borderTop;
    ResourceHandle borderUpperRight;
    ResourceHandle borderRight;
    ResourceHandle borderLowerRight;
    ResourceHandle borderBottom;
    ResourceHandle borderLowerLeft;
    ResourceHandle borderLeft;
    // The label search runs from const queries; both passes rebuild them.
    mutable Array<Vector2> placedTopLeft;
    mutable Array<Vector2> placedBottomRight;
    // The placed boxes whose columns meet the searched one: their top and bottom.
    mutable Array<Vector2> columnSpans;
    // Kept between frames so the label pass allocates once.
    struct Label {
        String text;
        Vector2 origin;
        Vector2 size;
    };
    Array<Label> labels;
    FrameRects frameRects;
    // What the last label pass laid out, one row per labelled entity on screen
    // (an empty label has no box), and what those boxes were worked out from.
    struct LaidOutLabel {
        EntityClient* entity = nullptr;
        Vector2 point;
        Vector2 frameMin, frameMax;
        bool boxed = false;
    };
    Array<LaidOutLabel> laidOut;
    bool laidOutKept = false;
    int laidOutFrame = 0;
    int laidOutFont = -1;
    Vector2 laidOutMenuPosition;
    bool itemsShown = true;
    bool showPopupHelp = true;
    bool showItemsHelp = true;
};
