#include "platform/desktop/GtkAlertPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/desktop/GlibMainLoop.h"

namespace Platform::Desktop {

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
    // An alert is closed by one of its buttons only, as on the phone.
    gtk_window_set_deletable(GTK_WINDOW(dialog), titles.empty());
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer self) {
                         static_cast<GtkAlertPresenter*>(self)->Respond(GTK_WIDGET(dialog), response);
                     }),
                     this);
    shown_.push_back({alert, dialog});
    gtk_widget_show_all(dialog);
}

void GtkAlertPresenter::Respond(GtkWidget* dialog, int response) {
    const auto it =
        std::find_if(shown_.begin(), shown_.end(), [dialog](const Shown& s) { return s.dialog == dialog; });
    if (it == shown_.end()) {
        return;
    }
    const bool hasButtons = !it->alert->ButtonTitles().empty();
    if (response < 0 && hasButtons) {
        // Escape or a window-manager close: the alert stays until a button is pressed.
        return;
    }
    const auto alert = it->alert;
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
