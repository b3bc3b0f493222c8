// Arbitrary bytes as every kind of language file and as text to translate,
// and as a player's name placed in a token: the escaped name must come out as it went in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/Report.h"
#include "engine/loc/Translation.h"

namespace {

void quiet(int, const String&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    setReportSink(quiet);
    Translation::create();
    Translation& loc = *gTranslation;
    loc.addTranslation(L"Echo", L"##1##");
    const int length = static_cast<int>(size);
    loc.readTranslations(data, length);
    loc.readLayout(data, length);
    loc.readCodePageMap(data, length);
    loc.readKeyNames(data, length);
    loc.readKeyboardMapping(data, length);

    const String text = size ? String(reinterpret_cast<const char*>(data), size) : String();
    UCString out = loc.translate(text);
    if (out.size() > Translation::kMaxTranslatedLength + 2 * size + 1024 * 1024)
        __builtin_trap();
    String path = text;
    loc.translatePath(path);
    loc.toCodePage(out);
    for (int code = -1; code <= 256; ++code) {
        loc.mapKeyCode(code);
        loc.getKeyCharacter(code, code & 1);
        loc.getKeyName(code);
    }
    loc.findKeyCode(text, true);

    // A name stops at its first NUL, as printf formats it, and fits one argument
    // block. (An empty text shows the token's key instead.)
    String name(text.c_str(), std::min<size_t>(std::strlen(text.c_str()), 900));
    const String escaped = Translation::escapeText(name);
    if (!escaped.empty() && escaped.length() <= 1000) {
        UCString shown = loc.translate(Translation::makeToken("Echo", "%s", escaped.c_str()));
        if (shown.toString() != escaped)
            __builtin_trap();
    }
    Translation::formatNumber(static_cast<int>(size) - 32768);
    Translation::destroy();
    setReportSink(nullptr);
    return 0;
}
