// The gates of the current world and which of them the player knows: saved in
// the character file (with the gates of other difficulty levels the player ever
// knew) and sent between server and client as one bit per gate.
//
// Level mode: one record per level that holds a gate, identified by the level
// and the world's difficulty level. Section mode: four records (gate slots 0..3)
// per gate level along each section's chain of areas, identified by a running
// gate number and the slot.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class PackedData;

// What the list reads of the current world; the world implements it and
// installs itself in gGateWorld while it exists. Areas are named by the world's
// own area numbers; -1 is no area (and no level).
class GateWorld {
public:
    virtual int getNumLevels() const = 0;
    virtual int getDifficultyLevel() const = 0;
    // The level exists and its gate flag is set.
    virtual bool isGateLevel(int level) const = 0;
    virtual int getNumSections() const = 0;
    virtual int getSectionFirstArea(int section) const = 0;
    virtual int getAreaSection(int area) const = 0;
    // The first of the area's levels whose gate flag is set.
    virtual int getAreaGateLevel(int area) const = 0;
    virtual int getLevelArea(int level) const = 0;
    // The level joined on a side (0-7, side 1 is +y).
    virtual int getConnectedLevel(int level, int side) const = 0;
    // Empty for a level that is not valid.
    virtual String getLevelName(int level) const = 0;

protected:
    ~GateWorld() = default;
};

extern const GateWorld* gGateWorld;

struct GateInfo {
    int level = -1;
    // Section mode: the running gate number; -1 in level mode.
    int number = -1;
    bool known = false;
    // Section mode: the gate slot 0..3; level mode: the difficulty level.
    int sub = 0;

    // The world's name of the level; empty without a world.
    String getLevelName() const;
};

class GateInfoList {
public:
    GateInfoList() = default;
    ~GateInfoList() { clear(); }
    GateInfoList(const GateInfoList&) = delete;
    GateInfoList& operator=(const GateInfoList&) = delete;

    // Set by the owner right after construction.
    bool sectionMode = false;

    void clear();
    // The records of the current world, all unknown. A world without gates
    // leaves the list unbuilt, so it is rebuilt at every use.
    void rebuild();
    bool isBuilt() const { return built_; }
    int getNumGates();
    GateInfo* getGate(int i);

    // First match in list order; null when none.
    GateInfo* findByNumber(int number, int sub);
    GateInfo* findByLevel(int level, int sub);
    // Without a match, create appends a record with the two identifiers.
    void setKnownByNumber(int number, int sub, bool known, bool create);
    void setKnownByLevel(int level, int sub, bool known, bool create);

    // The network form: one bool per record; the list's own count decides how
    // many are read.
    void writeKnownFlags(PackedData& stream);
    void readKnownFlags(PackedData& stream);
    // The file form: a count, then level, sub and known per record (sub from
    // version 14). The writer does not rebuild. False when the stream failed.
    void write(PackedData& stream) const;
    [[nodiscard]] bool read(PackedData& stream, int version);
    static constexpr int kFirstVersionWithSub = 14;

    // Takes the known flags of the other list's records that match ours
    // (by number and slot when both are in section mode, else by level and
    // sub); adds no record.
    void mergeKnownFlags(const GateInfoList& other);

private:
    void rebuildIfNeeded()
    {
        if (!built_)
            rebuild();
    }
    void append(int level, int number, bool known, int sub);

    Array<GateInfo*> gates_;
    bool built_ = false;
};
