#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/AlertView.h"

typedef struct _GtkWidget GtkWidget;

namespace Platform::Desktop {

// Alerts as modal GTK message dialogs over the application window; a tapped button answers with its
// index; Escape and the dialog's close press its cancel button, if it has one. Scripts and tests may
// answer an open alert as a user would.
class GtkAlertPresenter final : public AlertPresenter {
public:
    using ParentWindow = std::function<GtkWidget*()>;

    explicit GtkAlertPresenter(ParentWindow parent) : parent_(std::move(parent)) {}
    ~GtkAlertPresenter() override;

    void Present(const std::shared_ptr<AlertView>& alert) override;

    // Alerts whose dialog is open, oldest first.
    std::vector<std::shared_ptr<AlertView>> Open() const;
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

    ParentWindow parent_;
    std::vector<Shown> shown_;
};

}  // namespace Platform::Desktop
