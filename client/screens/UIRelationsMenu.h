// The covenants' diplomacy screen: a full-screen menu that places one small
// menu per covenant on a circle and draws the lines of their relations,
// treaties and trade routes between them, and switches between the pages read
// from their own menu files (the overview, a covenant's diplomacy, trade,
// treaties, raids, the power and influence graphs, the win progress). The
// pages' commands come here first; what this menu does not know goes on to
// the UI system.
#pragma once

#include <functional>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/uservars/UserVarSystem.h"
#include "ui/UIMenu.h"

class CovenantClient;
class PlayerCovenantClient;
class UIList;
class UIWidget;
struct CovenantHistorySnapshot;

struct CovenantWidget {
    UIMenu* covenantMenu = nullptr;
    UIWidget* crestWidget = nullptr;
    UIWidget* eliminatedLabel = nullptr;
    int covenantIndex = 0;
    bool isSelected = false;
};

struct PowerWidget {
    UIWidget* legendWidget = nullptr;
    int powerKind = 0;
    bool isShown = true;
};

class UIRelationsMenu : public UIMenu {
public:
    static constexpr int kMaxCovenants = 32;
    static constexpr int kPowerKinds = 5;
    static constexpr int kInfluenceComponents = 4;
    static constexpr int kMaxGraphSegments = 20;

    UIRelationsMenu();
    ~UIRelationsMenu() override;

    void draw() override;
    void update(float seconds) override;
    bool keyPressed(int key, bool down, bool repeat) override;
    bool mouseButton(int button, bool down, int x, int y) override;
    void specificProcessShow(bool first) override;
    void specificProcessHide() override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText, Vector2& areaPosition, Vector2& areaSize,
                          float& backgroundAlpha) override;
    void menuCommand(const String& command) override;
    UIWidget* widgetAt(int x, int y, bool onlyWorldBlocking) override;

    void setActiveSubMenu(UIMenu* menu);
    void selectCovenant(int index);
    void showCovenantView(int index);
    void showDefault();
    bool isCovenantActive(int index) const;
    CovenantWidget* covenantWidgetAt(int x, int y) const;

    // ---- the drawings (UIRelationGraph.cpp)
    void buildCovenantWidgets();
    // The player's covenant at slot 0, the others in their index order.
    static int getCircleSlot(int index, int playerIndex);
    Vector2 getCirclePosition(int slot, int count) const;
    void updateCovenantWidgets();
    void drawRelationGraph();
    void drawPowerGraph();
    void drawInfluenceGraph();
    Vector2 getGraphPoint(int covenant, int segment, bool end, int entries, int segments, bool power) const;

    // ---- what tests and the pages read
    UIMenu* getActiveSubMenu() const { return activeSubMenu; }
    UIMenu* getReturnSubMenu() const { return returnSubMenu; }
    int getSelectedCovenant() const { return selectedCovenant; }
    int getNumCovenants() const { return numCovenants; }
    const Array<CovenantWidget*>& getCovenantWidgets() const { return covenantWidgets; }
    const Array<PowerWidget*>& getPowerWidgets() const { return powerWidgets; }
    const Array<PowerWidget*>& getInfluenceWidgets() const { return influenceWidgets; }
    UIWidget* getPictureWidget() const { return pictureWidget; }
    UIWidget* getNameWidget() const { return nameWidget; }
    UIList* getRaidNpcList() const { return raidNpcList; }
    UIMenu* getMainMenu() const { return mainMenu; }
    UIMenu* getDiplomacyMenu() const { return diplomacyMenu; }
    UIMenu* getTradeRequestMenu() const { return tradeRequestMenu; }
    UIMenu* getTradeResponseMenu() const { return tradeResponseMenu; }
    UIMenu* getPowerCompareMenu() const { return powerCompareMenu; }
    UIMenu* getInfluenceCompareMenu() const { return influenceCompareMenu; }
    UIMenu* getWinProgressMenu() const { return winProgressMenu; }
    UIMenu* getRaidMenu() const { return raidMenu; }
    UIMenu* getTradeMenu() const { return tradeMenu; }
    UIMenu* getTradeItemsMenu() const { return tradeItemsMenu; }
    UIMenu* getTreatiesMenu() const { return treatiesMenu; }
    float getPowerMinSum() const { return powerMinSum; }
    float getPowerMaxSum() const { return powerMaxSum; }
    float getInfluenceMinSum() const { return influenceMinSum; }
    float getInfluenceMaxSum() const { return influenceMaxSum; }

private:
    // The pages drawn with the selected covenant's crest and name.
    bool showsCrest(const UIMenu* page) const;
    void startRaid();
    // A record of the array by the command's number; null outside it.
    static PowerWidget* recordAt(const Array<PowerWidget*>& records, const Array<String>& args);
    static void showOnly(const Array<PowerWidget*>& records, PowerWidget* record);
    void findPowerWidgets(Array<PowerWidget*>& records, int count, const char* path);
    // The summed value of the shown kinds (powers weighted by their multipliers):
    // current values for a covenant, or a snapshot's.
    float shownSum(bool power, const std::function<int(int kind)>& valueOf) const;
    float currentSum(const CovenantClient& covenant, bool power) const;
    float snapshotSum(const CovenantHistorySnapshot& snapshot, bool power) const;
    void computeRange(bool power);
    void drawComparisonGraph(bool power);

    Array<CovenantWidget*> covenantWidgets;
    Array<PowerWidget*> powerWidgets;
    Array<PowerWidget*> influenceWidgets;
    int numCovenants = 0;
    int selectedCovenant = -1;
    UIWidget* pictureWidget = nullptr;
    UIWidget* nameWidget = nullptr;
    UIList* raidNpcList = nullptr;
    UIMenu* mainMenu = nullptr;
    UIMenu* diplomacyMenu = nullptr;
    UIMenu* tradeRequestMenu = nullptr;
    UIMenu* tradeResponseMenu = nullptr;
    UIMenu* powerCompareMenu = nullptr;
    UIMenu* influenceCompareMenu = nullptr;
    UIMenu* winProgressMenu = nullptr;
    UIMenu* raidMenu = nullptr;
    UIMenu* tradeMenu = nullptr;
    UIMenu* tradeItemsMenu = nullptr;
    UIMenu* treatiesMenu = nullptr;
    UIMenu* activeSubMenu = nullptr;
    UIMenu* returnSubMenu = nullptr;
    float powerMinSum = 0.0f;
    float powerMaxSum = 0.0f;
    float influenceMinSum = 0.0f;
    float influenceMaxSum = 0.0f;
    UserVarRef showRelations;
    UserVarRef showTreaties;
    UserVarRef showTradeRoutes;
    UserVarRef simplify;
};
