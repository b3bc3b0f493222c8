/*
 * Builds web and mail addresses as text and gives them to the host's opener, minimising the
 * program first when it is full screen.
 */
#include "platform/mac/MacBrowser.h"

#include <cstring>

#include "engine/platform/PlatformSystem.h"
#include "platform/host/Opener.h"
#include "render/GraphicsSystem.h"

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Bytes outside the unreserved set (and keep) as %xx.
String percentEncode(const String& text, const char* keep)
{
    static const char digits[] = "0123456789abcdef";
    String out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // strchr also finds the terminating zero of keep, so without the test for 0 a zero byte
        // would pass through unencoded.
        if (unreserved(c) || (c != 0 && std::strchr(keep, c))) {
            out += ch;
            continue;
        }
        out += '%';
        // The high four bits come first: a space, 0x20, becomes %20 and the byte 0xE9 becomes %e9.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void open(const String& uri)
{
    // Only a full-screen display would cover the program being started; a windowed one is left as
    // it is.
    if (gGraphicsSystem && gGraphicsSystem->isFullscreen() && gPlatformSystem)
        gPlatformSystem->minimize();
    host::openUri(uri.c_str());
}

} // namespace

String browserUri(const String& address) { return "http://" + address; }

String mailUri(const String& address, const String& subject, const String& body)
{
    // An address keeps what addresses are made of; "?", "&" and "#" would start another field.
    String uri = "mailto:" + percentEncode(address, "@+!$'*,;=");
    if (!subject.empty() || !body.empty())
        uri += "?";
    // Nothing is kept here beyond the unreserved set, so an "&" in the text becomes %26 and cannot
    // start another field.
    if (!subject.empty())
        uri += "subject=" + percentEncode(subject, "");
    if (!body.empty())
        uri += "&body=" + percentEncode(body, "");
    return uri;
}

void openBrowser(const String& address) { open(browserUri(address)); }

void composeMail(const String& address, const String& subject, const String& body)
{
    open(mailUri(address, subject, body));
}
