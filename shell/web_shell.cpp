// The GTK/WebKit side of the shell.
//
// Everything here runs on the main thread (the event loop's), except the
// command calls: a call whose key checks out is handed to a small pool of
// worker threads, so a long command never freezes the window, and its reply is
// handed back to the main thread, the only one that touches WebKit.
#include "shell/web_shell.h"

#include "app/db_path.h"
#include "database/private_files.h"
#include "shell/context_menu.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace tillora::shell {
namespace {

struct Shell {
  ShellSetup setup;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GThreadPool* pool = nullptr;
  bool startup_hook_ran = false;
  // When the page was last asked whether it may quit and has not answered
  // yet (monotonic µs), or 0.
  gint64 quit_asked_at = 0;
  // Calls that must never be answered: WebKit would resolve a dropped reply's
  // promise with undefined, so their replies are kept unanswered for good.
  std::vector<WebKitScriptMessageReply*> held_replies;
  // Long replies on their way to the page a segment at a time.
  ReplySegments reply_segments;
};

Shell* g_shell = nullptr;

void report(const std::string& text) { std::fprintf(stderr, "tillora: %s\n", text.c_str()); }

[[noreturn]] void fatal(const std::string& text) {
  std::fprintf(stderr, "tillora: running the application failed: %s\n", text.c_str());
  std::exit(1);
}

// ---- embedded files -------------------------------------------------------

void finish_request(WebKitURISchemeRequest* request, GBytes* bytes, guint status, const char* reason,
                    std::string_view content_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const AssetTable& assets = g_shell->setup.context->assets;
  const EmbeddedAsset* asset = path ? assets.find(path) : nullptr;
  if (asset) {
    auto bytes = AssetTable::decompress(*asset);
    if (bytes) {
      auto* owned = new std::string(std::move(*bytes));
      GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
      finish_request(request, body, 200, "OK", asset_content_type(asset->path));
      g_bytes_unref(body);
      return;
    }
    report(bytes.error());
  }
  GBytes* empty = g_bytes_new(nullptr, 0);
  finish_request(request, empty, 404, "Not Found", "text/plain");
  g_bytes_unref(empty);
}

// ---- command bridge -------------------------------------------------------

struct PendingCall {
  BridgeCall call;
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  std::uint64_t page;  // the page showing when the call came
  std::string reply_text;
};

void return_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
  JSCValue* value = jsc_value_new_string(js, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  return_text(pending->reply, pending->js, g_shell->reply_segments.first(std::move(pending->reply_text), pending->page));
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->js);
  return G_SOURCE_REMOVE;
}

void run_call(gpointer data, gpointer) {
  auto* pending = static_cast<PendingCall*>(data);
  pending->reply_text = answer_bridge_call(pending->call, g_shell->setup.dispatch);
  // Always queued: WebKit is touched only by the event loop's thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver_reply, pending, nullptr);
}

void hold_unanswered(WebKitScriptMessageReply* reply, const std::string& why) {
  report(why);
  g_shell->held_replies.push_back(webkit_script_message_reply_ref(reply));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  const char* uri = g_shell->view ? webkit_web_view_get_uri(g_shell->view) : nullptr;
  if (!uri || !is_app_uri(uri)) {
    hold_unanswered(reply, "a bridge message from outside the app's page was dropped");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    hold_unanswered(reply, "a bridge message that is not a text was dropped");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  auto call = read_bridge_call(text ? text : "", g_shell->setup.invoke_key);
  g_free(text);
  if (!call) {
    hold_unanswered(reply, call.error());
    return TRUE;
  }
  if (call->segment) {
    // A segment is already made: answered at once, with no worker.
    const auto [ticket, at] = *call->segment;
    auto segment = g_shell->reply_segments.segment(ticket, at);
    return_text(reply, jsc_value_get_context(value), segment ? *segment : no_segment_reply(ticket, at));
    return TRUE;
  }
  auto* pending = new PendingCall{std::move(*call), webkit_script_message_reply_ref(reply),
                                  JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                  g_shell->reply_segments.page(), {}};
  GError* error = nullptr;
  if (!g_thread_pool_push(g_shell->pool, pending, &error)) {
    // No worker could be started: answer on this thread rather than never.
    report(fmt::format("running a command on the window's thread: {}", error ? error->message : "no worker"));
    g_clear_error(&error);
    run_call(pending, nullptr);
  }
  return TRUE;
}

// ---- navigation -----------------------------------------------------------

bool opens_in_browser(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;  // responses: WebKit's defaults
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(target)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The view never leaves the app: a link the user follows to the web opens
  // in the desktop's browser; anything else goes nowhere.
  if (opens_in_browser(target) && webkit_navigation_action_is_user_gesture(action))
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// ---- window and menu ------------------------------------------------------

void add_item(GtkWidget* menu, GtkAccelGroup* accel, const char* label, guint key, GdkModifierType mods,
              GCallback callback, gpointer data) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  if (key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  g_signal_connect(item, "activate", callback, data);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

void on_edit(GtkMenuItem*, gpointer command) {
  if (g_shell->view) webkit_web_view_execute_editing_command(g_shell->view, static_cast<const char*>(command));
}

void close_window() {
  if (g_shell->window) gtk_widget_destroy(g_shell->window);
}

void on_quit_answer(GObject* view, GAsyncResult* result, gpointer) {
  g_shell->quit_asked_at = 0;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool asking = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  g_clear_error(&error);
  if (!asking) close_window();
}

// Every way of quitting (the menu, Ctrl+Q, the window's close button, a
// close from the page or from automation) comes here: the page is asked
// first, as leaving a view asks, so typed changes are not lost without a
// word. A page that does not answer (not loaded, an error) closes at once;
// one that has not answered a few seconds later does not hold the window.
void request_quit() {
  if (!g_shell->view) return close_window();
  const gint64 now = g_get_monotonic_time();
  if (g_shell->quit_asked_at != 0) {
    if (now - g_shell->quit_asked_at > 3 * G_USEC_PER_SEC) close_window();
    return;
  }
  g_shell->quit_asked_at = now;
  const std::string script = fmt::format("typeof window.{0} === 'function' && window.{0}() === true",
                                         kAskBeforeQuitFunction);
  webkit_web_view_evaluate_javascript(g_shell->view, script.c_str(), -1, nullptr, nullptr, nullptr, on_quit_answer,
                                      nullptr);
}

void on_quit(GtkMenuItem*, gpointer) { request_quit(); }

// The person discarded the typed changes the page asked about.
void on_quit_confirmed(WebKitUserContentManager*, JSCValue*, gpointer) { close_window(); }

GtkWidget* standard_menu(GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_menu_bar_new();
  const auto ctrl = GDK_CONTROL_MASK;
  const auto ctrl_shift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

  GtkWidget* app_menu = gtk_menu_new();
  add_item(app_menu, accel, "_Quit Tillora", GDK_KEY_q, ctrl, G_CALLBACK(on_quit), nullptr);
  GtkWidget* app_item = gtk_menu_item_new_with_mnemonic("_Tillora");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(app_item), app_menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), app_item);

  GtkWidget* edit_menu = gtk_menu_new();
  auto edit = [&](const char* label, guint key, GdkModifierType mods, const char* command) {
    add_item(edit_menu, accel, label, key, mods, G_CALLBACK(on_edit), const_cast<char*>(command));
  };
  edit("_Undo", GDK_KEY_z, ctrl, WEBKIT_EDITING_COMMAND_UNDO);
  edit("_Redo", GDK_KEY_z, ctrl_shift, WEBKIT_EDITING_COMMAND_REDO);
  gtk_menu_shell_append(GTK_MENU_SHELL(edit_menu), gtk_separator_menu_item_new());
  edit("Cu_t", GDK_KEY_x, ctrl, WEBKIT_EDITING_COMMAND_CUT);
  edit("_Copy", GDK_KEY_c, ctrl, WEBKIT_EDITING_COMMAND_COPY);
  edit("_Paste", GDK_KEY_v, ctrl, WEBKIT_EDITING_COMMAND_PASTE);
  edit("Select _All", GDK_KEY_a, ctrl, WEBKIT_EDITING_COMMAND_SELECT_ALL);
  GtkWidget* edit_item = gtk_menu_item_new_with_mnemonic("_Edit");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(edit_item), edit_menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), edit_item);
  return bar;
}

void on_view_close(WebKitWebView*, gpointer) { request_quit(); }

gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer) {
  request_quit();
  return TRUE;  // the window stays until the page lets it go
}

// A page that goes away asks for no more segments of its replies. It is gone
// once the next page is committed: until then it still runs, and reads.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) g_shell->reply_segments.page_gone();
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return keep_editing_items(menu);  // TRUE: nothing left, no menu
}

void on_window_destroy(GtkWidget*, gpointer) {
  g_shell->window = nullptr;
  g_shell->view = nullptr;
  gtk_main_quit();
}

void ensure_window() {
  if (g_shell->window) return;
  const WindowConfig& wc = g_shell->setup.context->config.window;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, wc.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
  GdkGeometry hints{};
  hints.min_width = wc.min_width;
  hints.min_height = wc.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window), accel);
  g_object_unref(accel);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_shell->web_context,
                                            "user-content-manager", g_shell->content, "is-controlled-by-automation",
                                            gboolean(g_shell->setup.automation), nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), standard_menu(accel), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), nullptr);

  g_shell->window = window;
  g_shell->view = view;
  webkit_web_view_load_uri(view, app_url(wc.page).c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

gboolean on_loop_ready(gpointer) {
  ensure_window();
  if (!g_shell->startup_hook_ran) {
    g_shell->startup_hook_ran = true;
    if (g_shell->setup.startup_hook) g_shell->setup.startup_hook();
  }
  return G_SOURCE_REMOVE;
}

// ---- automation -----------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) {
  ensure_window();
  return g_shell->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  const AppConfig& config = g_shell->setup.context->config;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

// ---- set-up ---------------------------------------------------------------

void make_private_folder(const std::string& folder) {
  if (auto made = create_private_folders(folder); !made)
    report(fmt::format("could not create the folder {} ({})", made.error().path, made.error().reason()));
}

WebKitWebsiteDataManager* website_data() {
  // The page's local storage persists in the application-data folder.
  auto dir = app_data_dir(PathEnvironment::from_process());
  if (!dir) {
    report(fmt::format("the page's local storage will not persist: {}", dir.error()));
    return webkit_website_data_manager_new_ephemeral();
  }
  const std::string data = (std::filesystem::path(*dir) / "webview").string();
  // The web engine's caches, where it would put them itself.
  const std::string& name = g_shell->setup.context->config.identifier;
  const std::string cache = (std::filesystem::path(g_get_user_cache_dir()) / name).string();
  // Made private here, before WebKit or the database's start-up makes the
  // application-data folder with whatever mode they choose.
  make_private_folder(data);
  make_private_folder(cache);
  return WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                  data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
}

void build_web_context() {
  WebKitWebsiteDataManager* data = website_data();
  g_shell->web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(g_shell->web_context, scheme.c_str(), serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(g_shell->web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  if (g_shell->setup.automation) {
    webkit_web_context_set_automation_allowed(g_shell->web_context, TRUE);
    g_signal_connect(g_shell->web_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }

  g_shell->content = webkit_user_content_manager_new();
  const std::string allow = fmt::format("{}://{}/*", kAppScheme, kAppHost);
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      g_shell->setup.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(g_shell->content, script);
  webkit_user_script_unref(script);
  const std::string handler(kMessageHandlerName);
  g_signal_connect(g_shell->content, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), nullptr);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(g_shell->content, handler.c_str(),
                                                                              nullptr))
    fatal("the command bridge could not be registered");
  const std::string quit(kQuitHandlerName);
  g_signal_connect(g_shell->content, ("script-message-received::" + quit).c_str(), G_CALLBACK(on_quit_confirmed),
                   nullptr);
  if (!webkit_user_content_manager_register_script_message_handler(g_shell->content, quit.c_str()))
    fatal("the quit handler could not be registered");
}

}  // namespace

void run_shell(ShellSetup setup, int argc, char** argv) {
  // What GTK and the web engine's helper processes make (their cache
  // folders, the page's storage) is as private as the data file.
  keep_new_files_private();
  static Shell shell;
  shell.setup = std::move(setup);
  g_shell = &shell;

  const AppConfig& config = shell.setup.context->config;
  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  GError* error = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
    std::string why = error ? error->message : "cannot open the display";
    g_clear_error(&error);
    if (why.ends_with(": ")) {  // GTK leaves the display's name out when it has none
      const char* display = std::getenv("DISPLAY");
      why += display && *display ? display : "DISPLAY is not set";
    }
    fatal(why);
  }
  shell.pool = g_thread_pool_new(run_call, nullptr, 4, FALSE, &error);
  if (!shell.pool) {
    std::string why = error ? error->message : "no worker threads";
    g_clear_error(&error);
    fatal(why);
  }
  build_web_context();
  g_idle_add(on_loop_ready, nullptr);
  gtk_main();
  // Let commands already running finish their writes before the process ends.
  g_thread_pool_free(shell.pool, FALSE, TRUE);
  std::exit(0);
}

}  // namespace tillora::shell
