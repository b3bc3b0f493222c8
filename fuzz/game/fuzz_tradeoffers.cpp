// Trade offers, damaged or hostile, handed to a set-up AI covenant of a
// running game of the sample, through both of its operations: as an offer to
// answer, and as the answer to an offer it made. Whatever the offers say,
// nothing crashes and no covenant's crystals, influence, gold or items grow
// out of nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/game/SampleGame.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/server/Game.h"

namespace {

constexpr int kMaxRecords = 16;
// Beyond the most an offer may hold, so that the refusal is reached too.
constexpr int kMaxItemsRead = kMaxTradeItems + 4;

// A covenant that never answers, as a player may not: the AI's offers to it wait.
class SilentCovenant : public Covenant {
public:
    Sentient* getHero() const override { return nullptr; }
};

struct Holdings {
    int64_t crystals = 0;
    int64_t influence = 0;
    int64_t gold = 0;
    int64_t items = 0;
};

int64_t countItems(const InventoryBase* inventory)
{
    int64_t n = 0;
    for (int g = 0; inventory && g < InventoryBase::kNumBags; ++g)
        n += inventory->countItems(g);
    return n;
}

Holdings sumHoldings()
{
    Holdings h;
    for (int i = 0; i < gGame->getNumCovenants(); ++i) {
        Covenant* c = gGame->getCovenant(i);
        if (!c)
            continue;
        h.crystals += c->getMoney();
        h.influence += c->getInfluence();
        h.gold += c->getHeroGold();
        h.items += countItems(c->getInventory());
        if (Sentient* hero = c->getHero())
            h.items += countItems(hero->getInventory());
    }
    return h;
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    int byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<uint32_t>(byte());
        int32_t out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

TradeOffer readOffer(Reader& in)
{
    TradeOffer offer;
    offer.kind = static_cast<int8_t>(in.byte());
    const int count = in.byte() % (kMaxItemsRead + 1);
    for (int i = 0; i < count && in.more(); ++i) {
        TradeItem item;
        item.side = static_cast<int8_t>(in.byte());
        item.type = static_cast<int8_t>(in.byte());
        // Small amounts mostly, any number now and then.
        const int form = in.byte();
        if (form < 200) {
            item.value = form;
        } else if (form < 250) {
            // A packed code: the high half first.
            const int high = in.byte();
            item.value = TradeItem::packCode(in.byte(), high);
        } else {
            item.value = in.int32();
        }
        offer.items.push_back(item);
    }
    offer.goodsOnly = offer.computeGoodsOnly();
    return offer;
}

void resetHoldings(ActorCovenant* a, ActorCovenant* b, Covenant* silent)
{
    for (Covenant* c : {static_cast<Covenant*>(a), static_cast<Covenant*>(b), silent}) {
        c->getStats().set(kCovenantStatMoney, 500);
        c->takeHeroGold(c->getHeroGold());
        c->addHeroGold(2000);
    }
    // Something in the Stash to trade.
    for (int s = 0; s < 2; ++s)
        if (!a->getTradeItem(ActorCovenant::kTradeItemBag, s)) {
            Item* item = new Item();
            item->setDefinition(gDatabase->findEntry(s == 0 ? "Hatchet" : "BoneKnife"));
            item->finishCreation();
            a->getInventory()->putItem(kInventoryGroupIndexStash, s, item);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame(1, 1, 1, 3);
    static ActorCovenant* a = dynamic_cast<ActorCovenant*>(gGame->getCovenant(0));
    static ActorCovenant* b = dynamic_cast<ActorCovenant*>(gGame->getCovenant(1));
    static Covenant* silent = [] {
        auto* c = new SilentCovenant();
        gGame->addCovenant(c);
        c->setDefinition("Human");
        return c;
    }();
    fuzzCheck(a && b);
    resetHoldings(a, b, silent);

    Reader in(data, size);
    for (int record = 0; record < kMaxRecords && in.more(); ++record) {
        const int op = in.byte() % 4;
        const bool accepted = (in.byte() & 1) != 0;
        const TradeOffer offer = readOffer(in);
        const Holdings before = sumHoldings();
        switch (op) {
        // An offer of b's for a to answer, as from outside.
        case 0: a->receiveTradeOffer(b->getOwnIndex(), offer); break;
        // b makes it: a answers and b carries out what a accepts.
        case 1: b->sendTradeOffer(a->getOwnIndex(), offer); break;
        // a's offer waits; the answer names any offer.
        case 2: {
            a->sendTradeOffer(silent->getOwnIndex(), offer);
            const TradeOffer answer = readOffer(in);
            a->receiveTradeResponse(silent->getOwnIndex(), answer, accepted, in.byte());
            break;
        }
        default: a->receiveTradeResponse(b->getOwnIndex(), offer, accepted, in.byte()); break;
        }
        const Holdings after = sumHoldings();
        fuzzCheck(after.crystals <= before.crystals);
        fuzzCheck(after.influence <= before.influence);
        fuzzCheck(after.gold <= before.gold);
        fuzzCheck(after.items <= before.items);
    }
    return 0;
}
