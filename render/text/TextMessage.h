// Short texts over the game view (notices, the paused text) and the text
// events, the history of game events the player can page back through.
#pragma once

#include <cstdint>

#include "engine/core/EnumNames.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Vector.h"

// Only Center changes where a message stands.
enum TextOrientation : int32_t {
    kTextBottomLeft,
    kTextCenter,
    kTextCenterLeft,
    kTextCenterRight,
    kTextOrientationCount
};

// "TextOrientation": filled by the graphics system's constructor.
extern EnumNames<TextOrientation> gTextOrientationTable;

struct TextMessage {
    // Type 0 never replaces another; type 4 is the text event.
    static constexpr int kTypeTextEvent = 4;
    static constexpr int kTypeCount = 9;

    // As given, with its translation keys.
    String text;
    // Translated, backslash-n pairs made newlines.
    UCString translatedText;
    // The top-left corner of the first line on the 640 x 480 screen.
    float x = 0.0f;
    float y = 0.0f;
    // Full opacity until showUntil, faded out by fadeUntil, a second later.
    Time showUntil;
    Time fadeUntil;
    int type = 0;
    // Added beside earlier messages of its type, which stack upwards.
    int keepPrevious = 0;
    int orientation = kTextBottomLeft;
    bool active = false;
};

// The interface's settings for the texts on screen (its "UISystem" entry); zeros until it sets them.
struct TextLayout {
    Vector2 centerTextPosition;
    Vector2 relationChangeTextPosition;
    Vector2 eventsTextPosition;
    Vector2 fullUseSlotsOffset;
    float spaceBetweenTextLines = 0.0f;
    bool eventTextOnTopOfUI = false;
};
