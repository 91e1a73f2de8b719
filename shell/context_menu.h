// The web view's right-click menu, cut down to editing.
//
// WebKit offers Back, Forward, Stop and Reload (and opening or saving links
// and images) on its own: none of these belongs in an application window,
// and Reload would throw away what the page holds. What stays is what edits
// or copies text: cut, copy, paste, delete, select all, spelling, input
// methods and emoji. A menu with nothing left is not shown.
#pragma once

#include <webkit2/webkit2.h>

namespace tillora::shell {

// Removes every item that is not an editing item, and the separators that
// would then stand at an end or next to another. True when nothing is left.
bool keep_editing_items(WebKitContextMenu* menu);

}  // namespace tillora::shell
