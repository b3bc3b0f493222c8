// The entity's state as clients receive it, and the head of its saved record.
// The field order is the contract with the clients' reader.
#include <cassert>
#include <cmath>

#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/data/PackedLayout.h"
#include "game/actors/Entity.h"
#include "game/defs/StatusEffectBase.h"

// The fields before the mesh mask, in their order: the same every time.
const PackedLayout& Entity::getPackedHeadLayout()
{
    // Built once, on the first call, and shared by later calls, so the reference returned stays
    // valid for the rest of the run.
    static const PackedLayout layout = [] {
        // The order here and the order of the put calls in writePackedData must change together.
        // Nineteen fields are listed directly in this function; the two position helpers and the
        // vector helper add the rest.
        std::vector<PackedField> f = {packedInt(32, true), packedUInt(32), packedBool(true), packedInt(32, true)};
        addPackedPositionFields(f);                                                      // position
        addPackedPositionFields(f);                                                      // move position
        f.insert(f.end(), {packedInt(12), packedInt(32)});                               // the carrier and its tag
        f.insert(f.end(), {packedFloat(), packedFloat(), packedFloat(), packedFloat()}); // light and falloff
        addPackedVector2Fields(f);                                                       // extra
        f.insert(f.end(), {packedInt(32, true), packedInt(32), packedInt(32), packedInt(32), packedUInt(2),
                           packedInt(32), packedDirection(), packedFloat(), packedFloat()});
        return PackedLayout(f);
    }();
    return layout;
}

// Collects the head values in layout order and writes them in one call, then appends the parts
// outside the layout: the mesh mask, the relevance flag and the list of status effects.
void Entity::writePackedData(PackedData& stream) const
{
    PackedValues<27> head;
    head.putInt(getDefinitionIndex());
    head.putUInt(getEntityFlags());
    head.putBool(isSolid());
    head.putInt(getCovenantIndex());
    head.putPosition(getPosition());
    head.putPosition(getMovePosition());
    // Both start at -1, so defined values go out even if getLinkIds leaves them alone.
    int carrier = -1;
    int tag = -1;
    getLinkIds(carrier, tag);
    head.putInt(carrier);
    head.putInt(tag);
    Color light;
    float falloff = 0.0f;
    getLight(light, falloff);
    head.putFloat(light.r);
    head.putFloat(light.g);
    head.putFloat(light.b);
    head.putFloat(falloff);
    head.putVector2(getExtra());
    head.putInt(getModelHandle().getIndex());
    head.putInt(getHealth());
    head.putInt(getMaxHealth());
    head.putInt(getAnimation());
    // The layout gives this value two unsigned bits, so only 0 to 3 can be represented.
    head.putUInt(static_cast<uint32_t>(getAnimationLoopValue()));
    head.putInt(getAnimationCounter());
    head.putUInt(static_cast<uint32_t>(getDirection()));
    head.putFloat(getScale());
    head.putFloat(getAlpha());
    // Compares only the number of values, and only in builds with asserts on. Two fields of the
    // same type put in the wrong order would pass unnoticed.
    assert(head.count() == getPackedHeadLayout().count());
    stream.writeFields(getPackedHeadLayout(), head.data());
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

// readSaveHeader reads these three back in the same order and widths: position, direction, model
// name. Change both together.
void Entity::writeSaveHeader(PackedData& stream) const
{
    writePackedPosition(stream, getPosition());
    stream.writeInt(getDirection(), 32);
    stream.writeString(getModelName());
}

bool Entity::readSaveHeader(PackedData& stream, Position& position, int& facing, String& model)
{
    position = readPackedPosition(stream);
    // A NaN or infinite coordinate can come out of damaged data without a read failing, so it is
    // tested for here. A stream already marked bad keeps its first reason.
    if (!stream.isBad() && !(std::isfinite(position.x) && std::isfinite(position.y)))
        stream.markBad("position not finite");
    facing = stream.readInt(32);
    // The eight facings are 0 to 7. Anything else marks the stream bad, and facing becomes 0 so
    // that the caller never holds a value outside the range.
    if (facing < 0 || facing > 7) {
        stream.markBad("facing out of range");
        facing = 0;
    }
    stream.readString(model);
    // One result covers all three reads and both checks. On false the output arguments may already
    // have been overwritten.
    return !stream.isBad();
}
