/*
 * Lists folders and files, or rows from an info procedure, and writes the user's pick to a user
 * variable. The list is filled when the menu is shown and again on each change of folder; clicks
 * and the buttons then act on the selected row. The buttons reach the picker as text commands that
 * widgetCommand reads. Accepting stores the result, runs the success command, clears the state and
 * hides the menu, in that order. The selected index refers to the current rows, so it is dropped
 * when the folder changes.
 */
#include "ui/UIFilePicker.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIFolderCheck.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"
#include "ui/UIText.h"

namespace {

Color colorAt(int index)
{
    if (gColorSystem)
        return gColorSystem->getColor(index);
    return Color(1.0f, 1.0f, 1.0f);
}

Time now() { return gTimerSystem ? gTimerSystem->getTime() : Time(); }

void sortAndUnique(Array<String>& names)
{
    // std::unique removes just neighbouring equals, so the sort has to come first: b, a, b becomes
    // a, b, b and then a, b.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

} // namespace

UIFilePicker::UIFilePicker()
{
    canClick = true;
    // The name the buttons use in their command path to reach this picker.
    internalName = "FilePicker";
    if (gGraphicsSystem)
        if (ResourceHandle* black = gGraphicsSystem->getStandardResource(1))
            backgroundImage = *black;
}

UIFilePicker::~UIFilePicker() = default;

bool UIFilePicker::parseParm(const String& key, TokenParser& parser)
{
    // Keys are compared without regard to case.
    const auto is = [&key](const char* name) { return key.compareNoCase(name) == 0; };
    if (is("baseDirectory"))
        baseDirectory = parser.getString(false);
    else if (is("addExtension"))
        extensions.push_back(parser.getString(false));
    else if (is("pickingFile"))
        pickingFile = parser.getBool(false);
    else if (is("successCommand"))
        successCommand = parser.getString(false);
    else if (is("tempUserVar"))
        tempUserVar.registerVar(parser.getString(false), "");
    else if (is("textBox"))
        textBox = parser.getBool(false);
    else if (is("infoProc"))
        infoProc = parser.getString(false);
    else if (is("useIdentifier"))
        useIdentifier = true;
    else
        return UIWidget::parseParm(key, parser);
    // False ends each key handled here. useIdentifier reads no value: its presence alone turns it
    // on. addExtension may be repeated, and each one widens the file list.
    return false;
}

// Makes a button that sends its word back to this picker. "back" in a menu named Load runs
// widgetCommand on the path Load::FilePicker with the argument back, which widgetCommand below
// handles.
UIWidget* UIFilePicker::addButton(const Vector2& where, const char* label, const char* word)
{
    auto* button = new UIWidget;
    button->setPosition(where);
    button->setSize(Vector2(50.0f, 15.0f));
    button->setText(label);
    // The path is quoted, so a menu or widget name with blanks or slashes stays one argument.
    button->addCommand("widgetCommand " + CommandSystem::quoteArgument(getMenuName() + "::" + internalName) + " " +
                       word);
    button->setCanClick(true);
    button->setHoverColor(colorAt(kColorGreen));
    if (gGameDefinitions) {
        const String sound = gGameDefinitions->getGameSystemText("SoundNameUISelect");
        if (!sound.empty())
            button->setClickSound(sound);
    }
    button->setDrawOrder(drawOrder + 1.0f);
    // The button goes to the menu; the picker keeps the pointer just to change its label later.
    menu->addWidget(button);
    return button;
}

void UIFilePicker::finishSetup()
{
    // The scroll bar is created last and marks setup as done, so a second call adds no second set
    // of buttons.
    if (!menu || scrollBar)
        return;
    const float x = position.x;
    const float y = position.y;
    const float w = size.x;
    const float h = size.y;
    if (textBox) {
        auto* label = new UIWidget;
        label->setPosition(Vector2(x + 10.0f, y + h - 30.0f));
        label->setSize(Vector2(50.0f, 15.0f));
        label->setText("$$FileName$$:");
        label->setDrawOrder(drawOrder + 1.0f);
        menu->addWidget(label);
        textInput = new UITextInput;
        textInput->setPosition(Vector2(x + 80.0f, y + h - 30.0f));
        textInput->setSize(Vector2(50.0f, 20.0f));
        // Field and picker share this variable: typing changes it, and a click on a row writes the
        // row's name into it.
        if (tempUserVar.isValid())
            textInput->linkUserVar(tempUserVar.getName(), "");
        textInput->setDrawOrder(drawOrder + 1.0f);
        menu->addWidget(textInput);
    }
    // Rows from a procedure have no folders to go back through, so the button is left out and
    // backButton is not set.
    if (infoProc.empty())
        backButton = addButton(Vector2(x + 10.0f, y + h - 15.0f), "$$Back$$", "back");
    cancelButton = addButton(Vector2(x + 80.0f, y + h - 15.0f), "$$Cancel$$", "cancel");
    okButton = addButton(Vector2(x + 150.0f, y + h - 15.0f), "$$Ok$$", "ok");
    scrollBar = new UIScrollBar;
    // Names the base version because the bar's own setPosition takes a scroll row instead of a
    // place.
    scrollBar->UIWidget::setPosition(Vector2(x + w - 16.0f, y));
    scrollBar->setSize(Vector2(16.0f, h));
    scrollBar->setDrawOrder(drawOrder + 1.0f);
    scrollBar->setHideIfNotNeeded(true);
    scrollBar->setParentWidget(this);
    menu->addWidget(scrollBar);
}

void UIFilePicker::fillEntries()
{
    entries.clear();
    // A procedure replaces the folder listing completely; its rows are never directories.
    if (!infoProc.empty()) {
        Array<Info> rows;
        if (gCommandSystem)
            gCommandSystem->callInfoProc(infoProc, rows);
        for (const Info& row : rows)
            entries.push_back(FileDesc{row.label, row.value, false});
    } else if (gFileSystem) {
        const String path = baseDirectory + currentDirectory;
        Array<String> folders;
        gFileSystem->listDirectories(path, folders, kDirAssets);
        // Slashes go before the duplicates do, so "maps" and "maps/" become one row, and
        // enterDirectory gets a bare name.
        for (String& folder : folders)
            FileSystem::removeTrailingSlash(folder);
        sortAndUnique(folders);
        for (const String& folder : folders)
            entries.push_back(FileDesc{folder, String(), true});
        Array<String> files;
        // Files are gathered for each allowed extension into one array. With no extension given,
        // no files are listed, just folders.
        for (const String& extension : extensions)
            gFileSystem->listFiles(path, extension, files, kDirAssets, false, false, false);
        // A file both loose and in an archive is one file.
        sortAndUnique(files);
        for (const String& file : files)
            entries.push_back(FileDesc{file, String(), false});
    }
    if (scrollBar)
        scrollBar->setRange(entries.count(), getVisibleRows());
    // Drops a selection that falls outside the new list. One still in range is kept, so callers
    // that switch folders clear it themselves.
    if (selectedIndex >= entries.count())
        selectedIndex = -1;
}

int UIFilePicker::getVisibleRows() const
{
    // The 30 units leave room at the bottom. If the header were 20 and the rows 15 high, a picker
    // 200 high would show (200 - 20 - 30) / 15 = 10 rows.
    const float rows = (size.y - headerHeight() - 30.0f) / kRowHeight;
    return rows > 0.0f ? static_cast<int>(std::min(rows, 1.0e6f)) : 0;
}

Vector2 UIFilePicker::getRowPosition(int row) const
{
    const Vector2 p = getScreenPosition();
    return Vector2(p.x, p.y + headerHeight() + static_cast<float>(row) * kRowHeight);
}

int UIFilePicker::rowAt(int, int y) const
{
    const float top = getScreenPosition().y + headerHeight();
    const float fy = static_cast<float>(y);
    if (fy < top)
        return -1;
    // Compared before it becomes an integer: a place from a file may be far off.
    const float row = std::floor((fy - top) / kRowHeight);
    // Places below the last visible row, where the buttons sit, hit nothing; NaN fails this test
    // too.
    if (!(row < static_cast<float>(getVisibleRows())))
        return -1;
    // The third visible row at scroll position 5 is entry 2 + 5 = 7. Past the end of a short list
    // the answer is -1.
    const int index = static_cast<int>(row) + (scrollBar ? scrollBar->getPosition() : 0);
    return index >= 0 && index < entries.count() ? index : -1;
}

bool UIFilePicker::isDoubleClick(int index) const
{
    // The second press must hit the row already selected; two quick presses on different rows just
    // move the selection.
    return index != -1 && index == selectedIndex && gUISystem && gUISystem->isDoubleClick(now(), lastClickTime);
}

bool UIFilePicker::hasAllowedExtension(const String& name) const
{
    if (name.empty())
        return false;
    // The comparison ignores case. With no extensions listed, no name is allowed.
    const String extension = FileSystem::getExtension(name);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&extension](const String& allowed) { return allowed.compareNoCase(extension) == 0; });
}

String UIFilePicker::tempValue() const { return tempUserVar.isValid() ? tempUserVar.getString() : String(); }

bool UIFilePicker::canAccept() const
{
    if (textBox) {
        // A typed name is a plain file name: it cannot lead out of the folder.
        const String typed = tempValue();
        return folder_check::isPlainName(typed) && hasAllowedExtension(typed);
    }
    // Without a text field the pick has to be a selected row that is not a folder.
    return selectedIndex >= 0 && selectedIndex < entries.count() &&
           !entries[static_cast<size_t>(selectedIndex)].isDirectory;
}

void UIFilePicker::enterDirectory(int row)
{
    if (row < 0 || row >= entries.count())
        return;
    // A copy, because fillEntries below clears the entries that hold the name.
    const String name = entries[static_cast<size_t>(row)].name;
    // A folder name from an archive may hold what a path would read as another folder.
    if (!folder_check::isPlainName(name))
        return;
    // From "/maps", entering "old" gives "/maps/old".
    FileSystem::addTrailingSlash(currentDirectory);
    currentDirectory += name;
    fillEntries();
    // The old row number would point at an unrelated entry of the new folder.
    selectedIndex = -1;
    lastClickTime = Time();
    if (okButton)
        okButton->setText("Ok");
}

// Returns to the base folder but leaves the rows as they are; menuShown lists them anew at the
// next showing.
void UIFilePicker::reset()
{
    selectedIndex = -1;
    lastClickTime = Time();
    currentDirectory.clear();
}

String UIFilePicker::getResultPath() const
{
    const bool rowSelected = selectedIndex >= 0 && selectedIndex < entries.count();
    // Guards the entry lookups below: without a text field, a missing or folder selection gives an
    // empty path.
    if (!textBox && (!rowSelected || entries[static_cast<size_t>(selectedIndex)].isDirectory))
        return String();
    // Relative to the base folder: the current folder's leading "/" is left out,
    // as the readers of a picked file refuse a path that starts at the root.
    String result = currentDirectory;
    // With the folder "/maps/old" and the row "a.map" the result is "maps/old/a.map"; in the base
    // folder it is just "a.map".
    if (!result.empty() && result[0] == '/')
        result.erase(0, 1);
    if (!result.empty())
        result += "/";
    // A typed name comes before the row's identifier, and the identifier before the row's name.
    if (textBox)
        result += tempValue();
    else if (useIdentifier)
        result += entries[static_cast<size_t>(selectedIndex)].value;
    else
        result += entries[static_cast<size_t>(selectedIndex)].name;
    return result;
}

void UIFilePicker::storeResult()
{
    // When a folder is being picked, the current folder is stored as it stands, with its leading
    // slash.
    if (userVar.isValid())
        userVar.setString(pickingFile ? getResultPath() : currentDirectory);
}

void UIFilePicker::accept()
{
    // The success command may lead back here; the flag turns that inner call away, so the result
    // is not stored twice.
    if (accepting)
        return;
    // The joined path stays below the base folder, whatever the rows or the field held.
    if (pickingFile && !folder_check::isSafeFolderValue(getResultPath())) {
        UIBindings::showInvalidAction("$$NothingSelected$$");
        return;
    }
    accepting = true;
    // Stored before the success command runs, so the command can read the new value, and before
    // reset clears the folder and the row.
    storeResult();
    if (!successCommand.empty())
        UIWidget::widgetCommand(successCommand);
    reset();
    accepting = false;
    UIWidget::widgetCommand("menuCommand hide");
}

void UIFilePicker::click(int button, bool down, int x, int y)
{
    if (button != 0 || !down)
        return;
    const int index = rowAt(x, y);
    // Tested before selectedIndex changes, since it compares this row with the one from the press
    // before.
    if (isDoubleClick(index)) {
        if (entries[static_cast<size_t>(index)].isDirectory) {
            enterDirectory(index);
            return;
        }
        // When a folder is being picked, a double click on a file just selects it.
        if (pickingFile) {
            accept();
            return;
        }
    }
    // A press beside the rows gives -1 and so clears the selection.
    selectedIndex = index;
    lastClickTime = now();
    if (index == -1)
        return;
    const FileDesc& row = entries[static_cast<size_t>(index)];
    // Puts the row's name in the shared variable, which also keeps update from dropping the new
    // selection.
    if (textBox && tempUserVar.isValid())
        tempUserVar.setString(row.name);
    if (row.isDirectory && okButton)
        okButton->setText("Open");
}

void UIFilePicker::widgetCommand(const String& command)
{
    String name;
    Array<String> args;
    if (gCommandSystem)
        gCommandSystem->parseCommandLine(command, name, args, CommandSource::Menu);
    // Commands other than the picker's own go to the base class; so does everything when there is
    // no command system, as the name then stays empty.
    if (name != "widgetCommand") {
        UIWidget::widgetCommand(command);
        return;
    }
    const String word = args.empty() ? String() : args[0];
    if (word == "back") {
        // Cuts the last folder off: "/maps/old" becomes "/maps", then empty. In the base folder
        // there is no slash, so the path stays and the rows are just listed again.
        const size_t slash = currentDirectory.rfind('/');
        if (slash != String::npos)
            currentDirectory.erase(slash);
        fillEntries();
        selectedIndex = -1;
        lastClickTime = Time();
    } else if (word == "cancel") {
        // Leaves the user variable untouched.
        reset();
        UIWidget::widgetCommand("menuCommand hide");
    } else if (word == "ok") {
        // A folder row first: the button reads "Open" then, and opens it rather than refusing.
        if (selectedIndex >= 0 && selectedIndex < entries.count() &&
            entries[static_cast<size_t>(selectedIndex)].isDirectory)
            enterDirectory(selectedIndex);
        else if (pickingFile && !canAccept())
            UIBindings::showInvalidAction("$$NothingSelected$$");
        else
            accept();
    }
}

void UIFilePicker::menuShown(bool firstShowing)
{
    UIWidget::menuShown(firstShowing);
    // Lists again at each call, so files added since the last showing appear.
    fillEntries();
}

void UIFilePicker::update(float)
{
    if (!textBox || selectedIndex < 0 || selectedIndex >= entries.count())
        return;
    // Once the typed name differs from the selected row, the row no longer stands for the pick.
    // Clearing the time also keeps the next press from counting as a double click.
    if (entries[static_cast<size_t>(selectedIndex)].name != tempValue()) {
        selectedIndex = -1;
        lastClickTime = Time();
    }
}

void UIFilePicker::draw()
{
    // A picker hidden by its condition or by setVisible draws nothing, as it takes no clicks.
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const Color white = colorAt(kColorWhite);
    gGraphicsSystem->drawImage(backgroundImage, p.x, p.y, p.x + size.x, p.y + size.y, white, 1.0f, false, false, false,
                               false);
    if (infoProc.empty())
        drawText(p, baseDirectory + currentDirectory, white, false);
    int mx = 0;
    int my = 0;
    getMousePosition(mx, my);
    const int hovered = rowAt(mx, my);
    const int first = scrollBar ? scrollBar->getPosition() : 0;
    // Inclusive; with no entries it is -1, and the loop does not run.
    const int last = std::min(first + getVisibleRows() - 1, entries.count() - 1);
    for (int i = first; i <= last; ++i) {
        const FileDesc& row = entries[static_cast<size_t>(i)];
        // The order of the tests decides the color: selected, then hovered, then folder. A
        // selected folder is red, not yellow.
        int shade = kColorWhite;
        if (i == selectedIndex)
            shade = kColorRed;
        else if (i == hovered)
            shade = kColorGreen;
        else if (row.isDirectory)
            shade = kColorYellow;
        drawText(getRowPosition(i - first), row.name, colorAt(shade), false);
    }
}
