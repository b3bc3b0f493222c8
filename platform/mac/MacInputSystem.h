// The input layer on this platform: keys and the mouse arrive through the
// window's handler and the application-level input handler, so there is
// nothing to poll and the pointer is never asked for or moved.
#pragma once

#include <memory>

#include "ui/input/InputSystem.h"

class MacInputHandler;

class MacInputSystem : public InputSystem {
public:
    MacInputSystem();
    ~MacInputSystem() override;

    bool getPlatformMousePosition(int&, int&) override { return false; }
    void setPlatformMousePosition(int, int) override {}
    // Installs the application-level input handler once; it stays installed.
    bool platformStart(void* platformValue) override;
    void platformShutdown() override {}
    void poll() override {}
    void clearSpecific() override {}

private:
    std::unique_ptr<MacInputHandler> handler_;
};
