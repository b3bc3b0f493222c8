#include "net/transport/NetDropLog.h"

#include "engine/core/Report.h"

int NetDropLog::getTotal() const
{
    int total = 0;
    for (int n : counts_)
        total += n;
    return total;
}

int NetDropLog::getCommandTotal() const
{
    int total = 0;
    for (int n : commandCounts_)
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

bool NetDropLog::Limit::allow(int& held)
{
    Clock::time_point now = Clock::now();
    if (logged && now - last < std::chrono::seconds(1)) {
        ++heldBack;
        return false;
    }
    held = heldBack;
    logged = true;
    last = now;
    heldBack = 0;
    return true;
}

String NetDropLog::peerText() const
{
    return String::format("%s:%d", NetworkSystem::getAddressText(peer_).c_str(), NetworkSystem::getPort(peer_));
}

void NetDropLog::note(NetDrop cause)
{
    int i = index(cause);
    if (i < 0 || i >= kNetDropCauseCount)
        return;
    ++counts_[i];
    int held = 0;
    if (cause == NetDrop::MissingBase || !limits_[i].allow(held))
        return;
    String from = peerText();
    if (held > 0)
        reportWarning("Dropped a message from %s: %s (and %d more since the last report)\n", from.c_str(),
                      describe(cause), held);
    else
        reportWarning("Dropped a message from %s: %s\n", from.c_str(), describe(cause));
}

void NetDropLog::noteCommand(PeerCommand cause, const String& text, int level)
{
    int i = static_cast<int>(cause);
    if (i < 0 || i >= kPeerCommandCauseCount)
        return;
    ++commandCounts_[i];
    int held = 0;
    if (!commandLimits_[i].allow(held))
        return;
    reportText(level, text);
    if (held > 0)
        report(level, "(%d more such lines from %s since the last report)\n", held, peerText().c_str());
}
