/*
 * Checks the texts of the sample skills against the English translation. One helper gathers the
 * keys that the translation files define, another pulls the token keys out of a text, and the test
 * reports the keys that the first set lacks. It walks two classes by tree, skill and number of
 * points, and on the way notes whether a melee, a ranged, a healing and an aura skill turn up. The
 * translation files are read straight from the source tree, while the database comes from the
 * fixture's temporary copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "SampleFixture.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/SkillTree.h"
#include "game/defs/StatusEffectBase.h"
#include "tests/support/ReportCapture.h"

namespace {

const std::filesystem::path kAssets = std::filesystem::path(GRIMVALE_SOURCE_DIR) / "content/Grimvale/Assets";

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, so it shows up later as missing keys and not as a read error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every key of the English translation files the layout names.
std::set<std::string> englishKeys()
{
    const std::filesystem::path folder = kAssets / "Loc/English";
    const std::string layoutText = readFile(folder / "layoutMac.loc");
    Translation::Layout layout;
    Translation::parseLayout(layoutText.data(), static_cast<int>(layoutText.size()), layout);
    std::set<std::string> keys;
    for (const String& file : layout.translationFiles) {
        const std::string text = readFile(folder / file.c_str());
        TranslationBlock table;
        Translation::parseTranslations(text.data(), static_cast<int>(text.size()), table);
        for (const auto& [key, value] : table)
            keys.insert(std::string(key.begin(), key.end()));
    }
    return keys;
}

// The keys of the translation tokens in a text, arguments' tokens included.
std::set<std::string> tokenKeys(const std::string& text)
{
    // The cast matters: std::isalnum is undefined for a negative char, which a byte of UTF-8 text
    // can be.
    auto isKeyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::set<std::string> keys;
    // In "$$Hit~<$$Fire$$>" the scan takes Hit, resumes at "~<" and so finds Fire among the
    // arguments. Since j is at least i + 2, the loop moves forward even when no key follows the
    // marker.
    for (size_t i = text.find("$$"); i != std::string::npos; i = text.find("$$", i)) {
        size_t j = i + 2;
        while (j < text.size() && isKeyChar(text[j]))
            ++j;
        // At the end of the text j equals its size, which compare accepts as an empty rest, so an
        // unclosed token is dropped.
        if (j > i + 2 && (text.compare(j, 2, "$$") == 0 || text.compare(j, 2, "~<") == 0))
            keys.insert(text.substr(i + 2, j - i - 2));
        i = j;
    }
    return keys;
}

class SampleSkillsTest : public SampleFixture {};

} // namespace

TEST_F(SampleSkillsTest, ClassesHaveTheirSkillTreesAndEveryTextIsTranslated)
{
    ReportCapture capture;
    gDatabase->load();
    GameDefinitions::create();
    EXPECT_TRUE(capture.errors().empty()) << (capture.errors().empty() ? String() : capture.errors().front());
    EXPECT_TRUE(capture.at(kPrintWarning).empty());

    const std::set<std::string> translated = englishKeys();
    // A set, so a key missing from many tooltips is listed once.
    std::set<std::string> missing;
    bool melee = false, ranged = false, heal = false, aura = false;
    for (const char* className : {"ClassWarden", "ClassHexer"}) {
        SCOPED_TRACE(className);
        const CharacterClass* c = gGameDefinitions->findCharacterClassByEntryName(className);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->getSkillTreeCount(), 2);
        for (int t = 0; t < c->getSkillTreeCount(); ++t) {
            const SkillTree* tree = c->getSkillTree(t);
            ASSERT_GE(tree->getNumSkills(), 2);
            for (const std::string& key : tokenKeys(tree->name))
                if (!translated.count(key))
                    missing.insert(key);
            for (int i = 0; i < tree->getNumSkills(); ++i) {
                const SkillDefinition* s = tree->getSkill(i);
                ASSERT_NE(s, nullptr) << t << " " << i;
                // The four flags gather over both classes, so neither class needs to have all four
                // kinds itself.
                melee |= s->needsEnemy && s->maxDamage > 0 && s->maxRange <= 32;
                ranged |= s->needsEnemy && s->projMaxDamage > 0 && s->maxRange > 100;
                heal |= s->heal > 0;
                aura |= s->passive && s->statusEffect && s->statusEffect->aura;
                // The tooltip at every level up to one past the top, and the prices.
                const int slot = getSkillSlotStat(t, i);
                // Zero points is a skill not learnt. The std::max keeps the pass with one point
                // even for a skill whose maximum level is 0.
                for (int points = 0; points <= std::max(1, s->getMaxLevel()); ++points) {
                    Stats stats;
                    stats.resize(kSkillStatCount);
                    stats.set(kCharacterStatLevel, 10);
                    stats.set(slot, points);
                    stats.set(kCharacterStatIntelligence, 15 + 10 * points);
                    String text;
                    s->getDescriptionText(stats, c, slot, false, text);
                    // Appends to the description, so one scan covers both texts.
                    s->appendDecreaseCostText(stats, slot, text);
                    for (const std::string& key : tokenKeys(text))
                        if (!translated.count(key))
                            missing.insert(key);
                }
            }
        }
    }
    EXPECT_TRUE(melee && ranged && heal && aura);
    std::string list;
    for (const std::string& key : missing)
        list += key + " ";
    EXPECT_TRUE(missing.empty()) << list;
}
