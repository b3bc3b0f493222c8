// Hands a web address or a mailto URI to the desktop's default program.
#pragma once

#include <string>
#include <vector>

namespace host {

// The argument vector that opens the URI: the desktop opener and the URI as
// one argument. No shell ever sees it.
std::vector<std::string> openerArguments(const std::string& uri);
// Starts the opener without waiting for it; false when it cannot be started.
bool openUri(const std::string& uri);

} // namespace host
