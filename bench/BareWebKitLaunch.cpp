// The yardstick for LaunchBench: a bare GTK window with one web view that loads a URL, prints
// "load-finished" when the page has loaded and exits. Exit code 0 on a finished load, 1 on a failure.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

struct Outcome {
    bool failed = false;
    int exitCode = 1;
};

void OnLoadChanged(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    // The engine reports "finished" after a failure too.
    auto& outcome = *static_cast<Outcome*>(data);
    if (!outcome.failed) {
        std::printf("load-finished\n");
        std::fflush(stdout);
        outcome.exitCode = 0;
    }
    gtk_main_quit();
}

gboolean OnLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri, GError* error,
                      gpointer data) {
    std::fprintf(stderr, "BareWebKitLaunch: %s: %s\n", uri, error->message);
    static_cast<Outcome*>(data)->failed = true;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: BareWebKitLaunch URL\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    Outcome outcome;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &outcome);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &outcome);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return outcome.exitCode;
}
