// The relations menu's drawings: one small menu per covenant on a circle with
// the player's covenant on top, the lines of relations, treaties and trade
// routes between them with their legend, and the power and influence graphs
// over the recorded history. All of it is drawn anew every frame from the game
// client's covenants; only the widgets persist.
#include <algorithm>
#include <cmath>
#include <functional>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/screens/UICovenantTraitIcon.h"
#include "client/screens/UIRelationsMenu.h"
#include "client/screens/UIStatValue.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/loc/Translation.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Read as sixteen bits, solid has every bit set, dashed has four on and four off, dotted two on
// and two off.
constexpr int kSolid = 65535;
constexpr int kDashed = 0xF0F0;
constexpr int kDotted = 0xCCCC;

const Color& white()
{
    static const Color c(1.0f, 1.0f, 1.0f);
    return c;
}

Color named(int index) { return Color(index); }

// A variable that was not bound counts as switched on.
bool flagOn(const UserVarRef& var) { return !var.isValid() || var.getInt() != 0; }

void line(float x0, float y0, float x1, float y1, float width, const Color& color, int pattern)
{
    if (gGraphicsSystem)
        gGraphicsSystem->drawLine2D(Vector2(x0, y0), Vector2(x1, y1), width, color, pattern);
}

// Entity type and index tie the widget to one covenant, so the text sources added later need not
// name it.
UIWidget* covenantWidget(int index, const Vector2& position, const Vector2& size)
{
    auto* widget = new UIWidget;
    widget->setPosition(position);
    widget->setSize(size);
    widget->setEntityType(kEntityEnemyCovenant);
    widget->setEntityIndex(index);
    return widget;
}

// Sources are appended in reading order, so the click hints of a crest have to be added after this
// call.
void addCrestTooltip(UIWidget& widget)
{
    widget.addHighlightTextSource(kSourceColoredCovenantName, -1, String());
    widget.addHighlightTextSource(kSourceText, -1, "\n");
    widget.addHighlightTextSource(kSourceRelationWithPlayerCovenant, -1, String());
    widget.addHighlightTextSource(kSourceRaidingCovenant, -1, String());
    widget.setHighlightBackgroundAlpha(1.0f);
}

UIWidget* rankWidget(int index, float y, UITextSource source, const char* tooltip)
{
    UIWidget* widget = covenantWidget(index, Vector2(66.0f, y), Vector2(50.0f, 15.0f));
    widget->addTextSource(source, -1, String());
    widget->setBasicHighlightText(tooltip);
    widget->setUseTextBackdrop(true);
    return widget;
}

} // namespace

// Builds a menu for each possible covenant up front, not just for those in the game. Record i
// belongs to covenant i, and the other methods use the covenant number as the index into
// covenantWidgets, so the order of push_back must hold. Later calls change position, crest, colour
// and visibility but make no widgets.
void UIRelationsMenu::buildCovenantWidgets()
{
    setName("CovenantRelations");
    fullScreen = true;
    const String clickHints = ColorSystem::getColorCode(kColorCyan) + "\n$$LeftClickToTalkToCovenant$$" +
                              "\n$$RightClickToSelectDeselectCovenant$$";
    for (int i = 0; i < kMaxCovenants; ++i) {
        auto* record = new CovenantWidget;
        record->covenantIndex = i;
        // The parts are placed relative to this small menu, so moving it moves the crest together
        // with its name, ranks and bar.
        auto* menu = new UIMenu;
        menu->setParent(this);
        menu->setShown(true, true);
        record->covenantMenu = menu;

        UIWidget* crest = covenantWidget(i, Vector2(0.0f, 0.0f), Vector2(64.0f, 64.0f));
        addCrestTooltip(*crest);
        crest->addHighlightTextSource(kSourceText, -1, clickHints);
        menu->addWidget(crest);
        record->crestWidget = crest;

        UIWidget* name = covenantWidget(i, Vector2(0.0f, -12.0f), Vector2(64.0f, 10.0f));
        name->addTextSource(kSourceColoredCovenantName, -1, String());
        name->setTextAlignment(kTextCenter);
        name->setUseTextBackdrop(true);
        menu->addWidget(name);

        // Starts halfway down the crest and stays hidden until drawRelationGraph() finds the
        // covenant eliminated.
        auto* eliminated = new UIWidget;
        eliminated->setPosition(Vector2(0.0f, 32.0f));
        eliminated->setSize(Vector2(64.0f, 64.0f));
        eliminated->setText("$$Eliminated$$");
        eliminated->setDrawOrder(1.0f);
        eliminated->setUseTextBackdrop(true);
        eliminated->setVisible(false);
        menu->addWidget(eliminated);
        record->eliminatedLabel = eliminated;

        menu->addWidget(rankWidget(i, 0.0f, kSourceCovenantInfluenceRank, "$$CovenantInfluenceRank$$"));
        menu->addWidget(rankWidget(i, 15.0f, kSourceCovenantPowerRank, "$$CovenantPowerRank$$"));
        UIWidget* taxes = rankWidget(i, 30.0f, kSourceCovenantTaxes, "$$CovenantTaxes$$");
        taxes->addHighlightTextSource(kSourceCovenantTaxesVerbose, -1, String());
        menu->addWidget(taxes);

        auto* lifestone = new UIStatBar;
        lifestone->setPosition(Vector2(0.0f, 69.0f));
        lifestone->setSize(Vector2(64.0f, 5.0f));
        lifestone->setEntityType(kEntityEnemyCovenant);
        lifestone->setEntityIndex(i);
        lifestone->setTexture("Textures/UI/gradiant_green.tga");
        lifestone->setColor(named(kColorGreen));
        lifestone->setStat("Other", "CovenantHealth", "CovenantMaxHealth");
        lifestone->setBasicHighlightText("$$CovenantLifestoneHealth$$\n");
        menu->addWidget(lifestone);

        // The two icons cover x 4 to 28 and 36 to 60, which leaves equal margins of 4 within the
        // crest's width of 64.
        for (int slot = 0; slot < 2; ++slot) {
            auto* trait = new UICovenantTraitIcon(slot);
            trait->setPosition(Vector2(slot == 0 ? 4.0f : 36.0f, 77.0f));
            trait->setSize(Vector2(24.0f, 24.0f));
            trait->setEntityType(kEntityEnemyCovenant);
            trait->setEntityIndex(i);
            menu->addWidget(trait);
        }
        covenantWidgets.push_back(record);
    }

    const UISystem::Settings* settings = gUISystem ? &gUISystem->getSettings() : nullptr;
    pictureWidget = covenantWidget(-1, settings ? settings->relationPicturePos : Vector2(), Vector2(64.0f, 64.0f));
    addCrestTooltip(*pictureWidget);
    addWidget(pictureWidget);
    nameWidget = new UIWidget;
    nameWidget->setPosition(settings ? settings->relationNamePos : Vector2());
    nameWidget->setSize(Vector2(100.0f, 20.0f));
    nameWidget->setTextAlignment(kTextCenter);
    addWidget(nameWidget);
}

// ---------------------------------------------------------------- the circle

int UIRelationsMenu::getCircleSlot(int index, int playerIndex)
{
    // The player's covenant takes slot 0 and those with lower numbers move up by one to fill its
    // place, so no two share a slot. With player covenant 2, covenants 0, 1, 2 and 3 get slots 1,
    // 2, 0 and 3. Without one, at -1, each keeps its number.
    if (index == playerIndex)
        return 0;
    return index < playerIndex ? index + 1 : index;
}

// Screen y grows downwards, so -90 degrees is the top of the circle, and the negative step goes
// round counter-clockwise: of four covenants, slot 1 lies at -180 degrees on the left and slot 2
// at the bottom. A count of 0 gives the top and avoids the division.
Vector2 UIRelationsMenu::getCirclePosition(int slot, int count) const
{
    const UISystem::Settings* settings = gUISystem ? &gUISystem->getSettings() : nullptr;
    const Vector2 centre = settings ? settings->relationsCenter : Vector2();
    const float radius = settings ? settings->relationsRadius : 0.0f;
    const float degrees = count > 0 ? -360.0f / static_cast<float>(count) * static_cast<float>(slot) - 90.0f : -90.0f;
    const float a = degrees * kPi / 180.0f;
    return Vector2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
}

void UIRelationsMenu::updateCovenantWidgets()
{
    const int own = gGameClient ? gGameClient->getPlayerCovenantIndex() : -1;
    for (int i = 0; i < numCovenants; ++i) {
        CovenantWidget* record = covenantWidgets[static_cast<size_t>(i)];
        CovenantClient* covenant = gGameClient ? gGameClient->getCovenant(i, false) : nullptr;
        const CovenantDefinition* definition = covenant ? covenant->getDefinition() : nullptr;
        // A covenant without a crest has its texture cleared, so a crest set earlier does not
        // linger.
        if (definition && !definition->crestName.empty())
            record->crestWidget->setTexture(definition->crestName);
        else
            record->crestWidget->clearTexture();
        const Vector2 p = getCirclePosition(getCircleSlot(i, own), numCovenants);
        // Shifted by half the crest's size, so that the crest's middle and not the menu's corner
        // lies on the point where the lines end.
        record->covenantMenu->setPosition(Vector2(p.x - 32.0f, p.y - 32.0f));
    }
}

// The order of drawing matters: the lines go over the main menu, and the covenant menus follow
// after all the lines so that the crests cover the line ends.
void UIRelationsMenu::drawRelationGraph()
{
    mainMenu->draw();
    const UISystem::Settings* settings = gUISystem ? &gUISystem->getSettings() : nullptr;
    const float lo = settings ? settings->minRelationForColoring : 0.0f;
    const float hi = settings ? settings->maxRelationForColoring : 0.0f;
    const float range = hi - lo;
    const int own = gGameClient ? gGameClient->getPlayerCovenantIndex() : -1;
    bool treatyDrawn = false;
    bool tradeRouteDrawn = false;
    for (int i = 0; i < numCovenants; ++i) {
        for (int j = i + 1; j < numCovenants; ++j) {
            // Each pair comes up once, as j starts above i. One of the two must be selected for
            // their lines to show.
            if (!covenantWidgets[static_cast<size_t>(i)]->isSelected &&
                !covenantWidgets[static_cast<size_t>(j)]->isSelected)
                continue;
            if (!isCovenantActive(i) || !isCovenantActive(j))
                continue;
            const Vector2 pi = getCirclePosition(getCircleSlot(i, own), numCovenants);
            const Vector2 pj = getCirclePosition(getCircleSlot(j, own), numCovenants);
            // A quarter turn from the line's direction gives a unit vector across it. Treaties
            // shift by 4 along it and trade routes by 4 against it, so the lines of a pair run
            // side by side: for a line going straight right, perp is (0, 1), with the treaty 4
            // below and the route 4 above.
            const float angle = std::atan2(pj.y - pi.y, pj.x - pi.x) + kPi / 2.0f;
            const Vector2 perp(std::cos(angle), std::sin(angle));
            if (flagOn(showRelations)) {
                const float r = gGameClient->getRelationBetween(i, j);
                Color color(0.0f, 0.0f, 0.0f);
                // Between the limits red fades into green: with limits -100 and 100, a relation of
                // 50 gives red 0.25 and green 0.75. Equal limits do not reach the division, as r
                // then meets one of the first two tests.
                if (r >= hi)
                    color.set(0.0f, 1.0f, 0.0f);
                else if (r <= lo)
                    color.set(1.0f, 0.0f, 0.0f);
                else
                    color.set((range - (r - lo)) / range, (r - lo) / range, 0.0f);
                line(pi.x, pi.y, pj.x, pj.y, 3.0f, color, kSolid);
            }
            const CovenantTreaty treaty = gGameClient->getTreatyBetween(i, j);
            if (flagOn(showTreaties) && treaty != kCovenantTreatyPeace) {
                const Color color = named(gGameDefinitions ? gGameDefinitions->getTreatyColor(treaty) : kColorWhite);
                line(pi.x + 4.0f * perp.x, pi.y + 4.0f * perp.y, pj.x + 4.0f * perp.x, pj.y + 4.0f * perp.y, 4.0f,
                     color, kDashed);
                treatyDrawn = true;
            }
            const TradeRoute route = gGameClient->getTradeRouteBetween(i, j);
            if (flagOn(showTradeRoutes) && route != kTradeRouteNone) {
                const Color color = named(gGameDefinitions ? gGameDefinitions->getTradeRouteColor(route) : kColorWhite);
                line(pi.x - 4.0f * perp.x, pi.y - 4.0f * perp.y, pj.x - 4.0f * perp.x, pj.y - 4.0f * perp.y, 1.0f,
                     color, kDotted);
                tradeRouteDrawn = true;
            }
        }
    }
    for (int i = 0; i < numCovenants; ++i) {
        CovenantWidget* record = covenantWidgets[static_cast<size_t>(i)];
        const CovenantClient* covenant = gGameClient ? gGameClient->getCovenant(i, false) : nullptr;
        const bool eliminated = covenant && covenant->isEliminated();
        // An eliminated covenant is grey even while selected.
        record->crestWidget->setColor(named(record->isSelected && !eliminated ? kColorWhite : kColorGrey));
        record->eliminatedLabel->setVisible(eliminated);
        record->covenantMenu->update(0.0f);
        record->covenantMenu->draw();
    }
    // With simplify on, the legend leaves out treaties or trade routes when this frame drew none;
    // the sample for relations stays either way.
    const bool simplified = flagOn(simplify);
    line(80.0f, 136.0f, 160.0f, 136.0f, 2.5f, white(), kSolid);
    if (!simplified || treatyDrawn)
        line(80.0f, 231.0f, 160.0f, 231.0f, 4.0f, white(), kDashed);
    if (!simplified || tradeRouteDrawn)
        line(80.0f, 326.0f, 160.0f, 326.0f, 1.0f, white(), kDotted);
}

// ---------------------------------------------------------------- the comparison graphs

float UIRelationsMenu::shownSum(bool power, const std::function<int(int kind)>& valueOf) const
{
    // Current values and history snapshots both go through this sum, so the points of a graph are
    // measured alike. Influence counts at face value, power by the weight of its kind: shown kinds
    // of 10 and 20 with weights 1.5 and 2 give 55.
    float sum = 0.0f;
    for (const PowerWidget* record : power ? powerWidgets : influenceWidgets) {
        if (!record->isShown)
            continue;
        const float mult = !power             ? 1.0f
                           : gGameDefinitions ? gGameDefinitions->getCovenantPowerMult(record->powerKind)
                                              : 0.0f;
        sum += static_cast<float>(valueOf(record->powerKind)) * mult;
    }
    return sum;
}

float UIRelationsMenu::currentSum(const CovenantClient& covenant, bool power) const
{
    return shownSum(power, [&](int k) { return power ? covenant.getPower(k) : covenant.getInfluenceComponent(k); });
}

float UIRelationsMenu::snapshotSum(const CovenantHistorySnapshot& snapshot, bool power) const
{
    return shownSum(power, [&](int k) { return power ? snapshot.power[k] : snapshot.influence[k]; });
}

// Must run before getGraphPoint(), which scales by the sums stored here, and needs a player
// covenant, which the caller has tested. The lowest and highest values of the shown kinds are
// added up separately: kinds reaching from 0 to 10 and from 5 to 20 give 5 to 30, even if no
// covenant has such a total.
void UIRelationsMenu::computeRange(bool power)
{
    const PlayerCovenantClient* own = gGameClient->getPlayerCovenant();
    float lowSum = 0.0f;
    float highSum = 0.0f;
    const int count = gGameClient->getCovenantCount();
    for (const PowerWidget* record : power ? powerWidgets : influenceWidgets) {
        if (!record->isShown)
            continue;
        const int k = record->powerKind;
        float low = static_cast<float>(power ? own->getPowerMin(k) : own->getInfluenceMin(k));
        float high = static_cast<float>(power ? own->getPowerMax(k) : own->getInfluenceMax(k));
        for (int c = 0; c < count; ++c)
            if (const CovenantClient* covenant = gGameClient->getCovenant(c, false)) {
                // The current values of the covenants widen the limits, so that the newest point
                // fits on the scale as well.
                const float now =
                    static_cast<float>(power ? covenant->getPower(k) : covenant->getInfluenceComponent(k));
                low = std::min(low, now);
                high = std::max(high, now);
            }
        const float mult = power && gGameDefinitions ? gGameDefinitions->getCovenantPowerMult(k) : 1.0f;
        lowSum += low * (power ? mult : 1.0f);
        highSum += high * (power ? mult : 1.0f);
    }
    if (power) {
        powerMinSum = lowSum;
        powerMaxSum = highSum;
    } else {
        influenceMinSum = lowSum;
        influenceMaxSum = highSum;
    }
}

Vector2 UIRelationsMenu::getGraphPoint(int covenant, int segment, bool end, int entries, int segments, bool power) const
{
    // The end of one segment and the start of the next get the same q and so the same point, which
    // keeps the line unbroken.
    const int q = end ? segment + 1 : segment;
    const int step = entries / (segments + 1);
    const int snapshotIndex = q * step;
    float v = 0.0f;
    // The last point shows the covenant as it is now instead of a snapshot.
    if (end && segment == segments - 1) {
        if (const CovenantClient* c = gGameClient ? gGameClient->getCovenant(covenant, false) : nullptr)
            v = currentSum(*c, power);
    } else if (const PlayerCovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr) {
        const WorldHistorySnapshot* entry = own->getHistorySnapshotAt(snapshotIndex);
        // A covenant that the snapshot does not list counts as 0, and so does a missing snapshot.
        if (entry && entry->covenants.validIndex(covenant))
            v = snapshotSum(entry->covenants[static_cast<size_t>(covenant)], power);
    }
    const float minSum = power ? powerMinSum : influenceMinSum;
    const float hi = power ? powerMaxSum : influenceMaxSum;
    // Zero stays on the scale, and a lo of at most 0 keeps the divisor positive whenever hi is
    // above 0. With limits 0 and 200, a value of 50 gives yf 0.75, as y grows downwards, and so y
    // 310. A hi of 0 or less puts the point on the bottom edge, y 380.
    const float lo = std::min(0.0f, minSum);
    const float yf = hi > 0.0f ? 1.0f - (v - lo) / (hi - lo) : 1.0f;
    const float xf = segments > 0 ? static_cast<float>(q) / static_cast<float>(segments) : 0.0f;
    return Vector2(100.0f + 440.0f * xf, 100.0f + 280.0f * yf);
}

void UIRelationsMenu::drawComparisonGraph(bool power)
{
    UIMenu* page = power ? powerCompareMenu : influenceCompareMenu;
    // Coloured before the page is drawn, so a changed choice shows in the same frame.
    for (const PowerWidget* record : power ? powerWidgets : influenceWidgets)
        if (record->legendWidget)
            record->legendWidget->setColor(named(record->isShown ? kColorWhite : kColorGrey));
    page->draw();
    const PlayerCovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!own)
        return;
    const int entries = own->getNumHistorySnapshots();
    // Without snapshots there are 0 segments: no lines are drawn, but the names still are.
    const int segments = std::min(entries, kMaxGraphSegments);
    computeRange(power);
    ResourceHandle* font = gGraphicsSystem ? gGraphicsSystem->getStandardResource(3) : nullptr;
    const int count = gGameClient->getCovenantCount();
    for (int c = 0; c < count; ++c) {
        const CovenantClient* covenant = gGameClient->getCovenant(c, false);
        const Color color = named(covenant ? covenant->getColor() : kColorWhite);
        for (int k = 0; k < segments; ++k) {
            const Vector2 a = getGraphPoint(c, k, false, entries, segments, power);
            const Vector2 b = getGraphPoint(c, k, true, entries, segments, power);
            line(a.x, a.y, b.x, b.y, 3.0f, color, kSolid);
        }
        if (font) {
            const String label = gGameClient->getCovenantLabel(c);
            // The names stand in rows of 15, left of the graph: covenant 2 is at y 120.
            const int y = 90 + 15 * c;
            if (gTranslation)
                gGraphicsSystem->drawText(*font, gTranslation->translate(label), 15, y, white(), false, 1.0f);
            else
                gGraphicsSystem->drawText(*font, label, 15, y, white(), false, 1.0f);
        }
    }
}

void UIRelationsMenu::drawPowerGraph() { drawComparisonGraph(true); }

void UIRelationsMenu::drawInfluenceGraph() { drawComparisonGraph(false); }
