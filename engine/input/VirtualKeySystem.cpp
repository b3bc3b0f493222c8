/*
 * Keeps the list of named virtual keys and the key or mouse button bound to each. Configuration
 * lines reach parseConfigLine through hooks set by create() and store only key texts; init() later
 * turns the texts into codes, which needs the key names of gTranslation to be loaded by then.
 * After that bindKey and resetVirtualKeys change text and code together and save the user
 * configuration, which can come back through writeConfigLines. Lookups go from a name through
 * byName_ to a list index, and from there to a virtual code.
 */
#include "engine/input/VirtualKeySystem.h"

#include "engine/commands/CommandSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/input/KeyInput.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"

VirtualKeySystem* gVirtualKeySystem = nullptr;

namespace {

const char* const kMouseButtonNames[VirtualKeySystem::kMouseButtonCount] = {
    "LeftMouseButton", "RightMouseButton", "MouseButton3", "MouseButton4", "MouseButton5",
};

void parseHook(TokenParser& parser)
{
    if (gVirtualKeySystem)
        gVirtualKeySystem->parseConfigLine(parser);
}

void writeHook(String& out)
{
    if (gVirtualKeySystem)
        gVirtualKeySystem->writeConfigLines(out);
}

} // namespace

void VirtualKeySystem::create()
{
    if (gVirtualKeySystem)
        return;
    gVirtualKeySystem = new VirtualKeySystem;
    UserVarSystem::setVirtualKeyHooks(&parseHook, &writeHook);
}

void VirtualKeySystem::destroy()
{
    if (!gVirtualKeySystem)
        return;
    // The hooks come off first, so that none can be called while the global still points to a
    // deleted object.
    UserVarSystem::setVirtualKeyHooks(nullptr, nullptr);
    delete gVirtualKeySystem;
    gVirtualKeySystem = nullptr;
}

// The list owns the mappings; byName_ holds only their indexes.
VirtualKeySystem::~VirtualKeySystem() { mappings_.deleteMembers(); }

void VirtualKeySystem::parseConfigLine(TokenParser& parser)
{
    String name;
    parser.getToken(name, false);
    // Only a quoted word is decoded, the counterpart of encodeArgument in writeConfigLines.
    if (parser.wasQuoted())
        CommandSystem::decodeArgument(name);
    UCString wide;
    parser.getWideToken(wide, false);
    const bool quoted = parser.wasQuoted();
    // Key names may carry accented letters; they are kept in the program's code page.
    String keyText = gTranslation ? gTranslation->toCodePage(wide) : wide.toString();
    if (quoted)
        CommandSystem::decodeArgument(keyText);
    // A line without a name binds nothing (and would write back a line that reads as garbage).
    if (name.empty())
        return;
    // A later line for the same name replaces the key text but not the default: "Jump" read first
    // with "Space" and then with "J" is bound to "J" and resets to "Space". The code stays
    // unresolved until init().
    VirtualKeyMapping* mapping = findOrCreate(name, true);
    mapping->keyText = keyText;
    if (mapping->defaultKeyText.empty())
        mapping->defaultKeyText = keyText;
}

void VirtualKeySystem::writeConfigLines(String& out) const
{
    // Written as the variables are, and whole however long: a name with blanks
    // must come back as one word, and a cut line would swallow the next one.
    for (const VirtualKeyMapping* m : mappings_) {
        out += "VirtualKey ";
        out += CommandSystem::encodeArgument(m->name);
        out += " ";
        out += CommandSystem::encodeArgument(m->keyText, true);
        out += "\n";
    }
}

void VirtualKeySystem::init()
{
    if (gCommandSystem)
        gCommandSystem->registerCommand("resetVirtualKeys", &resetVirtualKeysCommand, "", "",
                                        "Resets the virtual keys back to their defaults", false, 0);
    for (VirtualKeyMapping* m : mappings_) {
        // Keyboard names are tried first, then mouse buttons: "RightMouseButton" is no key name,
        // so it becomes button 1 with mouse set to 1. A text that matches neither is cleared, so
        // that text and code both say unbound.
        m->keyCode = findKeyCode(m->keyText);
        m->mouse = 0;
        if (m->keyCode < 0) {
            m->keyCode = findMouseButton(m->keyText);
            m->mouse = m->keyCode < 0 ? 0 : 1;
        }
        if (m->keyCode < 0)
            m->keyText.clear();
        if (!m->defaultKeyText.empty())
            m->defaultKeyCode = findKeyCode(m->defaultKeyText);
    }
}

int VirtualKeySystem::findVirtualKey(const String& name, bool asCode) const
{
    auto it = byName_.find(name);
    if (it == byName_.end())
        return -1;
    // Index 3 gives the code 259, and byCode turns 259 back into 3. A code below 256 becomes a
    // negative index there, for which getMapping returns null.
    return asCode ? it->second + kFirstCode : it->second;
}

const VirtualKeyMapping* VirtualKeySystem::byCode(int virtualCode) const
{
    return getMapping(virtualCode - kFirstCode);
}

int VirtualKeySystem::getKeyCode(int virtualCode) const
{
    const VirtualKeyMapping* m = byCode(virtualCode);
    return m ? m->keyCode : -1;
}

bool VirtualKeySystem::isBound(int virtualCode, int keyCode, int mouse) const
{
    const VirtualKeyMapping* m = byCode(virtualCode);
    // An unbound key answers to nothing, not to the code -1.
    return m && m->keyCode >= 0 && m->keyCode == keyCode && m->mouse == mouse;
}

String VirtualKeySystem::getBoundKeyText(int virtualCode) const
{
    const VirtualKeyMapping* m = byCode(virtualCode);
    return m ? m->keyText : String();
}

bool VirtualKeySystem::bindKey(const String& name, int keyCode, int mouse)
{
    VirtualKeyMapping* target = findOrCreate(name, false);
    if (!target)
        return false;
    const String text = mouse ? getMouseButtonName(keyCode) : getKeyName(keyCode);
    if (!text.empty()) {
        target->keyText = text;
        target->keyCode = keyCode;
        // Stored as 0 or 1 whatever the caller passed, because isBound and the scan below compare
        // the flag for equality.
        target->mouse = mouse ? 1 : 0;
        saveUserConfig();
        // The press that made the binding must not also trigger the action.
        // Mouse buttons share no numbers with keys: only a key is cleared.
        if (KeyInput* keys = KeyInput::current(); keys && !mouse)
            keys->clearKeyPressed(keyCode);
    }
    // The scan runs after the binding is stored and saved, so a false from here reports a shared
    // key and undoes nothing. The mouse flag is compared too, since button 1 and key 1 are
    // different inputs.
    for (const VirtualKeyMapping* m : mappings_) {
        if (m != target && m->keyCode >= 0 && m->keyCode == keyCode && m->mouse == (mouse ? 1 : 0))
            return false;
    }
    return true;
}

void VirtualKeySystem::resetVirtualKeys()
{
    for (VirtualKeyMapping* m : mappings_) {
        if (m->keyCode == m->defaultKeyCode)
            continue;
        // The text is derived from the code again because the configuration stores texts. A
        // default code of -1 has no name, which leaves the key unbound.
        m->keyText = getKeyName(m->defaultKeyCode);
        m->keyCode = m->defaultKeyCode;
        m->mouse = 0;
    }
    saveUserConfig();
}

VirtualKeyMapping* VirtualKeySystem::findOrCreate(const String& name, bool create)
{
    const int index = findVirtualKey(name, false);
    if (index >= 0)
        return mappings_[static_cast<size_t>(index)];
    if (!create)
        return nullptr;
    auto* m = new VirtualKeyMapping;
    m->name = name;
    // The index is taken before the push, so it is the place the new mapping is about to get.
    // Indexes stay right only as long as mappings are neither removed nor reordered.
    byName_.emplace(name, mappings_.count());
    mappings_.push_back(m);
    return m;
}

int VirtualKeySystem::findMouseButton(const String& name)
{
    for (int i = 0; i < kMouseButtonCount; ++i) {
        if (name.compareNoCase(kMouseButtonNames[i]) == 0)
            return i;
    }
    return -1;
}

String VirtualKeySystem::getMouseButtonName(int button)
{
    return button >= 0 && button < kMouseButtonCount ? String(kMouseButtonNames[button]) : String();
}

// The keyboard layout's key names, from the language's tables.
int VirtualKeySystem::findKeyCode(const String& name)
{
    return gTranslation ? gTranslation->findKeyCode(name, false) : -1;
}

String VirtualKeySystem::getKeyName(int keyCode) { return gTranslation ? gTranslation->getKeyName(keyCode) : String(); }

void VirtualKeySystem::saveUserConfig()
{
    // A failed write is reported by the file system and leaves the old file whole.
    if (gUserVarSystem)
        static_cast<void>(gUserVarSystem->saveUserConfig());
}

void VirtualKeySystem::resetVirtualKeysCommand(const Array<String>&)
{
    if (gVirtualKeySystem)
        gVirtualKeySystem->resetVirtualKeys();
}
