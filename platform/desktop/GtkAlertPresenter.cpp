#include "platform/desktop/GtkAlertPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/desktop/GlibMainLoop.h"

namespace Platform::Desktop {
namespace {

// A dialog as wide as its text is wider than a narrow window (a phone-sized one): there its text
// wraps at the window's width instead.
void FitToWidthOf(GtkWidget* dialog, GtkWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    const int limit = gtk_widget_get_allocated_width(parent);
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(dialog, &minimum, &natural);
    if (limit <= 1 || natural <= limit) {
        return;
    }
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (GTK_IS_LABEL(it->data)) {
            // Wrapped to the width the dialog is given, not to a number of characters.
            gtk_label_set_max_width_chars(GTK_LABEL(it->data), 1);
        }
    }
    g_list_free(children);
    gtk_window_set_default_size(GTK_WINDOW(dialog), std::max(limit, minimum), -1);
}

}  // namespace

GtkAlertPresenter::~GtkAlertPresenter() {
    CloseAll();
}

void GtkAlertPresenter::CloseAll() {
    for (const auto& shown : shown_) {
        g_signal_handlers_disconnect_by_data(shown.dialog, this);
        gtk_widget_destroy(shown.dialog);
    }
    shown_.clear();
}

void GtkAlertPresenter::Present(const std::shared_ptr<AlertView>& alert) {
    GtkWidget* parent = parent_ ? parent_() : nullptr;
    const bool titled = !alert->Title().empty();
    const std::string& primary = titled ? alert->Title() : alert->Message();
    GtkWidget* dialog =
        gtk_message_dialog_new(parent != nullptr ? GTK_WINDOW(parent) : nullptr,
                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", primary.c_str());
    if (titled && !alert->Message().empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert->Message().c_str());
    }
    const auto& titles = alert->ButtonTitles();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), titles[i].c_str(), static_cast<int>(i));
    }
    // Escape and the window's close button ask the dialog to close: the presenter decides (Respond), so
    // the toolkit never destroys a dialog under it. The close button shows where it does something.
    const bool closes = titles.empty() || alert->CancelButtonIndex().has_value();
    gtk_window_set_deletable(GTK_WINDOW(dialog), closes);
    g_signal_connect(dialog, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) { return TRUE; }), nullptr);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer self) {
                         static_cast<GtkAlertPresenter*>(self)->Respond(GTK_WIDGET(dialog), response);
                     }),
                     this);
    // Destroyed with its parent window: forget it.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* dialog, gpointer self) {
                         static_cast<GtkAlertPresenter*>(self)->Forget(dialog);
                     }),
                     this);
    FitToWidthOf(dialog, parent);
    shown_.push_back({alert, dialog});
    gtk_widget_show_all(dialog);
}

void GtkAlertPresenter::Forget(GtkWidget* dialog) {
    std::erase_if(shown_, [dialog](const Shown& s) { return s.dialog == dialog; });
}

void GtkAlertPresenter::Respond(GtkWidget* dialog, int response) {
    const auto it =
        std::find_if(shown_.begin(), shown_.end(), [dialog](const Shown& s) { return s.dialog == dialog; });
    if (it == shown_.end()) {
        return;
    }
    const auto alert = it->alert;
    if (response < 0 && !alert->ButtonTitles().empty()) {
        // Escape or the window's close: the cancel button's answer; an alert without one stays.
        const auto cancel = alert->CancelButtonIndex();
        if (!cancel) {
            return;
        }
        response = static_cast<int>(*cancel);
    }
    shown_.erase(it);
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
    if (response >= 0) {
        GlibMainLoop::Guarded([&] { alert->TapButton(response); });
    }
}

std::vector<std::shared_ptr<AlertView>> GtkAlertPresenter::Open() const {
    std::vector<std::shared_ptr<AlertView>> open;
    for (const auto& shown : shown_) {
        open.push_back(shown.alert);
    }
    return open;
}

bool GtkAlertPresenter::Answer(const AlertView& alert, std::int64_t index) {
    const auto it = std::find_if(shown_.begin(), shown_.end(),
                                 [&alert](const Shown& s) { return s.alert.get() == &alert; });
    if (it == shown_.end() || index < 0 || index >= static_cast<std::int64_t>(alert.ButtonTitles().size())) {
        return false;
    }
    gtk_dialog_response(GTK_DIALOG(it->dialog), static_cast<int>(index));
    return true;
}

}  // namespace Platform::Desktop
