/*
 * Turns a row count and a visible count into the length and place of a scroll bar, and mouse
 * presses into steps of the first visible row. finishSetup fixes the track on the screen and has
 * to run before setRange, which works out the bar length from it. A press is kept in pressedPart,
 * and update then drags the bar or repeats the step while the mouse is held. update also sets
 * barPosition, which both draw and hitTest read. The same code serves both directions by working
 * along one axis, chosen by vertical.
 */
#include "ui/UIScrollBar.h"

#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UISystem.h"

namespace {

Color colorAt(int index)
{
    if (gColorSystem)
        return gColorSystem->getColor(index);
    // Without a colour system only grey is told apart; any other index gives white.
    return index == kColorGrey ? Color(0.502f, 0.502f, 0.502f) : Color(1.0f, 1.0f, 1.0f);
}

void requestImage(const String& name, ResourceHandle& handle)
{
    // With an empty name or no shader system the handle is left as it was.
    if (!name.empty() && gShaderSystem)
        gShaderSystem->requestShader(name, handle, kShaderKindInterface);
}

} // namespace

UIScrollBar::UIScrollBar()
{
    // Set before the early return, so the bar takes clicks even when there is no UI system to
    // supply images.
    canClick = true;
    if (!gUISystem)
        return;
    const UISystem::Settings& s = gUISystem->getSettings();
    // Images for both directions are requested, because vertical may still change when the
    // parameters are read.
    requestImage(s.scrollbarUp, upImage);
    requestImage(s.scrollbarDown, downImage);
    requestImage(s.scrollbarLeft, leftImage);
    requestImage(s.scrollbarRight, rightImage);
    requestImage(s.scrollbarBackground, backgroundImage);
    requestImage(s.scrollbarBar, barImage);
    requestImage(s.scrollbarBackgroundHoriz, backgroundHorizImage);
    requestImage(s.scrollbarBarHoriz, barHorizImage);
}

UIScrollBar::~UIScrollBar()
{
    // Keeps the UI system from holding on to a deleted widget as the one that has the mouse.
    if (gUISystem)
        gUISystem->clearMouseWidget(this);
}

float UIScrollBar::axisStart() const
{
    const Vector2 p = getScreenPosition();
    return vertical ? p.y : p.x;
}

void UIScrollBar::finishSetup()
{
    // The arrows are squares as wide as the bar is thick; the track is what lies between them.
    // Until setRange runs, the bar fills the whole track and maxBarStart is the track's end. These
    // are screen positions taken now, so a bar that is moved or resized needs this again.
    arrowWidth = arrowHeight = vertical ? size.x : size.y;
    trackStart = axisStart() + arrowLength();
    maxBarStart = axisStart() + axisLength() - arrowLength();
    barLength = maxBarStart - trackStart;
    barPosition = trackStart;
}

bool UIScrollBar::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("basicSetup") == 0) {
        const Vector2 where = readPair(parser);
        const Vector2 extent = readPair(parser);
        // Uses vertical as read so far, so a "vertical" key has to stand above "basicSetup" to
        // affect the placement.
        placeAlongside(where, extent);
    } else if (key.compareNoCase("hideIfNotNeeded") == 0)
        hideIfNotNeeded = parser.getBool(false);
    else if (key.compareNoCase("vertical") == 0)
        vertical = parser.getBool(false);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

// Lays a strip 16 wide inside the right or bottom edge of the rectangle. For a place of (10, 20)
// and an extent of (200, 100), a vertical bar gets position (194, 20) and size (16, 100), a
// horizontal one (10, 104) and (200, 16).
void UIScrollBar::placeAlongside(const Vector2& where, const Vector2& extent)
{
    if (vertical) {
        position = Vector2(where.x + extent.x - 16.0f, where.y);
        size = Vector2(16.0f, extent.y);
    } else {
        position = Vector2(where.x, where.y + extent.y - 16.0f);
        size = Vector2(extent.x, 16.0f);
    }
}

void UIScrollBar::setRange(int count, int visible)
{
    // Unchanged numbers must leave early, or repeated calls would keep sending the list back to
    // its top.
    if (count == itemCount && visible == visibleCount)
        return;
    // With a track of 100, 50 items and 10 visible, the bar is 20 long, can travel 80, and each
    // item takes 1.6 pixels. When everything fits, the bar fills the track and the travel is 0.
    const float track = axisLength() - 2.0f * arrowLength();
    if (count != 0 && visible < count)
        barLength = track * static_cast<float>(visible) / static_cast<float>(count);
    else
        barLength = track;
    maxBarStart = axisStart() + axisLength() - arrowLength() - barLength;
    itemCount = count;
    visibleCount = visible;
    allVisible = count <= visible;
    pixelsPerItem = count != 0 ? (maxBarStart - trackStart) / static_cast<float>(count) : 0.0f;
    // A new range starts at the top, so a position worth keeping has to be set again after this
    // call.
    firstVisible = 0;
}

// The limit is the last item, not the last full page: with 50 items and 10 visible, 49 is
// accepted. The bar itself moves at the next update.
void UIScrollBar::setPosition(int index)
{
    // Clamped to the last item first, then to 0, so an empty range gives 0.
    if (index > itemCount - 1)
        index = itemCount - 1;
    if (index < 0)
        index = 0;
    firstVisible = index;
}

// Turns a mouse movement into whole items and leaves the rest in the anchor. At 1.6 pixels per
// item a delta of 5 scrolls 3 items and moves the anchor by 4.8, so the remaining 0.2 counts next
// time.
void UIScrollBar::dragBar(float delta, bool moveAnchor)
{
    float& anchor = vertical ? dragAnchor.y : dragAnchor.x;
    // For a delta that wasn't measured from the anchor: pulling the anchor back by it makes the
    // unused part carry over in the same way.
    if (moveAnchor)
        anchor -= delta;
    if (delta == 0.0f)
        return;
    // Nothing to step by when every item fits or there are none.
    if (!(pixelsPerItem > 0.0f) || !std::isfinite(pixelsPerItem))
        return;
    // Truncation rounds towards zero, so both directions need a full item before they move. The
    // bound below keeps the conversion to int within range.
    const float quotient = std::trunc(delta / pixelsPerItem);
    if (!std::isfinite(quotient) || std::fabs(quotient) > 1.0e9f)
        return;
    const int steps = static_cast<int>(quotient);
    if (steps == 0)
        return;
    scroll(steps);
    anchor += static_cast<float>(steps) * pixelsPerItem;
}

ScrollBarPart UIScrollBar::hitTest(int x, int y) const
{
    const Vector2 p = getScreenPosition();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (fx < p.x || fx > p.x + size.x || fy < p.y || fy > p.y + size.y)
        return ScrollBarPart::None;
    const float a = vertical ? fy : fx;
    const float start = vertical ? p.y : p.x;
    const float end = start + axisLength();
    // The arrows are tested before the bar, and whatever is neither arrow nor beside the bar
    // counts as the bar. barPosition is the one from the last update.
    if (a >= start && a < start + arrowLength())
        return ScrollBarPart::BackArrow;
    if (a >= end - arrowLength() && a < end)
        return ScrollBarPart::ForwardArrow;
    if (a < barPosition)
        return ScrollBarPart::PageBack;
    if (a > barPosition + barLength)
        return ScrollBarPart::PageForward;
    return ScrollBarPart::Bar;
}

void UIScrollBar::stepPart(ScrollBarPart part)
{
    switch (part) {
    case ScrollBarPart::BackArrow: scroll(-1); break;
    case ScrollBarPart::ForwardArrow: scroll(1); break;
    case ScrollBarPart::PageBack: scroll(-visibleCount); break;
    case ScrollBarPart::PageForward: scroll(visibleCount); break;
    // The bar itself has no step; update drags it.
    default: break;
    }
}

bool UIScrollBar::isVisible() const { return UIWidget::isVisible() && isNeeded(); }

void UIScrollBar::click(int button, bool down, int x, int y)
{
    if (!isVisible() || (parentWidget && !parentWidget->isVisible()))
        return;
    if (button != 0)
        return;
    if (!down) {
        releaseMouse();
        pressedPart = ScrollBarPart::None;
        // A negative timer switches the repeat off, as update counts down only from zero or more.
        repeatTimer = -1.0f;
        return;
    }
    // A further press while the mouse is held is ignored, so it neither steps again nor moves the
    // anchor.
    if (holdsMouse())
        return;
    pressedPart = hitTest(x, y);
    // The first step comes at once; the capture then lets update go on while the button stays
    // down, with kFirstRepeat as the wait before the second step.
    stepPart(pressedPart);
    captureMouse();
    dragAnchor = Vector2(static_cast<float>(x), static_cast<float>(y));
    repeatTimer = kFirstRepeat;
}

bool UIScrollBar::repeatClick(int button, bool down) { return clickAtMouse(button, down); }

void UIScrollBar::update(float seconds)
{
    if (holdsMouse()) {
        if (pressedPart == ScrollBarPart::Bar) {
            int x = 0;
            int y = 0;
            getMousePosition(x, y);
            const float mouse = static_cast<float>(vertical ? y : x);
            // The anchor is not shifted first, since this delta is already measured from it.
            dragBar(mouse - (vertical ? dragAnchor.y : dragAnchor.x), false);
        } else if (pressedPart != ScrollBarPart::None && repeatTimer >= 0.0f) {
            repeatTimer -= seconds;
            // A little slack, so steps of a twentieth that add up to the wait are not a frame late.
            if (repeatTimer <= 1.0e-4f) {
                stepPart(pressedPart);
                // The timer starts afresh instead of carrying over the overrun, so one update
                // makes at most one step, however long the frame was.
                repeatTimer = kOtherRepeat;
            }
        }
    }
    // With 50 items and a travel of 80, first row 25 puts the bar 40 pixels down the track. The
    // test also avoids dividing by zero.
    if (itemCount >= 1)
        barPosition =
            trackStart + static_cast<float>(firstVisible) / static_cast<float>(itemCount) * (maxBarStart - trackStart);
    else
        barPosition = trackStart;
}

void UIScrollBar::draw()
{
    if (!isVisible() || (parentWidget && !parentWidget->isVisible()) || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const float w = size.x;
    const float h = size.y;
    const Color white = colorAt(kColorWhite);
    // The forward arrow turns grey whenever the blink phase is false, as long as the visible rows
    // end at or before itemCount: with 50 items and 10 visible, up to first row 40.
    const bool blinking = firstVisible + visibleCount <= itemCount && !UISystem::getBlinkPhase(1.0f);
    const Color last = blinking ? colorAt(kColorGrey) : white;
    GraphicsSystem& g = *gGraphicsSystem;
    if (vertical) {
        g.drawImage(upImage, p.x, p.y, p.x + arrowWidth, p.y + arrowHeight, white, 1.0f, false, false, false, false);
        // The background spans the gap between the arrows; 2 * w stands for both of them, as
        // finishSetup made them as tall as the bar is wide. The bar is drawn after it to lie on
        // top.
        g.drawImage(backgroundImage, p.x, p.y + arrowHeight, p.x + w, p.y + arrowHeight + h - 2.0f * w, white, 1.0f,
                    false, false, false, false);
        g.drawImage(barImage, p.x, barPosition, p.x + w, barPosition + barLength, white, 1.0f, false, false, false,
                    false);
        g.drawImage(downImage, p.x, p.y + h - arrowHeight, p.x + arrowWidth, p.y + h, last, 1.0f, false, false, false,
                    false);
    } else {
        g.drawImage(leftImage, p.x, p.y, p.x + arrowWidth, p.y + arrowHeight, white, 1.0f, false, false, false, false);
        g.drawImage(backgroundHorizImage, p.x + arrowWidth, p.y, p.x + arrowWidth + w - 2.0f * h, p.y + h, white, 1.0f,
                    false, false, false, false);
        g.drawImage(barHorizImage, barPosition, p.y, barPosition + barLength, p.y + h, white, 1.0f, false, false, false,
                    false);
        g.drawImage(rightImage, p.x + w - arrowWidth, p.y, p.x + w, p.y + arrowHeight, last, 1.0f, false, false, false,
                    false);
    }
}
