/*
 * Shows one covenant trait as an icon, looking the trait up afresh for each update and tooltip
 * instead of keeping a pointer to it.
 */
#include "client/screens/UICovenantTraitIcon.h"

#include "client/CovenantClient.h"
#include "game/defs/CovenantTrait.h"

CovenantTrait* UICovenantTraitIcon::getTrait() const
{
    // The player's own covenant object is no client covenant: it has no traits to show.
    const auto* covenant = dynamic_cast<const CovenantClient*>(getCovenant());
    // A slot of -1 means none was assigned, and must not reach the covenant as an index.
    if (!covenant || traitSlot == -1)
        return nullptr;
    return covenant->getTrait(traitSlot);
}

void UICovenantTraitIcon::update(float)
{
    const CovenantTrait* trait = getTrait();
    if (trait && !trait->getTextureName().empty())
        setTexture(trait->getTextureName());
    else
        clearTexture();
}

bool UICovenantTraitIcon::getHighlightInfo(int, int, String& text, String&)
{
    const CovenantTrait* trait = getTrait();
    if (!trait)
        return false;
    // The second text is left as the caller passed it.
    text = trait->getText();
    return true;
}
