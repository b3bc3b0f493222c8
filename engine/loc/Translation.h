// Localisation: replaces translation tokens ("$$" key [argument block] "$$")
// by the current language's texts, localises file paths through "$$lang$$",
// and holds the language's keyboard description, code page and word endings.
#pragma once

#include <mutex>
#include <vector>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/uservars/UserVarSystem.h"

struct KeyName {
    String name;
    String unshifted;
    String shifted;
};

using TranslationBlock = AssociativeUniqueMap<UCString, UCString>;

class Translation {
public:
    static void create();
    static void destroy();

    // Registers the user variables, loads the language's files, registers
    // "reloadTranslations" and "getSupportedLanguages".
    void init();
    void reload();

    UCString translate(const UCString& text);
    UCString translate(const String& text);
    void translatePath(String& path);
    // The pass itself: replaces the tokens of one level and runs the next pass.
    void translate(UCString& text, bool path, int pass);

    // "$$" + key, the argument block of format and arguments, "$$".
    static String makeToken(const String& key);
    static String makeToken(const String& key, const char* format, ...) GV_PRINTF(2, 3);
    static String formatArgs(const char* format, ...) GV_PRINTF(1, 2);
    static String buildArgBlock(const char* format);
    static String joinToken(const String& a, const String& b);
    static String removeTokenMarkers(const String& text);
    // Text a player chose (a name), made safe to place in a token or beside a
    // colour code: the token and argument markers and colour-code carets are
    // split so they mean nothing, and the ends cannot join a neighbouring marker.
    static String escapeText(const String& text);

    static String formatNumber(int number);
    String getOrdinalSuffix(int number) const;
    String getPluralEnding(int count) const;
    String getArticle(const String& word) const;
    static String getPossessiveEnding(const String& name);

    int mapKeyCode(int rawKeyCode);
    int getKeyCharacter(int keyCode, bool shifted) const;
    String getKeyName(int keyCode) const;
    int findKeyCode(const String& name, bool useDefault) const;
    int getKeyboardMappingCount() const;
    String getKeyboardMappingName(int index) const;

    int unicodeToCodePage(int character) const;
    String toCodePage(const UCString& text) const;

    // The languages whose folder "Loc/<name>" holds "layout.loc".
    Array<String> findLanguages();
    String getCurrentLanguage() const;

    // What a layout file names: translation files, keyboard mappings, word endings.
    struct Layout {
        Array<String> translationFiles;
        Array<String> keyboardNames;
        Array<String> keyboardFiles;
        bool addRankEndings = true;
        bool addPluralEnding = true;
        bool addAOrAn = true;
    };
    static void parseLayout(const void* data, int length, Layout& layout);
    static void parseTranslations(const void* data, int length, TranslationBlock& table);

    // The readers of the language files, also used on text in memory.
    void readLayout(const void* data, int length);
    void readTranslations(const void* data, int length);
    void readCodePageMap(const void* data, int length);
    void readKeyNames(const void* data, int length);
    void readKeyboardMapping(const void* data, int length);
    // First definition wins.
    bool addTranslation(const UCString& key, const UCString& text);

    // Bounds on one text, so data cannot make a translation grow without end.
    static constexpr int kMaxPasses = 10;
    static constexpr size_t kMaxTranslatedLength = 1 << 16;

private:
    Translation();

    [[nodiscard]] static bool readLanguageFile(const String& name, std::vector<char>& data, String& path);
    void loadLayoutFile(Layout& layout);
    void loadTranslationFiles(const Layout& layout, TranslationBlock& table);
    void loadKeyboardLayout(int index);
    void resetKeyboardLayout();
    void selectLanguage();
    void setCurrentLanguage(const String& language);
    Layout currentLayout() const;

    static bool findToken(const UCString& text, size_t from, size_t& open, size_t& close);
    static size_t findArgEnd(const UCString& text, size_t start);
    static size_t findArgSeparator(const UCString& text, size_t start);
    UCString translateToken(const UCString& keyText) const;

    // Guards the tables, the current language and the language list. Nothing
    // is read or reported while it is held: paths are translated under the
    // file system's lock, and the loader thread prints too.
    mutable std::mutex mutex_;

    TranslationBlock table_;
    UserVarRef language_;
    UserVarRef translateTexts_;
    UserVarRef keyboardType_;
    String currentLanguage_ = "English";
    Array<int> unicodeToCodePage_;
    Array<int> codePageToUnicode_;
    Layout layout_;
    Array<KeyName> keyNames_;
    int keyboardLoaded_ = -1;
    Array<int> keyboardLayout_;
    Array<String> languages_;
    bool languagesFound_ = false;
};

extern Translation* gTranslation;
