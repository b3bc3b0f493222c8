// User variables: named configuration values held as text with their integer
// and float readings, read from the configuration files and written back to
// "user.cfg" when a saved one changes.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class TokenParser;

class UserVar {
public:
    // A non-empty text is recorded as the default at once.
    UserVar(const String& name, const String& text);

    // Each setter does nothing when the value is the current one; otherwise it
    // updates the three readings and marks the change (saving "user.cfg" for a
    // saved variable unless noSave is set).
    void setString(const String& text, bool noSave = false);
    void setInt(int value, bool noSave = false);
    void setFloat(float value, bool noSave = false);
    void resetToDefault();

    const String& getName() const { return name_; }
    const String& getString() const { return value_; }
    int getInt() const { return int_; }
    float getFloat() const { return float_; }
    bool getBool() const { return int_ != 0; }
    const String& getDefault() const { return default_; }
    bool hasDefault() const { return defaultRecorded_; }

    bool hasChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }
    bool isSaved() const { return save_; }
    void setSaved() { save_ = true; }
    bool needsVideoRestart() const { return vidRestart_; }
    void setVideoRestart() { vidRestart_ = true; }

    // A secret (a password) is never shown: not echoed, printed or logged.
    bool isSecret() const { return secret_; }
    void setSecret() { secret_ = true; }
    // The value as the console and the log may show it.
    String getShownValue() const;

private:
    void setReadings(const String& text);
    void markChanged(bool noSave);

    String value_;
    float float_ = 0.0f;
    int int_ = 0;
    bool defaultRecorded_ = false;
    String default_;
    bool changed_ = false;
    bool save_ = false;
    bool vidRestart_ = false;
    String name_;
    bool secret_ = false;
};

// How a service holds a variable it registered.
class UserVarRef {
public:
    // The variable of that name, created with the default when absent; a value
    // read from a configuration file wins over the default.
    void registerVar(const String& name, const String& defaultText, bool secret = false);

    // Set, and its system installed and done loading.
    bool isValid() const;

    // Each reader reports "Trying to reference a userVar before it has been set up!\n"
    // and gives the neutral value when the reference is not valid.
    bool getBool() const;
    int getInt() const;
    float getFloat() const;
    String getString() const;
    String getName() const;
    bool hasChanged() const;
    void clearChanged();

    void setInt(int value, bool noSave = false);
    void setString(const String& text, bool noSave = false);

    UserVar* get() const { return isValid() ? var_ : nullptr; }

private:
    bool check() const;

    UserVar* var_ = nullptr;
    uint32_t generation_ = 0;
};

class UserVarSystemBase {
public:
    using VarMap = AssociativeUniqueMap<String, UserVar*, NonCaseStringCompare>;

    UserVarSystemBase() = default;
    virtual ~UserVarSystemBase();
    UserVarSystemBase(const UserVarSystemBase&) = delete;
    UserVarSystemBase& operator=(const UserVarSystemBase&) = delete;

    // Deletes a previous system, installs this one and reads the configuration.
    static void install(UserVarSystemBase* system);
    static void destroy();

    virtual void loadConfigFiles() {}
    virtual void registerCommands() {}
    virtual void parseLine(TokenParser& parser, const String& firstWord, bool flagsAllowed);
    virtual void writeExtraLines(String&) {}
    virtual void printError(const String&) {}
    virtual void print(const String&) {}
    virtual bool getConfigPath(const String&, bool, String&) { return false; }

    UserVar* findVar(const String& name, const String& defaultText, bool create);

    void setString(const String& name, const String& text);
    void setInt(const String& name, int value);
    bool getBool(const String& name) const;
    int getInt(const String& name) const;
    String getString(const String& name) const;
    void toggleVar(const String& name);

    String completeName(const String& prefix, const String& current) const;
    void printVars();
    void printStats();

    // A longer line of a configuration file is refused with a warning when read.
    static constexpr int kMaxLineLength = 1023;

    // Reads one configuration file from the read-only or the writable user folder.
    [[nodiscard]] bool readConfigFile(const String& name, bool flagsAllowed, bool userFolder);
    // The same on text already in memory (8-bit, or UTF-16 after FF FE).
    void readConfigText(const void* data, int length, bool flagsAllowed, const String& fileName = "Configuration");
    void parseConfigLine(TokenParser& parser, const String& name, bool flagsAllowed);

    // Writes "user.cfg" whole, through a temporary file, readable by its owner only.
    [[nodiscard]] bool saveUserConfig();
    // The text "user.cfg" is written with.
    String buildUserConfig();

    bool isLoaded() const { return loaded_; }
    const VarMap& getVars() const { return vars_; }
    // Changes with every install, so references to an earlier system's
    // variables are no longer valid.
    static uint32_t getGeneration();

    // The console's echo of a typed line, with a secret variable's value masked.
    String maskSecrets(const String& line) const;

protected:
    bool loaded_ = false;
    VarMap vars_;
};

class UserVarSystem : public UserVarSystemBase {
public:
    // Reads the rest of a "VirtualKey" line; writes the binding lines of "user.cfg".
    using ConfigLineHook = void (*)(TokenParser& parser);
    using ExtraLinesHook = void (*)(String& out);

    void loadConfigFiles() override;
    void registerCommands() override;
    void parseLine(TokenParser& parser, const String& firstWord, bool flagsAllowed) override;
    void writeExtraLines(String& out) override;
    void printError(const String& text) override;
    void print(const String& text) override;
    bool getConfigPath(const String& name, bool userFolder, String& path) override;

    // Set by the virtual-key system.
    static void setVirtualKeyHooks(ConfigLineHook parse, ExtraLinesHook write);
};

extern UserVarSystemBase* gUserVarSystem;

// Shown in place of a secret value.
extern const char* const kSecretMask;
