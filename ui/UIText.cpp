/*
 * Wraps a block of text into lines and shows the part its scroll bar points at, and runs a
 * one-line entry field. For the block, update fetches text from the widget's source, translation
 * and newline unescaping follow, and setText splits the result into lines. updateText then joins
 * the lines in view into the displayed text. Two fields link those steps: linesChanged tells the
 * bar of a new line count, and lastFirstLine set to -1 forces a redisplay. The entry field edits
 * text_, writes it to its user variable and reads it back on update.
 */
#include "ui/UIText.h"

#include <algorithm>

#include "engine/loc/Translation.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

constexpr int kKeyEscape = 1;
constexpr int kKeyBackspace = 14;
constexpr int kKeyTab = 15;
constexpr int kKeyEnter = 28;
constexpr int kKeyPadEnter = 156;
constexpr int kKeyHome = 199;
constexpr int kKeyUp = 200;
constexpr int kKeyPageUp = 201;
constexpr int kKeyEnd = 207;
constexpr int kKeyDown = 208;
constexpr int kKeyPageDown = 209;

// Characters that may start a font code or a translation token: widths of
// text holding them do not simply add up, so such lines are measured whole.
bool mayChangeWidths(wchar_t c)
{
    // Listing a character needlessly only costs a slower measurement, while leaving out one that
    // changes widths would make the summed widths in setText wrong.
    return c == '^' || c == '$' || c == '@' || c == '~' || c == '#' || c == '<' || c == '>' || c == '\\';
}

float textWidth(const ResourceHandle& font, const UCString& value)
{
    // With no graphics system each width is 0, so setText then breaks only at newlines unless the
    // limit is negative.
    return gGraphicsSystem ? gGraphicsSystem->getTextSize(font, value).x : 0.0f;
}

float textHeight(const ResourceHandle& font, const UCString& value)
{
    return gGraphicsSystem ? gGraphicsSystem->getTextSize(font, value).y : 0.0f;
}

UCString translated(const UCString& value)
{
    // Unescaping comes after translating, so escaped newlines that arrive with the translation
    // also become line breaks in setText.
    UCString out = gTranslation ? gTranslation->translate(value) : value;
    out.unescapeNewlines();
    return out;
}

} // namespace

// ---------------------------------------------------------------- text

UIText::UIText() { ignoreRepeatedKeys = false; }

UIText::~UIText() = default;

bool UIText::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("scrollBarOffset") == 0)
        scrollBarOffset = readPair(parser);
    else if (key.compareNoCase("scrollBarSize") == 0)
        scrollBarSize = readPair(parser);
    else if (key.compareNoCase("text") == 0)
        setTextFromString(parser.getString(false));
    else if (key.compareNoCase("keyboardControl") == 0)
        keyboardControl = parser.getBool(false);
    else
        return UIWidget::parseParm(key, parser);
    // A key handled above ends here with false; any other key gets whatever the base class
    // answers.
    return false;
}

void UIText::setText(const void* data, int byteLength, bool wide, bool detectUnicode)
{
    // Both marks are set before the early return, so that clearing the text also reaches the
    // scroll bar and the display at the next updateText.
    linesChanged = true;
    lastFirstLine = -1;
    lines.clear();
    if (!data || byteLength < 1)
        return;
    UCString all;
    if (detectUnicode || !wide)
        all.fromText(data, byteLength, detectUnicode);
    else
        all.assign(static_cast<const wchar_t*>(data), static_cast<size_t>(byteLength) / sizeof(wchar_t));

    // The limit excludes the strip kept free at the right: a widget 300 wide wraps at 276.
    const float limit = size.x - kWrapMargin;
    UCString line;
    UCString word;
    // The line's width while it holds only text whose widths add up; below 0 it is measured whole.
    float lineWidth = 0.0f;
    bool linePlain = true;
    bool wordPlain = true;
    const auto finishLine = [&] {
        lines.push_back(line);
        line.clear();
        lineWidth = 0.0f;
        linePlain = true;
    };
    // A word moves to a new line when it does not fit beside the line's text;
    // alone on its line it stays whole however wide it is, so no empty lines.
    const auto placeWord = [&] {
        if (word.empty())
            return;
        const float wordWidth = wordPlain ? textWidth(font, word) : 0.0f;
        if (!line.empty()) {
            // Adding up known widths avoids measuring the growing line for each word. With a limit
            // of 276, a line of 200 takes a word of 60 and stands at 260; a space of 5 makes 265,
            // and a word of 20 would make 285, so it starts a new line whose width is then 20.
            const float together = linePlain && wordPlain ? lineWidth + wordWidth : textWidth(font, line + word);
            if (together > limit)
                finishLine();
        }
        // Worked out after a possible finishLine, which resets linePlain: a plain word that moves
        // to a new line can be summed again even if the line before it had to be measured whole.
        const bool plain = linePlain && wordPlain;
        line += word;
        lineWidth = plain ? lineWidth + wordWidth : 0.0f;
        linePlain = plain;
        word.clear();
        wordPlain = true;
    };
    for (wchar_t c : all) {
        if (c == ' ' || c == '\t') {
            placeWord();
            // Blanks join the line without a check against the limit; only a following word can
            // cause a break, so they stay at the end of the finished line.
            line.push_back(c);
            lineWidth += linePlain ? textWidth(font, UCString(1, c)) : 0.0f;
        } else if (c == '\r') {
            // Dropping the carriage return makes a CR LF pair count as one line break.
            continue;
        } else if (c == '\n') {
            // The pending word belongs to the line being ended. With nothing pending and an empty
            // line, an empty entry is stored, which keeps blank lines of the text.
            placeWord();
            finishLine();
        } else {
            word.push_back(c);
            wordPlain = wordPlain && !mayChangeWidths(c);
        }
    }
    // Stores a last line that has no newline after it; text ending in a newline gets no extra
    // empty line.
    if (!line.empty() || !word.empty()) {
        placeWord();
        finishLine();
    }
    const float lineHeight = textHeight(font, UCString(L"Test"));
    const float spacing = gUISystem ? gUISystem->getSettings().text.spaceBetweenTextLines : 0.0f;
    // Only whole lines count: a height of 200 with lines of 14 and a spacing of 2 gives 12. The
    // checks rule out dividing by zero or a negative step, and the cap keeps the value within what
    // an int can hold.
    if (lineHeight > 0.0f && lineHeight + spacing > 0.0f && size.y > 0.0f)
        visibleLines = static_cast<int>(std::min(size.y / (lineHeight + spacing), 1.0e6f));
    else
        visibleLines = 0;
}

void UIText::setWide(const UCString& value)
{
    // The length is passed in bytes as an int, hence the cap before the cast.
    setText(value.data(), static_cast<int>(std::min<size_t>(value.size() * sizeof(wchar_t), 0x7fffffff)), true, false);
}

void UIText::setTextFromString(const String& value)
{
    UCString wide;
    wide.fromString(value);
    setWide(translated(wide));
}

void UIText::loadTextFile(const String& name)
{
    if (name.empty())
        return;
    // Kept also when the load fails, so a missing file is not asked for every frame.
    fileName = name;
    if (!UISystem::isRelativeResourceName(name) || !gResourceSystem)
        return;
    ResourceHandle handle;
    gResourceSystem->request(name, handle);
    const auto* resource = dynamic_cast<const TextResource*>(gResourceSystem->getIfFound(handle));
    // A missing file's stand-in holds no data: it leaves the lines as they were.
    if (resource && resource->getData()) {
        // The bytes are copied into a string of our own here, because the handle is released
        // below.
        UCString wide;
        wide.fromText(resource->getData(), static_cast<int>(resource->getSize()), true);
        setWide(translated(wide));
    }
    gResourceSystem->release(handle);
}

void UIText::update(float)
{
    switch (getTextSource()) {
    case kSourceNone: break;
    case kSourceTextFile:
        // Comparing with the name last asked for avoids loading and wrapping the same file again
        // on each update.
        if (gUISystem && fileName != gUISystem->getTextFile())
            loadTextFile(gUISystem->getTextFile());
        break;
    case kSourceTextFileDirect: loadTextFile(getFirstTextSourceText()); break;
    case kSourceTextFileUserVar:
        if (userVar.isValid() && userVar.getString() != fileName)
            loadTextFile(userVar.getString());
        break;
    // The remaining sources are built, translated and wrapped anew on each update, so changed
    // values show up without any notice.
    default: setTextFromString(buildSourceText()); break;
    }
}

void UIText::updateText()
{
    // While there is no bar the mark stays set, so a bar made later by finishSetup still receives
    // the range. The position is read only after this, from a bar that knows the new line count.
    if (linesChanged && scrollBar) {
        scrollBar->setRange(lines.count(), visibleLines);
        linesChanged = false;
    }
    const int first = scrollBar ? scrollBar->getPosition() : 0;
    if (first == lastFirstLine)
        return;
    UCString shown;
    for (int i = first; i < first + visibleLines && i < lines.count(); ++i) {
        shown += lines[static_cast<size_t>(i)];
        shown.push_back('\n');
    }
    setWideText(shown);
    lastFirstLine = first;
}

void UIText::finishSetup()
{
    // The bar needs a menu to join, and a second call must not add a second bar.
    if (!menu || scrollBar)
        return;
    scrollBar = new UIScrollBar;
    // Four zeros count as no placement given, and the bar then goes beside the text.
    if (scrollBarOffset.x == 0.0f && scrollBarOffset.y == 0.0f && scrollBarSize.x == 0.0f && scrollBarSize.y == 0.0f)
        scrollBar->placeAlongside(position, size);
    else {
        // The qualified name calls the base version directly, whatever UIScrollBar itself may
        // define.
        scrollBar->UIWidget::setPosition(scrollBarOffset);
        scrollBar->setSize(scrollBarSize);
    }
    scrollBar->setDrawOrder(drawOrder + 1.0f);
    scrollBar->setHideIfNotNeeded(true);
    scrollBar->setParentWidget(this);
    scrollBar->setVisible(visible);
    // The bar is handed to the menu; this class keeps a plain pointer and does not delete it.
    menu->addWidget(scrollBar);
}

void UIText::setVisible(bool value)
{
    // Before finishSetup has run there is only the flag to store, and finishSetup passes it on to
    // the new bar.
    visible = value;
    if (scrollBar)
        scrollBar->setVisible(value);
}

bool UIText::mouseScroll(bool up)
{
    // The wheel is refused unless the mouse is over the text; over it the event counts as used
    // even without a bar.
    if (!isMouseOver())
        return false;
    if (scrollBar)
        scrollBar->scroll(up ? -1 : 1);
    return true;
}

bool UIText::keyPressed(int key, bool down)
{
    if (!keyboardControl || !down || !scrollBar)
        return false;
    switch (key) {
    case kKeyUp: scrollBar->scroll(-1); break;
    case kKeyDown: scrollBar->scroll(1); break;
    case kKeyHome: scrollBar->setPosition(0); break;
    case kKeyEnd: scrollBar->setPosition(lines.count()); break;
    // A page moves one line less than is visible, so one line stays in view for orientation: 12
    // visible lines scroll by 11.
    case kKeyPageUp: scrollBar->scroll(1 - visibleLines); break;
    case kKeyPageDown: scrollBar->scroll(visibleLines - 1); break;
    default: return false;
    }
    return true;
}

// ---------------------------------------------------------------- text input

UITextInput::UITextInput()
{
    canClick = true;
    ignoreRepeatedKeys = false;
}

UITextInput::~UITextInput() = default;

bool UITextInput::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("onlyAllowNumbers") == 0)
        onlyAllowNumbers = parser.getBool(false);
    else if (key.compareNoCase("allowTabs") == 0)
        allowTabs = parser.getBool(false);
    else if (key.compareNoCase("enterRedirect") == 0)
        enterRedirect = parser.getString(false);
    else if (key.compareNoCase("tabRedirect") == 0)
        tabRedirect = parser.getString(false);
    else if (key.compareNoCase("maxCharacters") == 0)
        maxCharacters = parser.getInt(false);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

void UITextInput::click(int button, bool down, int, int)
{
    if (button == 0 && down && gUISystem)
        gUISystem->setFocusWidget(this);
}

bool UITextInput::keyPressed(int key, bool down)
{
    // Releases are reported as taken but change nothing.
    if (!down)
        return true;
    const int character = gInputSystem ? gInputSystem->getKeyCharacter(key, false) : 0;
    // Escape is declined, leaving it to the caller, and the text stays as it is.
    if (key == kKeyEscape)
        return false;
    bool store = true;
    if (key == kKeyBackspace) {
        if (!text_.empty())
            text_.pop_back();
    } else if (key == kKeyEnter || key == kKeyPadEnter) {
        UIWidget* target = gUISystem && !enterRedirect.empty() ? gUISystem->findWidget(enterRedirect) : nullptr;
        if (target)
            target->repeatClick(0, true);
    } else if (key == kKeyTab && !tabRedirect.empty()) {
        if (UIWidget* target = gUISystem ? gUISystem->findWidget(tabRedirect) : nullptr)
            gUISystem->setFocusWidget(target);
    } else if (character == 0) {
        store = false;
    } else {
        // The digits rule also refuses signs and decimal points. A limit of 8 drops the ninth
        // character, while 0 or the default -1 means no limit. Codes outside 0 to 255 would not
        // fit the one-byte text.
        const bool dropped =
            (character == '\t' && !allowTabs) || (onlyAllowNumbers && (character < '0' || character > '9')) ||
            (maxCharacters > 0 && static_cast<int>(text_.size()) >= maxCharacters) || character < 0 || character > 255;
        if (dropped)
            store = false;
        else
            text_.push_back(static_cast<char>(character));
    }
    // update replaces text_ with the variable's value, so each edit has to be stored or it would
    // be lost.
    if (store)
        setUserVarValue(text_);
    return true;
}

void UITextInput::update(float)
{
    if (userVar.isValid())
        text_ = userVar.getString();
    // The caret goes onto a copy, which keeps it out of both the edited text and the user
    // variable.
    String shown = text_;
    if (gUISystem && gUISystem->isFocusWidget(this))
        shown += UISystem::getCaretText();
    setText(shown);
}
