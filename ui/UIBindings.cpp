/*
 * Keeps one process-wide table of callable rows that lets the interface ask about the game without
 * linking to it. Setters store a function in the table, and the matching query looks it up, calls
 * it and hands back its answer. Conditions, texts, entities and colours are arrays indexed by
 * their enum value, while the covenant selectors, the flow and the world are single slots. A query
 * whose slot is empty gives a neutral answer instead of calling, so widgets work before
 * registration and after clear().
 */
#include "ui/UIBindings.h"

#include <array>

namespace {

// The arrays are sized by the enum counts, so a new enum value gets its slot when its count
// constant grows. Slots start as empty functions.
struct Rows {
    std::array<UIBindings::ConditionRow, kUIConditionCount> conditions;
    std::array<UIBindings::TextRow, kUITextSourceCount> texts;
    std::array<UIBindings::EntityRow, kUIEntityCount> entities;
    UIBindings::CovenantRow covenant;
    UIBindings::CovenantIndexRow covenantIndex;
    std::array<UIBindings::ColorRow, kUIColorSourceCount> colors;
    UIBindings::Flow flow;
    UIBindings::World world;
};

// A function-local static is built on the first call, so a row may be registered even from another
// file's static initialiser.
Rows& rows()
{
    static Rows table;
    return table;
}

// Enum values arrive as int, so both ends are checked: a table of 3 rows accepts 0 to 2 and
// rejects -1 and 3. Use it before indexing, because the cast to size_t would turn -1 into a huge
// index.
template <class Table>
bool inRange(const Table& table, int value)
{
    return value >= 0 && value < static_cast<int>(table.size());
}

} // namespace

// A value outside the table is dropped without a report. Setting the same condition again replaces
// the earlier row, and an empty function unregisters it.
void UIBindings::setCondition(UICondition condition, ConditionRow row)
{
    if (inRange(rows().conditions, condition))
        rows().conditions[static_cast<size_t>(condition)] = std::move(row);
}

void UIBindings::setTextSource(UITextSource source, TextRow row)
{
    if (inRange(rows().texts, source))
        rows().texts[static_cast<size_t>(source)] = std::move(row);
}

void UIBindings::setEntity(UIEntity entity, EntityRow row)
{
    if (inRange(rows().entities, entity))
        rows().entities[static_cast<size_t>(entity)] = std::move(row);
}

void UIBindings::setCovenant(CovenantRow row) { rows().covenant = std::move(row); }

void UIBindings::setCovenantIndex(CovenantIndexRow row) { rows().covenantIndex = std::move(row); }

void UIBindings::setColorSource(UIColorSource source, ColorRow row)
{
    if (inRange(rows().colors, source))
        rows().colors[static_cast<size_t>(source)] = std::move(row);
}

// The whole struct is replaced, not merged: a member left empty in the new Flow loses the answer
// it had before. setWorld works the same way.
void UIBindings::setFlow(const Flow& flow) { rows().flow = flow; }

void UIBindings::setWorld(const World& world) { rows().world = world; }

String UIBindings::worldTextFile() { return rows().world.worldTextFile ? rows().world.worldTextFile() : String(); }

String UIBindings::characterTextFile()
{
    return rows().world.characterTextFile ? rows().world.characterTextFile() : String();
}

void UIBindings::showRescueText()
{
    if (rows().world.showRescueText)
        rows().world.showRescueText();
}

// Assigning a fresh table destroys the stored functions together with whatever they captured, so
// queries fall back to their neutral answers.
void UIBindings::clear() { rows() = Rows(); }

bool UIBindings::hasCondition(UICondition condition)
{
    return inRange(rows().conditions, condition) && rows().conditions[static_cast<size_t>(condition)] != nullptr;
}

// The check comes first because calling an empty std::function throws std::bad_function_call.
bool UIBindings::condition(UICondition condition, const UIWidget& widget)
{
    return hasCondition(condition) && rows().conditions[static_cast<size_t>(condition)](widget);
}

bool UIBindings::hasTextSource(UITextSource source)
{
    return inRange(rows().texts, source) && rows().texts[static_cast<size_t>(source)] != nullptr;
}

// Without a row the result is an empty string, not the text that was passed in.
String UIBindings::text(UITextSource source, const UIWidget& widget, int param, const String& text)
{
    return hasTextSource(source) ? rows().texts[static_cast<size_t>(source)](widget, param, text) : String();
}

EntityBase* UIBindings::entity(UIEntity entity, const UIWidget& widget)
{
    if (!inRange(rows().entities, entity) || !rows().entities[static_cast<size_t>(entity)])
        return nullptr;
    return rows().entities[static_cast<size_t>(entity)](widget);
}

CovenantBase* UIBindings::covenant(const UIWidget& widget)
{
    return rows().covenant ? rows().covenant(widget) : nullptr;
}

// The fallback is -1, so a missing row cannot be mistaken for index 0.
int UIBindings::covenantIndex(const UIWidget& widget)
{
    return rows().covenantIndex ? rows().covenantIndex(widget) : -1;
}

// On false for want of a row, color is left as the caller set it.
bool UIBindings::color(UIColorSource source, const UIWidget& widget, Color& color)
{
    if (!inRange(rows().colors, source) || !rows().colors[static_cast<size_t>(source)])
        return false;
    return rows().colors[static_cast<size_t>(source)](widget, color);
}

bool UIBindings::isInGame() { return rows().flow.isInGame && rows().flow.isInGame(); }

bool UIBindings::isPaused() { return rows().flow.isPaused && rows().flow.isPaused(); }

void UIBindings::pauseFromMenu()
{
    if (rows().flow.pauseFromMenu)
        rows().flow.pauseFromMenu();
}

void UIBindings::unpauseFromMenu()
{
    if (rows().flow.unpauseFromMenu)
        rows().flow.unpauseFromMenu();
}

void UIBindings::showInvalidAction(const String& text)
{
    if (rows().flow.showInvalidAction)
        rows().flow.showInvalidAction(text);
}

int UIBindings::cursorAction(EntityBase* labelled)
{
    return rows().world.cursorAction ? rows().world.cursorAction(labelled) : 0;
}

bool UIBindings::isWorldMapShown() { return rows().world.isWorldMapShown && rows().world.isWorldMapShown(); }

bool UIBindings::isWorldMapDragged() { return rows().world.isWorldMapDragged && rows().world.isWorldMapDragged(); }

// There is no result to test, so without a row the caller sees out exactly as it passed it in.
void UIBindings::worldMapHover(HoverInfo& out)
{
    if (rows().world.worldMapHover)
        rows().world.worldMapHover(out);
}

bool UIBindings::entityHover(HoverInfo& out) { return rows().world.entityHover && rows().world.entityHover(out); }

bool UIBindings::miniMapHover(HoverInfo& out) { return rows().world.miniMapHover && rows().world.miniMapHover(out); }

bool UIBindings::isCovenantInRaid() { return rows().world.isCovenantInRaid && rows().world.isCovenantInRaid(); }

// Without a row value is not written; use it only after a true result.
bool UIBindings::playerLevelStat(int& value)
{
    return rows().world.playerLevelStat && rows().world.playerLevelStat(value);
}

int UIBindings::localEntityNumber() { return rows().world.localEntityNumber ? rows().world.localEntityNumber() : -1; }

bool UIBindings::showHelpTopic(const String& name)
{
    return rows().world.showHelpTopic && rows().world.showHelpTopic(name);
}

bool UIBindings::markHelpTopicRead(int index)
{
    return rows().world.markHelpTopicRead && rows().world.markHelpTopicRead(index);
}

bool UIBindings::setAllHelpTopicsSeen(bool seen)
{
    return rows().world.setAllHelpTopicsSeen && rows().world.setAllHelpTopicsSeen(seen);
}

// The null test guards the dereference, since the row takes a reference. && binds tighter than ?:,
// so either a null entity or an empty row gives 0.
int UIBindings::entityLevel(const EntityBase* entity)
{
    return entity && rows().world.entityLevel ? rows().world.entityLevel(*entity) : 0;
}

String UIBindings::playerAreaName() { return rows().world.playerAreaName ? rows().world.playerAreaName() : String(); }
