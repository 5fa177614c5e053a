#include "platform/desktop/GtkAlertPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "platform/desktop/GlibMainLoop.h"

namespace Platform::Desktop {
namespace {

// Between a dialog narrowed to its window and the window's edges.
constexpr int kWindowMargin = 8;

std::vector<GtkWidget*> MessageLabels(GtkWidget* dialog) {
    std::vector<GtkWidget*> labels;
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (GTK_IS_LABEL(it->data)) {
            labels.push_back(GTK_WIDGET(it->data));
        }
    }
    g_list_free(children);
    return labels;
}

// A path shows whole or shortened in its middle, never broken at each folder.
void KeepOnOneLine(GtkWidget* dialog, const std::string& message) {
    for (GtkWidget* label : MessageLabels(dialog)) {
        if (message == gtk_label_get_text(GTK_LABEL(label))) {
            gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
            gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
            // Whole where the window has the room.
            gtk_label_set_max_width_chars(GTK_LABEL(label), -1);
        }
    }
}

// The buttons' row, stacked when it is wider than the room the window leaves.
void StackButtons(GtkWidget* dialog) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0);
    GtkWidget* row = button != nullptr ? gtk_widget_get_parent(button) : nullptr;
    if (row != nullptr && GTK_IS_ORIENTABLE(row)) {
        gtk_orientable_set_orientation(GTK_ORIENTABLE(row), GTK_ORIENTATION_VERTICAL);
    }
}

int MinimumWidth(GtkWidget* widget) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(widget, &minimum, &natural);
    return minimum;
}

// Each text exactly as wide as the dialog's width less the margins around it: it wraps there, and
// the dialog is as tall as its texts are at that width (the toolkit sizes a window's height for its
// narrowest width).
void SetTextWidth(GtkWidget* dialog, int width) {
    const auto labels = MessageLabels(dialog);
    for (GtkWidget* label : labels) {
        gtk_widget_set_size_request(label, width, -1);
    }
    const int margins = MinimumWidth(dialog) - width;
    for (GtkWidget* label : labels) {
        gtk_widget_set_size_request(label, std::max(1, width - margins), -1);
    }
}

// The room a dialog has: the window it covers, and never more than the part of the screen windows may
// take (the work area), each less the frame the window manager draws around the dialog (like its
// window's) and a margin.
struct Room {
    int width;
    int height;
};

Room RoomFor(GtkWidget* parent) {
    GdkDisplay* display = parent != nullptr ? gtk_widget_get_display(parent) : gdk_display_get_default();
    GdkWindow* window = parent != nullptr ? gtk_widget_get_window(parent) : nullptr;
    GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window)
                                            : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    GdkRectangle area{0, 0, 0, 0};
    if (monitor != nullptr) {
        gdk_monitor_get_workarea(monitor, &area);
    }
    int width = area.width;
    int height = area.height;
    if (window != nullptr) {
        GdkRectangle frame{0, 0, 0, 0};
        gdk_window_get_frame_extents(window, &frame);
        width = std::min(width, gtk_widget_get_allocated_width(parent)) -
                (frame.width - gdk_window_get_width(window));
        height = std::min(height, gtk_widget_get_allocated_height(parent)) -
                 (frame.height - gdk_window_get_height(window));
    }
    return {width - 2 * kWindowMargin, height - 2 * kWindowMargin};
}

// A dialog as wide as its texts would be wider than its room (a phone-sized window): it takes the
// room's width, and its texts fill that width less the dialog's own margins and wrap there (the
// message dialog would centre them at a width of their own).
void FitToWidth(GtkWidget* dialog, int limit) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(dialog, &minimum, &natural);
    if (limit <= 1 || natural <= limit) {
        return;
    }
    // The message dialog's wide margins are a desktop's: a narrow window leaves its texts the room.
    GtkWidget* texts = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
    gtk_widget_set_margin_start(texts, 2 * kWindowMargin);
    gtk_widget_set_margin_end(texts, 2 * kWindowMargin);
    for (GtkWidget* label : MessageLabels(dialog)) {
        // Its width is the room it is given, not a number of characters.
        gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
        gtk_widget_set_halign(label, GTK_ALIGN_FILL);
    }
    if (MinimumWidth(dialog) > limit) {
        StackButtons(dialog);
    }
    const int width = std::max(limit, MinimumWidth(dialog));
    SetTextWidth(dialog, width);
    gtk_window_set_default_size(GTK_WINDOW(dialog), width, -1);
}

// The height the dialog takes at the width it opens with.
int OpeningHeight(GtkWidget* dialog, int widthLimit) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(dialog, &minimum, &natural);
    const int width = std::max(minimum, std::min(natural, widthLimit));
    gtk_widget_get_preferred_height_for_width(dialog, width, &minimum, &natural);
    return natural;
}

void SetScrolledHeight(GtkWidget* scroller, int height) {
    // The maximum first: a minimum above it is refused.
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), height);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), height);
}

// Texts taller than the room scroll inside the dialog, which takes the room's height: its buttons stay
// in sight below them.
void FitToHeight(GtkWidget* dialog, Room room) {
    if (room.height <= 1 || OpeningHeight(dialog, room.width) <= room.height) {
        return;
    }
    GtkWidget* texts = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
    GtkWidget* content = gtk_widget_get_parent(texts);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    g_object_ref(texts);
    gtk_container_remove(GTK_CONTAINER(content), texts);
    gtk_container_add(GTK_CONTAINER(viewport), texts);
    g_object_unref(texts);
    gtk_container_add(GTK_CONTAINER(scroller), viewport);
    gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);
    gtk_box_reorder_child(GTK_BOX(content), scroller, 0);
    // Measured with the rest of the dialog, which shows already.
    gtk_widget_show_all(scroller);
    // What the rest of the dialog takes, measured around a known height of texts.
    constexpr int kProbe = 100;
    SetScrolledHeight(scroller, kProbe);
    const int rest = OpeningHeight(dialog, room.width) - kProbe;
    SetScrolledHeight(scroller, std::max(kProbe / 2, room.height - rest));
}

bool IsInput(GdkEventType type) {
    switch (type) {
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL:
        case GDK_TOUCHPAD_SWIPE:
        case GDK_TOUCHPAD_PINCH:
            return true;
        default:
            return false;
    }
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
    StopGuarding();
}

void GtkAlertPresenter::Present(const std::shared_ptr<AlertView>& alert) {
    GtkWidget* parent = parent_ ? parent_() : nullptr;
    const bool titled = !alert->Title().empty();
    const std::string& primary = titled ? alert->Title() : alert->Message();
    // Modal to the window manager only: the toolkit's own modality would take a grab that drops
    // the close of the window under the dialog.
    GtkWidget* dialog = gtk_message_dialog_new(parent != nullptr ? GTK_WINDOW(parent) : nullptr,
                                               GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_NONE, "%s", primary.c_str());
    // Over the middle of the window, not wherever the window manager finds room.
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (titled && !alert->Message().empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert->Message().c_str());
    }
    if (alert->MessageOnOneLine()) {
        KeepOnOneLine(dialog, alert->Message());
    }
    const auto& titles = alert->ButtonTitles();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), titles[i].c_str(), static_cast<int>(i));
    }
    // Escape and the window's close button ask the dialog to close: the presenter decides (Respond), so
    // the toolkit never destroys a dialog under it.
    const bool closes = alert->Closable();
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
    const Room room = RoomFor(parent);
    FitToWidth(dialog, room.width);
    FitToHeight(dialog, room);
    // A dialog, not a window of its own: no minimise, maximise or resize, in front of its window.
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_widget_realize(dialog);
    GdkWindow* window = gtk_widget_get_window(dialog);
    gdk_window_set_modal_hint(window, TRUE);
    gdk_window_set_functions(window,
                             static_cast<GdkWMFunction>(GDK_FUNC_MOVE | (closes ? GDK_FUNC_CLOSE : 0)));
    // Some window managers draw a close button whatever the dialog says: without one that acts, the
    // dialog goes without the title bar that carries it.
    if (!closes) {
        gdk_window_set_decorations(window, GDK_DECOR_BORDER);
    }
    if (parent != nullptr) {
        GuardInputOf(parent);
    }
    shown_.push_back({alert, dialog});
    gtk_widget_show_all(dialog);
}

void GtkAlertPresenter::GuardInputOf(GtkWidget* parent) {
    if (parent == guarded_) {
        return;
    }
    StopGuarding();
    guarded_ = parent;
    g_object_add_weak_pointer(G_OBJECT(guarded_), reinterpret_cast<gpointer*>(&guarded_));
    // Every event passes here before the toolkit dispatches it.
    gdk_event_handler_set(
        +[](GdkEvent* event, gpointer self) {
            if (!static_cast<GtkAlertPresenter*>(self)->SwallowsInput(event)) {
                gtk_main_do_event(event);
            }
        },
        this, nullptr);
}

void GtkAlertPresenter::StopGuarding() {
    if (guarded_ == nullptr) {
        return;
    }
    gdk_event_handler_set(
        +[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
    g_object_remove_weak_pointer(G_OBJECT(guarded_), reinterpret_cast<gpointer*>(&guarded_));
    guarded_ = nullptr;
}

// Input for the window under an open dialog: held back, as the phone's alert keeps touches from the
// screen under it.
bool GtkAlertPresenter::SwallowsInput(const GdkEvent* event) const {
    if (shown_.empty() || guarded_ == nullptr || !IsInput(event->type) || event->any.window == nullptr) {
        return false;
    }
    GdkWindow* window = gtk_widget_get_window(guarded_);
    return window != nullptr && gdk_window_get_toplevel(event->any.window) == window;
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
    // Escape or the window's close: an alert without a dismissing button stays.
    const bool closing = response < 0;
    if (closing && !alert->Closable()) {
        return;
    }
    shown_.erase(it);
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
    GlibMainLoop::Guarded([&] {
        if (closing) {
            alert->Close();
        } else {
            alert->TapButton(response);
        }
    });
}

std::vector<std::shared_ptr<AlertView>> GtkAlertPresenter::Open() const {
    std::vector<std::shared_ptr<AlertView>> open;
    for (const auto& shown : shown_) {
        open.push_back(shown.alert);
    }
    return open;
}

GtkWidget* GtkAlertPresenter::DialogOf(const AlertView& alert) const {
    const auto it = std::find_if(shown_.begin(), shown_.end(),
                                 [&alert](const Shown& s) { return s.alert.get() == &alert; });
    return it == shown_.end() ? nullptr : it->dialog;
}

bool GtkAlertPresenter::Answer(const AlertView& alert, std::int64_t index) {
    GtkWidget* dialog = DialogOf(alert);
    if (dialog == nullptr || index < 0 || index >= static_cast<std::int64_t>(alert.ButtonTitles().size())) {
        return false;
    }
    gtk_dialog_response(GTK_DIALOG(dialog), static_cast<int>(index));
    return true;
}

}  // namespace Platform::Desktop
