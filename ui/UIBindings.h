// The one registration point for what the widgets and menus read of the game.
// The interface knows no game state: the client registers a row for each
// condition, text source, entity selector, covenant selector and colour
// source it serves, and the application sets the flow answers when it makes
// the UI system. A row nobody registered answers false, empty or null.
#pragma once

#include <functional>

#include "engine/core/Color.h"
#include "engine/core/String.h"
#include "ui/UIEnums.h"

class CovenantBase;
class EntityBase;
class UIWidget;

class UIBindings {
public:
    using ConditionRow = std::function<bool(const UIWidget& widget)>;
    using TextRow = std::function<String(const UIWidget& widget, int param, const String& text)>;
    using EntityRow = std::function<EntityBase*(const UIWidget& widget)>;
    using CovenantRow = std::function<CovenantBase*(const UIWidget& widget)>;
    using CovenantIndexRow = std::function<int(const UIWidget& widget)>;
    // True when it gave the widget a colour.
    using ColorRow = std::function<bool(const UIWidget& widget, Color& color)>;

    static void setCondition(UICondition condition, ConditionRow row);
    static void setTextSource(UITextSource source, TextRow row);
    static void setEntity(UIEntity entity, EntityRow row);
    // The covenant and its index for the widget's selector.
    static void setCovenant(CovenantRow row);
    static void setCovenantIndex(CovenantIndexRow row);
    static void setColorSource(UIColorSource source, ColorRow row);

    // The flow answers, over the client.
    struct Flow {
        // A game client exists and its game has started.
        std::function<bool()> isInGame;
        // The client is paused (menus that hide while it is).
        std::function<bool()> isPaused;
        // A pausing menu holds the automatic pause on, and lets it go.
        std::function<void()> pauseFromMenu;
        std::function<void()> unpauseFromMenu;
        std::function<void(const String& text)> showInvalidAction;
    };
    static void setFlow(const Flow& flow);

    // Every row and answer forgotten.
    static void clear();

    // ---- what the interface asks
    // Whether a registered row answers the condition.
    static bool hasCondition(UICondition condition);
    static bool condition(UICondition condition, const UIWidget& widget);
    static bool hasTextSource(UITextSource source);
    static String text(UITextSource source, const UIWidget& widget, int param, const String& text);
    static EntityBase* entity(UIEntity entity, const UIWidget& widget);
    static CovenantBase* covenant(const UIWidget& widget);
    static int covenantIndex(const UIWidget& widget);
    static bool color(UIColorSource source, const UIWidget& widget, Color& color);
    static bool isInGame();
    static bool isPaused();
    static void pauseFromMenu();
    static void unpauseFromMenu();
    static void showInvalidAction(const String& text);
};
