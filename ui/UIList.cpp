/*
 * Shows rows of text in a menu, filled from a folder's files or from an info procedure, and lets
 * the player pick among them. fillItems() rebuilds the rows and the scroll bar's range; drawing,
 * clicking and hovering then turn screen rows into indexes by adding the bar's position. A choice
 * goes through selectItem(), which writes the linked user variables. The list owns its row
 * objects, and a refill may delete them, so row pointers must not be kept across one. A list
 * button reads the selected value and passes it to a command.
 */
#include "ui/UIList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "render/GraphicsSystem.h"
#include "ui/UIFolderCheck.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"

namespace {

// Without a timer system this is a default Time.
Time now() { return gTimerSystem ? gTimerSystem->getTime() : Time(); }

// The index is padded to three digits, so 7 gives "^c007".
String colorCode(int index) { return String::format("^c%03d", index); }

} // namespace

// ---------------------------------------------------------------- list

UIList::UIList() { canClick = true; }

UIList::~UIList() { deleteItems(); }

// The rows are plain owned pointers: clearing the array without the deletes would leak them.
void UIList::deleteItems()
{
    for (UIListBaseItem* item : items)
        delete item;
    items.clear();
}

// Keys are matched without regard to case. A key of the list's own returns false, and an unknown
// one gets the base widget's answer.
bool UIList::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* name) { return key.compareNoCase(name) == 0; };
    if (is("itemHeight")) {
        itemHeight = parser.getInt(false);
        // A height below 1 becomes 10, since the height is a divisor in the row arithmetic.
        if (itemHeight < 1)
            itemHeight = 10;
    } else if (is("directoryVar"))
        directoryVar.registerVar(parser.getString(false), "");
    else if (is("ItemSelectedUserVar"))
        itemSelectedUserVar.registerVar(parser.getString(false), "");
    else if (is("directory"))
        directory = parser.getString(false);
    else if (is("extension"))
        extension = parser.getString(false);
    else if (is("fileType"))
        directoryKind = parser.getString(false).compareNoCase("user") == 0 ? kDirUser : kDirAssets;
    else if (is("infoProc"))
        infoProc = parser.getString(false);
    else if (is("refreshEachFrame"))
        refreshEachFrame = parser.getBool(false);
    else if (is("canSelectMultiple"))
        canSelectMultiple = parser.getBool(false);
    else if (is("runCommandOnSelect"))
        runCommandOnSelect = parser.getBool(false);
    else if (is("userVarHoldsName"))
        userVarHoldsName = parser.getBool(false);
    else if (is("doubleClickRedirect"))
        doubleClickRedirect = parser.getString(false);
    else if (is("selectFirstItem"))
        selectFirstItem = parser.getBool(false);
    else if (is("scrollBarOffset"))
        scrollBarOffset = readPair(parser);
    else if (is("scrollBarSize"))
        scrollBarSize = readPair(parser);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

int UIList::getVisibleRows() const
{
    if (itemHeight <= 0 || !(size.y > 0.0f))
        return 0;
    // Part rows are dropped: a height of 100 with rows of 15 gives 6. The upper bound keeps the
    // conversion to int in range for an enormous size.
    return static_cast<int>(std::min(size.y / static_cast<float>(itemHeight), 1.0e6f));
}

int UIList::firstVisible() const { return scrollBar ? scrollBar->getPosition() : 0; }

int UIList::itemAt(int x, int y) const
{
    if (!isInside(x, y) || itemHeight <= 0)
        return -1;
    // In whole numbers, as the screen's; a place from a file may be far off, so the row is bounded first.
    const float top = std::trunc(getScreenPosition().y);
    // With the top at 40, rows of 10 and the mouse at 67, the row is 2; if the bar stands at 5,
    // the index is 7. The test below is written as a negation so that a NaN is refused too.
    const float row = std::trunc((static_cast<float>(y) - top) / static_cast<float>(itemHeight));
    if (!(row >= 0.0f && row < 1.0e6f))
        return -1;
    const int index = static_cast<int>(row) + firstVisible();
    return index < items.count() ? index : -1;
}

// Deletes or adds rows at the end only, so the objects that stay can be filled again without new
// allocations.
void UIList::resizeItems(int count)
{
    while (items.count() > count) {
        delete items.back();
        items.pop_back();
    }
    while (items.count() < count)
        items.push_back(new UIListBaseItem);
}

void UIList::fillItems()
{
    if (infoProc.empty()) {
        deleteItems();
        bool listed = true;
        // A valid folder variable replaces the parsed directory at each fill. A refused value
        // leaves the list empty instead of showing an older folder.
        if (directoryVar.isValid()) {
            directory = directoryVar.getString();
            listed = folder_check::checkFolderValue(directory, refusedFolder, "List");
        }
        Array<String> names;
        if (listed && gFileSystem)
            gFileSystem->listFiles(directory, extension, names, directoryKind, false, false, false);
        for (String& name : names) {
            // Only the text is set, without its extension. The value stays empty, so a file list
            // passes its choice on through userVarHoldsName.
            FileSystem::removeExtension(name);
            auto* item = new UIListBaseItem;
            item->text = name;
            items.push_back(item);
        }
    } else {
        // Rows refilled every frame reuse their objects and take the procedure's texts over.
        infoRows.clear();
        // The procedure may be registered later than the list is filled. The flag lets update()
        // fill the list again when it appears, and that fill clears the flag.
        waitingForProc = !gCommandSystem || !gCommandSystem->hasInfoProc(infoProc);
        if (gCommandSystem)
            gCommandSystem->callInfoProc(infoProc, infoRows);
        resizeItems(infoRows.count());
        for (int i = 0; i < infoRows.count(); ++i) {
            Info& row = infoRows[static_cast<size_t>(i)];
            UIListBaseItem& item = *items[static_cast<size_t>(i)];
            // The strings are moved out, so infoRows holds nothing useful after this loop and is
            // cleared before the next call.
            item.text = std::move(row.label);
            item.value = std::move(row.value);
            item.highlightText = std::move(row.text2);
            item.highlightText2 = std::move(row.text3);
            item.enabled = row.flag;
        }
    }
    // The flags must keep pace with the rows; rows that are added start unmarked.
    if (canSelectMultiple)
        selectedFlags.resize(items.size(), false);
    // Comes last, when the number of rows is final.
    if (scrollBar)
        scrollBar->setRange(items.count(), getVisibleRows());
}

// Refills and keeps the selected index where it can. Selecting it again rewrites the user
// variable, as the row may now hold another value. With row 4 selected and 3 rows left, row 0 is
// taken; with none left the selection ends and the variable keeps its last text.
void UIList::refresh()
{
    fillItems();
    if (selectedIndex == -1)
        return;
    if (selectedIndex < items.count())
        selectItem(selectedIndex);
    else if (!items.empty())
        selectItem(0);
    else
        selectedIndex = -1;
}

void UIList::menuShown(bool)
{
    fillItems();
    // Reset before the first row is selected, because selectItem() sets it to "1". In an empty
    // list that call does nothing, and the "0" stands.
    if (itemSelectedUserVar.isValid())
        itemSelectedUserVar.setString("0");
    selectedIndex = -1;
    if (selectFirstItem)
        selectItem(0);
}

void UIList::update(float)
{
    if (refreshEachFrame || (waitingForProc && gCommandSystem && gCommandSystem->hasInfoProc(infoProc)))
        refresh();
}

// An index out of range changes nothing. Whether the row is enabled is tested in click(), not
// here, so a selection made by code can land on a disabled row.
void UIList::selectItem(int index)
{
    if (index < 0 || index >= items.count())
        return;
    selectedIndex = index;
    const UIListBaseItem* item = items[static_cast<size_t>(index)];
    if (item && userVar.isValid())
        userVar.setString(userVarHoldsName ? item->text : item->value);
    if (itemSelectedUserVar.isValid())
        itemSelectedUserVar.setString("1");
}

// On false the output keeps what it held before.
bool UIList::getSelectedValue(String& out) const
{
    if (selectedIndex < 0 || selectedIndex >= items.count() || !items[static_cast<size_t>(selectedIndex)])
        return false;
    out = items[static_cast<size_t>(selectedIndex)]->value;
    return true;
}

void UIList::getSelectedValues(Array<String>& out) const
{
    out.clear();
    // A single-choice list gives exactly one entry, an empty string when nothing is selected. With
    // multiple choice the result can be empty.
    if (!canSelectMultiple) {
        String value;
        getSelectedValue(value);
        out.push_back(value);
        return;
    }
    for (int i = 0; i < items.count() && i < selectedFlags.count(); ++i)
        if (selectedFlags[static_cast<size_t>(i)] && items[static_cast<size_t>(i)])
            out.push_back(items[static_cast<size_t>(i)]->value);
}

void UIList::click(int button, bool down, int x, int y)
{
    if (button != 0 || !down)
        return;
    const int index = itemAt(x, y);
    if (index == -1)
        return;
    const UIListBaseItem* item = items[static_cast<size_t>(index)];
    if (!item || !item->enabled)
        return;
    // A row that runs a command is not selected, and neither user variable is written.
    if (runCommandOnSelect) {
        // A copy: the command may refill the rows.
        const String command = item->value;
        widgetCommand(command);
        return;
    }
    if (canSelectMultiple) {
        // A click on a row of a multiple-choice list flips its mark and leaves the single
        // selection, the variables and the double click alone.
        if (index < selectedFlags.count())
            selectedFlags[static_cast<size_t>(index)] = !selectedFlags[static_cast<size_t>(index)];
        return;
    }
    selectItem(index);
    const Time time = now();
    // Both clicks must hit the same row: row 2 and then row 3 in quick succession are two single
    // clicks. The target is looked up at this moment, so no pointer to it has to be kept.
    if (!doubleClickRedirect.empty() && lastClickedIndex == selectedIndex && gUISystem &&
        gUISystem->isDoubleClick(time, lastClickTime))
        if (UIWidget* target = gUISystem->findWidget(doubleClickRedirect))
            target->repeatClick(0, true);
    lastClickTime = time;
    lastClickedIndex = selectedIndex;
}

bool UIList::getHighlightInfo(int x, int y, String& text, String& secondText)
{
    // A bar in use that lies over the rows hides their hover texts. Disabled rows still give
    // theirs.
    if (scrollBar && scrollBar->isNeeded() && scrollBar->isInside(x, y))
        return false;
    const int index = itemAt(x, y);
    if (index == -1 || !items[static_cast<size_t>(index)])
        return false;
    text = items[static_cast<size_t>(index)]->highlightText;
    secondText = items[static_cast<size_t>(index)]->highlightText2;
    return true;
}

void UIList::setVisible(bool value)
{
    visible = value;
    // The bar is a separate widget of the menu, so it has to be told as well.
    if (scrollBar)
        scrollBar->setVisible(value);
}

void UIList::finishSetup()
{
    // Needs the menu to add the bar to, and a second call must not create a second bar.
    if (!menu || scrollBar)
        return;
    scrollBar = new UIScrollBar;
    // Four zeros mean that no placement was given. Otherwise the offset counts from the list's
    // corner: a list at 100, 50 with an offset of 180, 0 puts the bar at 280, 50.
    if (scrollBarOffset.x == 0.0f && scrollBarOffset.y == 0.0f && scrollBarSize.x == 0.0f && scrollBarSize.y == 0.0f)
        scrollBar->placeAlongside(position, size);
    else {
        scrollBar->UIWidget::setPosition(position + scrollBarOffset);
        scrollBar->setSize(scrollBarSize);
    }
    scrollBar->setDrawOrder(drawOrder + 1.0f);
    scrollBar->setHideIfNotNeeded(true);
    scrollBar->setParentWidget(this);
    scrollBar->setVisible(visible);
    // From here the bar is a widget of the menu; the list keeps a pointer to it, and its
    // destructor does not delete the bar.
    menu->addWidget(scrollBar);
}

void UIList::draw()
{
    // A list hidden by its condition or by setVisible draws no rows, as its bar does not.
    if (!isVisible() || !gGraphicsSystem || itemHeight <= 0)
        return;
    const Vector2 p = getScreenPosition();
    const int first = firstVisible();
    const int rows = getVisibleRows();
    // A row is drawn only if it fits in full: a height of 35 with rows of 10 shows three and
    // leaves 5 blank.
    for (int r = 0; r < rows && static_cast<float>((r + 1) * itemHeight) <= size.y; ++r) {
        const int i = first + r;
        if (i >= items.count())
            break;
        const UIListBaseItem* item = items[static_cast<size_t>(i)];
        if (!item)
            continue;
        const bool flagged = canSelectMultiple && i < selectedFlags.count() && selectedFlags[static_cast<size_t>(i)];
        String shown;
        // Selection is tested before the disabled state, so a selected row is red even when it is
        // disabled.
        if (i == selectedIndex || flagged)
            shown = colorCode(kColorRed) + "^l000";
        else if (!item->enabled)
            shown = colorCode(kColorGrey);
        shown += item->text;
        drawText(Vector2(p.x, p.y + static_cast<float>(r * itemHeight)), shown, color, false);
    }
}

// ---------------------------------------------------------------- list button

UIListButton::UIListButton() = default;

UIListButton::~UIListButton() = default;

bool UIListButton::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("listCommand") == 0)
        listCommand = parser.getString(false);
    else if (key.compareNoCase("list") == 0) {
        listPath = parser.getString(false);
        // The list is looked up while the button is parsed, so it must exist by then. A path to
        // another kind of widget gives null, and the button does nothing.
        list = gUISystem ? dynamic_cast<UIList*>(gUISystem->findWidget(listPath)) : nullptr;
    } else
        return UIWidget::parseParm(key, parser);
    return false;
}

void UIListButton::click(int button, bool down, int, int)
{
    if (button != 0 || !down || !list || !gUISystem)
        return;
    // The list may have gone with a reload of its menu: then the button is inert.
    if (gUISystem->findWidget(listPath) != list)
        return;
    String value;
    // Without a selected row no command runs. The value is quoted so that one with spaces, such as
    // "my file", remains a single argument.
    if (list->getSelectedValue(value))
        widgetCommand(listCommand + " " + CommandSystem::quoteArgument(value));
}
