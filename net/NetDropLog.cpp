/*
 * Keeps a tally of a peer's dropped datagrams by cause and turns the tally into warnings spaced a
 * second apart for each cause.
 */
#include "net/NetDropLog.h"

#include "engine/core/Report.h"

int NetDropLog::getTotal() const
{
    int total = 0;
    for (int n : counts_)
        total += n;
    return total;
}

const char* NetDropLog::describe(NetDrop cause)
{
    switch (cause) {
    case NetDrop::Header: return "damaged header";
    case NetDrop::Acknowledgement: return "acknowledgement of a message not sent";
    case NetDrop::SequenceJump: return "sequence number too far ahead";
    case NetDrop::MissingBase: return "delta against a state no longer held";
    case NetDrop::Commands: return "damaged command list";
    case NetDrop::Body: return "damaged message body";
    case NetDrop::Piece: return "damaged message piece";
    case NetDrop::Type: return "message of an unexpected type";
    }
    return "unknown";
}

// The first drop of a cause is logged at once because logged_ starts false. With drops at 0.0,
// 0.2, 0.7 and 1.3 s, the first is written, the next two raise heldBack_ to 2, and the fourth is
// written with "and 2 more".
void NetDropLog::note(NetDrop cause)
{
    int i = index(cause);
    if (i < 0 || i >= kNetDropCauseCount)
        return;
    ++counts_[i];
    if (cause == NetDrop::MissingBase)
        return;
    Clock::time_point now = Clock::now();
    if (logged_[i] && now - lastLogged_[i] < std::chrono::seconds(1)) {
        ++heldBack_[i];
        return;
    }
    String from = String::format("%s:%d", NetworkSystem::getAddressText(peer_).c_str(), NetworkSystem::getPort(peer_));
    if (heldBack_[i] > 0)
        reportWarning("Dropped a message from %s: %s (and %d more since the last report)\n", from.c_str(),
                      describe(cause), heldBack_[i]);
    else
        reportWarning("Dropped a message from %s: %s\n", from.c_str(), describe(cause));
    logged_[i] = true;
    lastLogged_[i] = now;
    // Zeroed after the warning is written, since the warning still reads the count.
    heldBack_[i] = 0;
}
