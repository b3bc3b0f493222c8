// The numbers both ends of a game connection agree on: message types, the
// kinds of packed objects and the sizes the packet layer works in.
#pragma once

#include <cstdint>

// The 8-bit type that opens every client-server message.
enum class NetMessageType : uint8_t {
    LanQuery = 0,
    ClientUpdate = 1,
    LanServerInfo = 2,
    ServerState = 3,
    JoinRequest = 4,
    JoinReply = 5,
    EnterRequest = 6,
    LevelData = 7,
    CharacterData = 8,
    StartGame = 9,
    NewWorld = 10,
    Disconnect = 11,
    KeepAlive = 12,
    LeaveGame = 13,
    ClientIdle = 14,
    ServerIdle = 15,
    Fragment = 16,
    MasterIntroduction = 17,
    Introduction = 18,
    MasterRelogin = 19,
};

constexpr int kNetMessageTypeCount = 20;

// The kinds of packed objects that travel as deltas against stored states (the
// network baselines); an entity tells clients its kind with one of them.
// Clients and saved baselines rely on the numbers: never reorder.
enum NetworkObjectType : int32_t {
    kNetworkObjectTypePlayer = 0, // the player record
    kNetworkObjectTypeItem = 1,
    kNetworkObjectTypeQuest = 2,
    kNetworkObjectTypeGame = 3,
    kNetworkObjectTypeActor = 4,
    kNetworkObjectTypeChest = 5,
    // An entity of no kind of its own; as a key's type it stands for every type of its id.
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

// Change masks: the tree form needs an object laid out exactly as its base,
// which only the server information always is (its slots are an array); the
// other objects vary in layout (a kind's prototype, bags, status effects) and
// go with the flat form.
constexpr bool usesTreeMask(int objectType) { return objectType == kNetworkObjectTypeServer; }

// The largest message the layer carries, whole or in pieces: piece offsets
// are 16 bits wide.
constexpr int kMaxMessageBytes = 65535;
// Payload of one piece; a message up to this size goes whole.
constexpr int kMaxPieceBytes = 1300;
// The piece header: type 16, id, offset and length (8 + 3 x 16 bits).
constexpr int kPieceHeaderBytes = 7;
// One datagram as the receive buffer reads it.
constexpr int kMaxDatagramBytes = 65535;

// Messages that carry the sender's sequence number.
constexpr bool isSequencedMessage(NetMessageType type)
{
    return type == NetMessageType::ClientUpdate || type == NetMessageType::ClientIdle ||
           type == NetMessageType::ServerState || type == NetMessageType::StartGame ||
           type == NetMessageType::ServerIdle;
}

// Sequenced messages that carry packed objects, and with them the base their
// deltas are taken against.
constexpr bool carriesObjects(NetMessageType type)
{
    return type == NetMessageType::ClientUpdate || type == NetMessageType::ServerState ||
           type == NetMessageType::ServerIdle;
}
