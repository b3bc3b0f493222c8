// The one registration point for what the widgets and menus read of the game.
// The interface knows no game state: the client registers a row for each
// condition, text source, entity selector, covenant selector and colour
// source it serves, and the application sets the flow answers when it makes
// the UI system. A row nobody registered answers false, empty or null.
#pragma once

#include <functional>

#include "engine/core/Color.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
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

    // A tooltip the world, the world map or the mini map gives.
    struct HoverInfo {
        String title;
        String text;
        Vector2 anchorPosition;
        Vector2 anchorSize;
        float backgroundAlpha = 1.0f;
    };
    // What the cursor, the tooltips and the commands read of the world and the local player.
    struct World {
        // The action code of the entity the cursor stands for: the labelled
        // entity the bottom help pop-up names when there is one, else the
        // entity under the mouse; 0 for none, a secret one or one out of sight.
        std::function<int(EntityBase* labelled)> cursorAction;
        std::function<bool()> isWorldMapShown;
        std::function<bool()> isWorldMapDragged;
        std::function<void(HoverInfo& out)> worldMapHover;
        // True when an entity in sight, not a secret, is under the mouse.
        std::function<bool(HoverInfo& out)> entityHover;
        // True when the mini map has a text under the mouse.
        std::function<bool(HoverInfo& out)> miniMapHover;
        // The local player's covenant is raiding or being raided.
        std::function<bool()> isCovenantInRaid;
        // The local player's stat 84; false without a player.
        std::function<bool(int& value)> playerLevelStat;
        // The local player's entity number, -1 without one (the owner of interface sounds).
        std::function<int()> localEntityNumber;
        // The local player's help topics; each false without a player.
        std::function<bool(const String& name)> showHelpTopic;
        std::function<bool(int index)> markHelpTopicRead;
        // Clearing every seen flag offers the start topic; setting them offers nothing.
        std::function<bool(bool seen)> setAllHelpTopicsSeen;
        // The level a widget's entity shows.
        std::function<int(const EntityBase& entity)> entityLevel;
        // The area name of the local player's level; empty without a player.
        std::function<String()> playerAreaName;
        // The text file of the adventure the world was built from; empty without a world.
        std::function<String()> worldTextFile;
        // The text file of the local player's class; empty without a player or class entry.
        std::function<String()> characterTextFile;
        // The selected NPC's rescue text shown and its rescue sound played; nothing without one.
        std::function<void()> showRescueText;
    };
    static void setWorld(const World& world);
    static String worldTextFile();
    static String characterTextFile();
    static void showRescueText();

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
    static int cursorAction(EntityBase* labelled = nullptr);
    static bool isWorldMapShown();
    static bool isWorldMapDragged();
    static void worldMapHover(HoverInfo& out);
    static bool entityHover(HoverInfo& out);
    static bool miniMapHover(HoverInfo& out);
    static bool isCovenantInRaid();
    static bool playerLevelStat(int& value);
    static int localEntityNumber();
    static bool showHelpTopic(const String& name);
    static bool markHelpTopicRead(int index);
    static bool setAllHelpTopicsSeen(bool seen);
    // 0 without an entity or an answer.
    static int entityLevel(const EntityBase* entity);
    static String playerAreaName();
};
