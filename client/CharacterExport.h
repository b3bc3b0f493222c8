// The local character's statistics for sharing outside the game: an HTML page
// ("<name>.htm"), forum text ("<name>.txt"), and an e-mail with the page on
// the clipboard; beside them two placeholder pages for the covenant and the
// global statistics. Files go atomically into the user folder under the
// character's name reduced to a plain file name.
//
// A page is assembled from mark-up and text: only the text is translated, and
// every game text in it (names, item descriptions, translated words) is
// escaped for the page's mark-up before the colour codes become mark-up.
#pragma once

#include "engine/core/String.h"

enum HtmlTag : int {
    kHtmlTagHtml,
    kHtmlTagHead,
    kHtmlTagTitle,
    kHtmlTagBody,
    kHtmlTagP,
    kHtmlTagH1,
    kHtmlTagH2,
    kHtmlTagCenter,
    kHtmlTagCount
};

namespace CharacterExport {

// "exportHtml", "exportVbulletin", "emailCharHtml" and the user variable websiteAddress.
void registerCommands();

// "Character", "Covenant" or "GlobalStats", compared exactly; true when a file was written.
bool exportHtml(const String& what);
bool exportCharacterHtml();
bool exportCovenantHtml();
bool exportGlobalStatsHtml();
bool exportCharacterBBCode();
// The light page on the clipboard and a new mail; nothing without a character to show.
bool emailCharacterHtml();

// The local player, its body, class and covenant all exist: there is a character to show.
bool canDescribeCharacter();
// Appends the character page (the file's with page, the mail's without) and
// runs the final pass over the whole text; nothing without a character.
void writeCharacterHtmlBody(String& text, bool page);
void writeCharacterBBCodeBody(String& text);

// The file's name: the character's name without folders, leading dots or
// extension, and the extension; empty when nothing is left.
String exportFileName(const String& characterName, const char* extension);
// The maker's address of the closing link (websiteAddress).
String getWebsiteAddress();

const char* getHtmlTagName(int tag);
void appendHtmlOpenTag(String& text, int tag, const char* attributes = nullptr);
void appendHtmlCloseTag(String& text, int tag);
void appendHtmlHead(String& text, const String& title);
void appendHtmlLink(String& text, const String& url, const String& label);
void appendBBCodeOpenTag(String& text, int tag);
void appendBBCodeCloseTag(String& text, int tag);
void appendBBCodeLink(String& text, const String& url, const String& label);

// "&", "<", ">", '"' and "'" as entities.
String escapeHtml(const String& text);
// "[" and "]" as character references, so no game text opens a forum tag.
String escapeBBCode(const String& text);
// Colour codes as never-closed FONT tags; on a light page Pop is black and
// Yellow a darker yellow.
void convertColorCodesToHtml(String& text, bool darkPage);
// Colour codes as forum COLOR tags by the forum's colour names.
void convertColorCodesToBBCode(String& text);

// A saved monster pair of the fun stats as text: the type's decorated name
// and its level (and the player's level then).
String getSavedMonsterText(int monsterEntry, int packed, bool withAtLevel);

} // namespace CharacterExport
