// The entity's state as clients receive it, and the head of its saved record.
// The field order is the contract with the clients' reader.
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "game/actors/Entity.h"
#include "game/defs/StatusEffectBase.h"

void Entity::writePackedData(PackedData& stream) const
{
    stream.writeInt(getDefinitionIndex(), 32, true);
    stream.writeUInt(getEntityFlags(), 32, false);
    stream.writeBool(isSolid(), true);
    stream.writeInt(getCovenantIndex(), 32, true);
    writePackedPosition(stream, getPosition(), false);
    writePackedPosition(stream, getMovePosition(), false);
    int carrier = -1;
    int tag = -1;
    getLinkIds(carrier, tag);
    stream.writeInt(carrier, 12, false);
    stream.writeInt(tag, 32, false);
    Color light;
    float falloff = 0.0f;
    getLight(light, falloff);
    stream.writeFloat(light.r, false);
    stream.writeFloat(light.g, false);
    stream.writeFloat(light.b, false);
    stream.writeFloat(falloff, false);
    writePackedVector2(stream, getExtra(), false);
    stream.writeInt(getModelHandle().getIndex(), 32, true);
    stream.writeInt(getHealth(), 32, false);
    stream.writeInt(getMaxHealth(), 32, false);
    stream.writeInt(getAnimation(), 32, false);
    stream.writeUInt(static_cast<uint32_t>(getAnimationLoopValue()), 2, false);
    stream.writeInt(getAnimationCounter(), 32, false);
    writePackedDirection(stream, getDirection(), false);
    stream.writeFloat(getScale(), false);
    stream.writeFloat(getAlpha(), false);
    stream.writeBoolArray(getMeshMask(), false);
    stream.writeBool(isAlwaysRelevant(), true);
    // Clients match an effect by its definition and level.
    Array<StatusEffectBase*> effects;
    getStatusEffects(effects);
    stream.beginWriteArray(effects.count());
    for (const StatusEffectBase* effect : effects) {
        stream.writeInt(effect->getDefinitionIndex(), 32, false);
        stream.writeInt(effect->level, 32, false);
    }
    stream.endWriteArray();
}

void Entity::writeSaveHeader(PackedData& stream) const
{
    writePackedPosition(stream, getPosition());
    stream.writeInt(getDirection(), 32);
    stream.writeString(getModelName());
}

bool Entity::readSaveHeader(PackedData& stream, Position& position, int& facing, String& model)
{
    position = readPackedPosition(stream);
    facing = stream.readInt(32);
    if (facing < 0 || facing > 7) {
        stream.markBad("facing out of range");
        facing = 0;
    }
    stream.readString(model);
    return !stream.isBad();
}
