/*
 * Holds the behaviour that menu widgets share: reading their parameters, showing and hiding by
 * conditions, taking input, building texts and drawing. readBlock feeds one key after another to
 * the virtual parseParm, which derived widgets extend and fall back on. Input enters through
 * handleKey and mouseButton; both try the hot keys first, and a press inside the box can run
 * command lists and then the virtual click. draw refreshes the text from its sources before it
 * decides what to show. Positions are relative to the owning menu if there is one.
 */
#include "ui/UIWidget.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/enums/GameEnums.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

Color namedColor(int index)
{
    if (gColorSystem)
        return gColorSystem->getColor(index);
    // Without a colour system only red keeps its own colour; any other index comes out white.
    return index == kColorRed ? Color(1.0f, 0.0f, 0.0f) : Color(1.0f, 1.0f, 1.0f);
}

// Backslash-n, as written in a file, becomes a line break.
String withLineBreaks(const String& value)
{
    String out(value);
    out.replaceAll("\\n", "\n");
    return out;
}

UCString withLineBreaks(const UCString& value)
{
    UCString out(value);
    out.replaceAll(UCString(L"\\n"), UCString(L"\n"));
    return out;
}

void requestInterfaceShader(const String& name, ResourceHandle& handle, int kind)
{
    // An empty name clears the handle here, whereas requestResource leaves the old one in place.
    if (name.empty()) {
        handle = ResourceHandle();
        return;
    }
    if (gShaderSystem)
        gShaderSystem->requestShader(name, handle, kind);
}

void requestResource(const String& name, ResourceHandle& handle)
{
    if (!name.empty() && gResourceSystem)
        gResourceSystem->request(name, handle, 0);
}

// A position from a file may be huge or not a number; the screen's integers take it bounded.
int toPixel(float value)
{
    // Only a NaN differs from itself. Clamping would let it through, and converting it to int is
    // undefined. A value of 5e9 ends up as 1000000.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e6f, 1.0e6f));
}

bool isCentred(TextOrientation alignment)
{
    // The left and right variants count too: they are centred vertically, and their text must be
    // measured as well.
    return alignment == kTextCenter || alignment == kTextCenterLeft || alignment == kTextCenterRight;
}

UICondition readCondition(TokenParser& parser) { return gUIConditionTable.nameToNum(parser.getString(false)); }

} // namespace

UIWidget::UIWidget() : color(namedColor(kColorWhite)), hoverColor(namedColor(kColorWhite))
{
    if (gGameDefinitions && gResourceSystem)
        requestResource(gGameDefinitions->getFontName(kFontTypeDefault), font);
}

UIWidget::~UIWidget() = default;

// ---------------------------------------------------------------- the virtual operations

void UIWidget::update(float)
{
    if (colorSource != kColorSourceNone)
        applyColorSource();
    // A linked widget follows its parent at each such update, so a position set directly on it
    // lasts only until the next one.
    if (parentLinked && parentWidget)
        position = parentWidget->getPosition() + parentOffset;
}

bool UIWidget::repeatClick(int button, bool down)
{
    // The widget's own centre is used in place of the pointer, so a repeat passes the box test
    // even after the pointer has slid off.
    const Vector2 centre = getScreenPosition() + size * 0.5f;
    return mouseButton(button, down, toPixel(centre.x), toPixel(centre.y));
}

bool UIWidget::mouseButton(int button, bool down, int x, int y)
{
    if (!isVisible())
        return false;
    // Tested before canClick and the box, so a mouse button bound to the hot key works wherever
    // the pointer is.
    if (matchesHotKey(button, down, true)) {
        runCommands(commands);
        return true;
    }
    if (!canClick)
        return false;
    if (!down) {
        // Only the button that began the repeat ends it. The release still reports false, as any
        // other release does.
        if (button == clickButton && mouseCanRepeat && mouseCaptured) {
            mouseCaptured = false;
            if (gUISystem) {
                gUISystem->clearMouseWidget(this);
                gUISystem->stopMouseRepeat(this);
            }
        }
        return false;
    }
    if (!isInside(x, y))
        return false;
    if (button == clickButton) {
        // A refused press runs the fail commands instead and still counts as handled; use, the
        // sound and click are all skipped.
        if (!verify()) {
            runCommands(failCommands);
            return true;
        }
        runCommands(commands);
        use();
        if (selectable)
            selected = !selected;
        if (clickSound.isValid() && gSoundSystem)
            gSoundSystem->playSound(clickSound, UIBindings::localEntityNumber(), 0, false, Position3());
        if (mouseCanRepeat && gUISystem) {
            // repeatClick comes back through this function, and the flag keeps each repeat from
            // taking the mouse anew.
            if (!mouseCaptured) {
                gUISystem->setMouseWidget(this);
                mouseCaptured = true;
            }
            gUISystem->startMouseRepeat(this, button);
        }
    } else if (button == 1) {
        // Reached only if the click button is not button 1; otherwise the branch above has taken
        // the press and these commands do not run.
        runCommands(rightClickCommands);
        click(button, down, x, y);
        return true;
    }
    // Button 0 gets to click even when another button is the click button, but then without the
    // commands above.
    if (button == 0 || button == 1) {
        click(button, down, x, y);
        return true;
    }
    return false;
}

void UIWidget::click(int button, bool, int, int)
{
    // Several widgets linked to one variable can thus act as a choice, each writing its own text
    // with the translation markers taken out.
    if (button == 0 && setVarOnButtonPress && !text.empty())
        setUserVarValue(Translation::removeTokenMarkers(text));
}

void UIWidget::captureMouse()
{
    // The flag serves the repeat handling in mouseButton; holdsMouse asks the UI system instead.
    mouseCaptured = true;
    if (gUISystem)
        gUISystem->setMouseWidget(this);
}

void UIWidget::releaseMouse()
{
    mouseCaptured = false;
    if (gUISystem)
        gUISystem->clearMouseWidget(this);
}

void UIWidget::getMousePosition(int& x, int& y)
{
    x = 0;
    y = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(x, y);
}

// Meant for overrides of repeatClick that need the real pointer, as the slider does. It goes
// straight to click, with no box test and no commands.
bool UIWidget::clickAtMouse(int button, bool down)
{
    int x = 0;
    int y = 0;
    getMousePosition(x, y);
    click(button, down, x, y);
    return true;
}

bool UIWidget::holdsMouse() const { return gUISystem && gUISystem->getMouseWidget() == this; }

bool UIWidget::haveFocus() { return gUISystem && gUISystem->isFocusWidget(this); }

void UIWidget::updateText()
{
    // With a source set, the text is rebuilt on each call, so anything given to setText is
    // overwritten at the next draw.
    if (getTextSource() != kSourceNone)
        setText(buildSourceText());
}

void UIWidget::menuShown(bool)
{
    // The starting value from linkUserVar is written at the first showing only; later showings
    // keep whatever the variable holds by then.
    if (!userVarValueApplied) {
        if (userVar.isValid())
            userVar.setString(userVarValue);
        userVarValueApplied = true;
    }
}

bool UIWidget::getRedirectHighlightInfo(int x, int y, String& outText, String& secondText)
{
    if (highlightRedirect.empty() || !gUISystem)
        return false;
    // Widgets a menu file points at each other would ask each other for ever: a widget
    // already asked in this chain does not redirect again, and the chain stays short.
    static UIWidget* asked[8];
    static int depth = 0;
    UIWidget* target = gUISystem->findWidget(highlightRedirect);
    // The depth test also keeps the write to asked within its eight places.
    if (!target || target == this || depth >= static_cast<int>(std::size(asked)))
        return false;
    // If A points at B and B at A, B finds A in the list, gets false here and answers with its own
    // texts, which then become A's answer.
    for (int i = 0; i < depth; ++i)
        if (asked[i] == target)
            return false;
    // The list holds the widgets now waiting for an answer. Each entry is taken off after the
    // call, so no return may come between the two steps.
    asked[depth++] = this;
    const bool answered = target->getHighlightInfo(x, y, outText, secondText);
    --depth;
    return answered;
}

bool UIWidget::getHighlightInfo(int x, int y, String& outText, String& secondText)
{
    // The redirect target has first say; the widget's own texts count only if it gives no answer.
    if (getRedirectHighlightInfo(x, y, outText, secondText))
        return true;
    if (getTextSource() == kSourceEntityLevel) {
        outText = getDifficultyWord(getLevelDifference());
    } else if (!name.empty()) {
        // A name settles the matter: the highlight texts further down are not looked at.
        outText = name + "\n" + getHotKeyText("$$open$$");
        return true;
    }
    bool any = false;
    if (!highlightText.empty()) {
        outText = highlightText;
        any = true;
    }
    // Generated text follows the fixed text on a new line; alone, it gets no leading break.
    if (hasHighlightTextSource()) {
        if (any)
            outText += "\n";
        outText += buildHighlightText();
        any = true;
    }
    // A widget that blocks the mouse counts as having answered even without a text to show.
    return any || blocksMouse;
}

bool UIWidget::isVisible() const
{
    if (!visible)
        return false;
    // A linked widget disappears with its parent, whatever its own conditions say.
    if (parentLinked && parentWidget && !parentWidget->isVisible())
        return false;
    // Hiding wins: if both conditions hold, the widget is not visible.
    if (hideCondition != kCondNone && evaluateCondition(hideCondition))
        return false;
    return showCondition == kCondNone || evaluateCondition(showCondition);
}

void UIWidget::widgetCommand(const String& command)
{
    if (menu)
        menu->menuCommand(command);
    else
        UISystem::executeCommand(command);
}

// ---------------------------------------------------------------- reading

void UIWidget::readBlock(TokenParser& parser)
{
    // The opening brace, taken whatever it is.
    String token;
    if (!parser.getToken(token, true))
        return;
    String key;
    // Reading stops when parseParm returns true or the tokens run out. An override must return
    // false for a parm it has taken, or the rest of the block is left unread.
    while (parser.getToken(key, true)) {
        if (parseParm(key, parser))
            return;
    }
}

Vector2 UIWidget::readPair(TokenParser& parser)
{
    Vector2 v;
    // Two statements fix the order, x first. As arguments of one constructor call the two reads
    // could happen in either order.
    v.x = parser.getFloat(false);
    v.y = parser.getFloat(false);
    return v;
}

void UIWidget::readTextSources(TokenParser& parser, Array<TextSourceData>& out)
{
    String token = parser.getString(false);
    // One token is read ahead at all times, and an empty one ends the list.
    while (!token.empty()) {
        TextSourceData data;
        data.source = gUITextSourceTable.nameToNum(token);
        token = parser.getString(false);
        if (!token.empty()) {
            // A source that takes text swallows the next token whatever it is. For the others only
            // a number is taken: in "A 3 B", A gets param 3 and B starts the next entry.
            if (takesTextArgument(data.source)) {
                data.text = token;
                token = parser.getString(false);
            } else if (token.isNumber()) {
                data.param = token.toInt();
                token = parser.getString(false);
            }
        }
        // Entries are appended, so a second textSource parm adds to the first.
        out.push_back(data);
    }
}

bool UIWidget::parseColor(TokenParser& parser, Color& out)
{
    const String value = parser.getString(false);
    // Without a colour system the value is still read, which keeps the parser in step, and the old
    // colour stays.
    if (gColorSystem)
        out = gColorSystem->parseColor(value);
    return true;
}

bool UIWidget::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    const Color defaultHover = gUISystem ? gUISystem->getDefaultHoverColor() : Color();
    if (is("texture"))
        setTexture(parser.getString(false));
    else if (is("hoverTexture"))
        setHoverTexture(parser.getString(false));
    else if (is("glowTexture")) {
        const String value = parser.getString(false);
        // The test keeps the present glow texture, which an empty name would otherwise clear.
        if (!value.empty())
            requestInterfaceShader(value, glowTexture, kShaderKindInterface);
    } else if (is("position"))
        position = readPair(parser);
    else if (is("size"))
        size = readPair(parser);
    else if (is("text")) {
        // A text brings the default hover colour with it, so a hoverColor parm has to come after
        // the text in the block to take effect.
        setText(parser.getString(false));
        hoverColor = defaultHover;
        useHoverColor = true;
    } else if (is("color"))
        parseColor(parser, color);
    else if (is("hoverColor")) {
        parseColor(parser, hoverColor);
        useHoverColor = true;
    } else if (is("useDefaultHoverColor")) {
        hoverColor = defaultHover;
        useHoverColor = true;
    } else if (is("canClick"))
        canClick = parser.getBool(false);
    else if (is("mouseCanRepeat"))
        mouseCanRepeat = parser.getBool(false);
    else if (is("addCommand"))
        commands.push_back(parser.getString(false));
    else if (is("addRightClickCommand"))
        rightClickCommands.push_back(parser.getString(false));
    else if (is("addFailCommand"))
        failCommands.push_back(parser.getString(false));
    else if (is("hotKey"))
        hotKey = parseHotKey(parser.getString(false));
    else if (is("altHotKey"))
        altHotKey = parseHotKey(parser.getString(false));
    else if (is("name"))
        name = parser.getString(false);
    else if (is("showCondition"))
        showCondition = readCondition(parser);
    else if (is("hideCondition"))
        hideCondition = readCondition(parser);
    else if (is("blinkCondition"))
        blinkCondition = readCondition(parser);
    else if (is("blinkIntensity"))
        blinkIntensity = parser.getFloat(false);
    else if (is("glowCondition"))
        glowCondition = readCondition(parser);
    else if (is("selectedCondition"))
        selectedCondition = readCondition(parser);
    else if (is("conditionText"))
        conditionText = parser.getString(false);
    else if (is("textSource"))
        readTextSources(parser, textSources);
    else if (is("entityType"))
        entityType = gUIEntityTable.nameToNum(parser.getString(false));
    else if (is("entityIndex"))
        entityIndex = parser.getInt(false);
    else if (is("colorSource"))
        colorSource = gUIColorSourceTable.nameToNum(parser.getString(false));
    else if (is("selectable"))
        selectable = parser.getBool(false);
    else if (is("startsSelected"))
        selected = true;
    else if (is("internalName"))
        internalName = parser.getString(false);
    else if (is("userVar")) {
        // Both strings are read into locals first, because the order in which call arguments are
        // evaluated is not fixed.
        const String varName = parser.getString(false);
        const String value = parser.getString(false);
        linkUserVar(varName, value);
    } else if (is("parentWidget"))
        parentWidget = gUISystem ? gUISystem->findWidget(parser.getString(false)) : nullptr;
    else if (is("setVarOnButtonPress"))
        setVarOnButtonPress = parser.getBool(false);
    else if (is("drawOrder"))
        setDrawOrder(parser.getFloat(false));
    else if (is("highlightBackgroundAlpha"))
        highlightBackgroundAlpha = parser.getFloat(false);
    else if (is("highlightText"))
        setBasicHighlightText(parser.getString(false));
    else if (is("highlightTextSource"))
        readTextSources(parser, highlightTextSources);
    else if (is("textAlignment"))
        textAlignment = gTextOrientationTable.nameToNum(parser.getString(false));
    else if (is("subMenuIndex"))
        subMenuIndex = parser.getInt(false);
    else if (is("textOffset"))
        textOffset = readPair(parser);
    else if (is("clickSound"))
        setClickSound(parser.getString(false));
    else if (is("hoverSound"))
        requestResource(parser.getString(false), hoverSound);
    else if (is("showHighlightInfo"))
        showHighlightInfo = parser.getBool(false);
    else if (is("font")) {
        String value = parser.getString(false);
        const FontType type = gFontTypeTable.nameToNum(value, true);
        // A word from the font type table is swapped for that type's font name; anything else is
        // used as a name itself.
        if (type != kFontTypeNone && gGameDefinitions)
            value = gGameDefinitions->getFontName(type);
        setFont(value);
    } else if (is("useTextBackdrop"))
        useTextBackdrop = parser.getBool(false);
    else if (is("draw"))
        drawEnabled = parser.getBool(false);
    else if (is("tiled"))
        tiled = parser.getBool(false);
    else if (is("tiledToFit"))
        tiledToFit = parser.getBool(false);
    else if (is("verifyProc"))
        verifyProc = parser.getString(false);
    else if (is("blocksMouse"))
        blocksMouse = parser.getBool(false);
    else if (is("alpha"))
        alpha = parser.getFloat(false);
    else if (is("subMenuTab"))
        subMenuTab = parser.getBool(false);
    else if (is("highlightRedirect"))
        highlightRedirect = parser.getString(false);
    else if (is("highlightProtectedZone")) {
        // Four numbers, position before size. The position is relative to the menu, as
        // getProtectedZoneScreenPosition shows.
        protectedZonePosition = readPair(parser);
        protectedZoneSize = readPair(parser);
        hasProtectedZone = true;
    } else if (is("parentLinked")) {
        // The offset has no effect until parentWidget is set too; from then on update overwrites
        // position with it.
        parentOffset = readPair(parser);
        parentLinked = true;
    } else if (is("unlockName"))
        unlockName = parser.getString(false);
    else if (is("ignoreRepeatedKeys"))
        ignoreRepeatedKeys = parser.getBool(false);
    else if (is("showHotKey"))
        showHotKey = parser.getBool(false);
    else if (is("}"))
        return true;
    else
        reportDeveloper("Unknown widget parm %s\n", key.c_str());
    // Only the closing brace ends a block. After an unknown parm reading goes on, with its values
    // taken as keys in their turn.
    return false;
}

// ---------------------------------------------------------------- geometry and looks

Vector2 UIWidget::getScreenPosition() const { return menu ? position + menu->getPosition() : position; }

bool UIWidget::isInside(int x, int y) const
{
    const Vector2 p = getScreenPosition();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Both edges belong to the box: one 16 wide at x = 100 takes 100 through 116.
    return fx >= p.x && fy >= p.y && fx <= p.x + size.x && fy <= p.y + size.y;
}

bool UIWidget::isMouseOver() const
{
    if (!gInputSystem)
        return false;
    int x = 0;
    int y = 0;
    gInputSystem->getMousePosition(x, y);
    return isInside(x, y);
}

String UIWidget::getMenuName() const { return menu ? menu->getName() : String(); }

void UIWidget::setHoverColor(const Color& value)
{
    hoverColor = value;
    useHoverColor = true;
}

void UIWidget::setText(const String& value) { text = withLineBreaks(value); }

void UIWidget::setWideText(const UCString& value) { wideText = withLineBreaks(value); }

void UIWidget::setBasicHighlightText(const String& value) { highlightText = withLineBreaks(value); }

void UIWidget::setTexture(const String& textureName)
{
    if (textureName == textureFile)
        return;
    // The shader kind is chosen here from the tiled flags, so these must be set before the
    // texture: changing them later requests nothing new.
    requestInterfaceShader(textureName, texture,
                           tiled || tiledToFit ? kShaderKindInterfaceTiled : kShaderKindInterface);
    textureFile = textureName;
}

void UIWidget::setHoverTexture(const String& textureName)
{
    if (textureName == hoverTextureFile)
        return;
    requestInterfaceShader(textureName, hoverTexture, kShaderKindInterface);
    hoverTextureFile = textureName;
}

void UIWidget::clearTexture()
{
    texture = ResourceHandle();
    // The name must go as well, or setTexture would take the same texture for already set and
    // return early.
    textureFile.clear();
}

void UIWidget::setFont(const String& fontName)
{
    if (fontName.empty())
        return;
    String path(fontName);
    // Both calls change the path in place: a bare name ends up in Fonts with the extension fnt.
    FileSystem::addDirectoryPrefix("Fonts", path);
    FileSystem::addExtensionIfMissing("fnt", path);
    requestResource(path, font);
}

void UIWidget::setClickSound(const String& soundName) { requestResource(soundName, clickSound); }

void UIWidget::playHoverSound()
{
    if (hoverSound.isValid() && gSoundSystem)
        gSoundSystem->playSound(hoverSound, UIBindings::localEntityNumber(), 0, false, Position3());
}

// ---------------------------------------------------------------- hot keys

int UIWidget::parseHotKey(const String& keyName)
{
    if (keyName.empty())
        return -1;
    // Virtual keys are searched first, so their names win over physical keys that are called the
    // same.
    if (gVirtualKeySystem) {
        const int code = gVirtualKeySystem->findVirtualKey(keyName, true);
        if (code >= 0)
            return code;
    }
    const int code = gInputSystem   ? gInputSystem->getKeyCode(keyName, false)
                     : gTranslation ? gTranslation->findKeyCode(keyName, false)
                                    : -1;
    // A typo named key code 2 once: it names no key now.
    if (code < 0)
        reportDeveloper("Unknown hot key %s\n", keyName.c_str());
    return code < 0 ? -1 : code;
}

bool UIWidget::matchesHotKey(int code, bool down, bool mouse) const
{
    if ((hotKey == -1 && altHotKey == -1) || !down)
        return false;
    // Mouse buttons and keys are numbered separately, and button 1 is not key 1, so a plain code
    // is compared only for keys.
    if (!mouse && (code == hotKey || code == altHotKey))
        return true;
    if (!gVirtualKeySystem)
        return false;
    for (int key : {hotKey, altHotKey}) {
        // Codes from 256 up stand for virtual keys, whose current binding must match in both code
        // and kind. An unset key, -1, drops out at the first test.
        if (key >= 256 && gVirtualKeySystem->getKeyCode(key) == code &&
            gVirtualKeySystem->isBound(key, code, mouse ? 1 : 0))
            return true;
    }
    return false;
}

String UIWidget::getKeyName(int code)
{
    String out;
    // For a virtual key this gives the text of what is bound to it; if that is empty, the general
    // name lookup below takes over.
    if (code >= 256 && gVirtualKeySystem)
        out = gVirtualKeySystem->getBoundKeyText(code);
    if (out.empty())
        out = gInputSystem ? gInputSystem->getKeyName(code) : gTranslation ? gTranslation->getKeyName(code) : String();
    return out;
}

String UIWidget::getHotKeyText(const String& action) const
{
    if (hotKey == -1)
        return String();
    const String keyName = getKeyName(hotKey);
    String out = ColorSystem::getColorCode(kColorCyan);
    if (!action.empty())
        out += Translation::makeToken("PressHotKeyAction", "%s %s", keyName.c_str(), action.c_str());
    else
        out += Translation::makeToken("PressHotKey", "%s", keyName.c_str());
    // Ends the cyan begun above, so that text appended afterwards is not coloured by it.
    out += ColorSystem::getColorCode(kColorPop);
    return out;
}

bool UIWidget::handleKey(int key, bool down, bool repeat)
{
    if (ignoreRepeatedKeys && repeat)
        return false;
    if (!isVisible())
        return false;
    // A hot key works without the focus; any other key goes on to keyPressed only if the widget
    // has it.
    if (matchesHotKey(key, down, false)) {
        runCommands(commands);
        use();
        return true;
    }
    if (!haveFocus())
        return false;
    return keyPressed(key, down);
}

// ---------------------------------------------------------------- order and texts

void UIWidget::setDrawOrder(float order)
{
    drawOrder = order;
    // The field is set first so that the menu sorts by the new order.
    if (menu)
        menu->resortWidget(this);
}

Vector2 UIWidget::getProtectedZoneScreenPosition() const
{
    return menu ? protectedZonePosition + menu->getPosition() : protectedZonePosition;
}

void UIWidget::addTextSource(UITextSource source, int param, const String& sourceText)
{
    textSources.push_back(TextSourceData{source, param, sourceText});
}

void UIWidget::addHighlightTextSource(UITextSource source, int param, const String& sourceText)
{
    highlightTextSources.push_back(TextSourceData{source, param, sourceText});
}

UITextSource UIWidget::getFirstSource(const Array<TextSourceData>& list)
{
    // None means there is nothing to generate, and updateText then leaves the fixed text alone.
    return list.empty() ? kSourceNone : list.front().source;
}

String UIWidget::getFirstTextSourceText() const { return textSources.empty() ? String() : textSources.front().text; }

String UIWidget::buildText(const Array<TextSourceData>& list) const
{
    String out;
    // The pieces are joined without a separator.
    for (const TextSourceData& data : list)
        out += getSourceText(data.source, data.param, data.text);
    return out;
}

// ---------------------------------------------------------------- commands and the user variable

void UIWidget::runCommands(const Array<String>& list)
{
    if (menu)
        menu->runCommands(list);
    else
        UISystem::runCommands(list);
}

bool UIWidget::verify() const
{
    // Without a procedure every press is allowed; with one named but no command system to call it,
    // the press is refused.
    if (verifyProc.empty())
        return true;
    return gCommandSystem && gCommandSystem->callVerifyProc(verifyProc);
}

void UIWidget::linkUserVar(const String& varName, const String& value)
{
    userVar.registerVar(varName, "");
    userVarValue = value;
    // An empty value leaves the flag alone, so linking without a starting value does not wipe what
    // the variable already holds.
    if (!value.empty())
        userVarValueApplied = false;
}

String UIWidget::getUserVarValue() const { return userVar.isValid() ? userVar.getString() : String(); }

void UIWidget::setUserVarValue(const String& value)
{
    if (userVar.isValid())
        userVar.setString(value);
}

// ---------------------------------------------------------------- drawing

bool UIWidget::isBlinking() const
{
    // True only in the half of the cycle where the phase is off. In the other half draw uses full
    // brightness.
    return blinkCondition != kCondNone && evaluateCondition(blinkCondition) && !UISystem::getBlinkPhase(0.5f);
}

Vector2 UIWidget::getTextPosition(const Vector2& p, const Vector2& textSize) const
{
    // Centring needs a box with both sides above zero; otherwise the text offset applies. A text
    // 60 wide in a box 200 wide at x = 100 starts at 170 centred, 100 left and 240 right.
    if (isCentred(textAlignment) && size.x > 0.0f && size.y > 0.0f) {
        const float y = p.y + size.y / 2.0f - textSize.y / 2.0f;
        if (textAlignment == kTextCenter)
            return Vector2(p.x + size.x / 2.0f - textSize.x / 2.0f, y);
        if (textAlignment == kTextCenterLeft)
            return Vector2(p.x, y);
        return Vector2(p.x + size.x - textSize.x, y);
    }
    return p + textOffset;
}

void UIWidget::drawText(const Vector2& screenPosition, const String& value, const Color& textColor, bool backdrop)
{
    if (!gGraphicsSystem)
        return;
    // Only a centred text needs its size: lists draw many rows a frame.
    const Vector2 textSize = isCentred(textAlignment) ? gGraphicsSystem->getTextSize(font, value) : Vector2();
    const Vector2 at = getTextPosition(screenPosition, textSize);
    gGraphicsSystem->drawText(font, value, toPixel(at.x), toPixel(at.y), textColor, backdrop, 1.0f);
}

void UIWidget::drawWideText(const Vector2& screenPosition, const UCString& value, const Color& textColor, bool backdrop)
{
    if (!gGraphicsSystem)
        return;
    const Vector2 at = getTextPosition(screenPosition, gGraphicsSystem->getTextSize(font, value));
    gGraphicsSystem->drawText(font, value, toPixel(at.x), toPixel(at.y), textColor, backdrop, 1.0f);
}

void UIWidget::drawLabel(const Vector2& screenPosition)
{
    const bool hovered = useHoverColor && gUISystem && gUISystem->isHoveredWidget(this);
    drawText(screenPosition, text, hovered ? hoverColor : color, useTextBackdrop);
}

void UIWidget::drawHotKey()
{
    if (!showHotKey || hotKey == -1 || !gGraphicsSystem)
        return;
    const String keyName = getKeyName(hotKey);
    if (keyName.empty())
        return;
    const Vector2 p = getScreenPosition();
    gGraphicsSystem->drawText(font, keyName, toPixel(p.x) + 2, toPixel(p.y), Color(1.0f, 1.0f, 1.0f), false, 1.0f);
}

void UIWidget::draw()
{
    if (!isVisible() || !drawEnabled)
        return;
    // Must come before the test for something to show, as a source can fill or empty the text.
    updateText();
    if (!texture.isValid() && text.empty() && wideText.empty())
        return;
    float f = 1.0f;
    if (isBlinking()) {
        f = blinkIntensity;
        // An intensity of zero hides the widget for the off half of the blink. Written this way
        // round, the test catches a NaN as well.
        if (!(f > 0.0f))
            return;
    }
    if (!gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    const bool hovered = gUISystem && gUISystem->isHoveredWidget(this);
    if (!wideText.empty() || !text.empty()) {
        Color shown = color;
        // Hovering outranks being selected, so a selected widget loses its red while the pointer
        // is on it.
        if (useHoverColor && hovered)
            shown = hoverColor;
        else if ((selectable && selected) || (selectedCondition != kCondNone && evaluateCondition(selectedCondition)))
            shown = namedColor(kColorRed);
        shown *= f;
        if (!wideText.empty())
            drawWideText(p, wideText, shown, useTextBackdrop);
        else
            drawText(p, text, shown, useTextBackdrop);
        // A widget with text draws nothing else: texture, shade, glow and hot key belong to image
        // widgets.
        return;
    }
    // A size left at zero is taken from the texture and kept, which also gives isInside a real box
    // to test.
    if (size.x == 0.0f && size.y == 0.0f)
        size = gGraphicsSystem->getShaderTextureSize(texture);
    const Vector2 q = p + size;
    const Color white = namedColor(kColorWhite);
    // The hover image replaces the normal one and is passed 1.0 rather than the widget's alpha,
    // without the tiling flags.
    if (hoverTexture.isValid() && hovered)
        gGraphicsSystem->drawImage(hoverTexture, p.x, p.y, q.x, q.y, color * f, 1.0f, true, false, false, false);
    else
        gGraphicsSystem->drawImage(texture, p.x, p.y, q.x, q.y, color * f, alpha, false, false, tiled, tiledToFit);
    if (isShaded())
        if (ResourceHandle* black = gGraphicsSystem->getStandardResource(1))
            gGraphicsSystem->drawImage(*black, p.x, p.y, q.x, q.y, white, 0.75f, true, false, false, false);
    if (isGlowing()) {
        const uint32_t ms = gTimerSystem ? gTimerSystem->getCurrentTime() : 0;
        // The sine runs through a cycle in about 3.14 seconds, and its negative half is cut to
        // zero. The glow peaks near 785 ms, fades out by 1571 ms and stays dark for as long again.
        const float g = std::max(0.0f, std::sin(2.0f * static_cast<float>(ms) / 1000.0f));
        if (ResourceHandle* circle = gGraphicsSystem->getStandardResource(4))
            gGraphicsSystem->drawImage(*circle, p.x, p.y, q.x, q.y, white, g, true, false, false, false);
    }
    // Drawn last so that the key's name lies on top of the image, shade and glow.
    drawHotKey();
}
