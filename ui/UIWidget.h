// The base of every element of a menu: an image or a line of text with click
// commands, hot keys and a tooltip. A widget reads the game only through its
// bindings (conditions, text sources, selectors, UIBindings) and acts by
// running command texts. Its menu owns it; it is copied member by member.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/TokenParser.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/text/TextMessage.h"
#include "ui/UIEnums.h"

// Widgets refer to these types by pointer alone, so forward declarations are enough here; a source
// file that calls into a menu, entity or covenant has to include the full definition itself.
class CovenantBase;
class EntityBase;
class UIMenu;

// One entry of a text list. The source decides which argument counts: getSourceText reads param
// for a shelf or submenu name, and text for literal text, a named user variable or a virtual key.
// A default entry yields an empty string.
struct TextSourceData {
    UITextSource source = kSourceNone;
    // Zero-based where a shelf is named: getSourceText prints param + 1, so param 0 gives
    // "$$Shelf$$ 1".
    int param = -1;
    String text;
};

// The virtuals with inline bodies do nothing or answer false, apart from setVisible, so a subclass
// overrides just the events it handles. Conditions, text sources and selectors are stored as enum
// values and worked out again on each call of evaluateCondition, getSourceText or getEntity. Their
// answers follow the game without the widget being told of a change.
class UIWidget {
public:
    UIWidget();
    // The copy holds the same menu and parentWidget pointers as the original. Code that places it
    // in another menu has to call setMenu and setParentWidget on it. As only copying is declared,
    // a move also copies.
    UIWidget(const UIWidget&) = default;
    UIWidget& operator=(const UIWidget&) = default;

    // ---- the virtual operations, in their order
    virtual ~UIWidget();
    virtual void draw();
    virtual void update(float seconds);
    virtual void use() {}
    virtual void refresh() {}
    // Sets just the widget's own flag, which getOwnVisible returns unchanged. Code that needs the
    // real answer asks isVisible, which is virtual and may weigh more than this flag.
    virtual void setVisible(bool value) { visible = value; }
    virtual bool mouseButton(int button, bool down, int x, int y);
    virtual bool mouseScroll(bool) { return false; }
    virtual bool repeatClick(int button, bool down);
    virtual bool keyPressed(int, bool) { return false; }
    virtual void click(int button, bool down, int x, int y);
    virtual bool isShaded() { return false; }
    virtual bool haveFocus();
    virtual void updateText();
    virtual void menuShown(bool firstShowing);
    virtual void menuHidden() {}
    virtual bool getHighlightInfo(int x, int y, String& text, String& secondText);
    // The tooltip of the widget that "highlightRedirect" names, when it answers.
    bool getRedirectHighlightInfo(int x, int y, String& text, String& secondText);
    virtual void playerClassChanged(int) {}
    virtual void playerChanged() {}
    // Also asked by children through kCondParentWidgetVisible, so an override changes their
    // conditions as well as this widget. A parent's answer must therefore not depend on a child
    // whose own answer asks the parent, or the calls would never end.
    virtual bool isVisible() const;
    virtual void finishSetup() {}
    virtual void dropOnWorld() {}
    // True at the block's closing brace, which ends the reading.
    virtual bool parseParm(const String& key, TokenParser& parser);
    // Answers kCondStatMaxed. With this default the condition is false for a widget that does not
    // override it.
    virtual bool isStatMaxed() const { return false; }
    // The area name of the local player's level for an AreaName widget.
    virtual String getHistoryName() const;
    // The entity whose label holds the mouse; only the help pop-up draws labels.
    virtual EntityBase* getLabelEntity() const { return nullptr; }
    virtual bool dropOn(UIWidget*) { return false; }
    virtual void widgetCommand(const String& command);
    virtual bool usingEffects() const { return false; }

    // ---- reading
    // The block after the widget's keyword: its opening brace, keys, "}".
    void readBlock(TokenParser& parser);
    // Two numbers of the key's line, missing ones 0.
    static Vector2 readPair(TokenParser& parser);
    // The rest of the line as sources, each with at most one argument.
    static void readTextSources(TokenParser& parser, Array<TextSourceData>& out);

    // ---- geometry
    void setPosition(const Vector2& value) { position = value; }
    const Vector2& getPosition() const { return position; }
    void setSize(const Vector2& value) { size = value; }
    const Vector2& getSize() const { return size; }
    Vector2 getScreenPosition() const;
    // Both far edges belong to the rectangle.
    bool isInside(int x, int y) const;
    // Visibility is tested first, so a hidden widget is never hit, wherever the mouse is.
    bool isVisibleAndInside(int x, int y) const { return isVisible() && isInside(x, y); }
    bool isMouseOver() const;
    void setMenu(UIMenu* value) { menu = value; }
    // Can be null. The submenu condition and the submenu name source both test for that and then
    // answer false or an empty string.
    UIMenu* getMenu() const { return menu; }
    String getMenuName() const;
    UIWidget* getParentWidget() const { return parentWidget; }
    // The parent is not owned. It is asked for its selected and visible state whenever a parent
    // condition is evaluated, so it must outlive this widget or be replaced with null first.
    void setParentWidget(UIWidget* widget) { parentWidget = widget; }

    // ---- looks
    void setColor(const Color& value) { color = value; }
    // The current colour, not necessarily the one given to setColor: applyColorSource writes its
    // result into the same member.
    const Color& getColor() const { return color; }
    void setHoverColor(const Color& value);
    void setText(const String& value);
    void setWideText(const UCString& value);
    // Several conditions read this label as data: kCondTextMatchesUserVar compares it with the
    // user variable, and kCondBelowDifficultyMinLevel reads it as a level number. Changing the
    // label can therefore change what the widget's conditions answer.
    const String& getText() const { return text; }
    const UCString& getWideText() const { return wideText; }
    void setBasicHighlightText(const String& value);
    void setTexture(const String& name);
    void setHoverTexture(const String& name);
    const ResourceHandle& getTexture() const { return texture; }
    const ResourceHandle& getHoverTexture() const { return hoverTexture; }
    const ResourceHandle& getGlowTexture() const { return glowTexture; }
    void clearTexture();
    void setFont(const String& name);
    const ResourceHandle& getFont() const { return font; }
    void setClickSound(const String& name);
    const ResourceHandle& getClickSound() const { return clickSound; }
    const ResourceHandle& getHoverSound() const { return hoverSound; }
    void playHoverSound();
    float getAlpha() const { return alpha; }
    bool isTiled() const { return tiled; }
    bool isTiledToFit() const { return tiledToFit; }
    bool usesHoverColor() const { return useHoverColor; }
    const Color& getHoverColor() const { return hoverColor; }

    // ---- hot keys: -1 none, 0..255 a key code, 256 + index a virtual key
    void setHotKey(int code) { hotKey = code; }
    int getHotKey() const { return hotKey; }
    int getAltHotKey() const { return altHotKey; }
    void setShowHotKey(bool value) { showHotKey = value; }
    bool getShowHotKey() const { return showHotKey; }
    // With 256 + index, virtual key 3 is stored as 259. A code from 256 up must have 256 taken off
    // before it serves as an index.
    static int parseHotKey(const String& name);
    bool matchesHotKey(int code, bool down, bool mouse) const;
    static String getKeyName(int code);
    String getHotKeyText(const String& action) const;
    bool handleKey(int key, bool down, bool repeat);

    // ---- order, selection and selectors
    void setDrawOrder(float order);
    float getDrawOrder() const { return drawOrder; }
    void setClickButton(int button) { clickButton = button; }
    int getClickButton() const { return clickButton; }
    void setTextAlignment(TextOrientation value) { textAlignment = value; }
    TextOrientation getTextAlignment() const { return textAlignment; }
    void setBlinkCondition(UICondition value) { blinkCondition = value; }
    void setShowCondition(UICondition value) { showCondition = value; }
    // Pass kCondNone to remove a condition. It evaluates to false, exactly like a condition that
    // fails.
    void setHideCondition(UICondition value) { hideCondition = value; }
    void setSelectedCondition(UICondition value) { selectedCondition = value; }
    void setGlowCondition(UICondition value) { glowCondition = value; }
    UICondition getShowCondition() const { return showCondition; }
    UICondition getHideCondition() const { return hideCondition; }
    void setBlinkIntensity(float value) { blinkIntensity = value; }
    // Selectors from kEntityPlayerCovenant upward choose a covenant; for these getEntity returns
    // null.
    void setEntityType(UIEntity value) { entityType = value; }
    UIEntity getEntityType() const { return entityType; }
    void setEntityIndex(int value) { entityIndex = value; }
    int getEntityIndex() const { return entityIndex; }
    UIColorSource getColorSource() const { return colorSource; }
    void setSelectable(bool value) { selectable = value; }
    bool isSelectable() const { return selectable; }
    void setSelected(bool value) { selected = value; }
    // Children see this state through kCondParentWidgetSelected.
    bool isSelected() const { return selected; }
    bool getCanClick() const { return canClick; }
    void setCanClick(bool value) { canClick = value; }
    bool isDrawEnabled() const { return drawEnabled; }
    bool getOwnVisible() const { return visible; }
    bool isParentLinked() const { return parentLinked; }
    const Vector2& getParentOffset() const { return parentOffset; }
    bool isSubMenuTab() const { return subMenuTab; }
    int getSubMenuIndex() const { return subMenuIndex; }
    bool getShowHighlightInfo() const { return showHighlightInfo; }
    bool getBlocksWorldHighlight() const { return blocksWorldHighlight; }
    void setBlocksWorldHighlight(bool value) { blocksWorldHighlight = value; }
    bool getBlocksMouse() const { return blocksMouse; }
    float getHighlightBackgroundAlpha() const { return highlightBackgroundAlpha; }
    void setHighlightBackgroundAlpha(float value) { highlightBackgroundAlpha = value; }
    const String& getHighlightText() const { return highlightText; }
    const String& getHighlightRedirect() const { return highlightRedirect; }
    bool getHasProtectedZone() const { return hasProtectedZone; }
    Vector2 getProtectedZoneScreenPosition() const;
    const Vector2& getProtectedZoneSize() const { return protectedZoneSize; }
    bool getIgnoreRepeatedKeys() const { return ignoreRepeatedKeys; }
    bool getMouseCanRepeat() const { return mouseCanRepeat; }
    bool getUseTextBackdrop() const { return useTextBackdrop; }
    void setUseTextBackdrop(bool value) { useTextBackdrop = value; }
    const Vector2& getTextOffset() const { return textOffset; }
    const String& getName() const { return name; }
    const String& getInternalName() const { return internalName; }
    void setInternalName(const String& value) { internalName = value; }
    const String& getConditionText() const { return conditionText; }
    const String& getUnlockName() const { return unlockName; }
    const String& getVerifyProc() const { return verifyProc; }
    bool getSetVarOnButtonPress() const { return setVarOnButtonPress; }
    // Every later button event reaches this widget's repeatClick until released.
    void captureMouse();
    void releaseMouse();
    bool holdsMouse() const;
    // The input layer's mouse position, (0, 0) without one.
    static void getMousePosition(int& x, int& y);
    // click at the mouse's position: the repeatClick of controls that hold the mouse.
    bool clickAtMouse(int button, bool down);
    void setDragImage(bool value) { isDragImage = value; }
    bool getIsDragImage() const { return isDragImage; }

    // ---- texts from sources
    void addTextSource(UITextSource source, int param, const String& sourceText);
    void addHighlightTextSource(UITextSource source, int param, const String& sourceText);
    const Array<TextSourceData>& getTextSources() const { return textSources; }
    const Array<TextSourceData>& getHighlightTextSources() const { return highlightTextSources; }
    // The answer kSourceNone means that the list has nothing to show, which is how
    // hasHighlightTextSource decides.
    static UITextSource getFirstSource(const Array<TextSourceData>& list);
    // getHistoryName compares this single answer with kSourceAreaName to decide whether the widget
    // names an area.
    UITextSource getTextSource() const { return getFirstSource(textSources); }
    bool hasHighlightTextSource() const { return getFirstSource(highlightTextSources) != kSourceNone; }
    String getFirstTextSourceText() const;
    // The result may still hold "$$" tokens, as with help topics and shelf names; this step does
    // not translate them.
    String getSourceText(UITextSource source, int param, const String& sourceText) const;
    String buildText(const Array<TextSourceData>& list) const;
    String buildSourceText() const { return buildText(textSources); }
    String buildHighlightText() const { return buildText(highlightTextSources); }

    // ---- commands
    void addCommand(const String& command) { commands.push_back(command); }
    const Array<String>& getCommands() const { return commands; }
    const Array<String>& getRightClickCommands() const { return rightClickCommands; }
    const Array<String>& getFailCommands() const { return failCommands; }
    void runCommands(const Array<String>& list);
    bool verify() const;

    // ---- the user variable
    void linkUserVar(const String& varName, const String& value);
    const UserVarRef& getUserVarRef() const { return userVar; }
    String getUserVarValue() const;
    // Serves as the comparison value of kCondUserVarMatchesDefault, which ignores case: a default
    // of "High" matches a variable holding "high".
    const String& getUserVarDefault() const { return userVarValue; }
    // Takes the value as text whatever the variable means; the conditions then read that same
    // variable as a number or a string, as each needs.
    void setUserVarValue(const String& value);

    // ---- bindings
    bool evaluateCondition(UICondition condition) const;
    // False without a glow condition, because kCondNone evaluates to false.
    bool isGlowing() const { return evaluateCondition(glowCondition); }
    bool isBlinking() const;
    // Callers must expect null: covenant selectors always give it.
    EntityBase* getEntity() const;
    // 0 without an entity.
    int getEntityLevel() const;
    // The entity's level less the local player's; 0 without a local player.
    int getLevelDifference() const;
    // The tooltip word for a level difference, "Very easy" to "Impossible".
    static const char* getDifficultyWord(int difference);
    // The counterpart of getEntity for covenant selectors; UIBindings resolves it from the whole
    // widget, not from a passed selector.
    CovenantBase* getCovenant() const;
    int getCovenantIndex() const;
    // Replaces the colour only when UIBindings has an answer for colorSource; otherwise the
    // present colour stays.
    void applyColorSource();

    // ---- drawing
    Vector2 getTextPosition(const Vector2& screenPosition, const Vector2& textSize) const;
    void drawText(const Vector2& screenPosition, const String& value, const Color& textColor, bool backdrop);
    void drawWideText(const Vector2& screenPosition, const UCString& value, const Color& textColor, bool backdrop);
    void drawLabel(const Vector2& screenPosition);
    void drawHotKey();

protected:
    // Every name read from a key is a resource name, never a path of its own.
    bool parseColor(TokenParser& parser, Color& out);

    Vector2 position;
    Vector2 size;
    ResourceHandle texture;
    String textureFile;
    ResourceHandle hoverTexture;
    String hoverTextureFile;
    ResourceHandle glowTexture;
    Color color;
    // Which game value supplies the colour. Passed to UIBindings::color by applyColorSource.
    UIColorSource colorSource = kColorSourceNone;
    Color hoverColor;
    bool useHoverColor = false;
    // The widget's own switch, separate from the show and hide conditions below.
    bool visible = true;
    bool drawEnabled = true;
    bool canClick = false;
    bool mouseCanRepeat = false;
    int hotKey = -1;
    int altHotKey = -1;
    bool showHotKey = false;
    // The owner, not owned in return; the widget must not delete it.
    UIMenu* menu = nullptr;
    UIWidget* parentWidget = nullptr;
    String text;
    UCString wideText;
    Vector2 textOffset;
    Array<TextSourceData> textSources;
    Array<TextSourceData> highlightTextSources;
    // May be unlinked, so it is tested with isValid before each read in evaluateCondition.
    // Unlinked, it makes kCondUserVarNotSet true and the other user variable conditions false.
    UserVarRef userVar;
    bool setVarOnButtonPress = false;
    String userVarValue;
    bool userVarValueApplied = true;
    String name;
    String internalName;
    // evaluateCondition cannot tell "no condition" from "condition failed", as both give false.
    // Code that shows a widget by default has to compare this with kCondNone before it evaluates.
    UICondition showCondition = kCondNone;
    // An unset hide condition needs no such test: false already means that nothing hides the
    // widget.
    UICondition hideCondition = kCondNone;
    UICondition glowCondition = kCondNone;
    UICondition blinkCondition = kCondNone;
    UICondition selectedCondition = kCondNone;
    String conditionText;
    float blinkIntensity = 0.0f;
    // There is no unset state: a widget that has been given no selector resolves as
    // kEntityPlayerServer.
    UIEntity entityType = kEntityPlayerServer;
    int entityIndex = -1;
    bool selectable = false;
    bool selected = false;
    float drawOrder = 0.0f;
    // An index into the input layer's button table, where 0 is LeftMouseButton and 1 is
    // RightMouseButton.
    int clickButton = 0;
    bool ignoreRepeatedKeys = true;
    float highlightBackgroundAlpha = 0.75f;
    String highlightText;
    TextOrientation textAlignment = kTextBottomLeft;
    ResourceHandle clickSound;
    ResourceHandle hoverSound;
    // Command texts in the order added, since addCommand appends. Duplicates are kept.
    Array<String> commands;
    Array<String> rightClickCommands;
    Array<String> failCommands;
    // Compared directly with the menu's selected submenu by kCondSubmenuSelected. Without a menu
    // that condition is false whatever the index.
    int subMenuIndex = -1;
    bool showHighlightInfo = true;
    ResourceHandle font;
    bool useTextBackdrop = false;
    bool tiled = false;
    bool tiledToFit = false;
    String verifyProc;
    bool blocksMouse = true;
    float alpha = 1.0f;
    bool blocksWorldHighlight = true;
    String highlightRedirect;
    bool subMenuTab = false;
    bool isDragImage = false;
    bool hasProtectedZone = false;
    Vector2 protectedZonePosition;
    Vector2 protectedZoneSize;
    bool mouseCaptured = false;
    bool parentLinked = false;
    Vector2 parentOffset;
    String unlockName;
};
