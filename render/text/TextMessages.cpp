// The messages on screen and the text events: added, aged at frame start,
// drawn in two passes, paged through, and saved with the character.
#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/PackedData.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/GraphicsSystem.h"

EnumNames<TextOrientation> gTextOrientationTable;

namespace {

Time now() { return gTimerSystem ? gTimerSystem->getTime() : Time(); }

bool isTextEvent(const TextMessage& message) { return message.type == TextMessage::kTypeTextEvent; }

// Newlines followed somewhere by a character other than a blank, a tab or a newline.
int interiorLineBreaks(const UCString& text)
{
    int breaks = 0;
    int pending = 0;
    for (wchar_t c : text) {
        if (c == '\n')
            ++pending;
        else if (c != ' ' && c != '\t') {
            // Waiting newlines count only once something visible follows: "A", two newlines, "B"
            // and a newline give 2. Counting the last one would lift a stacked message a row too
            // high.
            breaks += pending;
            pending = 0;
        }
    }
    return breaks;
}

} // namespace

// Adds a message or rewrites the first one of its type, and keeps both event counters in step with
// the list. The returned pointer belongs to textMessages and ends with its entry.
TextMessage* GraphicsSystem::addTextMessage(const String& text, float x, float y, float seconds, int type,
                                            int orientation, bool keepPrevious)
{
    TextMessage* message = type != 0 && !keepPrevious ? findTextMessage(type) : nullptr;
    const bool added = !message;
    if (added) {
        textMessages.push_back(std::make_unique<TextMessage>());
        message = textMessages.back().get();
    }
    // Read before type and active are overwritten below. An expired event that is reused is still
    // part of textEventCount, so it raises activeTextEvents alone.
    const bool wasActiveEvent = !added && isTextEvent(*message) && message->active;
    const bool wasEvent = !added && isTextEvent(*message);
    message->text = text;
    if (gTranslation)
        message->translatedText = gTranslation->translate(text);
    else
        message->translatedText.fromString(text);
    message->translatedText.unescapeNewlines();
    message->type = type;
    message->keepPrevious = keepPrevious ? 1 : 0;
    const Time at = now();
    message->showUntil = at + seconds;
    message->fadeUntil = at + (seconds + 1.0f);
    message->orientation = orientation;
    if (orientation == kTextCenter) {
        // Here x and y name the centre: a text 100 wide and 18 high at 320, 240 starts at 270,
        // 231.
        const Vector2 size = getTextSize(fontDefault, text);
        message->x = x - size.x / 2.0f;
        message->y = y - size.y / 2.0f;
    } else {
        message->x = x;
        message->y = y;
    }
    // A reused message counts as what it was: the counters stay the list's.
    if (isTextEvent(*message)) {
        if (!wasEvent)
            ++textEventCount;
        if (!wasActiveEvent)
            ++activeTextEvents;
    } else if (wasEvent) {
        --textEventCount;
        if (wasActiveEvent)
            --activeTextEvents;
    }
    message->active = true;
    return message;
}

// Erases faded messages, turns faded events into history and trims that history to its limit. New
// messages join at the back and the walk starts at the front, so the oldest events go first.
void GraphicsSystem::updateTextMessages()
{
    const Time at = now();
    const int maxSaved = ui_maxTextEventsSaved.isValid() ? ui_maxTextEventsSaved.getInt() : 100;
    for (auto it = textMessages.begin(); it != textMessages.end();) {
        TextMessage& message = **it;
        if (message.active && message.fadeUntil < at) {
            if (!isTextEvent(message)) {
                it = textMessages.erase(it);
                continue;
            }
            // The history keeps it; a paged view stays on the events it shows.
            message.active = false;
            --activeTextEvents;
            // A view covers the active events plus the offset. If no lower display limit applies,
            // 10 events with 3 active and offset 2 skip 5; after one expires, 2 active and offset
            // 3 still skip 5.
            if (textEventOffset > 0)
                ++textEventOffset;
        }
        if (isTextEvent(message) && textEventCount > maxSaved) {
            --textEventCount;
            // An event retired just above is inactive by now and so is not subtracted twice.
            if (message.active)
                --activeTextEvents;
            // The offset may not exceed the number of inactive events: with 100 events left, 1 of
            // them active, an offset of 100 drops to 99.
            if (textEventOffset != 0 && textEventCount < textEventOffset + activeTextEvents)
                textEventOffset = textEventCount - activeTextEvents;
            it = textMessages.erase(it);
            continue;
        }
        ++it;
    }
}

TextMessage* GraphicsSystem::findTextMessage(int type)
{
    if (type == 0)
        return nullptr;
    for (const auto& message : textMessages)
        if (message->type == type)
            return message.get();
    return nullptr;
}

// The counters and the offset describe the list, so they are reset together with it.
void GraphicsSystem::clearTextMessages()
{
    textMessages.clear();
    textEventCount = 0;
    activeTextEvents = 0;
    textEventOffset = 0;
}

// Works out what one pass draws, but also changes state: it ends a paged view whose time is over
// and puts off the expiry of held events. An extra call in a frame would hold those events longer.
void GraphicsSystem::planTextMessages(bool eventPass, TextMessagePass& pass)
{
    pass = TextMessagePass();
    const RenderUi& ui = getUi();
    if (!ui.isDrawUI())
        return;
    const RenderClient& client = getClient();
    const Time at = now();
    const float smallLine = getTextSize(fontSmallDefault, String("T")).y;
    const float line = getTextSize(fontDefault, String("T")).y;
    if (textEventOffset > 0 && textEventBrowseUntil < at)
        textEventOffset = 0;
    // The setting moves the events from one pass to the other, so exactly one of the two handles
    // them and their times are not extended in both.
    const bool eventsHere = textLayout.eventTextOnTopOfUI ? !eventPass : eventPass;
    const bool othersHere = !eventPass;
    const bool fullScreenMenu = ui.isFullScreenMenuShowing();
    const bool paused = client.isPaused();
    const bool inGame = client.isGameActive();
    const bool slots = fullUseSlots.isValid() && fullUseSlots.getBool();
    const Vector2 slotsOffset = slots ? textLayout.fullUseSlotsOffset : Vector2();

    int shown = gUserVarSystem ? gUserVarSystem->getInt("ui_maxTextEventsShown") : 0;
    if (shown < 1 || shown >= activeTextEvents)
        shown = activeTextEvents;
    // The number of oldest events left out. With 20 events, 3 shown and offset 2 it is 15, so the
    // last five appear: paging back widens the view instead of shifting it.
    const int skipped = textEventCount - (shown + textEventOffset);

    if (eventsHere && !fullScreenMenu) {
        float widest = 0.0f;
        int breaks = 0;
        int event = 0;
        for (const auto& message : textMessages) {
            if (!isTextEvent(*message) || event++ < skipped)
                continue;
            widest = std::max(widest, getTextSize(fontSmallDefault, message->text).x);
            breaks += interiorLineBreaks(message->translatedText);
        }
        if (widest > 0.0f && inGame) {
            const float lines = static_cast<float>(shown + textEventOffset + breaks);
            const Vector2 at0 = textLayout.eventsTextPosition + slotsOffset;
            pass.box = true;
            pass.boxTopLeft = Vector2(at0.x - 2.0f, at0.y + smallLine - smallLine * lines);
            pass.boxBottomRight = Vector2(at0.x + widest + 2.0f, at0.y + smallLine);
        }
    }

    int stacked[TextMessage::kTypeCount] = {};
    int event = 0;
    for (const auto& owned : textMessages) {
        TextMessage& message = *owned;
        const bool textEvent = isTextEvent(message);
        if (textEvent ? !eventsHere : !othersHere)
            continue;
        const int eventIndex = textEvent ? event++ : -1;
        if (textEvent) {
            if (fullScreenMenu) {
                message.showUntil.addSeconds(frameSeconds);
                message.fadeUntil.addSeconds(frameSeconds);
                continue;
            }
            // A pause and a paged view put off an event's expiry. This comes before the skip
            // below, so events that are not shown are held as well.
            const int moves = (paused ? 1 : 0) + (textEventOffset >= 1 ? 1 : 0);
            for (int m = 0; m < moves; ++m) {
                message.showUntil.addSeconds(frameSeconds);
                message.fadeUntil.addSeconds(frameSeconds);
            }
        }
        if (!inGame || (textEvent && eventIndex < skipped))
            continue;
        const float height = textEvent ? smallLine : line;
        float alpha = 1.0f;
        // Fades over the second after showUntil: 0.25 seconds past it alpha is 0.75. Events in a
        // paged view stay opaque, since paging reaches back to expired ones.
        if (!(at < message.showUntil) && !(textEvent && textEventOffset >= 1))
            alpha = std::max(0.0f, 1.0f - static_cast<float>((at - message.showUntil).toSeconds()));
        Vector2 position(message.x, message.y);
        if (message.type == 6 && fullScreenMenu)
            position = Vector2(540.0f, 5.0f);
        const int breaks = interiorLineBreaks(message.translatedText);
        // Guards the index into stacked; a message of a type outside 0 ... 8 is still drawn, but
        // takes no part in the stacking.
        const bool counted = message.type >= 0 && message.type < TextMessage::kTypeCount;
        if (message.keepPrevious) {
            // stacked holds the rows its type has taken so far, and the message's own breaks lift
            // it further, so that its last line lands on the next free row. With 1 row taken, 1
            // break, height 10 and y at 400 it starts at 380 and leaves 3 rows taken.
            position.y -= static_cast<float>((counted ? stacked[message.type] : 0) + breaks) * height;
            if (textEvent)
                position = position + slotsOffset;
        }
        TextMessageDraw draw;
        // A plain pointer to an entry of textMessages, so the list must not lose entries until the
        // pass is drawn.
        draw.message = &message;
        draw.x = static_cast<int>(position.x);
        draw.y = static_cast<int>(position.y);
        draw.alpha = alpha;
        pass.draws.push_back(draw);
        if (message.keepPrevious && counted)
            stacked[message.type] += 1 + breaks;
    }
}

void GraphicsSystem::drawTextMessages(bool eventPass)
{
    TextMessagePass pass;
    planTextMessages(eventPass, pass);
    if (pass.box)
        drawImage(builtInShaders[kShaderUIBlack], pass.boxTopLeft.x, pass.boxTopLeft.y, pass.boxBottomRight.x,
                  pass.boxBottomRight.y, gColorSystem ? gColorSystem->getColor(0) : Color(1.0f, 1.0f, 1.0f), 0.75f,
                  true, false, false, false);
    const Color white(1.0f, 1.0f, 1.0f);
    for (const TextMessageDraw& draw : pass.draws) {
        // The font must match the line height planTextMessages used for the message, or the rows
        // and the box no longer fit the text.
        const bool textEvent = isTextEvent(*draw.message);
        drawText(textEvent ? fontSmallDefault : fontDefault, draw.message->translatedText, draw.x, draw.y, white, true,
                 draw.alpha);
    }
}

void GraphicsSystem::prevTextEvent()
{
    // The inactive events set the limit: 10 events with 3 active allow an offset of at most 7.
    textEventOffset = std::min(textEventOffset + 1, textEventCount - activeTextEvents);
    // Each step renews the time after which planTextMessages drops the paged view.
    textEventBrowseUntil = now() + (ui_textEventsTime.isValid() ? ui_textEventsTime.getFloat() : 30.0f);
}

// Steps back towards the newest events. When the offset is already 0 it retires the first active
// event instead, which stays in the history.
void GraphicsSystem::nextTextEvent()
{
    if (--textEventOffset < 0) {
        textEventOffset = 0;
        for (const auto& message : textMessages)
            if (isTextEvent(*message) && message->active) {
                message->active = false;
                --activeTextEvents;
                break;
            }
    }
    textEventBrowseUntil = now() + (ui_textEventsTime.isValid() ? ui_textEventsTime.getFloat() : 30.0f);
}

void GraphicsSystem::prevTextEventCommand(const Array<String>&)
{
    if (gGraphicsSystem)
        gGraphicsSystem->prevTextEvent();
}

void GraphicsSystem::nextTextEventCommand(const Array<String>&)
{
    if (gGraphicsSystem)
        gGraphicsSystem->nextTextEvent();
}

void GraphicsSystem::resetTextEventCommand(const Array<String>&)
{
    if (gGraphicsSystem)
        gGraphicsSystem->resetTextEvent();
}

// Saves the texts as given, not their translations, so that addTextMessage translates them anew on
// loading.
void GraphicsSystem::writeTextEvents(PackedData& data) const
{
    // Counted from the list itself, so the number written matches the strings that follow.
    int count = 0;
    for (const auto& message : textMessages)
        count += isTextEvent(*message) ? 1 : 0;
    data.writeInt(count, 32);
    for (const auto& message : textMessages)
        if (isTextEvent(*message))
            data.writeString(message->text);
}

void GraphicsSystem::readTextEvents(int version, PackedData& data)
{
    // Comes before the version test, so that a file without events also leaves the list empty.
    clearTextMessages();
    // Older character files hold no text events.
    if (version <= 16)
        return;
    const int count = data.readInt(32);
    if (!data.checkReadCount(count, PackedData::kMinStringBits, PackedData::kMinStringBytes))
        return;
    String text;
    for (int i = 0; i < count && !data.isBad(); ++i) {
        data.readString(text);
        if (data.isBad())
            break;
        // keepPrevious is true because each event would otherwise overwrite the one before. With 0
        // seconds an event starts out active and already fading, and updateTextMessages turns it
        // into history once its second is over.
        addTextMessage(text, textLayout.eventsTextPosition.x, textLayout.eventsTextPosition.y, 0.0f,
                       TextMessage::kTypeTextEvent, kTextBottomLeft, true);
    }
    // A history cut short is refused whole, as a bad count is.
    if (data.isBad())
        clearTextMessages();
}
