#include "tests/net/harness/HeadlessMirror.h"

#include "engine/data/BitArray.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Game.h"

namespace {

constexpr int kMirroredKinds = 14;

// The schema's parameters first to last (a slice of an array's elements).
bool replay(PackedData& s, const PackedDataObject& schema, int first, int last)
{
    for (int p = first; p < last && !s.isBad(); ++p) {
        const PackedDataParm& parm = schema.getParm(p);
        switch (parm.type) {
        case kParmInt:
            if (parm.isSigned)
                s.readInt(parm.bits);
            else
                s.readUInt(parm.bits);
            break;
        case kParmFloat: s.readFloat(); break;
        case kParmDouble: s.readDouble(); break;
        case kParmBool: s.readBool(); break;
        case kParmString: s.readString(); break;
        case kParmStringArray: {
            Array<String> values;
            s.readStringArray(values);
            break;
        }
        case kParmIntArray: {
            Array<int32_t> values;
            s.readIntArray(values);
            break;
        }
        case kParmBitArray: {
            BitArray values;
            s.readBoolArray(values, true);
            break;
        }
        case kParmObject: {
            const PackedDataObject* nested = schema.getNestedObject(p);
            bool present = s.beginReadObject(nullptr);
            bool ok = !present || (nested && replay(s, *nested, 0, nested->getParmCount()));
            s.endReadObject();
            if (!ok)
                return false;
            break;
        }
        case kParmObjectArray: {
            const PackedDataObject* nested = schema.getNestedObject(p);
            int count = s.beginReadArray();
            // Elements are alike: the schema's first one gives the layout.
            int perElement = nested && parm.count > 0 ? nested->getParmCount() / parm.count : 0;
            bool ok = count == 0 || perElement > 0;
            for (int e = 0; ok && e < count && !s.isBad(); ++e)
                ok = replay(s, *nested, 0, perElement);
            s.endReadArray();
            if (!ok)
                return false;
            break;
        }
        default: return false;
        }
    }
    return !s.isBad();
}

} // namespace

bool HeadlessMirror::sameLayout(const PackedDataObject& a, const PackedDataObject& b)
{
    if (a.getParmCount() != b.getParmCount())
        return false;
    for (int p = 0; p < a.getParmCount(); ++p) {
        const PackedDataParm& x = a.getParm(p);
        const PackedDataParm& y = b.getParm(p);
        if (x.type != y.type || x.bits != y.bits || x.isSigned != y.isSigned)
            return false;
        if (x.type == kParmObject && x.present && y.present) {
            const PackedDataObject* nx = a.getNestedObject(p);
            const PackedDataObject* ny = b.getNestedObject(p);
            if (!nx || !ny || !sameLayout(*nx, *ny))
                return false;
        }
    }
    return true;
}

bool HeadlessMirror::readWithLayout(PackedData& message, const PackedDataObject* schema)
{
    message.startObjectRead(nullptr, false);
    const PackedDataObject* read = message.getObject();
    int expected = schema ? schema->getParmCount() : 0;
    // A full object flags every parameter it holds; another count is another layout.
    if (!read || message.isBad() || read->getChangeFlags().count() != expected)
        return false;
    if (schema && !replay(message, *schema, 0, expected))
        return false;
    return !message.isBad() && (!schema || sameLayout(*message.getObject(), *schema));
}

bool HeadlessMirror::readJoinState(PackedData& message, PackedDataObject* prototypes[14])
{
    bool ok = true;
    for (int kind = 0; kind < kMirroredKinds && ok; ++kind) {
        const PackedDataObject* schema = gGame ? gGame->getBaseline(kind) : nullptr;
        ok = readWithLayout(message, schema);
        message.clearObjectMode();
        prototypes[kind] = message.releaseObject();
    }
    if (ok)
        ++joinStatesRead_;
    else
        ++joinStatesRefused_;
    return ok;
}

bool HeadlessMirror::writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed)
{
    if (!gGameDefinitions)
        return false;
    if (gGameDefinitions->getUsingCovenants()) {
        // The join data of no covenant: no name, no inventory, no recruits.
        message.writeString(String());
        message.writeBool(false);
        message.writeBool(false);
    }
    // A new character.
    message.writeBool(false);
    message.writeString(characterName_);
    message.writeInt(gGameDefinitions->getCharacterClassIndexByEntryName(className_), 32);
    if (gGameDefinitions->getUseNewCharSkillBonuses())
        message.writeInt(0, 32);
    message.writeBool(false); // hardcore
    message.writeBool(false); // loner
    worldSize_ = worldSize;
    worldSeed_ = worldSeed;
    ++charactersWritten_;
    return true;
}

bool HeadlessMirror::createPlayer(bool load)
{
    // No saved characters here: only a new one can be made.
    if (load)
        return false;
    hasPlayer_ = true;
    return true;
}

void HeadlessMirror::clearPlayer()
{
    hasPlayer_ = false;
    playerLevel_ = -1;
}

bool HeadlessMirror::isUnlocked(const String& name) const
{
    for (const String& u : unlocked_)
        if (u.compareNoCase(name) == 0)
            return true;
    return false;
}
