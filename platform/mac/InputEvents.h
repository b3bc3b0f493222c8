// The keyboard and mouse rows shared by the window's handler and the
// application-level input handler: raw keys through the language's keyboard
// mapping, modifier changes, buttons, motion and the wheel, into the input layer.
#pragma once

#include "platform/mac/CarbonEvents.h"

enum class InputEventSource { Window, Application };

// The keyboard and mouse event types both handlers take.
constexpr int kInputEventTypeCount = 8;
extern const host::EventType kInputEventTypes[kInputEventTypeCount];

// True when the event is a keyboard or mouse event; result then holds the answer.
bool handleInputEvent(TCarbonEvent& event, InputEventSource source, OSStatus& result);
