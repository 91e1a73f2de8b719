// bridge_echo [--automation]: a bare WebKitGTK window whose page has one
// message handler that answers every message at once with the message's own
// text, on the event loop's thread. It is the floor the command bridge's round
// trip is measured against: the same kind of message (a JSON text posted to a
// handler with reply) with nothing behind it. Under `--automation` a
// WebDriver session drives it as it drives the application's window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

GtkWidget* g_window = nullptr;
WebKitWebView* g_view = nullptr;

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text ? text : "");
  g_free(text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer) { return g_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), nullptr);
}

void on_view_close(WebKitWebView*, gpointer) { gtk_widget_destroy(g_window); }

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_message), nullptr);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr)) {
    std::fprintf(stderr, "bridge_echo: the message handler could not be registered\n");
    return 1;
  }

  g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(g_window), 1280, 800);
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", gboolean(automation), nullptr));
  g_signal_connect(g_view, "close", G_CALLBACK(on_view_close), nullptr);
  gtk_container_add(GTK_CONTAINER(g_window), GTK_WIDGET(g_view));
  g_signal_connect(g_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(g_view, "<!doctype html><title>echo</title><p>echo</p>", "http://localhost/");
  gtk_widget_show_all(g_window);
  gtk_main();
  return 0;
}
