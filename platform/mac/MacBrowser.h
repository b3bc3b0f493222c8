// A web address or a new mail message handed to the user's default program.
#pragma once

#include "engine/core/String.h"

// "http://" and the address.
String browserUri(const String& address);
// "mailto:" with the address, "?subject=" and "&body=" as given; every text
// percent-encoded, so that none can end its field and add a header.
String mailUri(const String& address, const String& subject, const String& body);

// Both leave full screen first, so that the program they start can be seen.
void openBrowser(const String& address);
void composeMail(const String& address, const String& subject, const String& body);
