/*
 * Gathers the local player's stats, skills, equipment and lifetime counters into an HTML page or
 * forum text and hands the result to a file or the clipboard. The console commands call the export
 * functions, which check that a character exists and then let a body writer fill a PageBuilder
 * through writeCharacterSections. The builder queues pieces, and finish joins them into one
 * string, after which colour codes become tags and the remaining codes are stripped. That order
 * matters: tags made earlier would be escaped as text, and codes stripped earlier would lose their
 * colours. Between exports only the website address variable persists, and registerCommands has to
 * register it before the closing link can carry an address.
 */
#include "client/CharacterExport.h"

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/SkillClient.h"
#include "client/UserProfile.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Markup.h"
#include "engine/core/Report.h"
#include "engine/core/Time.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/enums/NameTables.h"
#include "render/GraphicsSystem.h"
#include "render/text/TextMessage.h"

namespace {

constexpr const char* kLinkLabel = "Grimvale / Velmarch Entertainment";
constexpr const char* kMailSubject = "My Grimvale character";
constexpr const char* kMailBody = "Highlight this sentence and hit Ctrl-V to add character";
// These two bound the skill loop, which asks for 4 * 15 = 60 places and skips those the player has
// no skill in.
constexpr int kSkillTrees = 4;
constexpr int kSkillsPerTree = 15;
// Equipment slots are visited from 0 to 17, and empty ones leave no trace on the page.
constexpr int kEquipmentSlots = 18;

// Indexed by HtmlTag, so the order here must match the enum; a tag added there needs its name at
// the same place here.
const char* const kHtmlTagNames[kHtmlTagCount] = {"html", "head", "title", "body", "p", "h1", "h2", "center"};

// Invalid until registerCommands has run, which is why getWebsiteAddress tests it before reading.
UserVarRef gWebsiteAddress;

void showMessage(const char* text)
{
    // Without a graphics system the message is dropped, so callers need no test of their own.
    if (gGraphicsSystem)
        gGraphicsSystem->addTextMessage(text, 320.0f, 240.0f, 1.0f, 0, kTextCenter, false);
}

// The result is a token, not a finished word: it stays untranslated in the page's text pieces
// until PageBuilder::finish runs.
String statToken(int stat) { return Translation::makeToken(characterStatName(stat)); }
String funStatToken(int stat) { return Translation::makeToken(characterFunStatName(stat)); }

// With no translation system the text comes back unchanged, so tokens then show up in the page as
// they stand.
String translated(const String& text) { return gTranslation ? gTranslation->translate(text).toString() : text; }

// What a character page is built of: mark-up written as it stands, and text
// that is translated and escaped for the mark-up at the end.
class PageBuilder {
public:
    explicit PageBuilder(bool html) : html_(html) {}

    void markup(const String& s) { pieces_.push_back({true, s}); }
    void text(const String& s) { pieces_.push_back({false, s}); }
    // Attributes reach the HTML form only; forum tags have no use for them and drop them.
    void open(int tag, const char* attributes = nullptr)
    {
        String s;
        if (html_)
            CharacterExport::appendHtmlOpenTag(s, tag, attributes);
        else
            CharacterExport::appendBBCodeOpenTag(s, tag);
        markup(s);
    }
    void close(int tag)
    {
        String s;
        if (html_)
            CharacterExport::appendHtmlCloseTag(s, tag);
        else
            CharacterExport::appendBBCodeCloseTag(s, tag);
        markup(s);
    }
    // The break differs by format because a bare newline does not show as a new line in HTML,
    // while forum text keeps it.
    void lineEnd() { markup(html_ ? "<br>" : "\n"); }
    void line(const String& s)
    {
        text(s);
        lineEnd();
    }
    // Leaves the paragraph open after the heading, so each caller has to close kHtmlTagP once its
    // lines are written.
    void section(const char* token)
    {
        open(kHtmlTagH2);
        text(token);
        close(kHtmlTagH2);
        open(kHtmlTagP);
    }
    // The append functions do the escaping here, since the finished link is queued as mark-up and
    // finish will not touch it again. For the same reason the label is never translated.
    void link(const String& url, const String& label)
    {
        String s;
        if (html_)
            CharacterExport::appendHtmlLink(s, url, label);
        else
            CharacterExport::appendBBCodeLink(s, url, label);
        markup(s);
    }

    // The caller's text and every text piece translated and escaped, the mark-up between them kept.
    String finish(const String& before) const
    {
        // Translation comes before escaping, so characters that a translated word brings in are
        // escaped too. The text passed in gets the same treatment as a text piece, so a caller
        // cannot hand over ready tags through it.
        String out = escape(translated(before));
        for (const Piece& piece : pieces_)
            out += piece.markup ? piece.text : escape(translated(piece.text));
        return out;
    }

private:
    struct Piece {
        bool markup;
        String text;
    };
    String escape(const String& s) const
    {
        return html_ ? CharacterExport::escapeHtml(s) : CharacterExport::escapeBBCode(s);
    }

    bool html_;
    Array<Piece> pieces_;
};

// Borrowed pointers, filled by findCharacter and used within one export; nothing here owns or
// frees them.
struct Character {
    PlayerClient* player = nullptr;
    EntityClient* body = nullptr;
    const CharacterClass* characterClass = nullptr;
    PlayerCovenantClient* covenant = nullptr;
};

// Succeeds only when all four pointers are set. On failure some may still be filled in, so the
// struct is to be used only after a true result. The class hangs on the player and is looked up
// only when there is one.
bool findCharacter(Character& c)
{
    if (!gGameClient)
        return false;
    c.player = gGameClient->getPlayer();
    c.body = gGameClient->getPlayerBody();
    c.characterClass = c.player ? c.player->getCharacterClass() : nullptr;
    c.covenant = gGameClient->getPlayerCovenant();
    return c.player && c.body && c.characterClass && c.covenant;
}

// Steps 3 to 10 of the page, the same for both mark-ups.
void writeCharacterSections(PageBuilder& b, const Character& c)
{
    PlayerClient& p = *c.player;
    const Stats& s = p.getStatsBlock();
    const Stats& f = p.getFunStats();
    // The name will pass through the translator like any other text piece, so it is escaped for
    // that first; a player's name should not be read as a token.
    const String name = Translation::escapeText(p.getEntityName());
    // The lambdas read two different blocks: statLine the current stats, funLine and funText the
    // fun stats. Their indices are not interchangeable.
    auto statLine = [&](int stat) { b.line(String::format("%s: %d", statToken(stat).c_str(), s.get(stat))); };
    auto funLine = [&](int stat) { b.line(String::format("%s: %d", funStatToken(stat).c_str(), f.get(stat))); };
    auto funText = [&](int stat, const String& value) {
        b.line(String::format("%s: %s", funStatToken(stat).c_str(), value.c_str()));
    };

    b.open(kHtmlTagH1);
    b.open(kHtmlTagCenter);
    b.text(name);
    b.close(kHtmlTagCenter);
    b.close(kHtmlTagH1);
    b.open(kHtmlTagH2);
    b.open(kHtmlTagCenter);
    b.text(p.getTitle());
    b.close(kHtmlTagCenter);
    b.close(kHtmlTagH2);

    b.section("$$Stats$$");
    // Health is read from the body, whereas power and the other values of this section come from
    // the player.
    b.line(String::format("$$Health$$: %d / %d", c.body->getHealth(), c.body->getMaxHealth()));
    // The label is the class's own power name, so it varies with the character's class.
    b.line(String::format("%s: %d / %d", c.characterClass->powerName.c_str(), s.get(kCharacterStatPower),
                          s.get(kCharacterStatMaxPower)));
    b.lineEnd();
    statLine(kCharacterStatAttack);
    statLine(kCharacterStatDefense);
    statLine(kCharacterStatArmor);
    b.lineEnd();
    b.line(String::format("$$Damage$$: %d - %d", s.get(kCharacterStatMinDamage), s.get(kCharacterStatMaxDamage)));
    b.line(String::format("$$Dps$$: %.1f", static_cast<double>(p.getDamagePerSecond())));
    b.lineEnd();
    b.line("$$Money$$: " + formatMoneyShort(s.get(kCharacterStatMoney)));
    b.close(kHtmlTagP);

    b.section("$$Attributes$$");
    // Walks the enum from Strength to Spirit, so a value inserted between them appears here by
    // itself and one placed outside does not.
    for (int stat = kCharacterStatStrength; stat <= kCharacterStatSpirit; ++stat)
        statLine(stat);
    b.lineEnd();
    b.line(String::format("$$AttributePointsLeft$$: %d", s.get(kCharacterStatAttributePointsLeft)));
    b.close(kHtmlTagP);

    b.section("$$Resistances$$");
    // Relies on the resistances being consecutive in the enum, from Fire to Magic.
    for (int stat = kCharacterStatResistanceFire; stat <= kCharacterStatResistanceMagic; ++stat)
        statLine(stat);
    b.close(kHtmlTagP);

    b.section("$$Skills$$");
    for (int tree = 0; tree < kSkillTrees; ++tree) {
        for (int index = 0; index < kSkillsPerTree; ++index) {
            // hasSkill is asked first, and getSkill is called only for places it confirms. A skill
            // that exists but has level 0 or less counts as not learned and is left out.
            const SkillClient* skill = p.hasSkill(tree, index) ? p.getSkill(tree, index) : nullptr;
            if (!skill || skill->getLevel() <= 0)
                continue;
            b.line(String::format("%s lvl %d", skill->getName().c_str(), skill->getLevel()));
        }
    }
    b.lineEnd();
    b.line(String::format("$$SkillPointsLeft$$: %d", s.get(kCharacterStatSkillPointsLeft)));
    b.close(kHtmlTagP);

    b.section("$$Equipment$$");
    ItemDescriptionContext context;
    // Has to be set before the loop, since the same context serves each item's description.
    context.summary = true;
    for (int slot = 0; slot < kEquipmentSlots; ++slot) {
        ItemBase* item = p.getItem(kInventoryGroupIndexEquipment, slot);
        if (!item)
            continue;
        String description;
        item->getDescription(&p, context, description);
        // The whole description is one text piece, so its colour codes survive until the
        // conversion pass. Line breaks inside it stay newlines here; for HTML the last step of
        // writeCharacterHtmlBody turns them into breaks.
        b.text(description);
        // One break ends the description and the second leaves an empty line before the next item.
        b.lineEnd();
        b.lineEnd();
    }
    b.close(kHtmlTagP);

    b.section("$$FunStats$$");
    funLine(kCharacterFunStatKills);
    funLine(kCharacterFunStatDeaths);
    funLine(kCharacterFunStatKillsPerDeath);
    b.lineEnd();
    funText(kCharacterFunStatGoldFound, formatMoneyShort(f.get(kCharacterFunStatGoldFound)));
    // The time played is stored in two stats, days and milliseconds, and both are needed for the
    // duration; only the milliseconds stat lends its name to the label.
    funText(kCharacterFunStatTimePlayedMilliSeconds,
            Time::durationToString(f.get(kCharacterFunStatTimePlayedDays),
                                   f.get(kCharacterFunStatTimePlayedMilliSeconds), true));
    funLine(kCharacterFunStatMaxDamageDealt);
    funLine(kCharacterFunStatMaxDamageTaken);
    funLine(kCharacterFunStatMaxDamageDealtAtOnce);
    funLine(kCharacterFunStatMaxHealthHealed);
    b.lineEnd();
    b.line(String::format("%s: lvl %d", funStatToken(kCharacterFunStatBestTrapDisarmed).c_str(),
                          f.get(kCharacterFunStatBestTrapDisarmed)));
    b.lineEnd();
    // Each of these stats holds a monster entry and the stat right after it holds the packed
    // levels, hence stat + 1. The two must stay neighbours in the enum. Only the toughest battle
    // also shows the third packed number.
    for (int stat : {kCharacterFunStatStrongestMonsterDefeated, kCharacterFunStatToughestBattleWon,
                     kCharacterFunStatStrongestMonsterKilledBy, kCharacterFunStatWeakestMonsterKilledBy})
        funText(stat, CharacterExport::getSavedMonsterText(f.get(stat), f.get(stat + 1),
                                                           stat == kCharacterFunStatToughestBattleWon));
    b.lineEnd();
    funLine(kCharacterFunStatQuestsSolved);
    b.line(String::format("%s: %d of %d", funStatToken(kCharacterFunStatRaidsOffensiveWon).c_str(),
                          f.get(kCharacterFunStatRaidsOffensiveWon), f.get(kCharacterFunStatRaidsOffensiveTotal)));
    b.line(String::format("%s: %d of %d", funStatToken(kCharacterFunStatRaidsDefensiveWon).c_str(),
                          f.get(kCharacterFunStatRaidsDefensiveWon), f.get(kCharacterFunStatRaidsDefensiveTotal)));
    funLine(kCharacterFunStatDestroyedByMonsters);
    b.lineEnd();
    b.line("$$EquipmentWorth$$: " + formatMoneyShort(p.getEquipmentWorth()));
    b.line("$$InventoryWorth$$: " + formatMoneyShort(p.getInventoryWorth()));
    b.lineEnd();
    statLine(kCharacterStatSecretsFound);
    b.lineEnd();
    // The worlds of the character's whole life, not only of this game.
    const Stats& covenantFun = c.covenant->getFunTotals();
    for (int stat : {kCovenantFunStatWorldsConquered, kCovenantFunStatWorldsAllyWin, kCovenantFunStatWorldsAbandoned,
                     kCovenantFunStatWorldsLost})
        b.line(
            String::format("%s: %d", Translation::makeToken(covenantFunStatName(stat)).c_str(), covenantFun.get(stat)));
    b.close(kHtmlTagP);
}

bool writeExport(const String& fileName, const String& text, const char* failure)
{
    // An empty name means exportFileName had nothing usable left, and it fails like a missing file
    // system or a failed write. All three cases report the caller's message.
    if (fileName.empty() || !gFileSystem || !gFileSystem->writeFileAtomic(fileName, kDirUser, text)) {
        reportError("%s", failure);
        return false;
    }
    return true;
}

// The placeholder pages: a title and a heading of the name, and "Blah".
String placeholderPage(const String& name)
{
    const String n = CharacterExport::escapeHtml(name);
    return "<html>\n<head>\n<title>" + n + "</title>\n</head>\n<body>\n<h1>\n<center>" + n +
           "</center>\n</h1>\n<h2>\nBlah\n</h2>\n";
}

void exportHtmlCommand(const Array<String>& args)
{
    // The argument count is tested before args[0] is read. The message appears only after a
    // successful write; an unknown word or a missing character shows nothing on screen.
    if (!args.empty() && CharacterExport::exportHtml(args[0]))
        showMessage("$$CharacterExportedToHTML$$");
}

void exportVbulletinCommand(const Array<String>&)
{
    if (CharacterExport::exportCharacterBBCode())
        showMessage("$$CharacterExportedToVbulletin$$");
}

void emailCharHtmlCommand(const Array<String>&) { CharacterExport::emailCharacterHtml(); }

// The forum's names of the game's colours; the rest are grey.
const char* forumColorName(int index)
{
    switch (index) {
    case kColorRed: return "Red";
    case kColorGreen: return "Green";
    case kColorGrey: return "Gray";
    case kColorYellow: return "YellowGreen";
    case kColorOrange: return "Orange";
    case kColorCyan: return "Cyan";
    case kColorCopper: return "Sienna";
    case kColorDarkCyan: return "DeepSkyBlue";
    case kColorDarkGrey: return "DimGray";
    case kColorGold: return "SandyBrown";
    case kColorMediumPurple: return "Purple";
    case kColorSilver: return "Silver";
    case kColorLightPurple: return "Purple";
    default: return "Gray";
    }
}

// Replaces every colour code, the first one found each round, by what the
// index becomes. The code's own text is replaced, so a code whose index lies
// outside the table goes too.
template <class Replacement>
void convertColorCodes(String& text, Replacement replacement)
{
    size_t from = 0;
    for (;;) {
        int found = -1, kind = 0, value = 0;
        for (size_t i = text.find('^', from); i != std::string::npos; i = text.find('^', i + 1)) {
            // A caret that does not parse as a code, or parses as another kind, is ordinary text
            // here, and the search moves on to the next one.
            if (parseMarkupCode(text, static_cast<int>(i), kind, value) && kind == 'c') {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0)
            return;
        // A colour code takes up five characters, caret included. Cutting it out of the text,
        // instead of rebuilding it from value, matches exactly what the text holds.
        const String code = text.substr(static_cast<size_t>(found), 5);
        text.replaceAll(code, replacement(value));
        // Nothing before the code was one; the replacement holds no caret.
        from = static_cast<size_t>(found);
    }
}

} // namespace

namespace CharacterExport {

// The variable is registered before the command system is tested, so the link address works even
// where no commands can be registered.
void registerCommands()
{
    gWebsiteAddress.registerVar("websiteAddress", "");
    if (!gCommandSystem)
        return;
    gCommandSystem->registerCommand("exportHtml", &exportHtmlCommand, "s", "whatToExport",
                                    "Exports something to html (character, covenant, or global stats)", false, 0);
    gCommandSystem->registerCommand("exportVbulletin", &exportVbulletinCommand, "", "",
                                    "Exports character to vbulletin format", false, 0);
    gCommandSystem->registerCommand("emailCharHtml", &emailCharHtmlCommand, "", "",
                                    "Exports and sets up email with character html", false, 0);
}

String getWebsiteAddress() { return gWebsiteAddress.isValid() ? gWebsiteAddress.getString() : String(); }

bool exportHtml(const String& what)
{
    if (what == "Character")
        return exportCharacterHtml();
    if (what == "Covenant")
        return exportCovenantHtml();
    if (what == "GlobalStats")
        return exportGlobalStatsHtml();
    return false;
}

// Returns an empty string instead of a bare extension when the name reduces to nothing, and
// writeExport then refuses to write.
String exportFileName(const String& characterName, const char* extension)
{
    const String reduced = UserProfile::reduceName(characterName);
    return reduced.empty() ? String() : reduced + extension;
}

bool canDescribeCharacter()
{
    Character c;
    return findCharacter(c);
}

bool exportCharacterHtml()
{
    // Besides refusing early, this check is what makes the later use of gGameClient and its player
    // valid.
    if (!canDescribeCharacter())
        return false;
    String page;
    // Passing true asks for the dark page; emailCharacterHtml passes false for the light one.
    writeCharacterHtmlBody(page, true);
    return writeExport(exportFileName(gGameClient->getPlayer()->getEntityName(), ".htm"), page,
                       "Could not export character!\n");
}

bool exportCovenantHtml()
{
    // Needs only the covenant, not a complete character. The file name is fixed, so exports of
    // different covenants go to the same file.
    const PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!covenant)
        return false;
    return writeExport("covenant.htm", placeholderPage(covenant->getName()), "Could not export character!\n");
}

bool exportGlobalStatsHtml()
{
    // Needs no game at all, since the page is built from a fixed word.
    return writeExport("globalStats.htm", placeholderPage("blah"), "Could not export globalStats!\n");
}

bool exportCharacterBBCode()
{
    if (!canDescribeCharacter())
        return false;
    String text;
    writeCharacterBBCodeBody(text);
    return writeExport(exportFileName(gGameClient->getPlayer()->getEntityName(), ".txt"), text,
                       "Could not export character!\n");
}

// The page travels by clipboard because the mail body holds only a sentence asking the user to
// paste over it. The copy therefore comes before the mail is composed. A true result means there
// was a character to show; it does not tell whether a mail window opened.
bool emailCharacterHtml()
{
    if (!canDescribeCharacter())
        return false;
    String text;
    writeCharacterHtmlBody(text, false);
    showMessage("$$OpeningEmail$$");
    if (gPlatformSystem)
        gPlatformSystem->copyToClipboard(gGraphicsSystem ? gGraphicsSystem->getWindowHandle() : nullptr, text, false);
    const auto& compose = gGameClient->getAppServices().composeMail;
    // The callback is optional and is tested before the call. The first argument, the recipient,
    // stays empty for the user to fill in.
    if (compose)
        compose(String(), kMailSubject, kMailBody);
    showMessage("$$OpeningEmail$$");
    return true;
}

// The page flag decides two things that belong together: the body tag with its dark background,
// and the colours chosen by convertColorCodesToHtml. Text already in the string is translated,
// escaped and converted along with the rest, so it must be plain text and not HTML.
void writeCharacterHtmlBody(String& text, bool page)
{
    Character c;
    if (!findCharacter(c))
        return;
    PageBuilder b(true);
    b.open(kHtmlTagHtml);
    b.open(kHtmlTagHead);
    b.open(kHtmlTagTitle);
    b.text(Translation::escapeText(c.player->getEntityName()));
    b.close(kHtmlTagTitle);
    b.close(kHtmlTagHead);
    if (page)
        b.open(kHtmlTagBody, "bgcolor=\"#000000\" text=\"#CCCCCC\"");
    writeCharacterSections(b, c);
    b.link(getWebsiteAddress(), kLinkLabel);
    b.close(kHtmlTagBody);
    b.close(kHtmlTagHtml);
    // From here the order is fixed. finish escapes game text before any FONT tag exists, the
    // conversion uses up the colour codes, and only then may the strip remove what is left.
    // Newlines go last, catching those from item descriptions and translations.
    text = b.finish(text);
    convertColorCodesToHtml(text, page);
    stripMarkupCodes(text);
    text.replaceAll("\n", "<br>");
}

// Takes the same path as the HTML writer, without a head or body and with newlines kept as they
// are.
void writeCharacterBBCodeBody(String& text)
{
    Character c;
    if (!findCharacter(c))
        return;
    PageBuilder b(false);
    writeCharacterSections(b, c);
    b.link(getWebsiteAddress(), kLinkLabel);
    text = b.finish(text);
    convertColorCodesToBBCode(text);
    stripMarkupCodes(text);
}

// An index outside the enum gives an empty string, not null, so callers can append the result
// without a test.
const char* getHtmlTagName(int tag) { return tag >= 0 && tag < kHtmlTagCount ? kHtmlTagNames[tag] : ""; }

// Attributes are copied as given, so values in them must already be fit for HTML. Null and an
// empty string both mean none, and then no trailing space is written.
void appendHtmlOpenTag(String& text, int tag, const char* attributes)
{
    text += "<";
    text += getHtmlTagName(tag);
    if (attributes && *attributes) {
        text += " ";
        text += attributes;
    }
    text += ">";
}

void appendHtmlCloseTag(String& text, int tag)
{
    text += "</";
    text += getHtmlTagName(tag);
    text += ">";
}

// Leaves the html element open for the caller to close after the body. The title is escaped but
// not translated.
void appendHtmlHead(String& text, const String& title)
{
    appendHtmlOpenTag(text, kHtmlTagHtml);
    appendHtmlOpenTag(text, kHtmlTagHead);
    appendHtmlOpenTag(text, kHtmlTagTitle);
    text += escapeHtml(title);
    appendHtmlCloseTag(text, kHtmlTagTitle);
    appendHtmlCloseTag(text, kHtmlTagHead);
}

void appendHtmlLink(String& text, const String& url, const String& label)
{
    // Escaping the address turns a quote in it into an entity, so it cannot end the href attribute
    // early.
    text += "<a href=\"" + escapeHtml(url) + "\">" + escapeHtml(label) + "</a>";
}

// Tags without a forum counterpart, such as head and title, add nothing. Both headings use the
// same size, and only bold sets the first apart.
void appendBBCodeOpenTag(String& text, int tag)
{
    switch (tag) {
    case kHtmlTagP: text += "\n\n"; break;
    case kHtmlTagH1: text += "[SIZE=\"3\"][B]"; break;
    case kHtmlTagH2: text += "[SIZE=\"3\"]"; break;
    case kHtmlTagCenter: text += "[CENTER]"; break;
    default: break;
    }
}

void appendBBCodeCloseTag(String& text, int tag)
{
    // The closing marks mirror the opening ones in reverse: H1 opens size then bold, so bold
    // closes first.
    switch (tag) {
    case kHtmlTagP: text += "\n"; break;
    case kHtmlTagH1: text += "[/B][/SIZE]"; break;
    case kHtmlTagH2: text += "[/SIZE]"; break;
    case kHtmlTagCenter: text += "[/CENTER]"; break;
    default: break;
    }
}

void appendBBCodeLink(String& text, const String& url, const String& label)
{
    text += "[URL=\"" + url + "\"]" + escapeBBCode(label) + "[/URL]";
}

// Works in one pass over the source, so the ampersands it adds are not escaped again. Calling it
// on text that is already escaped would escape those, which is why each piece must go through it
// exactly once.
String escapeHtml(const String& text)
{
    String out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

String escapeBBCode(const String& text)
{
    String out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '[')
            out += "&#91;";
        else if (c == ']')
            out += "&#93;";
        else
            out += c;
    }
    return out;
}

void convertColorCodesToHtml(String& text, bool darkPage)
{
    convertColorCodes(text, [darkPage](int index) {
        // Pop is handled before the colour table is asked. It restores the page's base text colour
        // by opening another tag: light grey, as the body tag sets on the dark page, or black on
        // the light one.
        if (index == kColorPop)
            return String(darkPage ? "<FONT color=#CCCCCC>" : "<FONT color=#000000>");
        // White stands in when there is no colour system.
        Color color = gColorSystem ? gColorSystem->getColor(index) : Color(1.0f, 1.0f, 1.0f);
        // Full yellow is hard to read on white.
        if (!darkPage && index == kColorYellow)
            color = Color(0.75f, 0.75f, 0.0f);
        return String::format("<FONT color=%s>", color.toHexString().c_str());
    });
}

void convertColorCodesToBBCode(String& text)
{
    convertColorCodes(text, [](int index) {
        // A forum tag can be closed, so Pop ends the colour instead of setting a base one.
        if (index == kColorPop)
            return String("[/COLOR]");
        return String::format("[COLOR=\"%s\"]", forumColorName(index));
    });
}

// Returns untranslated text with tokens and colour codes, meant for a text piece of the page.
// Entry -1, missing definitions and an unknown entry all give the "none" token.
String getSavedMonsterText(int monsterEntry, int packed, bool withAtLevel)
{
    const MonsterType* type =
        monsterEntry == -1 || !gGameDefinitions ? nullptr : gGameDefinitions->getMonsterTypeByEntry(monsterEntry);
    if (!type)
        return "$$SavedMonsterTextNone$$";
    // Three bytes are packed from the lowest up. For example 0x0C0305 is level 5, rarity 3 and
    // at-level 12, giving the rarity colour, "$$Elite$$ ", the name, the colour's end, then level
    // 5 and, if asked for, 12. Each value can reach 255 at most.
    const int level = packed & 0xff;
    const int rarity = (packed >> 8) & 0xff;
    const int atLevel = (packed >> 16) & 0xff;
    String text;
    // Renegades and thieves show a fixed phrase in place of the type's name. Renegade is tested
    // first and wins if both flags are set.
    if (type->archetype && type->archetype->npcRenegade) {
        text = "$$SavedMonsterTextRenegade$$";
    } else if (type->archetype && type->archetype->npcThief) {
        text = "$$SavedMonsterTextThief$$";
    } else {
        // Rarity 0 is plain: no colour and no title. Rarities 1 and 2 put Champion after the name,
        // 3 and 4 put Elite before it, and other values get the colour alone.
        if (rarity != 0)
            text = gGameDefinitions->getMonsterColor(rarity);
        if (rarity == 3 || rarity == 4)
            text += "$$Elite$$ ";
        text += type->name;
        if (rarity == 1 || rarity == 2)
            text += " $$Champion$$";
    }
    if (rarity != 0)
        text += ColorSystem::getColorCode(kColorPop);
    // A type with an empty name and rarity 0 yields an empty string, without a level hanging on
    // nothing.
    if (!text.empty()) {
        text += String::format(" ($$SavedMonsterTextLevel$$ %d)", level);
        if (withAtLevel)
            text += String::format(" $$SavedMonsterTextAtLevel$$ %d", atLevel);
    }
    return text;
}

} // namespace CharacterExport
