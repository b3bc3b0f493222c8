// The interface's scroll bar over the debug console's lines: along the right
// edge of the console's 640 x 240, moving the view the keys also move.
#pragma once

#include "engine/console/ConsoleBar.h"
#include "ui/UIScrollBar.h"

class UIConsoleBar : public ConsoleBar {
public:
    static constexpr float kDrawOrder = 1.0f;

    UIConsoleBar();
    void update(float seconds) override;
    bool click(int button, bool down, int x, int y) override;
    void draw() override;

    UIScrollBar& getBar() { return bar_; }

private:
    UIScrollBar bar_;
    // The bar's place as the last update left it: a change since is the player's.
    int lastPosition_ = 0;
};
