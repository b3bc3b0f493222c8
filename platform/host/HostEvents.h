// The keyboard, mouse, window and application events the host delivers, and
// their parameters. Key codes are the Mac virtual key numbers, which the
// language's keyboard mapping file turns into the program's key codes.
#pragma once

#include <cstdint>

#include "platform/host/EventLoop.h"

namespace host {

constexpr uint32_t kEventClassKeyboard = fourCharCode("keyb");
constexpr uint32_t kEventRawKeyDown = 1;
constexpr uint32_t kEventRawKeyUp = 3;
constexpr uint32_t kEventRawKeyModifiersChanged = 4;

constexpr uint32_t kEventClassMouse = fourCharCode("mous");
constexpr uint32_t kEventMouseDown = 1;
constexpr uint32_t kEventMouseUp = 2;
constexpr uint32_t kEventMouseMoved = 5;
constexpr uint32_t kEventMouseDragged = 6;
constexpr uint32_t kEventMouseWheelMoved = 10;

constexpr uint32_t kEventClassWindow = fourCharCode("wind");
constexpr uint32_t kEventWindowDrawContent = 2;
constexpr uint32_t kEventWindowActivated = 5;
constexpr uint32_t kEventWindowDeactivated = 6;
constexpr uint32_t kEventWindowBoundsChanged = 27;
constexpr uint32_t kEventWindowCollapsing = 86;
constexpr uint32_t kEventWindowCollapsed = 67;
constexpr uint32_t kEventWindowClose = 72;
constexpr uint32_t kEventWindowDispose = 73;
constexpr uint32_t kEventWindowGetIdealSize = 80;
constexpr uint32_t kEventWindowGetMinimumSize = 81;
constexpr uint32_t kEventWindowGetMaximumSize = 82;

constexpr uint32_t kEventClassApplication = fourCharCode("appl");
constexpr uint32_t kEventAppActivated = 1;
constexpr uint32_t kEventAppDeactivated = 2;
constexpr uint32_t kEventAppHidden = 107;

// Parameters.
constexpr uint32_t kParamKeyCode = fourCharCode("kcod");             // uint: Mac virtual key code
constexpr uint32_t kParamKeyModifiers = fourCharCode("kmod");        // uint: modifier bits below
constexpr uint32_t kParamMouseButton = fourCharCode("mbtn");         // uint: 1 primary, 2 secondary, 3 middle, 4, 5
constexpr uint32_t kParamMouseLocation = fourCharCode("mloc");       // point: desktop position
constexpr uint32_t kParamWindowMouseLocation = fourCharCode("wmou"); // point: position in the window's content
constexpr uint32_t kParamMouseWheelDelta = fourCharCode("mwdl");     // uint holding a signed step count
constexpr uint32_t kParamAttributes = fourCharCode("attr");          // uint: bounds-change bits below
constexpr uint32_t kParamDimensions = fourCharCode("dims");          // point: width in x, height in y

// Modifier bits.
constexpr uint32_t kModifierCommand = 1u << 8;
constexpr uint32_t kModifierShift = 1u << 9;
constexpr uint32_t kModifierCapsLock = 1u << 10;
constexpr uint32_t kModifierOption = 1u << 11;
constexpr uint32_t kModifierControl = 1u << 12;

// Bounds-change bits.
constexpr uint32_t kBoundsSizeChanged = 1u << 2;
constexpr uint32_t kBoundsOriginChanged = 1u << 3;

} // namespace host
