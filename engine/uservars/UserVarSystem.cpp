/*
 * Keeps named variables in one map, each holding its text beside an integer and a float reading of
 * it, and moves them between memory, the configuration files and the console. Installing a system
 * puts it behind the global pointer and then parses its files line by line, later files overriding
 * earlier values. A change made afterwards to a saved variable rewrites "user.cfg" at once.
 * Services reach variables through references that record the generation they were registered in,
 * and these stop being valid when another system is installed. The console commands and the file
 * system's settings go through the global pointer at the time of the call.
 */
#include "engine/uservars/UserVarSystem.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"

UserVarSystemBase* gUserVarSystem = nullptr;
const char* const kSecretMask = "********";

namespace {

// Starts at 1 while an unregistered UserVarRef holds 0, so the two do not match before the first
// registration.
std::atomic<uint32_t> sGeneration{1};
// Static, so the hooks stay in place when one system replaces another.
UserVarSystem::ConfigLineHook sVirtualKeyParse = nullptr;
UserVarSystem::ExtraLinesHook sVirtualKeyWrite = nullptr;

float parseFloat(const String& text)
{
    // strtof saturates to infinity instead of leaving the float's range.
    return std::strtof(text.c_str(), nullptr);
}

// Converting a NaN or a float outside int's range is undefined behaviour in C++, so those cases
// are answered before the cast.
int truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The constant rounds to 2147483648.0f, the first float that no longer fits; the float just
    // below it, 2147483520, still reaches the cast.
    if (value >= 2147483647.0f)
        return 2147483647;
    // The minimum is written as a subtraction because 2147483648 by itself does not fit an int.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// The file system's access to "ParentGameDir".
String readSetting(const char* name) { return gUserVarSystem ? gUserVarSystem->getString(name) : String(); }

// A name without a variable gets one here, and changing a saved variable writes "user.cfg" before
// this returns.
void writeSetting(const char* name, const String& value)
{
    if (gUserVarSystem)
        gUserVarSystem->setString(name, value);
}

void printVarsCommand(const Array<String>&)
{
    if (gUserVarSystem)
        gUserVarSystem->printVars();
}

void toggleUserVarCommand(const Array<String>& args)
{
    if (gUserVarSystem && !args.empty())
        gUserVarSystem->toggleVar(args[0]);
}

void setUserVarCommand(const Array<String>& args)
{
    if (gUserVarSystem && args.size() >= 2)
        gUserVarSystem->setString(args[0], args[1]);
}

void clearUserVarCommand(const Array<String>& args)
{
    if (!gUserVarSystem || args.empty())
        return;
    // An unknown name is created with empty text; setString then finds nothing to change.
    if (UserVar* var = gUserVarSystem->findVar(args[0], "", true))
        var->setString("");
}

void addFloatUserVarCommand(const Array<String>& args)
{
    if (!gUserVarSystem || args.size() < 2)
        return;
    // Unlike the set and clear commands this one creates nothing, so an unknown name is ignored.
    // Adding 0.5 to a variable reading 1 leaves the text "1.500000" and the integer 1.
    if (UserVar* var = gUserVarSystem->findVar(args[0], "", false))
        var->setFloat(var->getFloat() + parseFloat(args[1]));
}

} // namespace

// --- UserVar ---------------------------------------------------------------

UserVar::UserVar(const String& name, const String& text) : name_(name)
{
    setReadings(text);
    // An empty text leaves the default open, and markChanged then records the first value the
    // variable changes to. Construction itself does not count as a change.
    if (!text.empty()) {
        default_ = text;
        defaultRecorded_ = true;
    }
}

// Sets the readings only; a caller that makes a change must follow it with markChanged.
void UserVar::setReadings(const String& text)
{
    value_ = text;
    float_ = parseFloat(text);
    int_ = text.toInt();
}

void UserVar::setString(const String& text, bool noSave)
{
    if (text == value_)
        return;
    setReadings(text);
    markChanged(noSave);
}

void UserVar::setInt(int value, bool noSave)
{
    // Compares the integer reading, not the text: after setFloat(2.5f) the integer is 2, so
    // setInt(2) returns here and the text stays "2.500000".
    if (value == int_)
        return;
    value_ = String::format("%d", value);
    int_ = value;
    float_ = static_cast<float>(value);
    markChanged(noSave);
}

void UserVar::setFloat(float value, bool noSave)
{
    if (value == float_)
        return;
    // %f writes six decimals, so 2.5 becomes "2.500000"; the readings are set from the number
    // itself rather than parsed back from this text.
    value_ = String::format("%f", static_cast<double>(value));
    float_ = value;
    int_ = truncateToInt(value);
    markChanged(noSave);
}

// Goes through setString, so the reset counts as a change and may save. Until a default is
// recorded both texts are empty and nothing happens.
void UserVar::resetToDefault() { setString(default_); }

String UserVar::getShownValue() const { return secret_ ? String(kSecretMask) : value_; }

// Call it after the new readings are in place: both the default recorded here and the file written
// here are taken from the current value.
void UserVar::markChanged(bool noSave)
{
    changed_ = true;
    if (!defaultRecorded_) {
        default_ = value_;
        defaultRecorded_ = true;
    }
    // A failed write is reported by the file system and leaves the old file whole.
    if (save_ && !noSave && gUserVarSystem)
        static_cast<void>(gUserVarSystem->saveUserConfig());
}

// --- UserVarRef ------------------------------------------------------------

void UserVarRef::registerVar(const String& name, const String& defaultText, bool secret)
{
    // findVar uses the default only when it creates the variable. Without an installed system the
    // reference stays null and invalid until it is registered again.
    var_ = gUserVarSystem ? gUserVarSystem->findVar(name, defaultText, true) : nullptr;
    generation_ = UserVarSystemBase::getGeneration();
    // Marking works in one direction: registering the same name elsewhere without the flag leaves
    // the variable secret.
    if (var_ && secret)
        var_->setSecret();
}

bool UserVarRef::isValid() const
{
    // Tests the generation without touching var_, which points to a deleted object once the system
    // it came from is gone.
    return var_ && gUserVarSystem && gUserVarSystem->isLoaded() && generation_ == UserVarSystemBase::getGeneration();
}

bool UserVarRef::check() const
{
    if (isValid())
        return true;
    reportError("Trying to reference a userVar before it has been set up!\n");
    return false;
}

bool UserVarRef::getBool() const { return check() && var_->getBool(); }
int UserVarRef::getInt() const { return check() ? var_->getInt() : 0; }
float UserVarRef::getFloat() const { return check() ? var_->getFloat() : 0.0f; }
String UserVarRef::getString() const { return check() ? var_->getString() : String(); }
String UserVarRef::getName() const { return check() ? var_->getName() : String(); }
bool UserVarRef::hasChanged() const { return check() && var_->hasChanged(); }

void UserVarRef::clearChanged()
{
    if (check())
        var_->clearChanged();
}

void UserVarRef::setInt(int value, bool noSave)
{
    if (check())
        var_->setInt(value, noSave);
}

void UserVarRef::setString(const String& text, bool noSave)
{
    if (check())
        var_->setString(text, noSave);
}

// --- UserVarSystemBase -----------------------------------------------------

UserVarSystemBase::~UserVarSystemBase() { vars_.deleteMembers(); }

uint32_t UserVarSystemBase::getGeneration() { return sGeneration.load(); }

// Takes ownership of the system, which the next install or destroy deletes. Passing null only
// tears the current one down.
void UserVarSystemBase::install(UserVarSystemBase* system)
{
    UserVarSystemBase* previous = gUserVarSystem;
    // The pointer is cleared and the generation advanced before the delete, so code that runs
    // during it finds no system and old references already fail their check.
    gUserVarSystem = nullptr;
    ++sGeneration;
    delete previous;
    if (!system) {
        FileSystem::setSettingAccess(nullptr, nullptr);
        return;
    }
    gUserVarSystem = system;
    // Set before the files are loaded, so a setting the file system asks for meanwhile is answered
    // from the values read so far.
    FileSystem::setSettingAccess(readSetting, writeSetting);
    // While this is false references are invalid, which keeps services from reading values that a
    // later file may still override.
    system->loaded_ = false;
    system->loadConfigFiles();
    system->loaded_ = true;
}

void UserVarSystemBase::destroy() { install(nullptr); }

// Returns null for an empty name, and for an unknown one unless create is set. Each variable is a
// separate heap object, so its address holds while the map grows, and references can keep it.
UserVar* UserVarSystemBase::findVar(const String& name, const String& defaultText, bool create)
{
    // One search serves both outcomes: lower_bound gives the match or the place where the name
    // belongs, and that place is the hint for the insertion.
    auto it = vars_.lower_bound(name);
    if (it != vars_.end() && !vars_.key_comp()(name, it->first))
        return it->second;
    if (!create || name.empty())
        return nullptr;
    UserVar* var = new UserVar(name, defaultText);
    vars_.emplace_hint(it, name, var);
    return var;
}

void UserVarSystemBase::setString(const String& name, const String& text)
{
    // A new variable is created holding the text already, so the setString below sees no
    // difference: it is neither marked as changed nor saved. Only an existing variable with
    // another text goes through markChanged.
    if (UserVar* var = findVar(name, text, true))
        var->setString(text);
}

void UserVarSystemBase::setInt(const String& name, int value)
{
    // Created with empty text, so a number that differs from its reading becomes the recorded
    // default as well as the value.
    if (UserVar* var = findVar(name, "", true))
        var->setInt(value);
}

bool UserVarSystemBase::getBool(const String& name) const
{
    // Looks the name up without findVar, so reading an unknown name does not add it to the map.
    auto it = vars_.find(name);
    return it != vars_.end() && it->second->getBool();
}

int UserVarSystemBase::getInt(const String& name) const
{
    auto it = vars_.find(name);
    return it != vars_.end() ? it->second->getInt() : 0;
}

String UserVarSystemBase::getString(const String& name) const
{
    auto it = vars_.find(name);
    return it != vars_.end() ? it->second->getString() : String();
}

void UserVarSystemBase::toggleVar(const String& name)
{
    // A new variable starts at "0" and so ends at "1", with "0" as its default. Any nonzero
    // integer, such as 5, toggles to "0".
    if (UserVar* var = findVar(name, "0", true))
        var->setString(var->getInt() != 0 ? "0" : "1");
}

String UserVarSystemBase::completeName(const String& prefix, const String& current) const
{
    return completeMapName(vars_, prefix, current, [](const UserVar*) { return false; });
}

void UserVarSystemBase::printVars()
{
    print(String::format("%d Vars\n", static_cast<int>(vars_.size())));
    print("-----------\n");
    for (const auto& [name, var] : vars_)
        print(var->getName() + " - " + var->getShownValue() + "\n");
}

void UserVarSystemBase::printStats()
{
    print("\nUserVar System Stats\n");
    print("-----------------\n");
    print("-----------------\n");
}

void UserVarSystemBase::parseLine(TokenParser& parser, const String& firstWord, bool flagsAllowed)
{
    parseConfigLine(parser, firstWord, flagsAllowed);
}

bool UserVarSystemBase::readConfigFile(const String& name, bool flagsAllowed, bool userFolder)
{
    String path;
    // The use of gFileSystem below relies on this check: an override of getConfigPath must return
    // false while there is no file system.
    if (!getConfigPath(name, userFolder, path))
        return false;
    // Straight from the disk: configuration never comes from the archives. The
    // path is resolved as the writing of "user.cfg" resolves it, so a folder
    // found in another case is read from where it is written to.
    std::vector<char> data;
    if (!FileIO::readWholeFile(gFileSystem->resolveForReading(path), data))
        return false;
    try {
        readConfigText(data.data(), static_cast<int>(data.size()), flagsAllowed, name);
    } catch (const std::bad_alloc&) {
        // Lines parsed before memory ran out keep their effect, and the file still counts as read.
        reportError("Not enough memory to read %s\n", name.c_str());
    }
    return true;
}

namespace {

// The lines longer than a configuration line may be, as ranges of bytes:
// whatever a reader did with half a line would be wrong, so they are refused.
struct LongLine {
    size_t start, end;
    int number;
};

std::vector<LongLine> findLongLines(const unsigned char* text, size_t size, bool wide)
{
    std::vector<LongLine> found;
    const size_t step = wide ? 2 : 1;
    auto unit = [&](size_t at) { return wide ? text[at] | static_cast<unsigned>(text[at + 1]) << 8 : text[at]; };
    int lineNumber = 1;
    // Two-byte text starts after its FF FE mark.
    size_t start = wide ? 2 : 0;
    for (size_t at = start;; at += step) {
        // True as soon as no whole unit is left, and tested before unit() so that it does not read
        // past the end. A stray last byte of two-byte text is left out.
        const bool end = at + step > size;
        if (!end && unit(at) != '\n' && unit(at) != '\r')
            continue;
        // Counts characters, not bytes: 1023 pass and 1024 are refused, in either width.
        if ((at - start) / step > static_cast<size_t>(UserVarSystemBase::kMaxLineLength))
            found.push_back(LongLine{start, at, lineNumber});
        if (end)
            break;
        // Only the line feed counts, so the pair "\r\n" adds one line; the empty piece between the
        // two is harmless.
        if (unit(at) == '\n')
            ++lineNumber;
        start = at + step;
    }
    return found;
}

} // namespace

void UserVarSystemBase::readConfigText(const void* data, int length, bool flagsAllowed, const String& fileName)
{
    if (!data || length <= 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const bool wide = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const std::vector<LongLine> longLines = findLongLines(bytes, static_cast<size_t>(length), wide);
    // Only a text with such lines is copied, to blank them out.
    std::vector<char> blanked;
    if (!longLines.empty()) {
        blanked.assign(static_cast<const char*>(data), static_cast<const char*>(data) + length);
        for (const LongLine& line : longLines) {
            reportWarning("%s line %d is longer than %d characters; ignored\n", fileName.c_str(), line.number,
                          kMaxLineLength);
            // Overwriting with spaces of the same width keeps the length and the line breaks, so
            // the lines around it parse as before. In two-byte text a space is 20 00.
            for (size_t i = line.start; i < line.end; i += wide ? 2 : 1) {
                blanked[i] = ' ';
                if (wide)
                    blanked[i + 1] = '\0';
            }
        }
        // The parser now works on the copy, which is declared outside this block so that it lives
        // until parsing ends.
        data = blanked.data();
    }
    TokenParser parser;
    parser.setText(data, length, true);
    String word;
    // Takes the first word of a line; parseLine has to use up the rest, or the leftover words
    // would be taken for the next variable's name.
    while (parser.getToken(word, true)) {
        // Undoes the encoding buildUserConfig applies to names and values.
        if (parser.wasQuoted())
            CommandSystem::decodeArgument(word);
        parseLine(parser, word, flagsAllowed);
    }
}

// With flags allowed, the line "fov 90 Save" creates fov with value and default 90 and marks it
// saved. A later file's "fov 100" changes the value and leaves the default at 90.
void UserVarSystemBase::parseConfigLine(TokenParser& parser, const String& name, bool flagsAllowed)
{
    String value;
    parser.getToken(value, false);
    if (parser.wasQuoted())
        CommandSystem::decodeArgument(value);
    UserVar* var = findVar(name, value, true);
    // Must not save: a variable marked in "default.cfg" and changed by "build.cfg" would otherwise
    // overwrite "user.cfg" before that file has been read.
    if (var)
        var->setString(value, true);
    String word;
    // Runs even when flags are refused or there is no variable, because the words left on the line
    // must still be consumed.
    while (parser.getToken(word, false)) {
        if (!flagsAllowed || !var)
            continue;
        if (word.equalsNoCase("Save"))
            var->setSaved();
        else if (word.equalsNoCase("vidRestart"))
            var->setVideoRestart();
    }
}

String UserVarSystemBase::buildUserConfig()
{
    String text;
    for (const auto& [name, var] : vars_) {
        if (!var->isSaved())
            continue;
        // Quoted whenever the parser would not read a word back as one; read back exactly.
        text += CommandSystem::encodeArgument(var->getName());
        text += " ";
        // Uses the real value, not the shown one; a masked secret would be read back as its own
        // mask.
        text += CommandSystem::encodeArgument(var->getString());
        text += "\n";
    }
    text += "\n";
    writeExtraLines(text);
    return text;
}

bool UserVarSystemBase::saveUserConfig()
{
    String path;
    // The path only shows that this system has a place for its configuration; the write below
    // names the folder itself. The base class has none, so it saves nothing.
    if (!gFileSystem || !getConfigPath("user.cfg", true, path))
        return false;
    // Never rewritten in place: a failed write leaves the old file whole (and
    // is reported by the file system). It may hold passwords: owner only.
    return gFileSystem->writeFileAtomic("user.cfg", kDirUser, buildUserConfig(), true);
}

// Recognizes a secret's name followed by a value, and the same after setUserVar. With a secret
// called pw, "setUserVar pw abc" becomes "setUserVar pw ********"; words after the value are
// dropped, and other lines come back unchanged.
String UserVarSystemBase::maskSecrets(const String& line) const
{
    TokenParser parser;
    parser.setText(line.data(), line.length(), false);
    String first, second;
    if (!parser.getToken(first, true) || !parser.getToken(second, false))
        return line;
    auto isSecret = [this](const String& name) {
        auto it = vars_.find(name);
        return it != vars_.end() && it->second->isSecret();
    };
    // The masked line is rebuilt from tokens, which loses the line's ending, so it is noted here
    // and put back.
    const bool newline = !line.empty() && line.back() == '\n';
    String masked;
    if (isSecret(first))
        masked = first + " " + kSecretMask;
    else if (first.equalsNoCase("setUserVar") && isSecret(second))
        masked = first + " " + second + " " + kSecretMask;
    else
        return line;
    if (newline)
        masked += "\n";
    return masked;
}

// --- UserVarSystem ---------------------------------------------------------

void UserVarSystem::setVirtualKeyHooks(ConfigLineHook parse, ExtraLinesHook write)
{
    sVirtualKeyParse = parse;
    sVirtualKeyWrite = write;
}

void UserVarSystem::loadConfigFiles()
{
    // The order is the precedence: "user.cfg" comes last and wins over the rest, and the user
    // folder's "zones.cfg" follows the read-only one. Only "default.cfg" may mark variables with
    // flags.
    static const struct {
        const char* name;
        bool flagsAllowed;
        bool userFolder;
    } kFiles[] = {
        {"default.cfg", true, false}, {"buildAlt.cfg", false, false}, {"build.cfg", false, false},
        {"zones.cfg", false, false},  {"zones.cfg", false, true},     {"user.cfg", false, true},
    };
    // Every file is optional: one that is missing leaves the values as they stand.
    for (const auto& f : kFiles)
        static_cast<void>(readConfigFile(f.name, f.flagsAllowed, f.userFolder));
}

void UserVarSystem::registerCommands()
{
    // install does not call this, so registration is the caller's step once the command system
    // exists. The handlers look up the global pointer when run, so they keep working after another
    // system is installed.
    if (!gCommandSystem)
        return;
    gCommandSystem->registerCommand("printvars", printVarsCommand, "", "", "Prints out all of the user vars", false, 0);
    gCommandSystem->registerCommand("toggleUserVar", toggleUserVarCommand, "s", "varName",
                                    "Toggles the user var specified", false, 0);
    gCommandSystem->registerCommand("setUserVar", setUserVarCommand, "ss", "varName varValue",
                                    "Sets the user var specified to the specified value", false, 0);
    gCommandSystem->registerCommand("clearUserVar", clearUserVarCommand, "s", "varName",
                                    "Clears the user var specified", false, 0);
    gCommandSystem->registerCommand("addFloatUserVar", addFloatUserVarCommand, "sf", "varName floatValue",
                                    "Addes to the specified var", false, 0);
}

void UserVarSystem::parseLine(TokenParser& parser, const String& firstWord, bool flagsAllowed)
{
    if (!firstWord.equalsNoCase("VirtualKey")) {
        UserVarSystemBase::parseLine(parser, firstWord, flagsAllowed);
        return;
    }
    // The hook receives the parser just past the word "VirtualKey" and must read the rest of that
    // line.
    if (sVirtualKeyParse) {
        sVirtualKeyParse(parser);
        return;
    }
    // No virtual keys yet: the binding is skipped, never taken for a variable.
    String word;
    while (parser.getToken(word, false)) {}
}

void UserVarSystem::writeExtraLines(String& out)
{
    if (sVirtualKeyWrite)
        sVirtualKeyWrite(out);
}

bool UserVarSystem::getConfigPath(const String& name, bool userFolder, String& path)
{
    if (!gFileSystem)
        return false;
    path = gFileSystem->getFullPath(name, userFolder ? kDirUser : kDirUserReadOnly);
    return true;
}

void UserVarSystem::printError(const String& text) { reportText(kPrintError, text); }

void UserVarSystem::print(const String& text) { reportText(kPrintDeveloper, text); }
