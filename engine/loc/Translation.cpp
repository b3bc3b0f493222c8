/*
 * Replaces "$$key$$" tokens in texts and paths for the current language, and keeps its key names,
 * keyboard mapping and code page. reload() picks the language, reads its layout file, then the
 * translation files the layout lists, and swaps the result in; translate() resolves tokens pass
 * after pass until none is left. Paths arrive through the file system's hook and know only the
 * "lang" token. mutex_ guards language, layout and table; it is released while files are read,
 * because opening a file can translate a path and take the same lock. create() must come before
 * init().
 */
#include "engine/loc/Translation.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"

Translation* gTranslation = nullptr;

namespace {

// A token with two arguments reads "$$key~<first@@second@@>~$$", each argument ended by its own
// "@@". The searches step over a marker with + 2, so all four must stay two characters long.
const UCString kTokenMark = L"$$";
const UCString kArgOpen = L"~<";
const UCString kArgClose = L">~";
const UCString kArgSeparator = L"@@";
constexpr int kFormattedBlockLimit = 1023;
constexpr int kKeyCount = 256;

String narrow(const UCString& text) { return text.toString(); }

UCString widen(const String& text)
{
    UCString w;
    w.fromString(text);
    return w;
}

bool equalsNoCaseWide(const UCString& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t c = a[i];
        if (c > 127 || asciiLower(static_cast<int>(c)) != asciiLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both texts must end together, otherwise "lang" would also match "language".
    return i == a.size() && b[i] == 0;
}

// The block "~<" ... ">~" of a format, formatted; at most 1023 characters, and
// a cut block still closes.
String vformatArgs(const char* format, va_list args)
{
    if (!format)
        return String();
    // The separators go in before the values are printed, so a blank inside a value does not split
    // it: "%s" printed with "two words" stays one argument.
    String block = Translation::buildArgBlock(format);
    char buffer[kFormattedBlockLimit + 1];
    int n = std::vsnprintf(buffer, sizeof(buffer), block.c_str(), args);
    if (n < 0)
        return String();
    // vsnprintf returns the length the whole text would have had, so more than 1023 means it was
    // cut. Then 1021 characters are kept, and ">~" brings the block back to 1023.
    if (n <= kFormattedBlockLimit)
        return String(buffer, static_cast<size_t>(n));
    String cut(buffer, static_cast<size_t>(kFormattedBlockLimit - 2));
    cut += ">~";
    return cut;
}

void reloadTranslationsCommand(const Array<String>&)
{
    if (gTranslation)
        gTranslation->reload();
}

void supportedLanguagesInfo(Array<Info>& out)
{
    if (!gTranslation)
        return;
    for (const String& name : gTranslation->findLanguages()) {
        Info info;
        // The label is a token, so the translations can give the language a display name; without
        // one it reads as the folder name.
        info.label = String::format("$$%s$$", name.c_str());
        info.value = name;
        out.push_back(info);
    }
}

// The characters that can begin a marker; '<' is absent because it only comes second, as '>' is
// absent from the next function because it only comes first. A new marker has to be added to all
// three functions, or escapeText lets it through.
bool isFirstOfMarker(char c) { return c == '$' || c == '~' || c == '>' || c == '@' || c == '#'; }

bool isSecondOfMarker(char c) { return c == '$' || c == '<' || c == '~' || c == '@' || c == '#'; }

bool isMarker(char a, char b)
{
    return (a == '$' && b == '$') || (a == '~' && b == '<') || (a == '>' && b == '~') || (a == '@' && b == '@') ||
           (a == '#' && b == '#');
}

String translatePathHook(const String& path)
{
    String out(path);
    if (gTranslation)
        gTranslation->translatePath(out);
    return out;
}

} // namespace

void Translation::create()
{
    if (gTranslation)
        return;
    gTranslation = new Translation();
    FileSystem::setPathTranslator(translatePathHook);
}

void Translation::destroy()
{
    // Unhooked before the delete, so that no path is translated through a deleted object.
    FileSystem::setPathTranslator(nullptr);
    delete gTranslation;
    gTranslation = nullptr;
}

// All 256 entries exist from the start, so readKeyNames can index them directly, and a missing
// names file just leaves the names empty.
Translation::Translation() { keyNames_.resize(kKeyCount); }

// --- lifetime --------------------------------------------------------------

void Translation::init()
{
    language_.registerVar("loc_language", "English");
    translateTexts_.registerVar("loc_translate", "1");
    keyboardType_.registerVar("loc_keyboardType", "0");
    // This comes before the other files are read: it sets the language their paths contain and the
    // layout that lists the keyboard files.
    reload();

    std::vector<char> data;
    String path;
    // The code page map has to be read before the key names, because readKeyNames converts them
    // with toCodePage.
    if (readLanguageFile("codePageToUnicode.map", data, path))
        readCodePageMap(data.data(), static_cast<int>(data.size()));
    if (readLanguageFile("keyNames.loc", data, path))
        readKeyNames(data.data(), static_cast<int>(data.size()));
    else
        reportError("Couldn't find keynames file %s!\n", path.c_str());
    loadKeyboardLayout(keyboardType_.isValid() ? keyboardType_.getInt() : 0);

    if (gCommandSystem) {
        gCommandSystem->registerCommand("reloadTranslations", reloadTranslationsCommand, "", "",
                                        "Reloads all of the translations", false, 0);
        gCommandSystem->registerInfoProc("getSupportedLanguages", supportedLanguagesInfo);
    }
}

// The files are read into new tables first and swapped in at the end, so no
// lock is held while a file is read.
void Translation::reload()
{
    {
        // Forgetting the list makes findLanguages scan the folders again, so a language added
        // since the last scan is found.
        std::lock_guard<std::mutex> guard(mutex_);
        languages_.clear();
        languagesFound_ = false;
    }
    // The order matters: the language decides which layout file is opened, and the layout lists
    // the translation files. If loadLayoutFile falls back to English, the translation files are
    // read from there as well.
    selectLanguage();
    Layout layout = currentLayout();
    loadLayoutFile(layout);
    TranslationBlock table;
    loadTranslationFiles(layout, table);
    {
        // Until this swap the old table stays in use. Its contents move into the local table and
        // are freed only after the lock is released.
        std::lock_guard<std::mutex> guard(mutex_);
        table_.swap(table);
        layout_ = layout;
    }
    // Text files may be translated too. Forced, because at start-up the "txt"
    // processor is not registered yet (and nothing is loaded to reload).
    if (gResourceSystem)
        gResourceSystem->reloadExtension("txt", true, -1);
}

// The language of loc_language when it is one of the listed languages, else
// English: the name becomes part of every localised path.
void Translation::selectLanguage()
{
    String wanted = language_.isValid() ? language_.getString() : String("English");
    String chosen;
    String english = "English";
    for (const String& name : findLanguages()) {
        // The folder's own spelling is taken over, not that of the variable, because the name is
        // used in paths.
        if (name.equalsNoCase(wanted.c_str()))
            chosen = name;
        if (name.equalsNoCase("English"))
            english = name;
    }
    if (chosen.empty()) {
        if (!wanted.equalsNoCase("English"))
            reportError("Unknown language %s!\n", escapeText(wanted).c_str());
        chosen = english;
    }
    setCurrentLanguage(chosen);
    // translate() reloads whenever the variable differs from the current language. If an unknown
    // name stayed in the variable, each translated text would read all files again.
    if (language_.isValid() && language_.getString() != chosen)
        language_.setString(chosen);
}

void Translation::setCurrentLanguage(const String& language)
{
    std::lock_guard<std::mutex> guard(mutex_);
    currentLanguage_ = language;
}

String Translation::getCurrentLanguage() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return currentLanguage_;
}

// Copies only the three flags and leaves the file lists empty. A reload can therefore append the
// files of the new layout without doubling the old ones, while a flag the new file does not
// mention keeps its value.
Translation::Layout Translation::currentLayout() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    Layout layout;
    layout.addRankEndings = layout_.addRankEndings;
    layout.addPluralEnding = layout_.addPluralEnding;
    layout.addAOrAn = layout_.addAOrAn;
    return layout;
}

bool Translation::readLanguageFile(const String& name, std::vector<char>& data, String& path)
{
    // The translated path, such as "loc/English/keyNames.loc", is handed back even on failure, so
    // that callers can name the file in their error.
    path = "$$lang$$/" + name;
    if (gTranslation)
        gTranslation->translatePath(path);
    return gFileSystem && gFileSystem->readFile(path, data, 0, false);
}

void Translation::loadLayoutFile(Layout& layout)
{
    std::vector<char> data;
    String path;
    if (readLanguageFile("layoutMac.loc", data, path)) {
        parseLayout(data.data(), static_cast<int>(data.size()), layout);
        return;
    }
    reportError("Couldn't find translation file %s!\n", path.c_str());
    // A missing layout in another language switches to English and tries once more. English itself
    // ends the recursion here, with no files in the layout.
    if (getCurrentLanguage().equalsNoCase("English"))
        return;
    // The language changes before the second try because the path is built from it; the variable
    // follows so that translate() sees no difference to reload for.
    setCurrentLanguage("English");
    if (language_.isValid())
        language_.setString("English");
    loadLayoutFile(layout);
}

void Translation::loadTranslationFiles(const Layout& layout, TranslationBlock& table)
{
    std::vector<char> data;
    String path;
    // The files are read in layout order into one table that keeps the first text of a key, so an
    // earlier file wins over a later one.
    for (const String& file : layout.translationFiles) {
        if (readLanguageFile(file, data, path))
            parseTranslations(data.data(), static_cast<int>(data.size()), table);
        else
            reportError("Couldn't find translation file %s!\n", path.c_str());
    }
}

void Translation::loadKeyboardLayout(int index)
{
    Array<String> files;
    {
        // The list is copied so that the lock is free again before the mapping file is opened.
        std::lock_guard<std::mutex> guard(mutex_);
        files = layout_.keyboardFiles;
    }
    if (files.empty())
        return;
    // An index the layout does not have falls back to the first keyboard, and the variable is set
    // to match, or mapKeyCode would load again on each call.
    if (!files.validIndex(index)) {
        if (keyboardType_.isValid())
            keyboardType_.setString("0");
        index = 0;
    }
    // Recorded before the file is read, so that a missing file is reported once and not tried
    // again for every key.
    keyboardLoaded_ = index;
    // Each key first maps to itself, so keys the file does not list keep their code and nothing of
    // the previous layout remains.
    resetKeyboardLayout();
    std::vector<char> data;
    String path;
    if (readLanguageFile(files[static_cast<size_t>(index)], data, path))
        readKeyboardMapping(data.data(), static_cast<int>(data.size()));
    else
        reportError("Couldn't find keyboard mappings file %s!\n", path.c_str());
}

void Translation::resetKeyboardLayout()
{
    keyboardLayout_.resize(kKeyCount);
    for (int i = 0; i < kKeyCount; ++i)
        keyboardLayout_[static_cast<size_t>(i)] = i;
}

Array<String> Translation::findLanguages()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Without a file system the list is returned as it stands and not marked as found, so a
        // later call can still scan.
        if (languagesFound_ || !gFileSystem)
            return languages_;
    }
    // The scan runs without the lock. Two threads may both do it, but each stores a complete list.
    Array<String> languages;
    Array<String> folders;
    gFileSystem->listDirectories("Loc", folders, 0);
    for (String name : folders) {
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        if (name.empty())
            continue;
        // Names that differ only in case count as one language, and the first one listed stays.
        bool known = false;
        for (const String& other : languages)
            known = known || other.equalsNoCase(name.c_str());
        if (!known && gFileSystem->fileExists("Loc/" + name + "/layout.loc", 0))
            languages.push_back(name);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    languages_ = languages;
    languagesFound_ = true;
    return languages_;
}

// --- file readers ----------------------------------------------------------

void Translation::parseLayout(const void* data, int length, Layout& layout)
{
    TokenParser parser;
    parser.setText(data, length, true);
    String word;
    while (parser.getToken(word, true)) {
        if (word.equalsNoCase("TranslationFile")) {
            String file;
            if (parser.getToken(file, false) && !file.empty())
                layout.translationFiles.push_back(file);
        } else if (word.equalsNoCase("KeyboardMappingFile")) {
            String name, file;
            parser.getToken(name, false);
            parser.getToken(file, false);
            // Name and file are added together or not at all, so one index fits both lists.
            if (!name.empty() && !file.empty()) {
                layout.keyboardNames.push_back(name);
                layout.keyboardFiles.push_back(file);
            }
        } else {
            // A word that is no flag leaves the pointer null and is skipped without reading a
            // number after it. A flag with no number behind it keeps its earlier value.
            bool* flag = word.equalsNoCase("AddRankEndings")    ? &layout.addRankEndings
                         : word.equalsNoCase("AddPluralEnding") ? &layout.addPluralEnding
                         : word.equalsNoCase("AddAOrAn")        ? &layout.addAOrAn
                                                                : nullptr;
            int value = 0;
            if (flag && parser.getInt(value, false))
                *flag = value != 0;
        }
    }
}

// The file lists are replaced by those in the data, while flags the data does not set keep their
// value. Parsing happens on a local copy, so the lock covers only the assignment.
void Translation::readLayout(const void* data, int length)
{
    Layout layout = currentLayout();
    parseLayout(data, length, layout);
    std::lock_guard<std::mutex> guard(mutex_);
    layout_ = layout;
}

void Translation::parseTranslations(const void* data, int length, TranslationBlock& table)
{
    TokenParser parser;
    parser.setText(data, length, true);
    UCString key;
    while (parser.getToken(key, true)) {
        UCString text;
        parser.getToken(text, false);
        // emplace does not overwrite, so the first text of a repeated key stays.
        table.emplace(key, text);
    }
}

void Translation::readTranslations(const void* data, int length)
{
    TranslationBlock table;
    parseTranslations(data, length, table);
    std::lock_guard<std::mutex> guard(mutex_);
    // Keys already in the table keep their text; the data only adds new ones.
    for (auto& [key, text] : table)
        table_.emplace(key, text);
}

// Returns false, and changes nothing, when the key already has a text.
bool Translation::addTranslation(const UCString& key, const UCString& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return table_.emplace(key, text).second;
}

void Translation::readCodePageMap(const void* data, int length)
{
    TokenParser parser;
    parser.setText(data, length, true);
    int codePage = 0;
    while (parser.getInt(codePage, true)) {
        int unicode = 0;
        parser.getInt(unicode, false);
        // Both numbers become indexes below, and the upper bound also limits how far the tables
        // can grow.
        if (codePage < 0 || codePage > 65535 || unicode < 0 || unicode > 65535)
            continue;
        // Each table grows only as far as needed, with -1 marking the gaps. The pair 128 and 8364
        // stores 8364 at place 128 here and 128 at place 8364 in the other table.
        if (codePageToUnicode_.count() <= codePage)
            codePageToUnicode_.resize(static_cast<size_t>(codePage) + 1, -1);
        if (unicodeToCodePage_.count() <= unicode)
            unicodeToCodePage_.resize(static_cast<size_t>(unicode) + 1, -1);
        codePageToUnicode_[static_cast<size_t>(codePage)] = unicode;
        unicodeToCodePage_[static_cast<size_t>(unicode)] = codePage;
    }
}

void Translation::readKeyNames(const void* data, int length)
{
    TokenParser parser;
    parser.setText(data, length, true);
    int code = 0;
    while (parser.getInt(code, true)) {
        UCString name, unshifted, shifted;
        // All three texts are read before the code is checked, so an entry with a code out of
        // range is skipped whole and the next number is a code again.
        parser.getToken(name, false);
        parser.getToken(unshifted, false);
        parser.getToken(shifted, false);
        if (code < 0 || code >= kKeyCount)
            continue;
        KeyName& key = keyNames_[static_cast<size_t>(code)];
        key.name = toCodePage(name);
        key.unshifted = toCodePage(unshifted);
        key.shifted = toCodePage(shifted);
    }
}

void Translation::readKeyboardMapping(const void* data, int length)
{
    // Makes sure the 256 entries written to below exist when no layout has been loaded yet.
    if (keyboardLayout_.count() != kKeyCount)
        resetKeyboardLayout();
    TokenParser parser;
    parser.setText(data, length, true);
    int raw = 0;
    while (parser.getInt(raw, true)) {
        int mapped = 0;
        parser.getInt(mapped, false);
        // Both sides are key codes: anything else could not index a key table.
        if (raw >= 0 && raw < kKeyCount && mapped >= 0 && mapped < kKeyCount)
            keyboardLayout_[static_cast<size_t>(raw)] = mapped;
    }
}

// --- translating -----------------------------------------------------------

UCString Translation::translate(const UCString& text)
{
    UCString out(text);
    translate(out, false, 0);
    return out;
}

UCString Translation::translate(const String& text)
{
    UCString out = widen(text);
    translate(out, false, 0);
    return out;
}

void Translation::translatePath(String& path)
{
    // Paths without a marker leave here, before any conversion to wide characters or any lock.
    if (path.find("$$") == String::npos)
        return;
    UCString wide = widen(path);
    translate(wide, true, 0);
    path = narrow(wide);
}

// Each pass replaces the tokens found in the text, and the next pass handles tokens that the
// replacements brought in. It ends when no complete token is left; the pass limit stops
// translations that contain themselves, leaving the text as the last pass made it.
void Translation::translate(UCString& text, bool path, int pass)
{
    // Paths never reload: they are translated on every thread that opens a
    // file, and a changed language is taken up by the next translated text.
    const UCString pathLanguage = path ? L"loc/" + widen(getCurrentLanguage()) : UCString();
    for (;; ++pass) {
        if (pass >= kMaxPasses) {
            reportError("Too many translation passes on %s!\n", narrow(text).c_str());
            return;
        }
        // With loc_translate at 0 the tokens stay visible in the text. Paths ignore the setting,
        // since a path with a raw token would name no real file.
        if (!path && translateTexts_.isValid()) {
            if (translateTexts_.getInt() == 0)
                return;
            if (language_.getString() != getCurrentLanguage())
                reload();
        }
        size_t open = 0, close = 0;
        if (!findToken(text, 0, open, close))
            return;
        UCString out;
        size_t pos = 0;
        bool tooLong = false;
        {
            // One lock covers the whole pass, so all its tokens come from the same table. It is
            // released before the next pass, because reload() locks the same mutex, which a thread
            // cannot take twice.
            std::unique_lock<std::mutex> guard(mutex_, std::defer_lock);
            if (!path)
                guard.lock();
            do {
                out.append(text, pos, open - pos);
                UCString key = text.substr(open + 2, close - open - 2);
                UCString replacement;
                if (path)
                    replacement = equalsNoCaseWide(key, "lang") ? pathLanguage : UCString();
                else
                    replacement = translateToken(key);
                // A token without a translation, or with an empty one, is replaced by its key
                // without the "$$", so it is not found again in the next pass.
                out += replacement.empty() ? key : replacement;
                pos = close + 2;
                // Checked after every token, because a translation that holds several tokens can
                // multiply the text with each pass. The text then stays as it was before this
                // pass.
                tooLong = out.size() > kMaxTranslatedLength;
            } while (!tooLong && findToken(text, pos, open, close));
        }
        if (tooLong) {
            reportError("Translation grows too long on %s!\n", narrow(text.substr(0, 200)).c_str());
            return;
        }
        out.append(text, pos, UCString::npos);
        text.swap(out);
    }
}

// Every search for an opening "~<" is bounded by the closing it is compared
// with, so long texts of many tokens cost one walk, not one walk per token.
namespace {
size_t findBefore(const UCString& text, const UCString& marker, size_t from, size_t limit)
{
    // With no limit found, npos is passed in and the whole text is searched.
    if (from >= limit)
        return UCString::npos;
    // A marker that starts before the limit may end behind it.
    const size_t end = limit >= text.size() ? text.size() : std::min(limit + marker.size() - 1, text.size());
    // The view starts at the beginning of the text, so the position found is valid in the text
    // itself. With limit 5 and a two-character marker it ends after 6 characters, so the last
    // possible start is 4.
    return std::wstring_view(text.data(), end).find(marker, from);
}

// The highest n of the "##" n "##" places in a text, 0 when there is none.
int highestPlaceholder(const UCString& text)
{
    int highest = 0;
    // Stepping by two lets the closing "##" of one place be tried as an opening; it has no digits
    // behind it in "##1####2##", and the search goes on to find 2.
    for (size_t at = text.find(L"##"); at != UCString::npos; at = text.find(L"##", at + 2)) {
        size_t digits = at + 2;
        long long n = 0;
        // Stopping once n reaches 1000000 keeps it below ten million, so the cast to int cannot
        // overflow.
        while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9' && n < 1000000)
            n = n * 10 + (text[digits++] - L'0');
        if (digits > at + 2 && text.compare(digits, 2, L"##") == 0)
            highest = std::max(highest, static_cast<int>(n));
    }
    return highest;
}

} // namespace

bool Translation::findToken(const UCString& text, size_t from, size_t& open, size_t& close)
{
    open = text.find(kTokenMark, from);
    if (open == UCString::npos)
        return false;
    size_t candidate = text.find(kTokenMark, open + 2);
    if (candidate == UCString::npos)
        return false;
    // Arguments may hold tokens of their own. In "$$a~<$$b$$@@>~$$" the next "$$" is at 5, but the
    // block opened at 3 closes at 12, so the search goes on behind it and finds the real end at
    // 14.
    size_t argOpen = findBefore(text, kArgOpen, open + 2, candidate);
    if (argOpen != UCString::npos && argOpen < candidate) {
        size_t argEnd = findArgEnd(text, argOpen + 2);
        if (argEnd != UCString::npos && candidate < argEnd) {
            candidate = text.find(kTokenMark, argEnd + 2);
            if (candidate == UCString::npos)
                return false;
        }
    }
    close = candidate;
    return true;
}

// Returns the ">~" that closes a block whose inside begins at start. Every further "~<" found
// before the current closing moves it one ">~" on: in "a~<b@@>~@@>~" the first closing at 6
// belongs to the inner block, and 10 is returned.
size_t Translation::findArgEnd(const UCString& text, size_t start)
{
    size_t end = text.find(kArgClose, start);
    if (end == UCString::npos)
        return end;
    size_t nested = findBefore(text, kArgOpen, start, end);
    while (nested != UCString::npos) {
        end = text.find(kArgClose, end + 2);
        if (end == UCString::npos)
            return end;
        nested = findBefore(text, kArgOpen, nested + 2, end);
    }
    return end;
}

// Finds the next "@@" that belongs to this level and jumps over nested blocks: in "~<x@@>~@@" the
// one at 3 is inside a block, so 7 is returned. A nested block that never closes gives npos.
size_t Translation::findArgSeparator(const UCString& text, size_t start)
{
    size_t pos = start;
    for (;;) {
        size_t separator = text.find(kArgSeparator, pos);
        size_t nested = findBefore(text, kArgOpen, pos, separator);
        if (separator == UCString::npos || nested == UCString::npos || nested > separator)
            return separator;
        size_t nestedEnd = findArgEnd(text, nested + 2);
        if (nestedEnd == UCString::npos)
            return UCString::npos;
        pos = nestedEnd + 2;
    }
}

// Reads table_ without locking, so the caller must hold mutex_. An empty result means that a plain
// key is unknown.
UCString Translation::translateToken(const UCString& keyText) const
{
    size_t argOpen = keyText.find(kArgOpen);
    if (argOpen == UCString::npos) {
        auto it = table_.find(keyText);
        return it == table_.end() ? UCString() : it->second;
    }
    UCString key = keyText.substr(0, argOpen);
    auto it = table_.find(key);
    // An unknown key with arguments stands in as its own text, so the arguments show only if the
    // key itself holds places such as "##1##".
    UCString result = it == table_.end() ? key : it->second;
    size_t blockEnd = findArgEnd(keyText, argOpen + 2);
    if (blockEnd == UCString::npos)
        blockEnd = keyText.size();
    // Arguments beyond the highest place the text holds change nothing.
    const int places = highestPlaceholder(result);
    size_t pos = argOpen + 2;
    for (int n = 1; n <= places; ++n) {
        size_t separator = findArgSeparator(keyText, pos);
        // A separator behind the block belongs to no argument. When the arguments run out, the
        // remaining places stay in the text.
        if (separator == UCString::npos || separator >= blockEnd)
            break;
        UCString placeholder = UCString::format("##%d##", n);
        // The argument goes in as written: "a~<$$b$$@@>~" puts "$$b$$" in place of "##1##", and
        // the next pass of translate() resolves it.
        result.replaceAll(placeholder, keyText.substr(pos, separator - pos));
        pos = separator + 2;
    }
    return result;
}

// --- building tokens -------------------------------------------------------

String Translation::makeToken(const String& key) { return "$$" + key + "$$"; }

// A null format gives an empty block, and so the same plain token as the version without
// arguments.
String Translation::makeToken(const String& key, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String block = vformatArgs(format, args);
    va_end(args);
    return "$$" + key + block + "$$";
}

String Translation::formatArgs(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String block = vformatArgs(format, args);
    va_end(args);
    return block;
}

String Translation::buildArgBlock(const char* format)
{
    if (!format)
        return String();
    String body(format);
    // Every blank of the format separates two arguments, and the "@@" added at the end closes the
    // last one, which translateToken would otherwise not find: "%s %d" becomes "~<%s@@%d@@>~".
    body.replaceAll(" ", "@@");
    return "~<" + body + "@@>~";
}

// Both parts form one key: "menu" and "_ok" give "$$menu_ok$$".
String Translation::joinToken(const String& a, const String& b) { return "$$" + a + b + "$$"; }

String Translation::removeTokenMarkers(const String& text)
{
    String out(text);
    out.replaceAll("$$", "");
    return out;
}

// Breaks up every marker with blanks, so that foreign text can stand in a token or message without
// being read as one. The ends are padded too, since a marker could form with the neighbouring
// text: "$$$" becomes " $ $ $ ".
String Translation::escapeText(const String& text)
{
    String out;
    out.reserve(text.size() + 4);
    if (!text.empty() && isSecondOfMarker(text.front()))
        out.push_back(' ');
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        out.push_back(c);
        if (c == '^')
            out.push_back(' '); // no colour or font code can start here
        else if (i + 1 < text.size() && isMarker(c, text[i + 1]))
            out.push_back(' ');
    }
    if (!text.empty() && isFirstOfMarker(text.back()))
        out.push_back(' ');
    return out;
}

// --- numbers and words -----------------------------------------------------

String Translation::formatNumber(int number)
{
    // Widened first: the magnitude of INT_MIN does not fit an int.
    long long value = number;
    bool negative = value < 0;
    unsigned long long magnitude = static_cast<unsigned long long>(negative ? -value : value);
    String digits = String::format("%llu", magnitude);
    String out;
    int count = digits.length();
    for (int i = 0; i < count; ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 has seven,
        // so commas precede places 1 and 4, giving 1,234,567.
        if (i > 0 && (count - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[static_cast<size_t>(i)]);
    }
    return negative ? "-" + out : out;
}

String Translation::getOrdinalSuffix(int number) const
{
    if (!currentLayout().addRankEndings)
        return String();
    long long value = number;
    unsigned long long magnitude = static_cast<unsigned long long>(value < 0 ? -value : value);
    // 11, 12 and 13 take "th" in every hundred: 111th, 212th.
    unsigned long long lastTwo = magnitude % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return "th";
    // With 11 to 13 handled above, the last digit decides: 21 gives "st", 112 never gets here.
    // Negative numbers use their magnitude.
    switch (magnitude % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

String Translation::getPluralEnding(int count) const
{
    // Zero, one and negative counts get no ending.
    return currentLayout().addPluralEnding && count >= 2 ? "s" : "";
}

String Translation::getArticle(const String& word) const
{
    if (!currentLayout().addAOrAn)
        return String();
    if (word.empty())
        return "a";
    // The first letter alone decides, not the sound of the word.
    return isVowel(static_cast<unsigned char>(word[0])) ? "an" : "a";
}

String Translation::getPossessiveEnding(const String& name)
{
    if (name.empty())
        return String();
    char last = name.back();
    // A name ending in s takes the apostrophe alone: "Boss" becomes "Boss'", "Anna" becomes
    // "Anna's".
    return last == 's' || last == 'S' ? "'" : "'s";
}

// --- keyboard and code page ------------------------------------------------

int Translation::mapKeyCode(int rawKeyCode)
{
    // A changed loc_keyboardType is picked up here, with the next key that is mapped. Codes
    // outside the table are returned unchanged.
    if (keyboardType_.isValid() && keyboardType_.getInt() != keyboardLoaded_)
        loadKeyboardLayout(keyboardType_.getInt());
    return keyboardLayout_.validIndex(rawKeyCode) ? keyboardLayout_[static_cast<size_t>(rawKeyCode)] : rawKeyCode;
}

int Translation::getKeyCharacter(int keyCode, bool shifted) const
{
    if (!keyNames_.validIndex(keyCode))
        return 0;
    const KeyName& key = keyNames_[static_cast<size_t>(keyCode)];
    const String& text = shifted ? key.shifted : key.unshifted;
    // The cast keeps characters above 127 positive: the byte 0xE9 gives 233, not a negative
    // number.
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

String Translation::getKeyName(int keyCode) const
{
    return keyNames_.validIndex(keyCode) ? keyNames_[static_cast<size_t>(keyCode)].name : String();
}

int Translation::findKeyCode(const String& name, bool useDefault) const
{
    // An empty name is never searched for, as it would match the first key without a name. Among
    // equal names the lowest code wins.
    if (!name.empty())
        for (int i = 0; i < keyNames_.count(); ++i)
            if (keyNames_[static_cast<size_t>(i)].name.equalsNoCase(name.c_str()))
                return i;
    return useDefault ? 2 : -1;
}

String Translation::getKeyboardMappingName(int index) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return layout_.keyboardNames.validIndex(index) ? layout_.keyboardNames[static_cast<size_t>(index)] : String();
}

int Translation::getKeyboardMappingCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return layout_.keyboardNames.count();
}

int Translation::unicodeToCodePage(int character) const
{
    // Without a map each character stands for itself. With one, a character beyond the table gives
    // -1, and a gap inside it passes only characters below 256 through.
    if (unicodeToCodePage_.empty())
        return character;
    if (!unicodeToCodePage_.validIndex(character))
        return -1;
    int mapped = unicodeToCodePage_[static_cast<size_t>(character)];
    if (mapped == -1)
        return character < 256 ? character : -1;
    return mapped;
}

String Translation::toCodePage(const UCString& text) const
{
    String out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // Only the low 16 bits are looked up, as the map covers 0 to 65535. Each character yields
        // exactly one byte, with 255 for those the code page lacks.
        int mapped = unicodeToCodePage(static_cast<int>(static_cast<uint32_t>(c) & 0xFFFF));
        out.push_back(static_cast<char>(mapped == -1 ? 255 : (mapped & 0xFF)));
    }
    return out;
}
