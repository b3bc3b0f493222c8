// The kinds of network baselines; an entity tells clients its kind with one of
// them. Clients and saved baselines rely on the numbers: never reorder.
#pragma once

#include <cstdint>

enum NetworkObjectType : int32_t {
    kNetworkObjectTypePlayer = 0, // the player record
    kNetworkObjectTypeItem = 1,
    kNetworkObjectTypeQuest = 2,
    kNetworkObjectTypeGame = 3,
    kNetworkObjectTypeActor = 4,
    kNetworkObjectTypeChest = 5,
    kNetworkObjectTypeEntity = 6,
    kNetworkObjectTypeGate = 7,
    kNetworkObjectTypeItemGround = 8,
    kNetworkObjectTypeProjectile = 9,
    kNetworkObjectTypePlayerEntity = 10, // the player as an entity
    kNetworkObjectTypeDoor = 11,
    kNetworkObjectTypeTorch = 12,
    kNetworkObjectTypeTrapGround = 13,
    kNetworkObjectTypeUnused = 14,
    kNetworkObjectTypeServer = 15,
    kNetworkObjectTypeCount
};
