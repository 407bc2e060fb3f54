#pragma once
// How bytes from a server or a list file are shown in any window: entries in the server list,
// lines in the Messages pane, locations in the result list. Window thread only.

#include <QString>
#include <string_view>

namespace zozevor {

// The bytes a server sent, for showing: UTF-8 when they are valid UTF-8, else Latin-1, so every
// byte still shows as a character of its own. Actions always use the bytes, never this text.
QString DecodeServerText(std::string_view bytes);

} // namespace zozevor
