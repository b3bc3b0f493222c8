// Virtual keys: named game actions that the user binds to any key or mouse
// button. Bindings are read from the configuration files ("VirtualKey" lines)
// and written into "user.cfg". A virtual key's code is 256 plus its place in
// the list, so it never collides with a raw key code or a mouse button.
#pragma once

#include <unordered_map>

#include "engine/core/Containers.h"
#include "engine/core/NoCaseHash.h"
#include "engine/core/String.h"

class TokenParser;

struct VirtualKeyMapping {
    String name;
    // The bound key's display name; empty when unbound.
    String keyText;
    int mouse = 0;
    // Raw key code or mouse button number; -1 when unbound.
    int keyCode = -1;
    // From the first binding read for the key.
    String defaultKeyText;
    int defaultKeyCode = -1;
};

class VirtualKeySystem {
public:
    static constexpr int kFirstCode = 256;
    static constexpr int kMouseButtonCount = 5;

    // Creating hooks the "VirtualKey" lines of the configuration files and of "user.cfg".
    static void create();
    static void destroy();

    // The rest of a configuration line after "VirtualKey".
    void parseConfigLine(TokenParser& parser);
    // One line per virtual key, in list order.
    void writeConfigLines(String& out) const;

    // Registers "resetVirtualKeys" and resolves every binding's key code.
    void init();

    // The index, or the virtual key code when asCode is set; -1 when absent.
    int findVirtualKey(const String& name, bool asCode) const;
    int getKeyCode(int virtualCode) const;
    bool isBound(int virtualCode, int keyCode, int mouse) const;
    String getBoundKeyText(int virtualCode) const;
    // Rebinds and rewrites "user.cfg"; false when the key is unknown, or when
    // another virtual key is bound to the same key (both keep it).
    bool bindKey(const String& name, int keyCode, int mouse);
    // Every rebound key back to its default keyboard key; rewrites "user.cfg".
    void resetVirtualKeys();
    VirtualKeyMapping* findOrCreate(const String& name, bool create);

    int getCount() const { return mappings_.count(); }
    const VirtualKeyMapping* getMapping(int index) const
    {
        return mappings_.validIndex(index) ? mappings_[static_cast<size_t>(index)] : nullptr;
    }

    static int findMouseButton(const String& name);
    static String getMouseButtonName(int button);

private:
    VirtualKeySystem() = default;
    ~VirtualKeySystem();

    const VirtualKeyMapping* byCode(int virtualCode) const;
    static int findKeyCode(const String& name);
    static String getKeyName(int keyCode);
    static void saveUserConfig();
    static void resetVirtualKeysCommand(const Array<String>& args);

    Array<VirtualKeyMapping*> mappings_;
    // The list index of each name: a user.cfg of many bindings reads in one pass.
    std::unordered_map<String, int, NoCaseHash, NoCaseEqual> byName_;
};

extern VirtualKeySystem* gVirtualKeySystem;
