// A covenant's trait as an icon: the texture and tooltip of the trait in its
// slot, for a client covenant only.
#include "client/screens/UICovenantTraitIcon.h"
#include "game/defs/CovenantTrait.h"
#include "tests/client/screens/RelationsFixture.h"

namespace {

// Checks which trait a covenant's icon shows and what its tooltip says. A test first gives a
// covenant its list of trait indices, then icon() builds a widget for one slot of that list and
// updates it once, and tooltip() asks it for its text. The traits must be set before icon() is
// called, because that single update is the only one the widget gets.
class UICovenantTraitIconTest : public RelationsTest {
protected:
    std::string extraDatabase() const override
    {
        // A trait with a name and a texture but no description, for the tooltip that has no second
        // line.
        return "TestPlainTrait { Type CovenantTrait Name \"$$TraitPlain$$\" TextureName \"Traits/devout\" }\n";
    }
    // The name must exist, since the result is used without a null check.
    static int traitIndex(const char* name) { return gGameDefinitions->findCovenantTrait(name)->getIndex(); }
    static UICovenantTraitIcon icon(int slot, UIEntity type = kEntityEnemyCovenant, int covenantIndex = 0)
    {
        UICovenantTraitIcon made(slot);
        made.setEntityType(type);
        made.setEntityIndex(covenantIndex);
        made.update(0.0f);
        return made;
    }
    static std::string tooltip(UICovenantTraitIcon& widget, bool& answered)
    {
        String text;
        String second;
        answered = widget.getHighlightInfo(0, 0, text, second);
        return text.c_str();
    }
};

TEST_F(UICovenantTraitIconTest, OneTraitShowsInTheFirstSlotAndLeavesTheSecondEmpty)
{
    ASSERT_NE(gGameDefinitions->findCovenantTrait("TraitMerchant"), nullptr);
    // A list of one entry: slot 0 finds it and slot 1 lies past the end.
    covenant(0)->setTraitIds({traitIndex("TraitMerchant")});
    UICovenantTraitIcon first = icon(0);
    ASSERT_NE(first.getTrait(), nullptr);
    EXPECT_TRUE(first.getTexture().isValid());
    bool answered = false;
    EXPECT_EQ(tooltip(first, answered), "$$TraitMerchant$$\n$$TraitMerchantDesc$$");
    EXPECT_TRUE(answered);

    UICovenantTraitIcon second = icon(1);
    EXPECT_EQ(second.getTrait(), nullptr);
    EXPECT_FALSE(second.getTexture().isValid());
    EXPECT_EQ(tooltip(second, answered), "");
    EXPECT_FALSE(answered);
    // A slot of -1 is none, whatever the list holds.
    EXPECT_EQ(icon(-1).getTrait(), nullptr);
}

TEST_F(UICovenantTraitIconTest, ATraitWithoutDescriptionGivesItsNameAlone)
{
    // The plain trait stands second, so slot 1 has to pick it and not the first one.
    covenant(1)->setTraitIds({traitIndex("TraitWarlike"), traitIndex("TestPlainTrait")});
    UICovenantTraitIcon plain = icon(1, kEntityEnemyCovenant, 1);
    bool answered = false;
    EXPECT_EQ(tooltip(plain, answered), "$$TraitPlain$$");
    EXPECT_TRUE(answered);
}

TEST_F(UICovenantTraitIconTest, ThePlayerCovenantObjectIsNoClientCovenantAndShowsNothing)
{
    // The trait is given to the client covenant at the player's index, so the empty icons below
    // come from the entity type and not from a covenant without traits.
    covenant(kOwn)->setTraitIds({traitIndex("TraitDevout")});
    own()->setOwnIndex(kOwn);
    EXPECT_EQ(icon(0, kEntityPlayerCovenant).getTrait(), nullptr);
    EXPECT_FALSE(icon(0, kEntityPlayerCovenant).getTexture().isValid());
    // The same covenant by its index reads the client covenant's traits.
    EXPECT_NE(icon(0, kEntityEnemyCovenant, kOwn).getTrait(), nullptr);
}

} // namespace
