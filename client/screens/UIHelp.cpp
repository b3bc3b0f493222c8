/*
 * Draws two kinds of framed text: labels over entities in the world and the pop-up for whatever is
 * hovered. Both compute a place with boxOrigin(), then lend this widget's own position, size and
 * text to UIWidget::draw(), which does the writing. Drawing the labels also records where each one
 * landed, and mouse lookups in the same frame use that record while it still matches the world.
 * Otherwise the lookup repeats the layout, which must visit entities in the same order to arrive
 * at the same boxes.
 */
#include "client/screens/UIHelp.h"

#include <cmath>

#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/core/ColorType.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

// Boxes are laid out in a fixed space of 640 by 480. Centred frames are kept between the left and
// right limits, and kScreenMiddle is half the height.
constexpr float kLeftLimit = 5.0f;
constexpr float kRightLimit = 635.0f;
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
constexpr float kScreenMiddle = 240.0f;
constexpr int kLeftAlt = 56;
constexpr int kRightAlt = 184;
// The area starts at the entity's projected point, so a label is centred 16 units to the right of
// that point.
const Vector2 kLabelArea(32.0f, 32.0f);
constexpr float kLabelAlpha = 0.75f;

bool altKey(bool pressedThisFrame)
{
    return gInputSystem && (gInputSystem->isKeyDown(kLeftAlt, pressedThisFrame) ||
                            gInputSystem->isKeyDown(kRightAlt, pressedThisFrame));
}

Vector2 textSizeOf(const ResourceHandle& font, const String& value)
{
    return gGraphicsSystem ? gGraphicsSystem->getTextSize(font, value) : Vector2();
}

} // namespace

UIHelp::UIHelp()
{
    blocksWorldHighlight = false;
    // The table holds references, so each request fills the member handle itself.
    const struct {
        const char* name;
        ResourceHandle& handle;
    } pieces[] = {
        {"Textures/helpBorderUpperLeft.tga", borderUpperLeft},   {"Textures/helpBorderTop.tga", borderTop},
        {"Textures/helpBorderUpperRight.tga", borderUpperRight}, {"Textures/helpBorderRight.tga", borderRight},
        {"Textures/helpBorderLowerRight.tga", borderLowerRight}, {"Textures/helpBorderBottom.tga", borderBottom},
        {"Textures/helpBorderLowerLeft.tga", borderLowerLeft},   {"Textures/helpBorderLeft.tga", borderLeft},
    };
    if (gShaderSystem)
        for (const auto& piece : pieces)
            gShaderSystem->requestShader(piece.name, piece.handle, kShaderKindInterface);
}

bool UIHelp::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    if (is("basePosition"))
        basePosition = readPair(parser);
    else if (is("baseSize"))
        baseSize = readPair(parser);
    else if (is("showPopupHelp"))
        showPopupHelp = parser.getBool(false);
    else if (is("showItemsHelp"))
        showItemsHelp = parser.getBool(false);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

// ---------------------------------------------------------------- the item labels

bool UIHelp::isShowingItems() const
{
    if (!showItemsHelp)
        return false;
    // Without the toggle option the labels last as long as Alt is held, and the full-screen check
    // below does not apply.
    if (!gUISystem || !gUISystem->isUseShowItemsToggle())
        return altKey(false);
    // This hides the labels without touching itemsShown, so they return when the full-screen menu
    // closes.
    if (gUISystem->isFullScreenMenuShowing())
        return false;
    return itemsShown;
}

void UIHelp::update(float)
{
    // The test asks for a press in this frame. Testing for a held key would flip the state on
    // every update while Alt stays down.
    if (gUISystem && gUISystem->isUseShowItemsToggle() && altKey(true))
        itemsShown = !itemsShown;
}

template <class Visit>
void UIHelp::forEachLabel(Visit&& visit) const
{
    // Visits the hoverable entities on screen in slot order, and a visitor returns true to stop
    // the walk. Layout, lookup and the reuse check all go through here, which is what lets them be
    // compared row by row.
    if (!gGameClient || !gClientSystem)
        return;
    for (int i = 0; i < GameClient::kEntitySlots; ++i) {
        EntityClient* entity = gGameClient->getEntity(i);
        if (!entity || !entity->isHoverable(true, false) || !entity->getPosition().valid)
            continue;
        const Vector2 p = gClientSystem->worldToScreen(entity->getPosition(), true);
        // Stating the valid range and negating it also rejects NaN coordinates, since every
        // comparison with NaN is false. An x of 0 is accepted and 640 is not.
        if (!(p.x >= 0.0f && p.x < kScreenWidth && p.y >= 0.0f && p.y < kScreenHeight))
            continue;
        if (visit(entity, p))
            return;
    }
}

// Labels carry no click hints: a screen full of them reads as names.
String UIHelp::labelText(const EntityClient& entity) { return entity.getHoverText(true, true, true); }

EntityClient* UIHelp::findLabelEntity() const
{
    if (!isShowingItems())
        return nullptr;
    // The reuse check must come first: it matches each kept entity pointer with an entity present
    // now, so a pointer from an older layout is never returned.
    if (!canReuseLabels())
        return searchLabelEntity();
    int mx = 0, my = 0;
    getMousePosition(mx, my);
    const Vector2 mouse(static_cast<float>(mx), static_cast<float>(my));
    // An entity without label text has a row but no box, and is skipped here.
    for (const LaidOutLabel& label : laidOut)
        if (label.boxed && mouse.x >= label.frameMin.x && mouse.x <= label.frameMax.x && mouse.y >= label.frameMin.y &&
            mouse.y <= label.frameMax.y)
            return label.entity;
    return nullptr;
}

EntityClient* UIHelp::searchLabelEntity() const
{
    if (!isShowingItems())
        return nullptr;
    // Placement depends on the boxes placed before it, so the layout starts from an empty list,
    // just as drawLabels() does.
    placedTopLeft.clear();
    placedBottomRight.clear();
    int mx = 0, my = 0;
    getMousePosition(mx, my);
    const Vector2 mouse(static_cast<float>(mx), static_cast<float>(my));
    EntityClient* found = nullptr;
    // This is the offset that getScreenPosition() adds to the widget's own position. Adding it to
    // a box's origin gives screen coordinates, which is what the mouse is compared with.
    const Vector2 menuOffset = getScreenPosition() - position;
    forEachLabel([&](EntityClient* entity, const Vector2& p) {
        String label = labelText(*entity);
        if (label.empty())
            return false;
        // Label text may hold a backslash followed by n as two characters. They become a real line
        // break before measuring, because the line count changes the box's height.
        label.replaceAll("\\n", "\n");
        const Vector2 t = textSizeOf(font, label);
        const Vector2 origin = boxOrigin(p, kLabelArea, t, true) + menuOffset;
        const Vector2 a = origin - border;
        const Vector2 b = origin + t + border;
        if (mouse.x >= a.x && mouse.x <= b.x && mouse.y >= a.y && mouse.y <= b.y) {
            found = entity;
            // Stopping here is enough, since later labels are placed around earlier ones and do
            // not move them.
            return true;
        }
        return false;
    });
    return found;
}

Vector2 UIHelp::menuPosition() const { return menu ? menu->getPosition() : Vector2(); }

bool UIHelp::canReuseLabels() const
{
    // Within a frame an entity's label text changes only with its records, which
    // arrive before the frame is drawn; places and the set of labels are compared.
    if (!laidOutKept || !gGraphicsSystem || gGraphicsSystem->getFrameNumber() != laidOutFrame)
        return false;
    // A different font changes the box sizes and a moved menu shifts them all, though the entities
    // and their points stay the same.
    if (font.getIndex() != laidOutFont || menuPosition() != laidOutMenuPosition)
        return false;
    // Rows are compared in visiting order. With three kept rows, a fourth entity fails the size
    // test inside the walk, and a missing one leaves row at 2, which the final comparison catches.
    size_t row = 0;
    bool same = true;
    forEachLabel([&](EntityClient* entity, const Vector2& p) {
        if (row >= laidOut.size() || laidOut[row].entity != entity || laidOut[row].point != p) {
            same = false;
            return true;
        }
        ++row;
        return false;
    });
    return same && row == laidOut.size();
}

EntityBase* UIHelp::getLabelEntity() const { return findLabelEntity(); }

bool UIHelp::mouseButton(int button, bool down, int, int)
{
    // Only the press of button 0 counts, and only while this widget is visible.
    if (button != 0 || !down || !isVisible())
        return false;
    PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    // The label search is skipped when there is no player to act on its result.
    EntityClient* entity = player ? findLabelEntity() : nullptr;
    if (!entity)
        return false;
    player->selectAndAct(entity, true, true);
    return true;
}

// ---------------------------------------------------------------- drawing

void UIHelp::draw()
{
    if (!gGraphicsSystem)
        return;
    // Labels come first so that the pop-up is drawn over them.
    if (isShowingItems())
        drawLabels();
    if (showPopupHelp && gUISystem) {
        String first, second;
        Vector2 areaPosition, areaSize;
        // This value stands unless getHoverInfo() changes it.
        float backgroundAlpha = 0.75f;
        gUISystem->getHoverInfo(first, second, areaPosition, areaSize, backgroundAlpha);
        drawPopup(first, second, areaPosition, areaSize, backgroundAlpha, false, false);
    }
}

void UIHelp::drawLabels()
{
    // Each label is drawn as this widget's text at its place; the widget's own stay as they were.
    const Vector2 ownPosition = position, ownSize = size;
    const String ownText = text;
    placedTopLeft.clear();
    placedBottomRight.clear();
    labels.clear();
    frameRects.clear();
    laidOut.clear();
    // Taken before the loop below starts to change position.
    const Vector2 menuOffset = getScreenPosition() - position;
    forEachLabel([this, &menuOffset](EntityClient* entity, const Vector2& p) {
        // The row is added before the text is checked, because canReuseLabels() counts entities
        // with empty labels too.
        LaidOutLabel& laid = laidOut.emplace_back();
        laid.entity = entity;
        laid.point = p;
        const String label = labelText(*entity);
        if (label.empty())
            return false;
        setText(label);
        const Vector2 t = textSizeOf(font, text);
        const Vector2 origin = boxOrigin(p, kLabelArea, t, true) + menuOffset;
        // The label under the mouse gets a dark grey background in place of black.
        addFrame(frameRects, origin, t, isMouseInFrame(origin, t) ? Color(0.2f, 0.2f, 0.2f) : Color(kColorBlack));
        labels.push_back(Label{text, origin, t});
        // The kept rectangle includes the border, so a click on the frame counts as a click on the
        // label.
        laid.frameMin = origin - border;
        laid.frameMax = origin + t + border;
        laid.boxed = true;
        return false;
    });
    // From here on the layout may be reused. The frame number, font and menu position stored with
    // it are what canReuseLabels() checks.
    laidOutKept = gGraphicsSystem != nullptr;
    laidOutFrame = gGraphicsSystem ? gGraphicsSystem->getFrameNumber() : 0;
    laidOutFont = font.getIndex();
    laidOutMenuPosition = menuPosition();
    // All frames are drawn before any text, so no frame can cover the text of another label.
    drawFrameRects(frameRects, kLabelAlpha);
    for (const Label& label : labels) {
        // The origin is in screen coordinates, and the offset is taken off because
        // getScreenPosition() adds it back.
        position = label.origin - menuOffset;
        size = label.size;
        text = label.text;
        UIWidget::draw();
    }
    position = ownPosition;
    size = ownSize;
    text = ownText;
}

void UIHelp::drawPopup(const String& popupText, const String& secondText, const Vector2& areaPosition,
                       const Vector2& areaSize, float backgroundAlpha, bool avoidOverlap, bool dimUnderMouse)
{
    if (popupText.empty() || !gGraphicsSystem)
        return;
    setText(popupText);
    placeBox(areaPosition, areaSize, textSizeOf(font, text), avoidOverlap);
    // Both values are copied because placing the second box overwrites position and size, while
    // that box is placed relative to the first.
    const Vector2 p = getScreenPosition();
    const Vector2 s = size;
    const bool dim = dimUnderMouse && isMouseInFrame(p, s);
    drawFrame(p, s, backgroundAlpha, dim ? Color(0.2f, 0.2f, 0.2f) : Color(kColorBlack));
    UIWidget::draw();
    if (secondText.empty())
        return;
    String second(secondText);
    // Line breaks are expanded in a copy, so that the second box is measured with its real number
    // of lines.
    second.replaceAll("\\n", "\n");
    placeSecondBox(p, s, textSizeOf(font, second));
    setText(secondText);
    drawFrame(getScreenPosition(), size, backgroundAlpha, Color(kColorBlack));
    UIWidget::draw();
}

bool UIHelp::isMouseInFrame(const Vector2& p, const Vector2& s) const
{
    // p and s describe the text alone. The test widens them by the border on each side and counts
    // the edges as inside.
    int mx = 0, my = 0;
    getMousePosition(mx, my);
    const auto fx = static_cast<float>(mx);
    const auto fy = static_cast<float>(my);
    return p.x - border.x <= fx && fx <= p.x + s.x + border.x && p.y - border.y <= fy && fy <= p.y + s.y + border.y;
}

Vector2 UIHelp::boxOrigin(const Vector2& areaPosition, const Vector2& areaSize, const Vector2& t,
                          bool avoidOverlap) const
{
    const Vector2& a = areaPosition;
    const Vector2& z = areaSize;
    // w and h are the outer size, with the border on both sides: text 100 wide with a border of 8
    // makes w 116.
    const float w = 2.0f * border.x + t.x;
    const float h = 2.0f * border.y + t.y;
    // An area of zero size means there is nothing to sit beside, so the box goes to basePosition.
    // It moves left only if it would pass the right limit: with w 116, an x of 600 becomes 635 -
    // 116 = 519.
    if (z.x == 0.0f && z.y == 0.0f) {
        float x = basePosition.x;
        if (x + w > kRightLimit)
            x = kRightLimit - w;
        return Vector2(x, basePosition.y);
    }
    bool centred = true;
    float x = 0.0f;
    // The first choice is above the area, the second below it. For an area at y 10 and 32 high,
    // with h 40 and a gap of 4, above gives -34, so the box goes to 10 + 32 + 4 = 46.
    float y = a.y - (h + gap.y);
    if (y < 0.0f) {
        y = a.y + z.y + gap.y;
        if (!(y + h < kScreenHeight)) {
            // With no room above or below, the box is centred on the screen's height and put to
            // the left of the area, or to the right if the left is too narrow. If neither side
            // fits, centred stays true and x is worked out again below.
            y = kScreenMiddle - h / 2.0f;
            x = a.x - (w + gap.x);
            if (x >= 0.0f)
                centred = false;
            else {
                x = a.x + z.x + gap.x;
                centred = !(x + w < kScreenWidth);
            }
        }
    }
    if (centred) {
        x = a.x + z.x / 2.0f - w / 2.0f;
        if (x + w > kRightLimit)
            x = kRightLimit - w;
        // The left limit is applied last, so a box too wide for both limits starts at 5 and runs
        // over on the right.
        if (x < kLeftLimit)
            x = kLeftLimit;
    }
    Vector2 topLeft(x, y);
    if (avoidOverlap) {
        const Vector2 outer(w, h);
        findFreeSpot(outer, topLeft, false, false);
        // The outer rectangle is stored after it was moved, so that later boxes avoid the place
        // where this one really is.
        placedTopLeft.push_back(topLeft);
        placedBottomRight.push_back(topLeft + outer);
    }
    // Callers get the origin of the text, which lies one border inside the outer corner.
    return topLeft + border;
}

void UIHelp::placeBox(const Vector2& areaPosition, const Vector2& areaSize, const Vector2& textSize, bool avoidOverlap)
{
    position = boxOrigin(areaPosition, areaSize, textSize, avoidOverlap);
    size = textSize;
}

void UIHelp::findFreeSpot(const Vector2& s, Vector2& q, bool goingUp, bool goingDown) const
{
    // The search moves a box only up or down, so boxes that share no column with it can be dropped
    // once, before it starts. Each span keeps a top in x and a bottom in y.
    columnSpans.clear();
    for (size_t i = 0; i < placedTopLeft.size(); ++i)
        if (!(q.x > placedBottomRight[i].x || q.x + s.x < placedTopLeft[i].x))
            columnSpans.push_back(Vector2(placedTopLeft[i].y, placedBottomRight[i].y));
    searchFreeSpot(s, q, goingUp, goingDown);
}

void UIHelp::searchFreeSpot(const Vector2& s, Vector2& q, bool goingUp, bool goingDown) const
{
    // Every span here meets the box's columns, so only the rows decide an overlap;
    // touching edges count as overlapping.
    const Vector2* hit = nullptr;
    for (const Vector2& span : columnSpans)
        if (!(q.y > span.y || q.y + s.y < span.x)) {
            hit = &span;
            break;
        }
    if (!hit)
        return;
    // The candidates clear the blocking span by one unit, because touching counts as overlap. For
    // a span from 100 to 140 and a box 20 high at y 110, up is 79 and down is 141.
    Vector2 up(q.x, hit->x - s.y - 1.0f);
    Vector2 down(q.x, hit->y + 1.0f);
    // The first call has neither direction set and tries both. A nested call keeps to the one it
    // was given, so each step moves further the same way and the recursion ends at a free place or
    // past the screen's edge.
    if (!(goingDown && !goingUp)) {
        if (up.y + s.y < 0.0f) {
            q = up;
            return;
        }
        searchFreeSpot(s, up, true, false);
        if (goingUp) {
            q = up;
            return;
        }
    }
    if (!(goingUp && !goingDown)) {
        if (down.y >= kScreenHeight) {
            q = down;
            return;
        }
        searchFreeSpot(s, down, false, true);
        if (goingDown) {
            q = down;
            return;
        }
    }
    // The nearer candidate wins. In the example both are 31 away, and a tie goes to down as long
    // as the box ends above 480: 141 + 20 = 161 fits.
    if (std::fabs(down.y - q.y) > std::fabs(up.y - q.y))
        q = up;
    else
        q = down.y + s.y < kScreenHeight ? down : up;
}

void UIHelp::placeSecondBox(const Vector2& firstOrigin, const Vector2& firstSize, const Vector2& t2)
{
    const float w2 = 2.0f * border.x + t2.x;
    const float h2 = 2.0f * border.y + t2.y;
    // The second box starts at the right edge of the first frame, or ends at its left edge if it
    // would pass the right limit. With a border of 8, a first text at 400 and 150 wide gives 558.
    // A w2 of 116 would reach 674, so x becomes 400 - 8 - 116 = 276.
    float x = firstOrigin.x + firstSize.x + border.x;
    if (x + w2 > kRightLimit)
        x = firstOrigin.x - border.x - w2;
    x = std::max(x, kLeftLimit);
    float y = firstOrigin.y + 32.0f;
    // The box normally starts 32 below the top of the first text, and is centred on the screen's
    // height if its bottom would pass 480.
    if (y + h2 > kScreenHeight)
        y = kScreenMiddle - h2 / 2.0f;
    position = Vector2(x + border.x, y + border.y);
    size = t2;
}

void UIHelp::FrameRects::clear()
{
    for (auto& piece : pieces)
        piece.clear();
}

void UIHelp::addFrame(FrameRects& out, const Vector2& p, const Vector2& s, const Color& background) const
{
    // The frame lies outside the text. A text at 100, 100 of 50 by 20 with a border of 8 gives a
    // frame from 92, 92 to 158, 128.
    const float l = p.x - border.x;
    const float t = p.y - border.y;
    const float r = p.x + s.x + border.x;
    const float b = p.y + s.y + border.y;
    const Color white(kColorWhite);
    // The index of each list must match the image order in drawFrameRects(): background, four
    // edges, four corners. The edges run the full length, and the corners are drawn over their
    // ends.
    out.pieces[0].push_back({l, t, r, b, background});
    out.pieces[1].push_back({l, t, r, t + 7.0f, white});
    out.pieces[2].push_back({l, b - 7.0f, r, b, white});
    out.pieces[3].push_back({l, t, l + 7.0f, b, white});
    out.pieces[4].push_back({r - 7.0f, t, r, b, white});
    // Text of 8 units or less in either direction gets edges without corner pieces.
    if (s.x > 8.0f && s.y > 8.0f) {
        out.pieces[5].push_back({l, t, l + 8.0f, t + 7.0f, white});
        out.pieces[6].push_back({r - 8.0f, t, r, t + 7.0f, white});
        out.pieces[7].push_back({l, b - 7.0f, l + 8.0f, b, white});
        out.pieces[8].push_back({r - 8.0f, b - 7.0f, r, b, white});
    }
}

void UIHelp::drawFrameRects(const FrameRects& frames, float backgroundAlpha)
{
    ResourceHandle* plain = gGraphicsSystem ? gGraphicsSystem->getStandardResource(0) : nullptr;
    if (!plain)
        return;
    const ResourceHandle* images[9] = {plain,
                                       &borderTop,
                                       &borderBottom,
                                       &borderLeft,
                                       &borderRight,
                                       &borderUpperLeft,
                                       &borderUpperRight,
                                       &borderLowerLeft,
                                       &borderLowerRight};
    // Rectangles are drawn image by image, not frame by frame. Every background therefore lies
    // under every edge and corner, even where frames overlap.
    for (int i = 0; i < 9; ++i)
        if (!frames.pieces[i].empty())
            gGraphicsSystem->drawImageRects(*images[i], frames.pieces[i], backgroundAlpha, true);
}

void UIHelp::drawFrame(const Vector2& p, const Vector2& s, float backgroundAlpha, const Color& background)
{
    if (!gGraphicsSystem)
        return;
    // A single frame takes the same path as the batched labels, so both look alike.
    FrameRects one;
    addFrame(one, p, s, background);
    drawFrameRects(one, backgroundAlpha);
}
