// A block of text larger than its rectangle, wrapped at word boundaries and
// scrolled by its own bar, the wheel and (with the focus) the arrow and page
// keys; and a one-line entry field mirrored into its user variable.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "ui/UIWidget.h"

class UIScrollBar;

class UIText : public UIWidget {
public:
    // Room kept free at the right of each line (the bar's and a margin).
    static constexpr float kWrapMargin = 24.0f;

    UIText();
    UIText(const UIText&) = delete;
    UIText& operator=(const UIText&) = delete;
    ~UIText() override;

    void update(float seconds) override;
    void setVisible(bool value) override;
    bool mouseScroll(bool up) override;
    bool keyPressed(int key, bool down) override;
    void updateText() override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;

    // Bytes of text: with detectUnicode FF FE starts UTF-16, otherwise wide
    // text holds 4-byte characters and other text single bytes.
    void setText(const void* data, int byteLength, bool wide, bool detectUnicode);
    void setTextFromString(const String& value);
    void loadTextFile(const String& name);

    const Array<UCString>& getLines() const { return lines; }
    int getVisibleLines() const { return visibleLines; }
    UIScrollBar* getScrollBar() const { return scrollBar; }
    const String& getFileName() const { return fileName; }

private:
    void setWide(const UCString& value);

    String fileName;
    Array<UCString> lines;
    int visibleLines = 0;
    int lastFirstLine = -1;
    UIScrollBar* scrollBar = nullptr;
    bool linesChanged = false;
    Vector2 scrollBarOffset;
    Vector2 scrollBarSize;
    bool keyboardControl = false;
};

class UITextInput : public UIWidget {
public:
    UITextInput();
    ~UITextInput() override;

    void update(float seconds) override;
    bool keyPressed(int key, bool down) override;
    void click(int button, bool down, int x, int y) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    const String& getEditText() const { return text_; }

private:
    String text_;
    bool onlyAllowNumbers = false;
    bool allowTabs = false;
    String enterRedirect;
    String tabRedirect;
    int maxCharacters = -1;
};
