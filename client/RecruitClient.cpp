/*
 * Moves a recruit between its record and a packed stream, and from one record to another. The read
 * and the join's write follow the same field order, except that only the read has the entity
 * number, so a change to one order has to be matched by its counterpart on the other end.
 */
#include "client/RecruitClient.h"

#include <utility>

#include "client/InventoryClient.h"
#include "engine/data/PackedData.h"
#include "game/actors/Sentient.h"

namespace {

bool readIndices(PackedData& s, Array<int>& out, const char* what)
{
    const int count = s.readInt(32);
    // The count is checked before the loop, so a damaged one, such as 300 against the limit of
    // 256, marks the stream bad instead of driving reads and growing the list.
    if (s.isBad() || count < 0 || count > RecruitClient::kMaxEntries ||
        !s.checkReadCount(count, PackedData::kMinIntBits, PackedData::kMinIntBytes)) {
        s.markBad(what);
        return false;
    }
    out.clear();
    for (int i = 0; i < count; ++i)
        out.push_back(s.readInt(32));
    // On failure out may be partly filled, which is why readPackedData passes local lists.
    return !s.isBad();
}

void writeIndices(PackedData& s, const Array<int>& indices)
{
    s.writeUInt(static_cast<uint32_t>(indices.count()), 32);
    for (int index : indices)
        s.writeInt(index, 32);
}

} // namespace

RecruitClient::RecruitClient()
{
    // The server sends the live hero's stats.
    stats.resize(Sentient::kStatCount);
    inventory = new InventoryClient;
}

bool RecruitClient::readPackedData(PackedData& s)
{
    const int type = s.readInt(32);
    stats.read(s);
    inventory->read(s, true, false, 0);
    const int number = s.readInt(32);
    Array<int> readEnhancements, readSkills;
    if (s.isBad() || !readIndices(s, readEnhancements, "recruit enhancement count"))
        return false;
    const uint32_t seed = s.readUInt(32);
    if (s.isBad() || !readIndices(s, readSkills, "recruit skill count"))
        return false;
    // Type, number, lists and seed wait in locals until everything has been read; stats and
    // inventory were read in place above.
    monsterType = type;
    entityNumber_ = number;
    enhancements = readEnhancements;
    nameSeed = seed;
    skills = readSkills;
    updateName();
    return true;
}

void RecruitClient::writeJoinData(PackedData& s)
{
    s.writeInt(monsterType, 32);
    stats.write(s);
    inventory->write(s, false);
    writeIndices(s, enhancements);
    s.writeUInt(nameSeed, 32);
    writeIndices(s, skills);
}

void RecruitClient::takeFrom(RecruitClient& other)
{
    monsterType = other.monsterType;
    stats = other.stats;
    // Swapped, not copied: each record keeps an inventory of its own, and the other is left with
    // this one's old inventory.
    std::swap(inventory, other.inventory);
    entityNumber_ = other.entityNumber_;
    enhancements = other.enhancements;
    nameSeed = other.nameSeed;
    skills = other.skills;
    updateName();
}
