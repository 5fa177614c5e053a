// The yardstick for LaunchBench: a bare GTK window with one web view that loads a URL, prints
// "load-finished" when the page has loaded and exits. Exit code 0 on a finished load, 1 on a failure.
// With --stay it stays after the page until it is sent SIGTERM, so its memory can be read at the page.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

struct Outcome {
    bool stay = false;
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
    if (!outcome.stay || outcome.failed) {
        gtk_main_quit();
    }
}

gboolean OnLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri, GError* error,
                      gpointer data) {
    std::fprintf(stderr, "BareWebKitLaunch: %s: %s\n", uri, error->message);
    static_cast<Outcome*>(data)->failed = true;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    Outcome outcome;
    outcome.stay = argc == 3 && std::strcmp(argv[1], "--stay") == 0;
    if (argc != 2 && !outcome.stay) {
        std::fprintf(stderr, "usage: BareWebKitLaunch [--stay] URL\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    if (outcome.stay) {
        g_unix_signal_add(
            SIGTERM,
            +[](gpointer) -> gboolean {
                gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &outcome);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &outcome);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[argc - 1]);
    gtk_widget_show_all(window);
    gtk_main();
    return outcome.exitCode;
}
