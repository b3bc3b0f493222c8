// The UI system at run time: the input order, the widget under the mouse,
// the key, button and wheel dispatch, the frame's update and drawing, the
// cursor and the tooltip's source.
#include <algorithm>

#include "render/GraphicsSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"
#include "ui/input/InputSystem.h"

namespace {

// These numbers go to the graphics system as they are, for setting a cursor, fetching its texture
// and comparing the current type, so they must agree with its own numbering.
constexpr int kCursorNormal = 1;
constexpr int kCursorAttack = 2;
constexpr int kCursorLoot = 3;
constexpr int kCursorUse = 4;
constexpr int kCursorGrabbed = 5;
constexpr int kCursorTalk = 6;
constexpr int kCursorBusy = 7;
constexpr int kCursorDragging = 8;

// Without an input system the position is 0, 0, so callers need no test of their own.
void mousePosition(int& x, int& y)
{
    x = 0;
    y = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(x, y);
}

// Action numbers without a case, such as 1, 3, 16 or 17, fall to the normal cursor; a new action
// needs a case here to get another one.
int cursorForAction(int action)
{
    switch (action) {
    case 2: return kCursorAttack;
    case 10:
    case 11:
    case 23: return kCursorLoot;
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
    case 19:
    case 20:
    case 21: return kCursorUse;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 22:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28: return kCursorTalk;
    default: return kCursorNormal;
    }
}

} // namespace

// ---------------------------------------------------------------- the input order

void UISystem::collectMenusInInputOrder(bool stopAtFullScreen, bool includeAlwaysHandleInput, Array<UIMenu*>& out)
{
    // The result runs from the first menu to be offered input to the last: always-on-top menus,
    // the stack from its top down, ordinary menus, then always-on-bottom ones. Drawing walks the
    // same list backwards, so a change of order here moves both input and painting. Hidden menus
    // pass when they handle input always and the caller asks for them.
    out.clear();
    auto passes = [includeAlwaysHandleInput](const UIMenu* menu) {
        return menu->isVisible() || (includeAlwaysHandleInput && menu->isAlwaysHandleInput());
    };
    // A full-screen menu in this group does not end the collection; that test is made for stacked
    // and ordinary menus.
    for (UIMenu* menu : menus)
        if (passes(menu) && !menu->isStacked() && !menu->isSubMenu() && menu->isAlwaysOnTop())
            out.push_back(menu);

    // The stack walked through the scratch stack, so it is left as it was.
    bool stopped = false;
    while (!menuStack.empty()) {
        UIMenu* menu = menuStack.top();
        menuStack.pop();
        scratchStack.push(menu);
        // Once stopped, the remaining menus are still moved to the scratch stack, otherwise they
        // would be missing when it is poured back. With A, B, C stacked, C on top and B visible
        // and full screen, the result gets C and B, while A is moved but not listed.
        if (stopped)
            continue;
        // A stacked menu is listed whether or not it is visible, so readers of the list that care
        // must test isVisible() themselves.
        out.push_back(menu);
        if (stopAtFullScreen && menu->isVisible() && menu->isFullScreen())
            stopped = true;
    }
    // Pouring back reverses the order a second time, which leaves the same menu on top as before.
    while (!scratchStack.empty()) {
        menuStack.push(scratchStack.top());
        scratchStack.pop();
    }
    if (stopped)
        return;

    for (UIMenu* menu : menus) {
        if (!passes(menu) || menu->isStacked() || menu->isSubMenu() || menu->isAlwaysOnTop() ||
            menu->isAlwaysOnBottom())
            continue;
        out.push_back(menu);
        // This leaves the loop but not the method: always-on-bottom menus are still added behind
        // an ordinary full-screen menu, whereas a stacked one has already returned above.
        if (stopAtFullScreen && menu->isVisible() && menu->isFullScreen())
            break;
    }
    for (UIMenu* menu : menus)
        if (passes(menu) && !menu->isStacked() && !menu->isSubMenu() && menu->isAlwaysOnBottom())
            out.push_back(menu);
}

// The first menu in input order with a widget at the mouse wins. The call refills inputOrderMenus,
// so nobody may be walking that list while calling it.
UIWidget* UISystem::getWidgetUnderMouse(bool onlyWorldBlocking)
{
    int x = 0;
    int y = 0;
    mousePosition(x, y);
    collectMenusInInputOrder(true, true, inputOrderMenus);
    for (UIMenu* menu : inputOrderMenus)
        if (UIWidget* widget = menu->widgetAt(x, y, onlyWorldBlocking))
            return widget;
    return nullptr;
}

// Takes the widget under the mouse as the hovered one without its sound. The next update() then
// sees no change and stays quiet unless the mouse has reached another widget.
void UISystem::refreshHoverWidget()
{
    if (initialised)
        hoverWidget = getWidgetUnderMouse(false);
}

// ---------------------------------------------------------------- dispatch

bool UISystem::keyPressed(int key, bool down, bool repeat)
{
    PassGuard guard;
    collectMenusInInputOrder(true, true, inputOrderMenus);
    // A command may change the menus: the list is walked as it was collected.
    const Array<UIMenu*> order = inputOrderMenus;
    // A command run by an earlier menu may have removed a later one from the system, so each
    // pointer is checked against the registered menus before it is used.
    for (UIMenu* menu : order)
        if (isRegistered(menu) && menu->keyPressed(key, down, repeat))
            return true;
    return false;
}

// The wheel goes down the same order as the keys, and the first menu that takes it ends the walk.
bool UISystem::mouseScroll(bool up)
{
    PassGuard guard;
    collectMenusInInputOrder(true, true, inputOrderMenus);
    const Array<UIMenu*> order = inputOrderMenus;
    for (UIMenu* menu : order)
        if (isRegistered(menu) && menu->mouseScroll(up))
            return true;
    return false;
}

bool UISystem::mouseButton(int button, bool down, int x, int y)
{
    PassGuard guard;
    // A dragged widget is first offered to the widget under the mouse. If the drop is refused, the
    // press goes through the menus like any other, and the world comes last.
    if (dragWidget && down && dragWidget->dropOn(getWidgetUnderMouse(false)))
        return true;
    collectMenusInInputOrder(true, true, inputOrderMenus);
    const Array<UIMenu*> order = inputOrderMenus;
    bool fullScreenPassed = false;
    for (UIMenu* menu : order) {
        if (!isRegistered(menu))
            continue;
        if (menu->mouseButton(button, down, x, y))
            return true;
        // Noted after the menu has declined the press: a visible full-screen menu covers the
        // world, so a drag may not be dropped there even though nothing took the button.
        if (menu->isVisible() && menu->isFullScreen())
            fullScreenPassed = true;
    }
    if (fullScreenPassed)
        return false;
    if (dragWidget && down) {
        dragWidget->dropOnWorld();
        return true;
    }
    return false;
}

bool UISystem::mouseButtonEvent(int button, bool down, int x, int y)
{
    // Only a mode set before this press ends with it: the press of a button
    // that sets a mode would otherwise end that mode at once.
    const int modeBefore = uiMode;
    // The count is compared as well as the mode, because a press that sets the same mode again
    // leaves the value unchanged and would look like no set at all.
    const unsigned setsBefore = uiModeSets;
    const bool handled = mouseButton(button, down, x, y);
    if (down && modeBefore != kModeNormal && uiModeSets == setsBefore)
        uiMode = kModeNormal;
    return handled;
}

// ---------------------------------------------------------------- mouse repeat and capture

void UISystem::startMouseRepeat(UIWidget* widget, int button)
{
    // A repeat already running for this widget keeps its timer and count; starting afresh on each
    // call would hold it in the first, separate delay.
    if (!widget || widget == mouseRepeatWidget)
        return;
    mouseRepeatWidget = widget;
    mouseRepeatButton = button;
    mouseRepeatTimer = 0.0f;
    mouseRepeatCount = 0;
}

void UISystem::stopMouseRepeat(const UIWidget* widget)
{
    // A widget can end its own repeat but not one that another widget has started since. Null is
    // ignored.
    if (widget && widget == mouseRepeatWidget)
        mouseRepeatWidget = nullptr;
}

// Releases the capture just when the given widget holds it, so a late call cannot take it from its
// new holder.
void UISystem::clearMouseWidget(const UIWidget* widget)
{
    if (widget && widget == mouseWidget)
        mouseWidget = nullptr;
}

// ---------------------------------------------------------------- the frame

void UISystem::update(float seconds)
{
    PassGuard guard;
    collectMenusInInputOrder(true, false, inputOrderMenus);
    UIWidget* under = getWidgetUnderMouse(false);
    // The sound belongs to the change of widget, not to resting on it, and leaving for an empty
    // place is silent.
    if (under != hoverWidget) {
        if (under)
            under->playHoverSound();
        hoverWidget = under;
    }
    // Collected again because getWidgetUnderMouse() has refilled the list with hidden menus that
    // handle input. Those are not to be updated unless they are on the stack.
    collectMenusInInputOrder(true, false, inputOrderMenus);
    const Array<UIMenu*> order = inputOrderMenus;
    for (UIMenu* menu : order)
        if (isRegistered(menu))
            menu->update(seconds);

    if (mouseRepeatWidget) {
        mouseRepeatTimer += seconds;
        const float interval = mouseRepeatCount == 0 ? mouseFirstRepeatTime : mouseOtherRepeatTime;
        // The first repeat waits for its own, separate interval and later ones for the other. The
        // interval is subtracted, not the timer zeroed, so the rhythm holds: with a first interval
        // of 0.5, a timer at 0.53 clicks and carries 0.03 over. There is at most one click per
        // update, however long the frame was.
        if (mouseRepeatTimer > interval) {
            mouseRepeatWidget->repeatClick(mouseRepeatButton, true);
            ++mouseRepeatCount;
            mouseRepeatTimer -= interval;
        }
    }
}

void UISystem::frame(float seconds)
{
    PassGuard guard;
    update(seconds);
    // Collected after the update, which may have shown, hidden or removed menus. Switching the
    // drawing off skips what follows but not the update above.
    collectMenusInInputOrder(true, false, inputOrderMenus);
    // Unregistered (the interface alone, as in its tests) counts as on.
    if (drawUI.isValid() && drawUI.getInt() == 0)
        return;
    const Array<UIMenu*> order = inputOrderMenus;
    // Backwards through the input order, so the menu that gets input first is painted last and
    // lies on top.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (isRegistered(*it))
            (*it)->draw();
}

void UISystem::drawHelpBottom(float seconds) { drawHelpMenu(helpBottomMenu, seconds); }

void UISystem::drawHelpTop(float seconds) { drawHelpMenu(helpTopMenu, seconds); }

// Shows the help menu just for this call: it is made visible, updated, drawn and hidden again. A
// null menu draws nothing.
void UISystem::drawHelpMenu(UIMenu* menu, float seconds)
{
    if (!menu)
        return;
    PassGuard guard;
    menu->setShown(true, true);
    menu->update(seconds);
    menu->draw();
    // Its update may have unregistered the menu, and then it must not be touched again.
    if (isRegistered(menu))
        menu->setShown(false, true);
}

void UISystem::draw()
{
    PassGuard guard;
    if (!gGraphicsSystem)
        return;
    int x = 0;
    int y = 0;
    mousePosition(x, y);
    if (dragWidget) {
        UIWidget* widget = dragWidget;
        // The widget itself is drawn as the drag image, so its position, menu and drag flag are
        // saved here and must all be put back after the draw.
        const Vector2 position = widget->getPosition();
        UIMenu* owner = widget->getMenu();
        const bool dragImage = widget->getIsDragImage();
        // Centred on the mouse: a widget of 64 by 32 with the mouse at 100, 100 is drawn from 68,
        // 84.
        widget->setPosition(Vector2(static_cast<float>(x), static_cast<float>(y)) - widget->getSize() * 0.5f);
        widget->setMenu(nullptr);
        widget->setDragImage(true);
        widget->draw();
        widget->setPosition(position);
        widget->setMenu(owner);
        widget->setDragImage(dragImage);
        gGraphicsSystem->setCursor(kCursorDragging, true);
        return;
    }
    const int type = getCursorType();
    gGraphicsSystem->setCursor(type, true);
    // Here the hardware shows the cursor, and painting the image too would double it.
    if (isHardwareCursor() && gGraphicsSystem->usesHardwareCursor(type))
        return;
    // The talk image is centred on the mouse, the others have their top left corner there. With
    // the mouse at 200, 100 the talk image covers 184, 84 to 216, 116.
    const float offset = type == kCursorTalk ? -16.0f : 0.0f;
    const float left = static_cast<float>(x) + offset;
    const float top = static_cast<float>(y) + offset;
    gGraphicsSystem->drawImage(gGraphicsSystem->getCursorTexture(type), left, top, left + 32.0f, top + 32.0f,
                               Color(1.0f, 1.0f, 1.0f), 1.0f, false, false, false, false);
}

// ---------------------------------------------------------------- the cursor

int UISystem::getCursorType()
{
    const int action = UIBindings::cursorAction(helpBottomHelp ? helpBottomHelp->getLabelEntity() : nullptr);
    // The tests run from strongest to weakest: a drag, the world map, then a widget or full-screen
    // menu, and the action in the world counts when none of these applies.
    if (dragWidget)
        return kCursorDragging;
    if (UIBindings::isWorldMapShown())
        return UIBindings::isWorldMapDragged() ? kCursorGrabbed : kCursorNormal;
    if (getWidgetUnderMouse(false) || isFullScreenMenuShowing())
        return kCursorNormal;
    return cursorForAction(action);
}

// getCursorType() does not return the busy type, so draw() asks for a different cursor the next
// time it runs.
void UISystem::setBusyCursor()
{
    if (gGraphicsSystem)
        gGraphicsSystem->setCursor(kCursorBusy, false);
}

bool UISystem::isBusyCursor() const { return gGraphicsSystem && gGraphicsSystem->getCursorType() == kCursorBusy; }

// ---------------------------------------------------------------- what others ask

bool UISystem::isFullScreenMenuShowing()
{
    // Uses a list of its own, so inputOrderMenus stays as the caller left it.
    collectMenusInInputOrder(true, false, fullScreenScratch);
    return std::any_of(fullScreenScratch.begin(), fullScreenScratch.end(),
                       [](const UIMenu* menu) { return menu->isVisible() && menu->isFullScreen(); });
}

// Looks through all registered menus, including submenus that the input order leaves out, and
// rebuilds no list.
bool UISystem::isAnyFullScreenMenuVisible() const
{
    return std::any_of(menus.begin(), menus.end(),
                       [](const UIMenu* menu) { return menu->isVisible() && menu->isFullScreen(); });
}

// The first menu in input order that names any music decides. Menus below a stacked full-screen
// menu are not reached, and without a match the result is empty.
String UISystem::getMenuMusic()
{
    collectMenusInInputOrder(true, false, inputOrderMenus);
    for (const UIMenu* menu : inputOrderMenus)
        if (!menu->getMusic().empty())
            return menu->getMusic();
    return String();
}

bool UISystem::isAnyMenuUsingEffects()
{
    collectMenusInInputOrder(true, false, inputOrderMenus);
    return std::any_of(inputOrderMenus.begin(), inputOrderMenus.end(),
                       [](const UIMenu* menu) { return menu->isVisible() && menu->isUsingEffects(); });
}

void UISystem::getHoverInfo(String& title, String& text, Vector2& anchorPosition, Vector2& anchorSize,
                            float& backgroundAlpha)
{
    // Title and text are cleared first, so an early return with nothing found leaves them empty.
    // The anchor and alpha are not reset here, so a caller should read them only along with a
    // text.
    title.clear();
    text.clear();
    UIBindings::HoverInfo info;
    if (UIBindings::isWorldMapShown()) {
        UIBindings::worldMapHover(info);
    } else {
        int x = 0;
        int y = 0;
        mousePosition(x, y);
        collectMenusInInputOrder(true, false, inputOrderMenus);
        for (UIMenu* menu : inputOrderMenus) {
            if (menu->getHighlightInfo(x, y, title, text, anchorPosition, anchorSize, backgroundAlpha))
                return;
        }
        // Must follow the loop, since it refills the list being walked. A widget that blocks the
        // world also hides the tips of entities and the mini map behind it.
        if (getWidgetUnderMouse(true))
            return;
        if (!UIBindings::entityHover(info) && !UIBindings::miniMapHover(info))
            return;
    }
    title = info.title;
    text = info.text;
    anchorPosition = info.anchorPosition;
    anchorSize = info.anchorSize;
    backgroundAlpha = info.backgroundAlpha;
}
