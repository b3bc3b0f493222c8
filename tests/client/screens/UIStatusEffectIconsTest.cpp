// Status-effect icons on an entity of the client's mirror: which of its effects
// get a place, the pictures drawn side by side in the widget's colour, and the
// tooltip rectangles with the effect's name and description.
#include <memory>
#include <string>

#include "client/StatusEffectClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/UIStatusEffectIcons.h"
#include "render/DrawTrace.h"
#include "tests/client/screens/ItemScreensFixture.h"
#include "ui/UIBindings.h"

namespace {

// Checks which status effects of an entity get an icon, where the icons are drawn and what their
// tooltips say. SetUp places an entity, makes the player share its number, and leaves it without
// the effects under test. A test then merges effects by name, builds a widget from a few keys of
// definition text, and compares names, recorded draw calls or tooltip texts. Positions matter
// throughout, because the order in which effects are merged decides which ones are shown.
class UIStatusEffectIconsTest : public ItemScreensTest {
protected:
    std::string extraDatabase() const override
    {
        std::string text = ItemScreensTest::extraDatabase();
        // These definitions are looked up by name later: i = 1 gives TestMark1 with the name
        // $$Mark1$$. The expectations compare that raw $$ form, not a translated text.
        for (int i = 1; i <= 12; ++i)
            text += "TestMark" + std::to_string(i) + " { Base EffectBase Name \"$$Mark" + std::to_string(i) +
                    "$$\" Desc \"$$MarkDesc$$\" TextureName \"Textures/Items/coins.tga\" }\n";
        return text;
    }
    void SetUp() override
    {
        ItemScreensTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        registerClientBindings();
        carrier = stand("TestFriend", 7);
        // The same number as the carrier's, so a widget with no entityType key shows the carrier's
        // effects.
        player->setEntityNumber(7);
    }
    void TearDown() override
    {
        UIBindings::clear();
        ItemScreensTest::TearDown();
    }
    void carry(const std::vector<const char*>& names)
    {
        Array<std::pair<int, int>> sent;
        for (const char* name : names) {
            ASSERT_NE(entry(name), nullptr) << name;
            sent.push_back({entry(name)->getIndex(), 1});
        }
        carrier->mergeStatusEffects(sent);
        // Demands one effect for each name given, since the tests reason by position in this list.
        ASSERT_EQ(carrier->getStatusEffects().count(), static_cast<int>(names.size()));
    }
    static std::unique_ptr<UIStatusEffectIcons> make(const std::string& keys)
    {
        auto made = std::make_unique<UIStatusEffectIcons>();
        // The braces belong to the block that readBlock parses; empty keys therefore give a widget
        // with its default settings.
        const std::string text = "{\n" + keys + "\n}\n";
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        made->readBlock(parser);
        return made;
    }
    static std::string tooltip(UIWidget& widget, int x, int y)
    {
        String text;
        String second;
        // A refused tooltip becomes "(none)", which keeps it distinct from one that is granted but
        // empty.
        return widget.getHighlightInfo(x, y, text, second) ? text.c_str() : "(none)";
    }
    std::vector<std::string> shownNames(UIStatusEffectIcons& icons)
    {
        icons.refresh();
        std::vector<std::string> out;
        for (int i = 0; i < icons.getCount(); ++i)
            out.push_back(icons.getRecord(i).getEffect() ? icons.getRecord(i).getEffect()->getName().c_str() : "-");
        return out;
    }

    EntityClient* carrier = nullptr;
};

} // namespace

TEST_F(UIStatusEffectIconsTest, TwelveEffectsShowTheFirstTenSideBySide)
{
    std::vector<const char*> marks;
    static const char* names[] = {"TestMark1", "TestMark2", "TestMark3", "TestMark4",  "TestMark5",  "TestMark6",
                                  "TestMark7", "TestMark8", "TestMark9", "TestMark10", "TestMark11", "TestMark12"};
    marks.assign(std::begin(names), std::end(names));
    carry(marks);
    auto icons = make("position 100 50\ncolor Orange");
    const std::vector<std::string> shown = shownNames(*icons);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown.front(), "$$Mark1$$");
    EXPECT_EQ(shown.back(), "$$Mark10$$");

    DrawTrace trace;
    // The trace is a local object, so the pointer is reset right after drawing and before any
    // ASSERT can leave the test.
    gGraphicsSystem->setDrawTrace(&trace);
    icons->draw();
    gGraphicsSystem->setDrawTrace(nullptr);
    ASSERT_EQ(trace.count(DrawCall::kImage), 10);
    // Icons are 16 wide with a gap of 2, hence the step of 18: the tenth (i = 9) runs from x 262
    // to 278.
    for (int i = 0; i < 10; ++i) {
        const DrawCall& call = trace.getCalls()[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(call.x0, 100.0f + 18.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(call.x1, 116.0f + 18.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(call.y0, 50.0f) << i;
        EXPECT_FLOAT_EQ(call.y1, 66.0f) << i;
        EXPECT_FLOAT_EQ(call.color.g, Color(kColorOrange).g) << i;
        EXPECT_NE(call.handle, -1) << i;
    }
}

TEST_F(UIStatusEffectIconsTest, EnhancementsOnlyTakesThoseAmongTheFirstTen)
{
    // Three enhancements in the first ten, a fourth as the eleventh effect.
    carry({"TestMark1", "EnhancementHardy", "TestMark2", "TestMark3", "EnhancementIronHide", "TestMark4", "TestMark5",
           "TestMark6", "EnhancementSwiftFooted", "TestMark7", "EnhancementBerserk"});
    // The cut to ten comes before the filter. EnhancementBerserk is eleventh, so it stays out
    // although just three icons are shown.
    auto icons = make("enhancementsOnly 1");
    EXPECT_EQ(shownNames(*icons), (std::vector<std::string>{"$$EnhancementHardy$$", "$$EnhancementIronHide$$",
                                                            "$$EnhancementSwiftFooted$$"}));
    // The third icon spans x 36 to 52, so 40 hits it; a fourth would start at 54, which is why 60
    // must find nothing. rfind with position 0 tests for a prefix.
    EXPECT_EQ(tooltip(*icons, 40, 4).rfind("$$EnhancementSwiftFooted$$\n", 0), 0u);
    EXPECT_EQ(tooltip(*icons, 60, 4), "(none)");
}

TEST_F(UIStatusEffectIconsTest, TheTooltipHoldsBothEdgesAndNothingBetweenIcons)
{
    carry({"TestMark1", "TestMark2"});
    auto icons = make("");
    const std::string first =
        "$$Mark1$$\n" +
        std::string(carrier->getStatusEffects()[0]->getDescription(carrier->getCharacterClass()).c_str());
    // Both edges count as inside: the first icon answers from 0 to 16, the second from 18 to 34,
    // and 17 is the gap. A null text marks a point that must give no tooltip.
    const struct {
        int x, y;
        const char* shown;
    } cases[] = {
        {0, 0, "$$Mark1$$"},  {16, 16, "$$Mark1$$"}, {17, 8, nullptr},
        {18, 0, "$$Mark2$$"}, {34, 8, "$$Mark2$$"},  {8, 17, nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = tooltip(*icons, c.x, c.y);
        if (!c.shown) {
            EXPECT_EQ(text, "(none)") << c.x << "," << c.y;
        } else {
            EXPECT_EQ(text.rfind(std::string(c.shown) + "\n", 0), 0u) << c.x << "," << c.y << " " << text;
        }
    }
    EXPECT_EQ(tooltip(*icons, 4, 4), first);

    // An entity selector that finds nobody: no icons, no tooltip.
    auto nobody = make("entityType Selected");
    DrawTrace trace;
    gGraphicsSystem->setDrawTrace(&trace);
    nobody->draw();
    gGraphicsSystem->setDrawTrace(nullptr);
    EXPECT_EQ(trace.getCalls().count(), 0);
    EXPECT_EQ(nobody->getCount(), 0);
    EXPECT_EQ(tooltip(*nobody, 4, 4), "(none)");
}
