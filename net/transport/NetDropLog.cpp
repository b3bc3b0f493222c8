/*
 * Tallies what peers cause, by kind, and decides which events get a log line at once, which wait
 * for the summary and which are only counted. The note functions count first, then ask the cause's
 * Limit, and write under a Writing mark that isWriting() reads. The totals only grow; the summary
 * tallies are a second set, fed by count(), countRefusal(), absorb(), silent drops and held-back
 * refusals, and emptied by reportSummary().
 */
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

namespace {

// Per thread, so isWriting() is true only on the thread that is writing, and another thread's
// lines are not taken for the log's own.
thread_local bool tWriting = false;

// Marks the lines a drop log writes itself while they are written.
struct Writing {
    Writing() { tWriting = true; }
    ~Writing() { tWriting = false; }
    // A copy's destructor would clear the flag while the original still writes; for the same
    // reason two of these must not nest on one thread.
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
};

} // namespace

bool NetDropLog::isWriting() { return tWriting; }

const char* NetDropLog::describe(NetRefusal cause)
{
    switch (cause) {
    case NetRefusal::Stranger: return "messages of a kind an address without a record may not send";
    case NetRefusal::OverLimit: return "queries and joins over their answer limits";
    case NetRefusal::JoinRefused: return "joins refused";
    case NetRefusal::JoinExpired: return "joins not completed in time";
    case NetRefusal::WrongPassword: return "wrong passwords";
    case NetRefusal::Line: return "lines held back";
    }
    return "unknown";
}

// The interval runs from the last event let through, so held-back ones do not prolong it. With one
// second and events at 0, 0.3, 0.6 and 1.2 s, the first passes with held 0, two are refused and
// the last passes with held 2. A refusal leaves held untouched.
bool NetDropLog::Limit::allow(int& held, Clock::time_point now, Clock::duration interval)
{
    if (logged_ && now - last_ < interval) {
        ++heldBack_;
        return false;
    }
    held = heldBack_;
    logged_ = true;
    last_ = now;
    heldBack_ = 0;
    return true;
}

// Only the summary tallies are added, not the totals, and the other log keeps its own, so
// absorbing it twice counts its events twice.
void NetDropLog::absorb(const NetDropLog& other)
{
    for (int i = 0; i < kNetDropCauseCount; ++i)
        summaryDrops_[i] += other.summaryDrops_[i];
    for (int i = 0; i < kNetRefusalCount; ++i)
        summaryRefusals_[i] += other.summaryRefusals_[i];
}

void NetDropLog::count(NetDrop cause)
{
    const int i = index(cause);
    if (i < 0 || i >= kNetDropCauseCount)
        return;
    ++counts_[i];
    ++summaryDrops_[i];
}

void NetDropLog::countRefusal(NetRefusal cause)
{
    const int i = static_cast<int>(cause);
    if (i < 0 || i >= kNetRefusalCount)
        return;
    ++refusalCounts_[i];
    ++summaryRefusals_[i];
}

void NetDropLog::noteRefusal(NetRefusal cause, const String& text, int level, Clock::duration interval,
                             Clock::time_point now)
{
    const int i = static_cast<int>(cause);
    if (i < 0 || i >= kNetRefusalCount)
        return;
    ++refusalCounts_[i];
    int held = 0;
    // silent_ is tested first so that a silent log does not use up the limit.
    if (silent_ || !refusalLimits_[i].allow(held, now, interval)) {
        // Held back: the summary still counts it.
        ++summaryRefusals_[i];
        return;
    }
    Writing writing;
    reportText(level, text);
    if (held > 0)
        report(level, "(%d more: %s, since the last report)\n", held, describe(cause));
}

bool NetDropLog::reportSummary(const char* what, Clock::duration interval, Clock::time_point now)
{
    // The first call only starts the clock; what was counted before it stays for the first
    // summary.
    if (!summarized_) {
        summarized_ = true;
        lastSummary_ = now;
        return false;
    }
    if (now - lastSummary_ < interval)
        return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastSummary_).count();
    // The period restarts even when nothing turns out to be counted. The seconds printed are the
    // real ones: with a 60 s interval and a call after 75 s the line says 75.
    lastSummary_ = now;
    String parts;
    auto add = [&parts](int n, const char* cause) {
        if (n <= 0)
            return;
        if (!parts.empty())
            parts += ", ";
        parts += String::format("%d %s", n, cause);
    };
    for (int i = 0; i < kNetRefusalCount; ++i)
        add(summaryRefusals_[i], describe(static_cast<NetRefusal>(i)));
    for (int i = 0; i < kNetDropCauseCount; ++i)
        add(summaryDrops_[i], describe(static_cast<NetDrop>(i)));
    for (int& n : summaryRefusals_)
        n = 0;
    for (int& n : summaryDrops_)
        n = 0;
    if (parts.empty())
        return false;
    Writing writing;
    reportWarning("%s in the last %lld s: %s\n", what, static_cast<long long>(seconds), parts.c_str());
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
    if (silent_) {
        ++summaryDrops_[i];
        return;
    }
    int held = 0;
    // A MissingBase drop never reaches its limit and, outside silence, shows only in the counts.
    if (cause == NetDrop::MissingBase || !limits_[i].allow(held))
        return;
    Writing writing;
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
    // Unlike drops, the commands of a silent log go to no summary; only commandCounts_ keeps them.
    if (silent_ || !commandLimits_[i].allow(held))
        return;
    Writing writing;
    reportText(level, text);
    if (held > 0)
        report(level, "(%d more such lines from %s since the last report)\n", held, peerText().c_str());
}
