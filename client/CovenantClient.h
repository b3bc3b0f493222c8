// The client's mirror of one covenant, filled from its part of the game section.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/resources/Resource.h"
#include "game/defs/CovenantBase.h"

class CovenantTrait;
class PackedData;

class CovenantClient : public CovenantBase {
public:
    // A relation to the last covenant falling from above this to it or below
    // warns the player.
    static constexpr float kLowRelation = 45.0f;
    static constexpr int kMaxTraits = 64;

    explicit CovenantClient(int index) { setOwnIndex(index); }

    // One covenant's part of the section against count covenants in all;
    // false (the stream bad) for a value the client cannot hold. With effects
    // the elimination sound and the low-relation warning are given.
    bool readPackedData(PackedData& stream, int count, bool effects);
    virtual void update(float) {}

    bool isSeen() const { return seen_; }
    int getCompetitionValue() const { return competitionValue_; }
    const Array<int>& getTraitIds() const { return traitIds_; }
    // Indices into the definitions' trait list, as the section sends them.
    void setTraitIds(const Array<int>& ids) { traitIds_ = ids; }
    int getLeaderMoney() const { return leaderMoney_; }
    bool isUnderRaid() const { return underRaid_; }
    int getQuestNpc() const { return competitionValue_; }

    // ----- Queries for the interface and the drawing -----

    // Null out of range and for an index the definitions have no trait of.
    CovenantTrait* getTrait(int i) const;
    // The definition's mood word for the relation towards that covenant.
    String getRelationText(int covenant);
    // The definition's SmallCrestName, asked for on first use.
    ResourceHandle& getCrestShader();
    // The taxed influence is the total that the section sent.
    int getInfluence() const override;
    // 0 for a covenant the game client does not have.
    int getTradeRouteIncome(int taxes, int other, TradeRoute size, const Time& start) const override;

private:
    int competitionValue_ = 0;
    Array<int> traitIds_;
    bool seen_ = false;
    int leaderMoney_ = 0;
    bool underRaid_ = false;
    ResourceHandle crestShader_;
};
