// The network baselines: one reference object per kind, built once when the
// Game is created and sent whole to every client that joins.
#include "engine/data/PackedDataObject.h"
#include "engine/database/Database.h"
#include "game/actors/Chest.h"
#include "game/actors/Player.h"
#include "game/actors/Torch.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/ServerLink.h"

namespace {

// The entity record of a new object of the kind with the named definition.
template <class T>
void writeEntityBaseline(const char* definition, PackedData& baseline)
{
    T prototype;
    prototype.setDefinition(gDatabase ? gDatabase->findEntry(definition) : nullptr);
    prototype.writePackedData(baseline);
    prototype.writeKindData(baseline);
}

} // namespace

void Game::loadBaselines()
{
    for (int kind = 0; kind < kNetworkObjectTypeCount; ++kind) {
        PackedData& baseline = baselines_[kind];
        baseline.clear();
        baseline.packed = true;
        if (kind == kNetworkObjectTypeUnused)
            continue;
        // Each holds every parameter that differs from an empty object.
        baseline.setSequence(0);
        baseline.setAcknowledged(0);
        baseline.startObject(nullptr, false);
        switch (kind) {
        case kNetworkObjectTypePlayer: {
            Player prototype;
            prototype.writePackedData(baseline);
            break;
        }
        case kNetworkObjectTypeEntity: {
            Entity plain;
            plain.writePackedData(baseline);
            plain.writeKindData(baseline);
            break;
        }
        case kNetworkObjectTypeChest: writeEntityBaseline<Chest>("ChestBase", baseline); break;
        case kNetworkObjectTypeTorch: writeEntityBaseline<Torch>("ObjectBaseTorch", baseline); break;
        case kNetworkObjectTypeServer:
            if (gServerLink)
                gServerLink->writeServerInfo(baseline);
            break;
        default:
            // The kinds whose classes the game does not have yet stay empty.
            break;
        }
        baseline.finishObject(true);
    }
}

PackedDataObject* Game::getBaseline(int networkObjectType)
{
    if (networkObjectType < 0 || networkObjectType >= kNetworkObjectTypeCount)
        return nullptr;
    return baselines_[networkObjectType].getObject();
}

void Game::writeBaselines(PackedData& stream)
{
    stream.packed = true;
    for (PackedData& baseline : baselines_)
        stream.append(baseline);
}
