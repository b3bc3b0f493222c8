/*
 * Runs one end of a numbered message link: commands are repeated until acknowledged, and object
 * states are sent as changes against a state both ends hold. A send runs from beginSend, which
 * picks the base, to endSend, which keeps the built state under its number. receive takes a
 * datagram through beginReceive, the handler's reading and commitReceive, and only the commit
 * advances the received number and the accepted states. Meanwhile active_ points at the state
 * being built, and the baseline methods work on that. Acknowledgements arriving in received
 * messages trim both the command queue and the kept sent states.
 */
#include "net/transport/Connection.h"

#include <algorithm>
#include <climits>

#include "engine/core/Report.h"
#include "net/transport/NetworkSystem.h"

Connection::Connection(ConnectionOwner* owner) : owner_(owner) {}

void Connection::setPeer(const NetAddress& peer)
{
    peer_ = peer;
    dropLog_.setPeer(peer);
    fragments_.getDropLog().setPeer(peer);
}

void Connection::reset()
{
    // Minus one means "none yet": the first message is number 0, which already counts as newer
    // than received_.
    outgoing_ = 0;
    received_ = -1;
    executed_ = -1;
    acknowledged_ = -1;
    // Commands stamped for the old connection would run on every message of the new one.
    queue_.clear();
    queueBytes_ = 0;
    overflowed_ = false;
    overflowReported_ = false;
    // Pieces of the old connection's messages complete nothing of the new one.
    fragments_.reset();
    resetStates();
}

// Drops the held states but leaves the numbering and queued commands alone. With sent_ empty, the
// next object message finds no base and is written against the prototypes, while an incoming one
// that names a base ends as MissingBase.
void Connection::resetStates()
{
    sent_.clear();
    accepted_.clear();
    committed_.clear();
    changedKeys_.clear();
    sendBuild_.clear();
    receiveBuild_.clear();
    sending_ = false;
    receiving_ = false;
    active_ = nullptr;
    pending_.clear();
}

// ---------------------------------------------------------------- commands

bool Connection::queueCommand(const String& text)
{
    // An oversized command is refused on its own and leaves the connection usable. A full queue
    // instead sets overflowed_, which stays set until reset even if acknowledgements later empty
    // the queue.
    if (text.length() > kMaxCommandBytes) {
        reportError("Command of %d bytes is too long to send (at most %d): %.40s...\n", text.length(), kMaxCommandBytes,
                    text.c_str());
        return false;
    }
    if (static_cast<int>(queue_.size()) >= kMaxCommands || queueBytes_ + text.length() > kMaxQueueBytes) {
        overflowed_ = true;
        return false;
    }
    // The stamp is the number of the next message to finish. A command queued while outgoing_ is 5
    // is dropped from the queue once the peer acknowledges 5 or later.
    queue_.push_back(SavedCommand{text, outgoing_, clock_});
    queueBytes_ += text.length();
    return true;
}

void Connection::ackCommands(int ack)
{
    while (!queue_.empty() && queue_.front().stamp <= ack) {
        queueBytes_ -= queue_.front().text.length();
        queue_.pop_front();
    }
}

// Writes the whole queue and removes nothing, so a command travels in each message until it is
// acknowledged. The receiver relies on the stamps to run it once.
void Connection::writeCommands(PackedData& message) const
{
    message.writeBool(!queue_.empty());
    if (queue_.empty())
        return;
    message.writeInt(static_cast<int32_t>(queue_.size()), 32);
    for (const SavedCommand& c : queue_) {
        message.writeInt(c.stamp, 32);
        message.writeString(c.text);
    }
}

// Returns false once the queue has overflowed or its oldest command has waited kMaxCommandAge
// seconds. The warning is printed once per reset, while the result stays false on later calls.
bool Connection::update(float seconds)
{
    clock_ += seconds;
    if (!queue_.empty() && clock_ - queue_.front().queuedAt >= kMaxCommandAge)
        overflowed_ = true;
    if (overflowed_ && !overflowReported_) {
        overflowReported_ = true;
        double age = queue_.empty() ? 0.0 : clock_ - queue_.front().queuedAt;
        reportWarning("Commands to %s:%d are not acknowledged: %d queued (%d bytes), the oldest %.0f s old\n",
                      NetworkSystem::getAddressText(peer_).c_str(), NetworkSystem::getPort(peer_),
                      static_cast<int>(queue_.size()), queueBytes_, age);
    }
    return !overflowed_;
}

// ---------------------------------------------------------------- held states

const NetState* Connection::findHeld(const Array<Held>& held, int sequence)
{
    for (const Held& h : held)
        if (h.sequence == sequence)
            return &h.state;
    return nullptr;
}

void Connection::keep(Array<Held>& held, int sequence, NetState&& state)
{
    // When the list is full the oldest state gives way, so a base the peer names later may be
    // gone.
    if (held.count() >= kKeptStates)
        held.erase(held.begin());
    held.push_back(Held{sequence, std::move(state)});
}

// Relies on the list being in ascending order. With 3, 5 and 8 held, a sequence of 6 leaves only
// 8; if none is high enough, the list ends up empty.
void Connection::forgetBefore(Array<Held>& held, int sequence)
{
    auto kept = std::find_if(held.begin(), held.end(), [sequence](const Held& h) { return h.sequence >= sequence; });
    held.erase(held.begin(), kept);
}

const NetState* Connection::findSentState(int sequence) const { return findHeld(sent_, sequence); }

const NetState* Connection::findAcceptedState(int sequence) const { return findHeld(accepted_, sequence); }

// ---------------------------------------------------------------- sending

void Connection::beginSend(PackedData& message, NetMessageType type)
{
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(type), 8);
    if (type != NetMessageType::StartGame)
        message.writeInt(received_, 32);
    message.writeInt(outgoing_, 32);
    sendType_ = type;
    sendBase_ = -1;
    sendBuild_.clear();
    if (carriesObjects(type)) {
        // The acknowledged state, while this side still holds it; else the prototypes.
        if (const NetState* base = findSentState(acknowledged_)) {
            sendBase_ = acknowledged_;
            sendBuild_ = *base;
        }
        message.writeInt(sendBase_, 32);
    }
    message.setSequence(outgoing_);
    message.setAcknowledged(acknowledged_);
    sending_ = true;
    active_ = &sendBuild_;
}

void Connection::endSend()
{
    if (!sending_)
        return;
    // Must come before outgoing_ advances, since the state is filed under the number written in
    // the header.
    if (carriesObjects(sendType_))
        keep(sent_, outgoing_, std::move(sendBuild_));
    sendBuild_.clear();
    sending_ = false;
    // A send may take place during a receive, so the baseline methods go back to the state being
    // received.
    active_ = receiving_ ? &receiveBuild_ : nullptr;
    if (outgoing_ < INT_MAX)
        ++outgoing_;
}

// ---------------------------------------------------------------- receiving

int Connection::readType(PackedData& datagram)
{
    datagram.rewind();
    datagram.packed = true;
    datagram.setQuiet(true);
    return static_cast<int>(datagram.readUInt(8));
}

NetReceive Connection::receive(const NetAddress& from, PackedData& datagram, uint32_t key, NetMessageHandler& handler)
{
    // The type is read before unscrambling, because the choice to admit and to unscramble depends
    // on it.
    const int type = readType(datagram);
    if (!handler.admitMessage(type, from))
        return NetReceive::Refused;
    if (gNetworkSystem && gNetworkSystem->shouldScramble(type, from))
        datagram.unscramble(key, 8);
    if (type == static_cast<int>(NetMessageType::Fragment)) {
        fragments_.addFragment(datagram);
        // Asked before takeMessage, so that a full set which yields no message is told apart from
        // one still waiting for pieces.
        const bool completed = fragments_.isComplete();
        PackedData whole;
        // A whole message is never a piece again, so this goes one deep; the
        // buffer is empty before the message goes on, which may delete this.
        if (!fragments_.takeMessage(whole))
            return completed ? NetReceive::Dropped : NetReceive::Piece;
        return receive(from, whole, key, handler);
    }
    const auto messageType = static_cast<NetMessageType>(type);
    if (!isSequencedMessage(messageType)) {
        handler.handleMessage(messageType, from, datagram);
        return NetReceive::Handled;
    }
    // Once beginReceive accepts, the handler gets endSequenced whether or not the body was good.
    // On an earlier return it is not called.
    NetReceive begun = beginReceive(datagram, messageType);
    if (begun != NetReceive::Accepted)
        return begun;
    if (!handler.readSequenced(messageType, from, datagram))
        failReceive(NetDrop::Body);
    bool taken = commitReceive(datagram);
    handler.endSequenced(messageType, from, taken);
    return taken ? NetReceive::Accepted : NetReceive::Dropped;
}

NetReceive Connection::drop(NetDrop cause)
{
    dropLog_.note(cause);
    return cause == NetDrop::MissingBase ? NetReceive::MissingBase : NetReceive::Dropped;
}

void Connection::acknowledge(int ack)
{
    if (ack <= acknowledged_)
        return;
    acknowledged_ = ack;
    ackCommands(ack);
    // The next message stands on the acknowledged state or on the prototypes, never on an older one.
    forgetBefore(sent_, ack);
    if (owner_)
        owner_->onAcknowledged(ack);
}

NetReceive Connection::beginReceive(PackedData& message, NetMessageType type)
{
    if (receiving_)
        endReceive();
    message.setQuiet(true);
    bool start = type == NetMessageType::StartGame;
    int ack = start ? -1 : message.readInt(32);
    int sequence = message.readInt(32);
    int base = carriesObjects(type) ? message.readInt(32) : -1;
    // A base must be older than the message built on it; -1 stands for the prototypes.
    if (message.isBad() || !isSequencedMessage(type) || ack < -1 || sequence < 0 || base < -1 || base >= sequence)
        return drop(NetDrop::Header);
    if (ack >= outgoing_) {
        // Either damage, or the peer took a damaged sequence number of ours for
        // real and now ignores everything below it. Numbering on from there
        // costs nothing but numbers, and stays within the window of what the
        // peer is known to have taken, so it always accepts the next message.
        if (static_cast<int64_t>(ack) - acknowledged_ < kSequenceWindow && ack < INT_MAX)
            outgoing_ = ack + 1;
        return drop(NetDrop::Acknowledgement);
    }
    // The subtraction is done in 64 bits, since INT_MAX minus a received_ of -1 would overflow an
    // int.
    if (static_cast<int64_t>(sequence) - received_ > kSequenceWindow)
        return drop(NetDrop::SequenceJump);

    // Comes before the stale test, so late and repeated messages are tracked too, with received_
    // still at its previous value.
    if (gNetworkSystem)
        gNetworkSystem->trackSequence(peer_, sequence, received_);
    if (!start && sequence <= received_) {
        ++staleCount_;
        acknowledge(ack);
        return NetReceive::Stale;
    }
    receiveBuild_.clear();
    if (base >= 0) {
        const NetState* held = findAcceptedState(base);
        if (!held) {
            // The acknowledgement counts even though the body cannot be read. received_ stays put,
            // so this side does not acknowledge the message.
            acknowledge(ack);
            return drop(NetDrop::MissingBase);
        }
        receiveBuild_ = *held;
    }
    receiving_ = true;
    receiveFailed_ = false;
    receiveType_ = type;
    receiveAck_ = ack;
    receiveSequence_ = sequence;
    receiveBase_ = base;
    pending_.clear();
    active_ = &receiveBuild_;
    return NetReceive::Accepted;
}

// Only collects commands; commitReceive runs them, so a list that fails halfway runs nothing. A
// count of zero after a set flag is refused, as writeCommands does not produce it.
bool Connection::readCommands(PackedData& message)
{
    if (!receiving_ || receiveFailed_)
        return false;
    bool any = message.readBool();
    if (!any && !message.isBad())
        return true;
    int count = any ? message.readInt(32) : 0;
    if (message.isBad() || count < 1 || count > kMaxCommands) {
        failReceive(NetDrop::Commands);
        return false;
    }
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        int stamp = message.readInt(32);
        String text = message.readString();
        // Stamps are the sender's numbers when it queued them, oldest first.
        if (message.isBad() || text.length() > kMaxCommandBytes || stamp < previous || stamp > receiveSequence_) {
            failReceive(NetDrop::Commands);
            return false;
        }
        previous = stamp;
        pending_.push_back(Pending{stamp, std::move(text)});
    }
    return true;
}

void Connection::failReceive(NetDrop cause)
{
    // Only the first cause is logged; later failures of the same message are ignored.
    if (!receiving_ || receiveFailed_)
        return;
    receiveFailed_ = true;
    dropLog_.note(cause);
}

void Connection::endReceive()
{
    receiving_ = false;
    receiveBuild_.clear();
    pending_.clear();
    active_ = sending_ ? &sendBuild_ : nullptr;
}

bool Connection::commitReceive(PackedData& message)
{
    if (!receiving_)
        return false;
    // Data left unread, or object mode left open, means the body was misread even if no single
    // read failed.
    if (!receiveFailed_ && (message.isObjectMode() || !message.isReadWhole()))
        failReceive(NetDrop::Body);
    if (receiveFailed_) {
        endReceive();
        return false;
    }
    acknowledge(receiveAck_);
    received_ = std::max(received_, receiveSequence_);
    changedKeys_.clear();
    if (carriesObjects(receiveType_)) {
        // Differences are taken against the last committed state, not the message's base. If 8 is
        // built on 5 after 7 was committed, the keys are those that changed from 7 to 8. This has
        // to precede the overwrite of committed_, and the copy has to precede the move.
        receiveBuild_.collectDifferences(committed_, changedKeys_);
        committed_ = receiveBuild_;
        keep(accepted_, receiveSequence_, std::move(receiveBuild_));
        // The peer's later messages stand on this base or a newer one (or on the prototypes).
        if (receiveBase_ >= 0)
            forgetBefore(accepted_, receiveBase_);
    }
    ++acceptedCount_;
    lastCommandCount_ = pending_.count();
    // Moved to a local because endReceive clears pending_, and a command may call back into this
    // connection while the loop runs.
    Array<Pending> run = std::move(pending_);
    int executed = executed_;
    executed_ = received_;
    endReceive();
    // Numbers and state are in place before any command runs.
    ConnectionOwner* owner = owner_;
    // With 7 executed before, message 10 carrying stamps 6, 8 and 10 skips 6 and runs the other
    // two.
    for (const Pending& c : run)
        if (c.stamp > executed && owner)
            owner->runPeerCommand(c.text);
    return true;
}

// ---------------------------------------------------------------- baselines

PackedDataObject* Connection::findBaseline(int type, int id) const
{
    if (active_)
        if (PackedDataObject* stored = active_->find(type, id))
            return stored;
    return owner_ ? owner_->getPrototype(type) : nullptr;
}

bool Connection::hasStoredBaseline(int type, int id) const { return active_ && active_->contains(type, id); }

void Connection::storeBaseline(PackedDataObject* object, int type, int id)
{
    // The caller gives up the object in either case, so with no state to hold it, it is deleted
    // here.
    if (!active_) {
        delete object;
        return;
    }
    active_->store(object, type, id);
}

bool Connection::removeBaseline(int type, int id) { return active_ && active_->remove(type, id); }

void Connection::storeEntityObject(PackedDataObject* object, int type, int id)
{
    // The first time an id appears under this type, its entry under the entity type is removed, so
    // the id is not held under both. Later stores find the type present and skip this.
    if (!hasStoredBaseline(type, id))
        removeBaseline(kNetworkObjectTypeEntity, id);
    storeBaseline(object, type, id);
}

void Connection::storeEntityObject(const std::shared_ptr<PackedDataObject>& object, int type, int id)
{
    if (!active_)
        return;
    if (!hasStoredBaseline(type, id))
        removeBaseline(kNetworkObjectTypeEntity, id);
    active_->store(object, type, id);
}
