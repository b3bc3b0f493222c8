/*
 * Routes application-level host events into the game: input events are offered to the shared input
 * handler first, and what it leaves is checked for the application being activated or hidden.
 * Activation updates the system info and then tells the graphics system, while hiding goes through
 * the platform system. MacInputSystem makes the handler on its first start and owns it until its
 * own destruction.
 */
#include "platform/mac/MacInputSystem.h"

#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "platform/host/HostEvents.h"
#include "platform/mac/InputEvents.h"
#include "render/GraphicsSystem.h"

// Keys and the mouse outside the game window (and all of them in full
// screen, where there is no window), and the application's activation.
class MacInputHandler : public TEventHandler {
public:
    MacInputHandler()
    {
        static const host::EventType types[] = {
            {host::kEventClassApplication, host::kEventAppActivated},
            {host::kEventClassApplication, host::kEventAppDeactivated},
            {host::kEventClassApplication, host::kEventAppHidden},
        };
        addEventTypes(kInputEventTypeCount, kInputEventTypes);
        addEventTypes(static_cast<int>(sizeof(types) / sizeof(types[0])), types);
    }

    host::EventTarget* eventTarget() override { return host::applicationTarget(); }

    OSStatus handleEvent(host::CallChain&, TCarbonEvent& event) override
    {
        OSStatus result = eventNotHandledErr;
        if (handleInputEvent(event, InputEventSource::Application, result))
            return result;
        if (event.getClass() != host::kEventClassApplication)
            return eventNotHandledErr;
        switch (event.getKind()) {
        case host::kEventAppActivated:
            // Clearing applicationHidden matters for the next hide: MacPlatformSystem::minimize()
            // returns at once while the flag is set. The flags change before the graphics call, so
            // code reading them there sees the active state.
            if (gSystemInfo) {
                gSystemInfo->windowActive = true;
                gSystemInfo->applicationHidden = false;
            }
            if (gGraphicsSystem)
                gGraphicsSystem->onApplicationActivated();
            return noErr;
        case host::kEventAppHidden:
            if (gPlatformSystem)
                gPlatformSystem->minimize();
            return noErr;
        default: return eventNotHandledErr;
        }
    }
};

MacInputSystem::MacInputSystem() = default;
// Defined here because the unique_ptr needs the complete MacInputHandler, which the header only
// declares.
MacInputSystem::~MacInputSystem() = default;

bool MacInputSystem::platformStart(void*)
{
    if (!handler_)
        handler_ = std::make_unique<MacInputHandler>();
    return true;
}
