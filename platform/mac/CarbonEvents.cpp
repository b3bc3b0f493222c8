/*
 * Connects handler objects to the host's event targets. An object registers itself as the
 * callback's user data, and the shared callback turns that back into a virtual handleEvent() call.
 */
#include "platform/mac/CarbonEvents.h"

TEventHandler::~TEventHandler()
{
    if (handler_)
        host::removeHandler(handler_);
}

void TEventHandler::addEventTypes(int count, const host::EventType* types)
{
    // eventTarget() is asked only on this first call, so the target must exist by then; later
    // calls extend the same handler.
    if (!handler_) {
        handler_ = host::installHandler(eventTarget(), &TEventHandler::dispatch, this, types, count);
        return;
    }
    host::addEventTypes(handler_, types, count);
}

host::HandlerResult TEventHandler::dispatch(host::CallChain& call, const host::EventRef& event, void* userData)
{
    TCarbonEvent wrapped(event);
    const OSStatus status = static_cast<TEventHandler*>(userData)->handleEvent(call, wrapped);
    // Any status but noErr, not just eventNotHandledErr, passes the event on.
    return status == noErr ? host::HandlerResult::Handled : host::HandlerResult::NotHandled;
}

TApplication::TApplication(const String& menuBarName, const String& interfaceFileName)
    : menuBarName_(menuBarName), interfaceFileName_(interfaceFileName)
{
    const host::EventType types[] = {{host::kEventClassCommand, host::kEventCommandProcess}};
    addEventTypes(1, types);
}

OSStatus TApplication::handleEvent(host::CallChain&, TCarbonEvent& event) { return handleCommandEvent(*this, event); }

void TApplication::runEventLoop() { host::runApplicationEventLoop(); }
