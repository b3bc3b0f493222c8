// The console's scroll bar. The engine lies below the interface, which fills
// this in and hands it to the debug system; without one the console scrolls
// by its keys alone.
#pragma once

class ConsoleBar {
public:
    virtual ~ConsoleBar() = default;
    // Once a frame while the console is open: follows the lines and the view.
    virtual void update(float seconds) = 0;
    // True when the press or release is the bar's.
    virtual bool click(int button, bool down, int x, int y) = 0;
    // Last of the console's drawing.
    virtual void draw() = 0;
};
