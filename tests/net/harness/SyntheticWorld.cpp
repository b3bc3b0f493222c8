/*
 * Keeps a seeded random world of one game object and 16 entity slots and carries it through a
 * Connection as packed objects. step changes the values, write packs what differs from the
 * connection's baselines, and read takes the message apart on the other end; both store each
 * transmitted object as the next baseline. writeValues and readValues must make matching calls in
 * the same order. read keeps the packed objects and drops the decoded values, and digestState
 * hashes those objects so that two states can be compared.
 */
#include "tests/net/harness/SyntheticWorld.h"

#include <cstring>

namespace {

constexpr int kGameState = kNetworkObjectTypeGame;
constexpr int kFirstEntityType = kNetworkObjectTypeActor;
constexpr int kLastEntityType = kNetworkObjectTypeTrapGround;
constexpr int kAnyEntity = kNetworkObjectTypeEntity;

bool isEntityType(int type) { return type >= kFirstEntityType && type <= kLastEntityType; }

uint64_t mix(uint64_t hash, const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Hashes the value's own bytes, so the width of T counts. Pass plain scalars: a struct with
// padding would bring in bytes of no fixed value.
template <class T>
uint64_t mixValue(uint64_t hash, T value)
{
    return mix(hash, &value, sizeof value);
}

// The length goes in before the characters, so the pairs "ab", "c" and "a", "bc" feed different
// bytes to the hash.
uint64_t mixText(uint64_t hash, const String& text)
{
    return mix(mixValue(hash, text.size()), text.data(), text.size());
}

} // namespace

SyntheticWorld::SyntheticWorld(uint32_t seed) : rng_(seed)
{
    game_.name = "world";
    // Every second slot starts live, so the first write meets both filled and empty slots. Slot 10
    // wraps round to the first entity type again.
    for (int i = 0; i < kEntitySlots; i += 2) {
        entities_[i].live = true;
        entities_[i].type = kFirstEntityType + i % 10;
        mutate(entities_[i].values);
    }
}

String SyntheticWorld::word()
{
    static const char* const kWords[] = {"", "orc", "torch light", "a \"quoted\" word", "gate", "ember", "lifestone"};
    String w = kWords[rng_() % 7];
    if (rng_() % 3 == 0)
        w += String::format("%u", static_cast<unsigned>(rng_() % 1000));
    return w;
}

// Makes one to three random changes, which may hit the same field twice. Some alter nothing that
// is sent: case 10 raises nestedNumber even while hasNested is false, and writeValues then leaves
// it out.
void SyntheticWorld::mutate(SyntheticValues& v)
{
    int changes = 1 + static_cast<int>(rng_() % 3);
    for (int c = 0; c < changes; ++c) {
        switch (rng_() % 13) {
        case 0: v.counter += 1 + static_cast<int32_t>(rng_() % 5); break;
        case 1: v.small = rng_() % 128; break;
        // Gives -2048 to 2047, exactly what a signed 12-bit field holds.
        case 2: v.offset = static_cast<int32_t>(rng_() % 4096) - 2048; break;
        case 3:
            v.position = rng_() % 2 ? static_cast<float>(rng_() % 1000) : static_cast<float>(rng_() % 100000) / 7.0f;
            break;
        case 4: v.flag = !v.flag; break;
        case 5: v.name = word(); break;
        case 6:
            v.ints.resize(rng_() % kMaxArray);
            for (int32_t& x : v.ints)
                x = static_cast<int32_t>(rng_());
            break;
        case 7:
            v.words.resize(rng_() % 6);
            for (String& w : v.words)
                w = word();
            break;
        case 8:
            v.bits.resize(rng_() % 20);
            for (size_t i = 0; i < v.bits.size(); ++i)
                v.bits[i] = rng_() % 2 != 0;
            break;
        case 9:
            v.hasNested = !v.hasNested;
            v.nestedNumber = static_cast<int32_t>(rng_() % 70000) - 35000;
            v.nestedText = word();
            break;
        case 10: v.nestedNumber += 1; break;
        case 11: v.elements.resize(rng_() % (kMaxElements + 1)); break;
        default:
            // With no elements this change does nothing, and the modulo below never divides by
            // zero.
            if (!v.elements.empty()) {
                SyntheticElement& e = v.elements[rng_() % v.elements.size()];
                e.x = static_cast<int32_t>(rng_() % 100);
                e.tag = word();
                e.hasInner = rng_() % 2 != 0;
                e.inner = static_cast<float>(rng_() % 50) / 4.0f;
            }
            break;
        }
    }
}

void SyntheticWorld::step()
{
    // The counter rises on every step, so consecutive game states differ even when mutate is not
    // called.
    ++game_.counter;
    if (rng_() % 2 == 0)
        mutate(game_);
    for (Entity& e : entities_) {
        if (e.live && rng_() % 5 == 0)
            mutate(e.values);
    }
    // One slot per step may change its life. A live entity goes on rolls 0 to 5 and is given a
    // type on 6 to 14, keeping its values and one time in ten its old type; an empty slot fills on
    // 0 to 11.
    Entity& e = entities_[rng_() % kEntitySlots];
    int roll = static_cast<int>(rng_() % 100);
    if (e.live && roll < 6) {
        e.live = false;
    } else if (!e.live && roll < 12) {
        e.live = true;
        e.type = kFirstEntityType + static_cast<int>(rng_() % 10);
        e.values = SyntheticValues();
        mutate(e.values);
    } else if (e.live && roll < 15) {
        e.type = kFirstEntityType + static_cast<int>(rng_() % 10);
    }
}

void SyntheticWorld::writeValues(PackedData& s, const SyntheticValues& v)
{
    s.writeInt(v.counter, 32, true);
    s.writeUInt(v.small, 7);
    s.writeInt(v.offset, 12);
    s.writeFloat(v.position);
    s.writeBool(v.flag, true);
    s.writeString(v.name, true);
    s.writeIntArray(v.ints);
    s.writeStringArray(v.words, true);
    s.writeBoolArray(v.bits);
    s.beginWriteObject(v.hasNested);
    if (v.hasNested) {
        s.writeInt(v.nestedNumber, 32);
        s.writeString(v.nestedText);
    }
    s.endWriteObject();
    s.beginWriteArray(v.elements.count());
    for (const SyntheticElement& e : v.elements) {
        s.writeInt(e.x, 32);
        s.writeString(e.tag);
        s.beginWriteObject(e.hasInner);
        if (e.hasInner)
            s.writeFloat(e.inner);
        s.endWriteObject();
    }
    s.endWriteArray();
}

// Parts that are absent leave v as it was, for example nestedNumber when hasNested comes back
// false. After a false return v may be partly filled.
bool SyntheticWorld::readValues(PackedData& s, SyntheticValues& v)
{
    v.counter = s.readInt(32);
    v.small = s.readUInt(7);
    v.offset = s.readInt(12);
    v.position = s.readFloat();
    v.flag = s.readBool();
    v.name = s.readString();
    s.readIntArray(v.ints);
    s.readStringArray(v.words);
    s.readBoolArray(v.bits, true);
    v.hasNested = s.beginReadObject();
    if (v.hasNested) {
        v.nestedNumber = s.readInt(32);
        v.nestedText = s.readString();
    }
    s.endReadObject();
    int count = s.beginReadArray();
    // Checked before the resize, so a damaged stream can't ask for a negative or huge list.
    if (count < 0 || count > kMaxElements)
        return false;
    v.elements.resize(static_cast<size_t>(count));
    for (SyntheticElement& e : v.elements) {
        e.x = s.readInt(32);
        e.tag = s.readString();
        e.hasInner = s.beginReadObject();
        if (e.hasInner)
            e.inner = s.readFloat();
        s.endReadObject();
    }
    s.endReadArray();
    return !s.isBad() && v.ints.count() <= kMaxArray && v.words.count() <= kMaxArray && v.bits.count() <= kMaxArray;
}

// Derives every value from the type, so both ends build equal prototypes. Type 4 gives counter
// 400, ints 4 and -4, a nested object and one element (4 % 3); type 5 gives two elements and no
// nested object. An unknown type gives null. The caller owns the result.
PackedDataObject* SyntheticWorld::makePrototype(int type)
{
    if (type != kGameState && !isEntityType(type))
        return nullptr;
    SyntheticValues v;
    v.counter = type * 100;
    v.name = String::format("prototype %d", type);
    v.ints = {type, -type};
    v.words = {"first"};
    v.bits = BitArray{true, false, true};
    v.hasNested = type % 2 == 0;
    v.nestedText = "nested";
    v.elements.resize(static_cast<size_t>(type % 3));
    PackedData s;
    s.packed = true;
    s.startObject(nullptr, false);
    writeValues(s, v);
    s.finishObject(false);
    return s.releaseObject();
}

void SyntheticWorld::write(PackedData& message, Connection& connection, bool treeMask) const
{
    message.startObject(connection.findBaseline(kGameState, -1), treeMask);
    writeValues(message, game_);
    message.finishObject(true);
    connection.storeBaseline(message.releaseObject(), kGameState, -1);

    // Keys of the base whose entity is gone or changed kind: the reader drops them too.
    Array<int> gone;
    // Ids are only collected here and removed in a second loop, so the entries are not altered
    // while they are walked.
    for (const NetState::Entry& entry : connection.getBuildingState()->getEntries()) {
        int id = entry.key.id;
        if (isEntityType(entry.key.type) && (!entities_[id].live || entities_[id].type != entry.key.type))
            gone.push_backUnique(id);
    }
    message.writeBool(!gone.empty());
    if (!gone.empty()) {
        message.writeInt(gone.count(), 12);
        for (int id : gone) {
            message.writeInt(id, 12);
            // Removal has to come before the records below. If slot 3 turns from type 5 to type 8,
            // its old key goes here and type 8 then counts as new in the same message.
            connection.removeBaseline(kAnyEntity, id);
        }
    }

    for (int id = 0; id < kEntitySlots; ++id) {
        const Entity& e = entities_[id];
        if (!e.live)
            continue;
        // A key new to the base always goes, even when it equals the prototype.
        bool isNew = !connection.hasStoredBaseline(e.type, id);
        message.startObject(connection.findBaseline(e.type, id), treeMask);
        writeValues(message, e.values);
        if (isNew || message.objectHasChanges()) {
            // The values had to be packed first to learn whether anything changed, but read takes
            // the id and type before them, to find the baseline. Direct mode puts these two into
            // the message ahead of the object.
            message.setDirect(true);
            message.writeInt(id, 12);
            message.writeUInt(static_cast<uint32_t>(e.type), 4);
            message.setDirect(false);
            message.finishObject(true);
            connection.storeBaseline(message.releaseObject(), e.type, id);
        } else {
            // An unchanged entity sends nothing and keeps its old baseline, so the object from
            // releaseObject has no other owner and is deleted here.
            message.finishObject(false);
            delete message.releaseObject();
        }
    }
    message.writeInt(-1, 12);
}

// After a false return the connection's state may already hold objects and deletions from this
// message, so it must not be taken for a complete state.
bool SyntheticWorld::read(PackedData& message, Connection& connection, bool treeMask)
{
    SyntheticValues scratch;
    message.startObjectRead(connection.findBaseline(kGameState, -1), treeMask);
    bool ok = readValues(message, scratch);
    message.clearObjectMode();
    connection.storeBaseline(message.releaseObject(), kGameState, -1);
    if (!ok)
        return false;

    if (message.readBool()) {
        int count = message.readInt(12);
        if (count < 1 || count > kEntitySlots)
            return false;
        for (int i = 0; i < count; ++i) {
            int id = message.readInt(12);
            if (id < 0 || id >= kEntitySlots)
                return false;
            connection.removeBaseline(kAnyEntity, id);
        }
    }
    for (int records = 0;; ++records) {
        int id = message.readInt(12);
        if (message.isBad())
            return false;
        if (id == -1)
            break;
        int type = static_cast<int>(message.readUInt(4));
        // There is at most one record per slot. The end mark is tested first, so 16 records
        // followed by -1 pass and a seventeenth record fails.
        if (id < 0 || id >= kEntitySlots || records >= kEntitySlots || !isEntityType(type))
            return false;
        message.startObjectRead(connection.findBaseline(type, id), treeMask);
        ok = readValues(message, scratch);
        message.clearObjectMode();
        connection.storeBaseline(message.releaseObject(), type, id);
        if (!ok)
            return false;
    }
    return !message.isBad();
}

// Walks the parameters in order and calls itself for nested objects, passing the running hash
// along. Types and array counts go in before the values, so an empty array still leaves its mark.
uint64_t digestObject(const PackedDataObject& object, uint64_t hash)
{
    for (int p = 0; p < object.getParmCount(); ++p) {
        const PackedDataParm& parm = object.getParm(p);
        hash = mixValue(hash, parm.type);
        switch (parm.type) {
        case kParmInt: hash = mixValue(hash, object.getUIntValue(p)); break;
        case kParmFloat: {
            float f = object.getFloatValue(p);
            // Takes the bit pattern, so 0.0 and -0.0 count as different.
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            hash = mixValue(hash, bits);
            break;
        }
        case kParmDouble: hash = mixValue(hash, object.getDoubleValue(p)); break;
        case kParmBool: hash = mixValue(hash, object.getBoolValue(p)); break;
        case kParmString: hash = mixText(hash, object.getStringValue(p)); break;
        case kParmStringArray: {
            Array<String> words;
            object.getStringArrayValue(p, words);
            hash = mixValue(hash, words.count());
            for (const String& w : words)
                hash = mixText(hash, w);
            break;
        }
        case kParmIntArray: {
            Array<int32_t> ints;
            object.getIntArrayValue(p, ints);
            hash = mixValue(hash, ints.count());
            for (int32_t x : ints)
                hash = mixValue(hash, x);
            break;
        }
        case kParmBitArray: {
            BitArray bits = object.getBitArrayValue(p);
            hash = mixValue(hash, bits.count());
            for (bool b : bits)
                hash = mixValue(hash, b);
            break;
        }
        case kParmObject:
            hash = mixValue(hash, parm.present);
            if (parm.present)
                hash = digestObject(*object.getNestedObject(p), hash);
            break;
        case kParmObjectArray:
            hash = mixValue(hash, parm.count);
            hash = digestObject(*object.getNestedObject(p), hash);
            break;
        default: break;
        }
    }
    return hash;
}

// Entries are hashed in stored order, so the same objects held in another order can give a
// different digest.
uint64_t digestState(const NetState& state)
{
    uint64_t hash = 14695981039346656037ull;
    for (const NetState::Entry& e : state.getEntries()) {
        hash = mixValue(hash, e.key.type);
        hash = mixValue(hash, e.key.id);
        hash = digestObject(*e.object, hash);
    }
    return hash;
}
