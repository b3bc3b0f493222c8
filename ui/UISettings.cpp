// The "UISystem" entry's settings and the "HelpTopics" entry's topics with
// their blinking buttons.
#include <cmath>
#include <cstdio>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "render/GraphicsSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

// Reads two numbers from one setting: "10 20" gives (10, 20). With "10" alone sscanf fills only x,
// and y keeps its starting value.
Vector2 readVector(const DatabaseEntry& entry, const char* key)
{
    // Missing numbers are 0.
    Vector2 out;
    std::sscanf(entry.getString(key).c_str(), "%f %f", &out.x, &out.y);
    // %f also accepts words such as inf and nan, which would spread into the positions computed
    // from them. One bad number drops both, so "5 inf" gives (0, 0) and not (5, 0).
    if (!std::isfinite(out.x) || !std::isfinite(out.y))
        out = Vector2();
    return out;
}

} // namespace

// Copies the UISystem entry into settings and a few members, then hands the graphics system its
// share. Without a database or the entry it returns at once, so the former values stay and the
// graphics system is told nothing.
void UISystem::readSettings()
{
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("UISystem") : nullptr;
    if (!entry)
        return;
    Settings& s = settings;
    s.text.centerTextPosition = readVector(*entry, "CenterTextPosition");
    s.text.relationChangeTextPosition = readVector(*entry, "RelationChangeTextPosition");
    s.text.eventsTextPosition = readVector(*entry, "EventsTextPosition");
    s.text.fullUseSlotsOffset = readVector(*entry, "FullUseSlotsOffset");
    s.helpTopicBasePosition = readVector(*entry, "HelpTopicBasePosition");
    s.helpTopicButtonOffset = entry->getFloat("HelpTopicButtonOffset");
    s.helpTopicButtonSize = entry->getFloat("HelpTopicButtonSize");
    s.miniMapMaskPosition = readVector(*entry, "MiniMapMaskPosition");
    s.miniMapMaskSize = readVector(*entry, "MiniMapMaskSize");
    s.minRelationForColoring = entry->getFloat("MinRelationForColoring");
    s.maxRelationForColoring = entry->getFloat("MaxRelationForColoring");
    s.worldMapKeyPosition = readVector(*entry, "WorldMapKeyPosition");
    s.worldMapKeyLineSpace = entry->getFloat("WorldMapKeyLineSpace");
    s.worldMapKeyMarkerSize = entry->getFloat("WorldMapKeyMarkerSize");
    s.worldMapKeyTextOffset = entry->getFloat("WorldMapKeyTextOffset");
    s.worldMapKeyFontName = entry->getString("WorldMapKeyFontName");
    // An empty name must stay empty: with the prefix and extension added it would look like the
    // path of a real font.
    if (!s.worldMapKeyFontName.empty()) {
        FileSystem::addDirectoryPrefix("Fonts", s.worldMapKeyFontName);
        FileSystem::addExtensionIfMissing("fnt", s.worldMapKeyFontName);
    }
    s.scrollbarUp = entry->getString("ScrollbarUp");
    s.scrollbarDown = entry->getString("ScrollbarDown");
    s.scrollbarLeft = entry->getString("ScrollbarLeft");
    s.scrollbarRight = entry->getString("ScrollbarRight");
    s.scrollbarBar = entry->getString("ScrollbarBar");
    s.scrollbarBackground = entry->getString("ScrollbarBackground");
    s.scrollbarBarHoriz = entry->getString("ScrollbarBarHoriz");
    s.scrollbarBackgroundHoriz = entry->getString("ScrollbarBackgroundHoriz");
    // Only the colour system can parse the text; without one defaultHoverColor keeps its former
    // value.
    if (gColorSystem)
        defaultHoverColor = gColorSystem->parseColor(entry->getString("DefaultHoverColor"));
    s.minBusyFrames = entry->getInt("MinBusyFrames", 0);
    entry->getStringValues("GameMenu", gameMenus);
    mouseFirstRepeatTime = entry->getFloat("MouseFirstRepeatTime");
    mouseOtherRepeatTime = entry->getFloat("MouseOtherRepeatTime");
    s.relationsCenter = readVector(*entry, "RelationsCenter");
    s.relationsRadius = entry->getFloat("RelationsRadius");
    sideStackStart = readVector(*entry, "SideStackStart");
    sideStackSpace = readVector(*entry, "SideStackSpace");
    s.text.spaceBetweenTextLines = entry->getFloat("SpaceBetweenTextLines");
    s.relationPicturePos = readVector(*entry, "RelationPicturePos");
    s.relationNamePos = readVector(*entry, "RelationNamePos");
    s.showItemRarityOutlines = entry->getInt("ShowItemRarityOutlines", 0) != 0;
    entry->getStringValues("StartGameCommand", startGameCommands);
    s.text.eventTextOnTopOfUI = entry->getInt("EventTextOnTopOfUI", 0) != 0;

    // This comes last because s.text is filled in several places above, eventTextOnTopOfUI at the
    // very end. Passed on earlier, the layout would lack the later values.
    if (gGraphicsSystem) {
        gGraphicsSystem->setTextLayout(s.text);
        gGraphicsSystem->setMinBusyFrames(s.minBusyFrames);
    }
}

// ---------------------------------------------------------------- help topics

void UISystem::readHelpTopics()
{
    // loadMenusNow calls this after loading, so a reload picks up changed topics. If the entry is
    // missing, the topic lists stay as they were.
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("HelpTopics") : nullptr;
    if (!entry) {
        reportError("HelpTopics database entry not found!\n");
        return;
    }
    entry->getStringValues("HelpTopic", helpTopicNames);
    startHelpTopic = entry->getString("StartHelpTopic");
    // nextHelpTopics runs parallel to helpTopicNames: the same index means the same topic.
    // Clearing before resizing empties the slots, so a topic without a NextHelpTopic key cannot
    // inherit a name from an earlier read.
    nextHelpTopics.clear();
    nextHelpTopics.resize(helpTopicNames.size());
    for (size_t i = 0; i < helpTopicNames.size(); ++i) {
        const String key = String("NextHelpTopic") + helpTopicNames[i];
        if (entry->hasKey(key))
            nextHelpTopics[i] = entry->getString(key);
    }
}

int UISystem::findHelpTopic(const String& topicName) const
{
    for (int i = 0; i < helpTopicNames.count(); ++i)
        if (helpTopicNames[static_cast<size_t>(i)].compareNoCase(topicName) == 0)
            return i;
    return -1;
}

const String& UISystem::getHelpTopicName(int index) const
{
    // The result is a reference, so the answer for a bad index needs a string that outlives the
    // call.
    static const String none;
    return helpTopicNames.validIndex(index) ? helpTopicNames[static_cast<size_t>(index)] : none;
}

// Resolves the stored name to an index at each call. The result is -1 for a bad index and also
// when the name matches no listed topic.
int UISystem::getNextHelpTopic(int index) const
{
    if (!nextHelpTopics.validIndex(index))
        return -1;
    return findHelpTopic(nextHelpTopics[static_cast<size_t>(index)]);
}

// Hidden buttons count too, since showHelpTopicButton asks this to choose between reusing a button
// and building one. Topic and button are tied only by name: the topic Combat has a menu named
// CombatButton.
bool UISystem::hasHelpTopicButton(int index) const
{
    const String buttonName = getHelpTopicName(index) + "Button";
    for (const UIMenu* button : helpTopicButtons)
        if (button->getName().compareNoCase(buttonName) == 0)
            return true;
    return false;
}

// Returns true only when a button went from hidden to shown, which is when the caller has to lay
// out the row again.
bool UISystem::showHiddenHelpTopicButton(int index)
{
    const String buttonName = getHelpTopicName(index) + "Button";
    for (UIMenu* button : helpTopicButtons) {
        if (button->getName().compareNoCase(buttonName) == 0 && !button->isVisible()) {
            button->setShown(true, false);
            return true;
        }
    }
    return false;
}

// Offers a topic through a blinking button. While helpTopicButtons holds one for the topic, a call
// at most brings it back from hiding, without the sound; otherwise it builds a new menu around a
// single widget.
void UISystem::showHelpTopicButton(int index)
{
    if (!helpTopicNames.validIndex(index))
        return;
    if (hasHelpTopicButton(index)) {
        if (showHiddenHelpTopicButton(index))
            layoutHelpTopicButtons();
        return;
    }
    const String& topic = getHelpTopicName(index);
    UIMenu* button = new UIMenu;
    button->setName(topic + "Button");
    UIWidget* widget = new UIWidget;
    widget->setSize(Vector2(settings.helpTopicButtonSize, settings.helpTopicButtonSize));
    widget->setTexture("Textures/Icons/questAvailable.tga");
    widget->setBasicHighlightText(String("$$HelpTopic$$ - $$HelpTitle") + topic + "$$\n^c008$$LeftClickToRead$$");
    widget->setCanClick(true);
    // The topic name comes from the database: quoted, it stays one argument.
    widget->addCommand(String("setUserVar helpTopic ") + CommandSystem::quoteArgument(topic));
    // Added after setUserVar so that helpTopic already names the topic when the menu is pushed.
    widget->addCommand("pushMenu helpTopic");
    widget->setBlinkCondition(kCondAlwaysTrue);
    button->addWidget(widget);
    // The menus list owns the button; helpTopicButtons only refers to it. It is shown before
    // addHelpTopicButton because the layout done there counts and places visible buttons only.
    addMenu(button);
    button->setShown(true, false);
    addHelpTopicButton(button);
    if (newHelpTopicSound.isValid() && gSoundSystem)
        gSoundSystem->playSound(newHelpTopicSound, UIBindings::localEntityNumber(), 0, false, Position3());
}

void UISystem::addHelpTopicButton(UIMenu* button)
{
    helpTopicButtons.push_back(button);
    layoutHelpTopicButtons();
}

// Hidden buttons take no slot, so this must run again whenever a button appears or the row would
// be off centre.
void UISystem::layoutHelpTopicButtons()
{
    int visibleCount = 0;
    for (const UIMenu* button : helpTopicButtons)
        if (button->isVisible())
            ++visibleCount;
    // Half the row's width goes left of the base. With base x 400, offset 40 and 3 visible
    // buttons, x starts at 400 - 60 = 340 and the buttons stand at 340, 380 and 420.
    float x = settings.helpTopicBasePosition.x - static_cast<float>(visibleCount) * settings.helpTopicButtonOffset / 2;
    for (UIMenu* button : helpTopicButtons) {
        if (!button->isVisible())
            continue;
        button->setPosition(Vector2(x, settings.helpTopicBasePosition.y));
        x += settings.helpTopicButtonOffset;
    }
}
