/*
 * Shows an entity's status effects as a row of icons and finds the effect under the mouse for the
 * tooltip. Both draw and getHighlightInfo call refresh first, which copies the entity's current
 * effects into the fixed array of records, and then walk the first count records. The records hold
 * plain pointers to effects they don't own, so they are to be used only right after a refresh.
 * Both walks must compute the same places, or the tooltip would not match the picture.
 */
#include "client/screens/UIStatusEffectIcons.h"

#include "client/EntityClient.h"
#include "client/StatusEffectClient.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UISystem.h"

void StatusEffectData::readDefinition(DatabaseEntry* entry)
{
    // The old picture goes first, so a null entry or one without a texture name leaves the place
    // empty instead of showing the previous effect's icon.
    icon = ResourceHandle();
    if (entry && gShaderSystem) {
        const String name = entry->getString("TextureName");
        if (!name.empty())
            gShaderSystem->requestShader(name, icon, kShaderKindTransparentEffect);
    }
}

void StatusEffectData::set(StatusEffectClient* shown)
{
    effect = shown;
    if (!shown) {
        clear();
        return;
    }
    setDefinition(shown->getDefinition());
}

void StatusEffectData::clear()
{
    effect = nullptr;
    // The definition is forgotten along with the picture, so that the same effect set again later
    // counts as new and gets its picture back.
    clearDefinition();
    icon = ResourceHandle();
}

// ---------------------------------------------------------------- the widget

bool UIStatusEffectIcons::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("offset") == 0)
        offset = readPair(parser);
    else if (key.compareNoCase("iconSize") == 0)
        iconSize = readPair(parser);
    else if (key.compareNoCase("enhancementsOnly") == 0)
        enhancementsOnly = parser.getBool(false);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

void UIStatusEffectIcons::refresh()
{
    const auto* entity = dynamic_cast<const EntityClient*>(getEntity());
    if (!entity) {
        for (StatusEffectData& record : records)
            record.clear();
        count = 0;
        return;
    }
    const Array<StatusEffectClient*>& effects = entity->getStatusEffects();
    // The cap keeps both modes below within the record array, however many effects the entity has.
    const int listed = effects.count() < kMaxIcons ? effects.count() : kMaxIcons;
    if (enhancementsOnly) {
        // Only the first ten of the list are looked at; the places after the last one found keep what they had.
        count = 0;
        // Matches are packed to the left: enhancements at places 1 and 4 of the list go into
        // records 0 and 1.
        for (int i = 0; i < listed; ++i) {
            StatusEffectClient* effect = effects[static_cast<size_t>(i)];
            if (effect && effect->getType() == kDatabaseEntryTypeMonsterEnhancement)
                records[count++].set(effect);
        }
        return;
    }
    count = listed;
    // All ten places are set, so those past the end of a list that became shorter are cleared.
    for (int i = 0; i < kMaxIcons; ++i)
        records[i].set(i < count ? effects[static_cast<size_t>(i)] : nullptr);
}

void UIStatusEffectIcons::draw()
{
    if (!isVisible())
        return;
    refresh();
    if (!gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    for (int i = 0; i < count; ++i) {
        // A place without a picture is skipped but keeps its room, as positions come from the
        // index and not from the number drawn.
        if (!records[i].getIcon().isValid())
            continue;
        const float x = p.x + static_cast<float>(i) * offset.x;
        const float y = p.y + static_cast<float>(i) * offset.y;
        gGraphicsSystem->drawImage(records[i].getIcon(), x, y, x + iconSize.x, y + iconSize.y, getColor(), 1.0f, false,
                                   false, false, false);
    }
}

bool UIStatusEffectIcons::getHighlightInfo(int x, int y, String& text, String&)
{
    refresh();
    const Vector2 p = getScreenPosition();
    for (int i = 0; i < count; ++i) {
        // With x at 100 and the default offset 18 and width 16, the second icon covers 118 to 134,
        // both edges included. If icons overlap, the first in the row answers.
        const int left = static_cast<int>(p.x + static_cast<float>(i) * offset.x);
        const int right = static_cast<int>(static_cast<float>(left) + iconSize.x);
        const int top = static_cast<int>(p.y + static_cast<float>(i) * offset.y);
        const int bottom = static_cast<int>(static_cast<float>(top) + iconSize.y);
        if (x < left || x > right || y < top || y > bottom)
            continue;
        const StatusEffectClient* effect = records[i].getEffect();
        if (!effect)
            return true;
        const auto* entity = dynamic_cast<const EntityClient*>(getEntity());
        // The description is given the character class of the entity that carries the effect, or
        // null without one.
        text = effect->getName() + "\n" + effect->getDescription(entity ? entity->getCharacterClass() : nullptr);
        return true;
    }
    return false;
}

namespace {

UIWidget* cloneIcons(const UIWidget& source)
{
    const auto* typed = dynamic_cast<const UIStatusEffectIcons*>(&source);
    return typed ? new UIStatusEffectIcons(*typed) : nullptr;
}

} // namespace

void UIStatusEffectIcons::registerWidgetClass()
{
    UISystem::registerWidgetClass(
        "StatusEffectIcons", []() -> UIWidget* { return new UIStatusEffectIcons; }, &cloneIcons);
}
