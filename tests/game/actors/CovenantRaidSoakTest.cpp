// The four AI covenants of a new world left to themselves for an hour and a
// half of game time, with a player and its covenant standing off the town
// level: wars turn into raids that start and end, guards are bought from the
// town's guard vendor, what the covenants find lies on their pedestals, on
// their members or in their stashes, and their offers to the player are
// answered or run out at their time; the same seeds give the same records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Item.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Recruit.h"
#include "tests/game/actors/CovenantSoakFixture.h"

namespace {

class CovenantRaidSoak : public CovenantSoakWorld {
protected:
    // What became of the AI covenants' offers to the player's covenant.
    struct Offers {
        int made = 0;
        int answered = 0;
        int expired = 0;
        int withdrawn = 0;
        int dangling = 0;
        // "offerExpired" texts the player was sent.
        int told = 0;
    };
    struct Outcome {
        std::vector<std::string> records;
        int raidsStarted = 0;
        int raidsEnded = 0;
        int raidsAfterWar = 0;
        int guardsBought = 0;
        int relics = 0;
        int stashed = 0;
        int worn = 0;
        Offers offers;
        std::vector<String> errors;
    };

    // The player's side of the offers, once a step: a new offer is accepted or
    // rejected through the commands a client sends, every third one is left to
    // run out; an offer still waiting after its last answer time dangles.
    class OfferWatch {
    public:
        OfferWatch(CovenantRaidSoak& test, Player* player, int own) : test_(test), player_(player), own_(own) {}

        void step(float now, float dt, Offers& o)
        {
            const std::vector<RecordingLink::Command>& commands = test_.link.commands;
            for (; seen_ < commands.size(); ++seen_) {
                const RecordingLink::Command& c = commands[seen_];
                int kind = 0;
                int from = -1;
                if (c.player != player_->getEntityNumber())
                    continue;
                if (std::sscanf(c.text.c_str(), "offerToPlayer %d %d", &kind, &from) == 2 && from >= 0 && from < 4)
                    lastOffer_[static_cast<size_t>(from)] = c.text.substr(std::strlen("offerToPlayer"));
                else if (std::sscanf(c.text.c_str(), "offerExpired %d", &from) == 1)
                    ++o.told;
            }
            const float lifetime = OutstandingTrade::kAnswerSeconds * (OutstandingTrade::kResends + 1);
            for (int i = 0; i < 4; ++i) {
                Covenant* c = gGame->getCovenant(i);
                if (!c)
                    continue;
                float& since = since_[static_cast<size_t>(i)];
                const bool pending = c->getOutstandingTrade(own_).isPending();
                if (pending && since < 0.0f) {
                    since = now;
                    ++o.made;
                    const std::string& text = lastOffer_[static_cast<size_t>(i)];
                    if (o.made % 3 != 0 && !text.empty()) {
                        const char* answer = o.made % 3 == 1 ? "acceptOffer" : "rejectOffer";
                        gCommandSystem->executeServer(String((answer + text).c_str()), nullptr, player_, true,
                                                      CommandSource::RemoteClient);
                        if (!c->getOutstandingTrade(own_).isPending()) {
                            ++o.answered;
                            since = -1.0f;
                        }
                    }
                } else if (pending && now - since > lifetime + dt) {
                    ++o.dangling;
                    since = now;
                } else if (!pending && since >= 0.0f) {
                    // Run out at its time, or taken back early (a raid on the player, a stash item gone).
                    if (now - since >= lifetime - dt)
                        ++o.expired;
                    else
                        ++o.withdrawn;
                    since = -1.0f;
                }
                if (!pending)
                    lastOffer_[static_cast<size_t>(i)].clear();
            }
        }

    private:
        CovenantRaidSoak& test_;
        Player* player_;
        int own_;
        size_t seen_ = 0;
        float since_[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        std::string lastOffer_[4];
    };

    static int countHouse(Covenant* c, int from, int to)
    {
        int n = 0;
        for (int s = from; s < to; ++s)
            n += c->getItem(kInventoryGroupIndexHouse, s) ? 1 : 0;
        return n;
    }

    Outcome run(uint32_t seed)
    {
        Outcome out;
        ReportCapture capture;
        Player* player = startWorld(seed);
        if (!player)
            return out;
        // The player's own covenant, which the AI covenants make offers to.
        auto* own = new PlayerCovenant();
        game->addCovenant(own);
        own->setName("Tessaly's Band");
        own->createBuildings();
        player->setCovenant(own);
        link.commands.clear();
        OfferWatch offers(*this, player, own->getOwnIndex());
        std::vector<int> raiding(4, -1);
        std::vector<int> guards(4, 0);
        for (int i = 0; i < 4; ++i)
            if (Covenant* c = game->getCovenant(i))
                guards[static_cast<size_t>(i)] = countHouse(c, 0, Covenant::kNumGuardSlots);
        // An hour and a half in quarter-second steps.
        const float dt = 0.25f;
        for (int step = 0; step < static_cast<int>(5400.0f / dt); ++step) {
            // The player's covenant may be raided too.
            const int n = game->getNumCovenants();
            std::vector<CovenantTreaty> before(static_cast<size_t>(4 * n), kCovenantTreatyPeace);
            for (int i = 0; i < 4; ++i)
                if (Covenant* c = game->getCovenant(i))
                    for (int j = 0; j < n; ++j)
                        before[static_cast<size_t>(i * n + j)] = c->getTreaty(j);
            game->update(dt);
            offers.step(static_cast<float>(step + 1) * dt, dt, out.offers);
            for (int i = 0; i < 4; ++i) {
                auto* c = dynamic_cast<ActorCovenant*>(game->getCovenant(i));
                if (!c)
                    continue;
                const int now = c->getRaidingCovenant();
                int& was = raiding[static_cast<size_t>(i)];
                if (now >= 0 && was < 0) {
                    ++out.raidsStarted;
                    EXPECT_LT(now, n);
                    const CovenantTreaty earlier =
                        now < n ? before[static_cast<size_t>(i * n + now)] : kCovenantTreatyPeace;
                    out.raidsAfterWar += earlier == kCovenantTreatyWar ? 1 : 0;
                    EXPECT_NE(c->getRaidGate(), nullptr);
                }
                if (now < 0 && was >= 0) {
                    ++out.raidsEnded;
                    EXPECT_EQ(c->getRaidGate(), nullptr);
                }
                was = now;
                const int held = countHouse(c, 0, Covenant::kNumGuardSlots);
                out.guardsBought += std::max(0, held - guards[static_cast<size_t>(i)]);
                guards[static_cast<size_t>(i)] = held;
            }
        }
        for (int i = 0; i < 4; ++i) {
            Covenant* c = game->getCovenant(i);
            if (!c)
                continue;
            out.relics += countHouse(c, Covenant::kFirstRelicSlot, Covenant::kNumHouseSlots);
            for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
                out.stashed += c->getItem(kInventoryGroupIndexStash, s) ? 1 : 0;
            for (int r = 0; r < c->getRecruitSlotCount(); ++r)
                if (Recruit* record = c->getRecruit(r))
                    for (int s = 0; s < kEquipedLocationNone; ++s)
                        out.worn += record->getItem(kInventoryGroupIndexEquipment, s) ? 1 : 0;
            out.records.push_back(recordOf(c));
            std::string house;
            for (int s = 0; s < Covenant::kNumHouseSlots; ++s) {
                Item* item = c->getItem(kInventoryGroupIndexHouse, s);
                house += item ? std::to_string(item->getValue(true)) + " " : "- ";
            }
            out.records.push_back(house);
        }
        out.records.push_back(std::to_string(out.offers.made) + " " + std::to_string(out.offers.answered) + " " +
                              std::to_string(out.offers.expired) + " " + std::to_string(out.offers.withdrawn));
        out.errors = errorsOf(capture);
        return out;
    }
};

TEST_F(CovenantRaidSoak, WarsTurnIntoRaidsGuardsAreBoughtAndFindsArePlacedTheSameWayEachTime)
{
    const Outcome first = run(2718u);
    // Four AI covenants and the player's.
    ASSERT_EQ(game->getNumCovenants(), 5);
    expectNoErrors(first.errors);
    EXPECT_GT(first.raidsAfterWar, 0) << "a war that turns into a raid";
    EXPECT_GT(first.raidsEnded, 0) << "a raid that ends";
    EXPECT_GT(first.guardsBought, 0);
    EXPECT_GT(first.relics, 0);
    EXPECT_GT(first.worn + first.stashed, 0);
    ASSERT_NE(game->getNpcByType(kNpcTypeVendorGuard), nullptr);
    EXPECT_GT(first.offers.made, 0);
    EXPECT_GT(first.offers.answered, 0);
    EXPECT_GT(first.offers.expired, 0);
    EXPECT_EQ(first.offers.dangling, 0) << "an offer still waits after its last answer time";
    EXPECT_EQ(first.offers.told, first.offers.expired + first.offers.withdrawn);
    printf("raids %d/%d afterWar %d guards %d relics %d stashed %d worn %d; offers %d answered %d expired %d "
           "withdrawn %d\n",
           first.raidsStarted, first.raidsEnded, first.raidsAfterWar, first.guardsBought, first.relics, first.stashed,
           first.worn, first.offers.made, first.offers.answered, first.offers.expired, first.offers.withdrawn);

    const Outcome second = run(2718u);
    EXPECT_EQ(first.records, second.records);
}

} // namespace
