/*
 * Builds one record per gate of the world behind gGateWorld and carries the records' known flags
 * through a stream of bare flags, a file form and a merge. Counting, indexing, flag streaming,
 * file reading and merging build the list first if it is not built; the find and set methods and
 * write take the records as they stand. What rebuild stores depends on sectionMode, so that must
 * be set before the first of these calls.
 */
#include "game/defs/GateInfoList.h"

#include <algorithm>

#include "engine/data/PackedData.h"

const GateWorld* gGateWorld = nullptr;

String GateInfo::getLevelName() const { return gGateWorld ? gGateWorld->getLevelName(level) : String(); }

// The list owns its records, so pointers from getGate or the find methods are invalid after this,
// and after a rebuild, which starts here.
void GateInfoList::clear()
{
    gates_.deleteMembers();
    built_ = false;
}

void GateInfoList::append(int level, int number, bool known, int sub)
{
    gates_.push_back(new GateInfo{level, number, known, sub});
}

void GateInfoList::rebuild()
{
    clear();
    const GateWorld* world = gGateWorld;
    if (!world)
        return;
    if (sectionMode) {
        int number = 0;
        for (int section = 0; section < world->getNumSections(); ++section) {
            // Each step moves to another area's gate level; a chain that leads
            // back on itself stops after as many steps as there are levels.
            int area = world->getSectionFirstArea(section);
            for (int steps = 0; area != -1 && steps < world->getNumLevels(); ++steps) {
                // The chain may lead into an area of another section, which ends this section's
                // walk.
                if (world->getAreaSection(area) != section)
                    break;
                const int level = world->getAreaGateLevel(area);
                if (level == -1)
                    break;
                for (int slot = 0; slot < 4; ++slot)
                    append(level, number + slot, false, slot);
                // The number runs on across levels and sections: the first gate level gets 0..3
                // and the next 4..7, so a fresh record's number equals its list index.
                number += 4;
                const int next = world->getConnectedLevel(level, 1);
                if (next == -1)
                    break;
                area = world->getLevelArea(next);
            }
        }
    } else {
        const int difficulty = world->getDifficultyLevel();
        // The level count is only an upper bound; a negative one would become a huge size in the
        // cast.
        gates_.reserve(static_cast<size_t>(std::max(world->getNumLevels(), 0)));
        for (int level = 0; level < world->getNumLevels(); ++level)
            if (world->isGateLevel(level))
                append(level, -1, false, difficulty);
    }
    built_ = !gates_.empty();
}

int GateInfoList::getNumGates()
{
    rebuildIfNeeded();
    return gates_.count();
}

GateInfo* GateInfoList::getGate(int i)
{
    rebuildIfNeeded();
    return gates_.validIndex(i) ? gates_[static_cast<size_t>(i)] : nullptr;
}

GateInfo* GateInfoList::findByNumber(int number, int sub)
{
    for (GateInfo* g : gates_)
        if (g->number == number && g->sub == sub)
            return g;
    return nullptr;
}

GateInfo* GateInfoList::findByLevel(int level, int sub)
{
    for (GateInfo* g : gates_)
        if (g->level == level && g->sub == sub)
            return g;
    return nullptr;
}

void GateInfoList::setKnownByNumber(int number, int sub, bool known, bool create)
{
    // A record made here has no level, only its number and slot.
    if (GateInfo* g = findByNumber(number, sub))
        g->known = known;
    else if (create)
        append(-1, number, known, sub);
}

void GateInfoList::setKnownByLevel(int level, int sub, bool known, bool create)
{
    if (GateInfo* g = findByLevel(level, sub))
        g->known = known;
    else if (create)
        append(level, -1, known, sub);
}

void GateInfoList::writeKnownFlags(PackedData& stream)
{
    rebuildIfNeeded();
    const bool counted = stream.isObjectMode() && !stream.isDirect();
    if (counted)
        stream.beginWriteArray(gates_.count());
    // No identifiers are sent, so both sides must hold the same gates in the same order.
    for (const GateInfo* g : gates_)
        stream.writeBool(g->known);
    if (counted)
        stream.endWriteArray();
}

void GateInfoList::readKnownFlags(PackedData& stream)
{
    rebuildIfNeeded();
    // Must be the same condition as in writeKnownFlags, or the array framing would not match.
    const bool counted = stream.isObjectMode() && !stream.isDirect();
    if (counted)
        stream.beginReadArray();
    for (GateInfo* g : gates_)
        g->known = stream.readBool();
    if (counted)
        stream.endReadArray();
}

void GateInfoList::write(PackedData& stream) const
{
    // The order of records matters: in section mode read takes a record's position as its gate
    // number.
    stream.writeInt(gates_.count(), 32);
    for (const GateInfo* g : gates_) {
        stream.writeInt(g->level, 32);
        stream.writeInt(g->sub, 32);
        stream.writeBool(g->known);
    }
}

bool GateInfoList::read(PackedData& stream, int version)
{
    rebuildIfNeeded();
    const bool hasSub = version >= kFirstVersionWithSub;
    const int count = stream.readInt(32);
    // Every record needs its fields in the data before anything is made of it.
    const int ints = hasSub ? 2 : 1;
    const int recordBits = ints * PackedData::kMinIntBits + PackedData::kMinBoolBits;
    const int recordBytes = ints * PackedData::kMinIntBytes + PackedData::kMinBoolBytes;
    if (!stream.checkReadCount(count, recordBits, recordBytes))
        return false;
    for (int i = 0; i < count && !stream.isBad(); ++i) {
        // The level is read in section mode too, though unused there, to keep the stream in step.
        const int level = stream.readInt(32);
        const int sub = hasSub ? stream.readInt(32) : 0;
        const bool known = stream.readBool();
        // Drops a half-read record; flags set from earlier records stay.
        if (stream.isBad())
            break;
        // In section mode the position in the file is the gate number.
        if (sectionMode)
            setKnownByNumber(i, sub, known, true);
        else
            setKnownByLevel(level, sub, known, true);
    }
    return !stream.isBad();
}

void GateInfoList::mergeKnownFlags(const GateInfoList& other)
{
    rebuildIfNeeded();
    // Level-mode records all carry number -1 when rebuilt, so numbers identify a gate only if both
    // lists use sections.
    const bool byNumber = sectionMode && other.sectionMode;
    for (const GateInfo* r : other.gates_) {
        GateInfo* mine = byNumber ? findByNumber(r->number, r->sub) : findByLevel(r->level, r->sub);
        if (mine)
            mine->known = r->known;
    }
}
