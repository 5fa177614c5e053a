#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/AlertView.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace Platform::Desktop {

// Alerts as GTK message dialogs over the application window; a tapped button answers with its index;
// Escape and the dialog's close press its dismissing button, if it has one, and only such a dialog
// shows a close button. A dialog keeps the input from the window under it without taking the toolkit's
// grab, which would also swallow the window's own close: closing the window ends the application
// whatever dialog is open. Scripts and tests may answer an open alert as a user would.
class GtkAlertPresenter final : public AlertPresenter {
public:
    using ParentWindow = std::function<GtkWidget*()>;

    explicit GtkAlertPresenter(ParentWindow parent) : parent_(std::move(parent)) {}
    ~GtkAlertPresenter() override;
    GtkAlertPresenter(const GtkAlertPresenter&) = delete;
    GtkAlertPresenter& operator=(const GtkAlertPresenter&) = delete;

    void Present(const std::shared_ptr<AlertView>& alert) override;

    // Alerts whose dialog is open, oldest first.
    std::vector<std::shared_ptr<AlertView>> Open() const;
    // The dialog that shows the alert; null when it is not open.
    GtkWidget* DialogOf(const AlertView& alert) const;
    // Presses the button of the alert's dialog; false when it is not open.
    bool Answer(const AlertView& alert, std::int64_t index);
    // Closes every open dialog without an answer (the application is ending).
    void CloseAll();

private:
    struct Shown {
        std::shared_ptr<AlertView> alert;
        GtkWidget* dialog;
    };

    void Respond(GtkWidget* dialog, int response);
    void Forget(GtkWidget* dialog);
    void GuardInputOf(GtkWidget* parent);
    void StopGuarding();
    bool SwallowsInput(const GdkEvent* event) const;

    ParentWindow parent_;
    std::vector<Shown> shown_;
    // The window whose input the open dialogs hold back; cleared by GTK when it goes.
    GtkWidget* guarded_ = nullptr;
};

}  // namespace Platform::Desktop
