// The item screens on the real context, in the same run (the figure is the
// counter "ratio"):
//   BM_InventoryWithTwoBags: the sample inventory (equipment, the main bag and
//   the bag places) and two open bags of eight places, about 80 item slots
//   over the client's inventory, updated and drawn, with one tooltip of a worn
//   kind of item and its comparison built, against as many plain image
//   widgets with the same pictures at the same places updated and drawn
//   (goal: at most 2x). Each side ends with glFinish; "update_us" is the
//   slots' update alone.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "bench/client/gl/GameScreensBench.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIItemSlot.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "net/ClientSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ScreensSetup : GameScreensBench {
    ScreensSetup() : GameScreensBench({"Database", "Shaders", "Textures", "Fonts", "UI"}, nullptr, false, false)
    {
        if (!started)
            return;
        fill();
        for (const char* name : {"Inventory", "bag0", "bag1"})
            gUISystem->pushMenu(name);
        ready = gUISystem->isMenuVisible("Inventory") && gUISystem->isMenuVisible("bag1");
    }
    void give(const char* definition, int bag, int slot, int count = 1) const
    {
        InventoryBase* inventory = gGameClient->getPlayer()->getInventory();
        ItemBase* item = inventory->createItem();
        item->setDefinition(gDatabase->findEntry(definition));
        item->count = count;
        inventory->putItem(bag, slot, item);
    }
    // A player with worn pieces, a full main bag and two bags half filled.
    void fill() const
    {
        PlayerClient* player = gGameClient->getPlayer();
        InventoryBase* inventory = player->getInventory();
        inventory->setBagSize(kInventoryGroupIndexMain, 60);
        inventory->setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationCount);
        player->getStats()->set(kCharacterStatLevel, 10);
        give("LeatherCap", kInventoryGroupIndexEquipment, kEquipedLocationHead);
        give("MailHauberk", kInventoryGroupIndexEquipment, kEquipedLocationChest);
        give("OakShield", kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary);
        give("TravellersPack", kInventoryGroupIndexMain, 0);
        give("TravellersPack", kInventoryGroupIndexMain, 1);
        const char* const loose[] = {"ArmingSword", "HealingDraught", "RyeBread", "ManaTonic", "Hatchet", "WoolCloak"};
        for (int i = 4; i < 44; ++i)
            give(loose[i % 6], kInventoryGroupIndexMain, i, i % 6 == 1 ? 5 : 1);
        for (int i = 0; i < 4; ++i) {
            give("HealingDraught", kInventoryGroupIndexBag1, i, 3);
            give("PlateGreaves", kInventoryGroupIndexBag2, i);
        }
    }

    bool ready = false;
};

void BM_InventoryWithTwoBags(benchmark::State& state)
{
    ScreensSetup screens;
    if (!screens.ready) {
        state.SkipWithError("no display or no sample menus");
        return;
    }
    // The slots' pictures once found and loaded; the plain widgets copy them.
    std::vector<UIMenu*> menus;
    for (const char* name : {"Inventory", "bag0", "bag1"})
        menus.push_back(gUISystem->findMenu(name));
    for (UIMenu* menu : menus)
        menu->update(0.0f);
    gResourceSystem->waitForAllLoads();
    UIMenu plain;
    int slots = 0;
    UIItemSlot* worn = nullptr;
    for (UIMenu* menu : menus)
        for (UIWidget* widget : menu->getWidgets()) {
            auto* w = new UIWidget;
            w->setPosition(widget->getScreenPosition());
            w->setSize(widget->getSize());
            if (auto* slot = dynamic_cast<UIItemSlot*>(widget)) {
                ++slots;
                const String picture = slot->getItemPictureName();
                w->setTexture(picture.empty() ? String("Textures/black.tga") : picture);
                if (slot->getBag() == kInventoryGroupIndexMain && slot->getSlotIndex() == 10)
                    worn = slot;
            } else {
                w->setTexture("Textures/UI/panel.tga");
            }
            plain.addWidget(w);
        }
    plain.setShown(true, true);
    gResourceSystem->waitForAllLoads();
    if (!worn || slots < 70) {
        state.SkipWithError("the sample inventory has fewer places");
        return;
    }
    screens.setup.graphics->acquireContext(false);
    screens.setup.graphics->begin2D();
    screens.setup.graphics->set2DRenderState();
    Clock::duration subject{}, baseline{}, updateTime{};
    size_t length = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (UIMenu* menu : menus)
            menu->update(0.016f);
        const auto tu = Clock::now();
        updateTime += tu - t0;
        for (UIMenu* menu : menus)
            menu->draw();
        String text, second;
        worn->getHighlightInfo(0, 0, text, second);
        length += text.length() + second.length();
        glFinish();
        const auto t1 = Clock::now();
        plain.update(0.016f);
        plain.draw();
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    screens.setup.graphics->releaseContext();
    benchmark::DoNotOptimize(length);
    setRatio(state, subject, baseline);
    state.counters["slots"] = slots;
    state.counters["update_us"] = std::chrono::duration<double>(updateTime).count() * 1e6 / state.iterations();
    plain.deleteWidgets();
}
BENCHMARK(BM_InventoryWithTwoBags)->Unit(benchmark::kMicrosecond);

} // namespace
