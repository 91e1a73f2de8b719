/*
 * Filters a WebKit context menu in place: is_editing sorts stock actions, and keep_editing_items
 * walks the items once, collects what to drop, removes it afterwards and reports whether anything
 * is left.
 */
#include "shell/context_menu.h"

#include <vector>

namespace tillora::shell {
namespace {

// Exactly these fourteen stock actions count as editing; every other action, NO_ACTION included,
// falls to default.
bool is_editing(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool keep_editing_items(WebKitContextMenu* menu) {
  // Removals wait until the walk ends, so the item list is not changed while it is being read.
  std::vector<WebKitContextMenuItem*> drop;
  WebKitContextMenuItem* pending_separator = nullptr;  // kept only if an editing item follows
  bool any_kept = false;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // Leading separators and the second of two in a row are dropped; one waiting separator
      // survives only if an editing item comes later.
      if (!any_kept || pending_separator) {
        drop.push_back(item);
      } else {
        pending_separator = item;
      }
      continue;
    }
    if (is_editing(webkit_context_menu_item_get_stock_action(item))) {
      any_kept = true;
      pending_separator = nullptr;
    } else {
      drop.push_back(item);
    }
  }
  if (pending_separator) drop.push_back(pending_separator);
  for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace tillora::shell
