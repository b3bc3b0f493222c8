// The input layer with no platform behind it: a test sets its keys and its
// mouse through the layer's own event operations.
#pragma once

#include "ui/input/InputSystem.h"

class QuietInput : public InputSystem {
public:
    bool getPlatformMousePosition(int&, int&) override { return false; }
    void setPlatformMousePosition(int, int) override {}
    bool platformStart(void*) override { return true; }
    void platformShutdown() override {}
    void poll() override {}
    void clearSpecific() override {}
};
