// What the interface and the drawing ask of a mirrored covenant.
#include <algorithm>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"

CovenantTrait* CovenantClient::getTrait(int i) const
{
    // Here i is a place in traitIds_, and the number stored there is the index into the
    // definitions: with ids 9 and 4, asking for 1 fetches trait 4.
    if (!traitIds_.validIndex(i) || !gGameDefinitions)
        return nullptr;
    return gGameDefinitions->getCovenantTrait(traitIds_[static_cast<size_t>(i)]);
}

String CovenantClient::getRelationText(int covenant)
{
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->getMoodName(getRelation(covenant)) : String();
}

ResourceHandle& CovenantClient::getCrestShader()
{
    const CovenantDefinition* definition = getDefinition();
    // A valid handle stops further requests, so this may be called for every drawing. Without a
    // definition, a crest name or the shader system the handle goes back as it is.
    if (!crestShader_.isValid() && definition && !definition->smallCrestName.empty() && gShaderSystem)
        gShaderSystem->requestShader(definition->smallCrestName, crestShader_, kShaderKindTransparentEffect);
    return crestShader_;
}

int CovenantClient::getInfluence() const { return getStats().get(kCovenantStatAbsoluteInfluence); }

int CovenantClient::getTradeRouteIncome(int taxes, int other, TradeRoute size, const Time& start) const
{
    const CovenantClient* partner = gGameClient ? gGameClient->getCovenant(other, false) : nullptr;
    if (!partner || !gGameDefinitions)
        return 0;
    // The poorer side bounds the route: taxes of 300 and 200 are valued as 200, over the game time
    // passed since start.
    const int smaller = std::min(taxes, partner->getTaxes());
    return gGameDefinitions->getTradeRouteValue(smaller, size, gGameClient->getGameTime() - start);
}
