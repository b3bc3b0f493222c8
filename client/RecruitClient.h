// A recruit of the player's covenant as the client mirrors it: the shared
// record with an InventoryClient and the number of the recruit's entity.
#pragma once

#include "engine/core/String.h"
#include "game/defs/RecruitBase.h"

class RecruitClient : public RecruitBase {
public:
    // A list longer than this is damage, not a recruit.
    static constexpr int kMaxEntries = 256;

    RecruitClient();

    // The server's form: type, stats, inventory, entity number, enhancements,
    // name seed, skills. False (the stream bad) for a count it cannot hold;
    // the record keeps its lists then.
    bool readPackedData(PackedData& stream);
    // The join's form, which the server reads back without the entity number.
    void writeJoinData(PackedData& stream);

    // Takes the other's values (its inventory too), keeping this object.
    void takeFrom(RecruitClient& other);

    // The name shown for the recruit; empty until its entity's hover text names it.
    const String& getName() const { return name_; }
    // The entity's hover text once it exists, taken again when its level changes.
    void updateName();
    int getEntityNumber() const { return entityNumber_; }
    void setEntityNumber(int number) { entityNumber_ = number; }

private:
    int entityNumber_ = -1;
    String name_;
    int nameLevel_ = -1;
};
