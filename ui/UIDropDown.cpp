/*
 * Opens, draws and hit-tests two title-and-list controls: one press opens them, a later one picks
 * a row or closes them. The box refills its rows from a command-system procedure, scrolls them
 * with a bar it adds to its menu, and matches rows to its user variable by value. Parsing must
 * come before finishSetup, which takes its sizes from the parsed pairs; after that fillChoices
 * keeps the bar's range in step with the rows. Drawing and clicking share the same row arithmetic.
 * The menu control owns a fixed list and uses its selected flag as the open state.
 */
#include "ui/UIDropDown.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/core/Position.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"

namespace {

Color colorAt(int index)
{
    // Without a color system red still comes out red, so the open menu's title keeps its mark;
    // other indexes fall back to white.
    if (gColorSystem)
        return gColorSystem->getColor(index);
    return index == kColorRed ? Color(1.0f, 0.0f, 0.0f) : Color(1.0f, 1.0f, 1.0f);
}

void requestImage(const char* name, ResourceHandle& handle)
{
    if (gShaderSystem)
        gShaderSystem->requestShader(name, handle, kShaderKindInterface);
}

void requestSelectSound(ResourceHandle& handle)
{
    // Needs both systems: the definitions name the sound and the resource system loads it. If
    // either is missing, or the name is empty, the handle is left as it was.
    if (!gGameDefinitions || !gResourceSystem)
        return;
    const String name = gGameDefinitions->getGameSystemText("SoundNameUISelect");
    if (!name.empty())
        gResourceSystem->request(name, handle, 0);
}

void playSelectSound(const ResourceHandle& sound)
{
    // A handle that was never filled is not valid, so a control without a select sound stays
    // silent.
    if (sound.isValid() && gSoundSystem)
        gSoundSystem->playSound(sound, UIBindings::localEntityNumber(), 0, false, Position3());
}

// Uses the graphics system without a check, so callers must test it first, as draw does.
void drawStretched(const ResourceHandle& image, float x0, float y0, float x1, float y1)
{
    gGraphicsSystem->drawImage(image, x0, y0, x1, y1, colorAt(kColorWhite), 1.0f, false, false, false, false);
}

} // namespace

// ---------------------------------------------------------------- drop-down box

UIDropDownBox::UIDropDownBox()
{
    requestImage("Textures/UI/scrollbar_downarrow.tga", arrowImage);
    requestImage("Textures/UI/dropdown_bg.tga", backgroundImage);
    requestImage("Textures/UI/dropdown_menu.tga", menuImage);
    canClick = true;
    if (gUISystem)
        setHoverColor(gUISystem->getDefaultHoverColor());
    requestSelectSound(selectSound);
}

UIDropDownBox::~UIDropDownBox()
{
    // The system must not go on holding the mouse for a box that is gone.
    if (gUISystem)
        gUISystem->clearMouseWidget(this);
}

bool UIDropDownBox::parseParm(const String& key, TokenParser& parser)
{
    // compareNoCase gives 0 for equal text, so keys match whatever their case.
    const auto is = [&key](const char* name) { return key.compareNoCase(name) == 0; };
    if (is("baseSize"))
        baseSize = readPair(parser);
    else if (is("maxSize"))
        maxSize = readPair(parser);
    else if (is("infoProc"))
        infoProc = parser.getString(false);
    else if (is("refreshEachFrame"))
        refreshEachFrame = parser.getBool(false);
    else if (is("addSelectCommand"))
        selectCommands.push_back(parser.getString(false));
    else
        return UIWidget::parseParm(key, parser);
    // The box's own keys end here with false; for an unknown key the base class decides the
    // result. A repeated addSelectCommand adds one more command instead of replacing the last.
    return false;
}

void UIDropDownBox::finishSetup()
{
    // The bar doubles as the mark that setup is done, so a second call adds no second bar. Without
    // a menu there is nothing to add it to.
    if (!menu || scrollBar)
        return;
    size = baseSize;
    arrowSize = Vector2(baseSize.y, baseSize.y);
    scrollBar = new UIScrollBar;
    // The base version is named because the bar has its own setPosition, which takes a scroll row.
    // With the box at (100, 50), baseSize 120 x 20 and maxSize 120 x 100, the bar lands at (204,
    // 70) and is 16 x 80: the right edge of the list, below the title.
    scrollBar->UIWidget::setPosition(Vector2(position.x + maxSize.x - 16.0f, position.y + baseSize.y));
    scrollBar->setSize(Vector2(16.0f, maxSize.y - baseSize.y));
    scrollBar->setDrawOrder(drawOrder + 1.0f);
    scrollBar->setHideIfNotNeeded(true);
    scrollBar->setVisible(false);
    scrollBar->setParentWidget(this);
    menu->addWidget(scrollBar);
}

void UIDropDownBox::fillChoices()
{
    // Emptied first, so a box with no procedure or no command system ends up with no rows.
    choices.clear();
    if (!infoProc.empty() && gCommandSystem)
        gCommandSystem->callInfoProc(infoProc, choices);
    // A row that gives just a label stores that label as its value, so picking it and finding it
    // again by value both work.
    for (Info& choice : choices)
        if (choice.value.empty())
            choice.value = choice.label;
    if (scrollBar)
        scrollBar->setRange(choices.count(), getVisibleRows());
}

void UIDropDownBox::refresh() { fillChoices(); }

// Refills whichever way the flag stands, so the rows are current each time the menu reports a
// showing.
void UIDropDownBox::menuShown(bool) { fillChoices(); }

void UIDropDownBox::update(float)
{
    if (refreshEachFrame)
        refresh();
    // A press on the bar gives the bar the mouse until its release; the open box takes it back.
    if (open && gUISystem && !gUISystem->getMouseWidget())
        captureMouse();
}

int UIDropDownBox::getVisibleRows() const
{
    // Written as a negated test so that a NaN height is refused along with zero and negative ones,
    // before it is divided by.
    if (!(baseSize.y > 0.0f))
        return 0;
    const float rows = (maxSize.y - baseSize.y) / baseSize.y;
    // Capped before the cast, since a float too large for an int has no defined conversion. A
    // maxSize.y of 120 over a baseSize.y of 20 gives (120 - 20) / 20 = 5 rows; the title takes the
    // sixth.
    return rows > 0.0f ? static_cast<int>(std::min(rows, 1.0e6f)) : 0;
}

void UIDropDownBox::getVisibleRange(int& first, int& last) const
{
    first = scrollBar ? scrollBar->getPosition() : 0;
    // Both ends are inclusive. At position 3 with 5 visible rows and 10 choices the range is 3 to
    // 7; with no choices last is -1, which draws and hits nothing.
    last = std::min(first + getVisibleRows() - 1, choices.count() - 1);
}

// The row counts from the top of the visible list, not from the first choice, so callers subtract
// the scroll position.
Vector2 UIDropDownBox::getRowPosition(int row) const
{
    const Vector2 p = getScreenPosition();
    return Vector2(p.x, p.y + baseSize.y + static_cast<float>(row) * baseSize.y);
}

int UIDropDownBox::choiceAt(int x, int y) const
{
    if (!(baseSize.y > 0.0f))
        return -1;
    const Vector2 p = getScreenPosition();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float top = p.y + baseSize.y;
    // A coarse test that reaches past the last row; the comparison with last below does the exact
    // cut.
    if (fx < p.x || fx > p.x + baseSize.x || fy < top || fy > top + maxSize.y)
        return -1;
    int first = 0;
    int last = 0;
    getVisibleRange(first, last);
    // A row height from a file may be tiny: a row number past any list hits nothing.
    const float row = std::floor((fy - top) / baseSize.y);
    if (!(row < 1.0e6f))
        return -1;
    // With the box at y 100, a row height of 20 and a scroll position of 3, the list starts at
    // 120, so a press at y 165 gives floor(45 / 20) = 2 and choice 5.
    const int index = static_cast<int>(row) + first;
    return index > last ? -1 : index;
}

void UIDropDownBox::selectChoice(int index)
{
    if (index >= 0 && index < choices.count() && userVar.isValid())
        userVar.setString(choices[static_cast<size_t>(index)].value);
}

String UIDropDownBox::getSelectedChoiceText() const
{
    if (!userVar.isValid())
        return String();
    const String value = userVar.getString();
    // The first choice with an equal value wins, whatever its case. A value that no row holds
    // shows an empty title.
    for (const Info& choice : choices)
        if (choice.value.compareNoCase(value) == 0)
            return choice.label;
    return String();
}

bool UIDropDownBox::repeatClick(int button, bool down) { return clickAtMouse(button, down); }

// Undoes what the opening press set: size, both flags, the bar and the mouse capture.
void UIDropDownBox::close()
{
    size = baseSize;
    selected = false;
    open = false;
    if (scrollBar)
        scrollBar->setVisible(false);
    releaseMouse();
}

void UIDropDownBox::click(int button, bool down, int, int)
{
    if (button != 0 || !down)
        return;
    if (!open) {
        size = maxSize;
        selected = true;
        open = true;
        if (scrollBar)
            scrollBar->setVisible(true);
        captureMouse();
        return;
    }
    int x = 0;
    int y = 0;
    getMousePosition(x, y);
    // The bar gets the press first. If it takes it, the box stays open, and update captures the
    // mouse again later.
    if (scrollBar && scrollBar->mouseButton(0, true, x, y))
        return;
    // The row is worked out while the box is still open; then the box closes whether or not a row
    // was hit.
    const int index = choiceAt(x, y);
    close();
    // A press off the rows just closes the box: no value, sound or command.
    if (index == -1)
        return;
    selectChoice(index);
    playSelectSound(selectSound);
    // Last, and from a copy: a command may reload the menus and this box with them.
    const Array<String> commands(selectCommands);
    runCommands(commands);
}

void UIDropDownBox::draw()
{
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    // click and close switch size between maxSize and baseSize, so the same call draws the open
    // and the closed frame.
    const float w = size.x;
    const float h = size.y;
    drawStretched(open ? menuImage : backgroundImage, p.x, p.y, p.x + w, p.y + h);
    const Color white = colorAt(kColorWhite);
    drawText(p, getSelectedChoiceText(), white, false);
    drawStretched(arrowImage, p.x + w - arrowSize.x, p.y, p.x + w, p.y + arrowSize.y);
    if (!open)
        return;
    int first = 0;
    int last = 0;
    getVisibleRange(first, last);
    int hovered = -1;
    // Stays -1 when another widget is hovered, so no row lights up under it.
    if (useHoverColor && gUISystem && gUISystem->isHoveredWidget(this)) {
        int mx = 0;
        int my = 0;
        getMousePosition(mx, my);
        hovered = choiceAt(mx, my);
    }
    for (int i = first; i <= last; ++i)
        drawText(getRowPosition(i - first), choices[static_cast<size_t>(i)].label, i == hovered ? hoverColor : white,
                 false);
}

// ---------------------------------------------------------------- drop-down menu

UIDropDownMenu::UIDropDownMenu()
{
    canClick = true;
    if (gGraphicsSystem)
        if (ResourceHandle* black = gGraphicsSystem->getStandardResource(1))
            backgroundImage = *black;
    requestSelectSound(selectSound);
}

UIDropDownMenu::~UIDropDownMenu()
{
    if (gUISystem)
        gUISystem->clearMouseWidget(this);
    // The choices were allocated in addChoice and belong to this menu alone.
    for (DropDownChoice* choice : choices)
        delete choice;
}

bool UIDropDownMenu::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("baseSize") == 0)
        setBaseSize(readPair(parser));
    else if (key.compareNoCase("choiceSize") == 0)
        choiceSize = readPair(parser);
    else if (key.compareNoCase("addChoice") == 0) {
        // Read in two statements because the order in which call arguments are evaluated is not
        // fixed, and the label comes first in the text.
        const String label = parser.getString(false);
        const String command = parser.getString(false);
        addChoice(label, command);
    } else
        return UIWidget::parseParm(key, parser);
    return false;
}

void UIDropDownMenu::addChoice(const String& label, const String& command)
{
    auto* choice = new DropDownChoice;
    choice->label = label;
    choice->command = command;
    choices.push_back(choice);
}

void UIDropDownMenu::setBaseSize(const Vector2& value)
{
    baseSize = value;
    // The menu starts closed, so its current size is the title's until updateSize grows it.
    size = value;
}

Vector2 UIDropDownMenu::getChoicePosition(int index) const
{
    const Vector2 p = getScreenPosition();
    // The added 1 leaves the first row height to the title, so choice 0 starts one choiceSize.y
    // below the top.
    return Vector2(p.x, p.y + static_cast<float>(index + 1) * choiceSize.y);
}

int UIDropDownMenu::choiceAt(int, int y) const
{
    const float py = getScreenPosition().y;
    const float fy = static_cast<float>(y);
    // The upper edge is left out and the lower one counted, so neighbouring rows never both match.
    // With the top at 100 and rows of 15, choice 0 takes y 116 to 130. The x is ignored.
    for (int i = 0; i < choices.count(); ++i)
        if (py + static_cast<float>(i + 1) * choiceSize.y < fy && fy <= py + static_cast<float>(i + 2) * choiceSize.y)
            return i;
    return -1;
}

void UIDropDownMenu::updateSize()
{
    // A 100 x 20 title with 4 choices of height 15 opens to 100 x 80.
    size = selected ? Vector2(baseSize.x, baseSize.y + static_cast<float>(choices.count()) * choiceSize.y) : baseSize;
}

void UIDropDownMenu::chooseChoice(int index)
{
    if (index < 0 || index >= choices.count())
        return;
    // A copy: the command may reload the menus and this widget with them.
    const String command = choices[static_cast<size_t>(index)]->command;
    widgetCommand(command);
}

bool UIDropDownMenu::repeatClick(int button, bool down) { return clickAtMouse(button, down); }

void UIDropDownMenu::click(int button, bool down, int, int)
{
    if (button != 0 || !down)
        return;
    if (!selected) {
        selected = true;
        updateSize();
        captureMouse();
        return;
    }
    int x = 0;
    int y = 0;
    getMousePosition(x, y);
    const int index = choiceAt(x, y);
    // The menu is closed and the mouse released before the choice runs, because its command may
    // destroy this widget.
    selected = false;
    updateSize();
    releaseMouse();
    if (index != -1) {
        playSelectSound(selectSound);
        chooseChoice(index);
    }
}

void UIDropDownMenu::draw()
{
    // A menu hidden by its condition or by setVisible draws nothing.
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const bool mouseInside = isMouseOver();
    if (!selected) {
        drawText(p, text, mouseInside ? hoverColor : color, false);
        return;
    }
    const float h = choiceSize.y;
    // The background is as wide as the widest label, measured anew at each draw.
    float labelWidth = 0.0f;
    for (const DropDownChoice* choice : choices)
        labelWidth = std::max(labelWidth, gGraphicsSystem->getTextSize(font, choice->label).x);
    gGraphicsSystem->drawImage(backgroundImage, p.x, p.y + h, p.x + labelWidth,
                               p.y + h + static_cast<float>(choices.count()) * h, colorAt(kColorWhite), 1.0f, false,
                               false, false, false);
    drawText(p, text, colorAt(kColorRed), false);
    int hovered = -1;
    if (mouseInside) {
        int mx = 0;
        int my = 0;
        getMousePosition(mx, my);
        hovered = choiceAt(mx, my);
    }
    for (int i = 0; i < choices.count(); ++i)
        drawText(getChoicePosition(i), choices[static_cast<size_t>(i)]->label, i == hovered ? hoverColor : color,
                 false);
}
