/*
 * Shows a share sheet as an alert and carries out the button chosen on it. PresentedBy builds the
 * alert from the first item and the "subject" value, and its Clicked event leads to Choose, which
 * opens or copies that item, dismisses the controller and then reports to CompletionHandler. Later
 * items are kept but neither shown nor acted on.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/core/Backend.h"
#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"
#include "platform/ui/Device.h"
#include "platform/ui/Pasteboard.h"

namespace Platform {

namespace {

// A file URL as the file system names its file ("/a b.pdf", not "/a%20b.pdf"); other items, and a file
// URL whose path does not decode to a name, stay as they are.
std::string LocationText(const std::string& item) {
    if (!item.starts_with("file:")) {
        return item;
    }
    try {
        return Uri(item).DecodedPath();
    } catch (const Error&) {
        return item;
    }
}

// A desktop without a program for the document's kind: the user learns it in the window, not only
// on the console.
void ShowCannotOpen(const std::string& location) {
    if (!Backend::Has<AlertPresenter>()) {
        return;
    }
    std::make_shared<AlertView>("Cannot open the document",
                                "No application on this computer opens " + location +
                                    ". Use \"Copy location\" to open it with a program of your choice.",
                                "OK", std::vector<std::string>{})
        ->Show();
}

}  // namespace

ActivityViewController::ActivityViewController(std::vector<std::string> items,
                                               std::vector<std::string> /*applicationActivities*/)
    : items_(std::move(items)) {
    // The idiom is read once here, so whether a popover exists is settled for the controller's
    // whole life.
    if (Backend::Has<Device>() && Device::Current().UserInterfaceIdiom() == Device::kPadIdiom) {
        popover_.emplace();
    }
}

std::optional<std::string> ActivityViewController::ValueForKey(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

ActivityViewController::PopoverPresentation* ActivityViewController::PopoverPresentationController() {
    return popover_ ? &*popover_ : nullptr;
}

void ActivityViewController::PresentedBy(ViewController& /*presenter*/) {
    const std::string subject = ValueForKey("subject").value_or("Share");
    const std::string what = items_.empty() ? std::string() : LocationText(items_.front());
    // Cancel takes index 0 and the listed buttons 1 and 2, so their order must match kOpenButton
    // and kCopyButton.
    shown_ = std::make_shared<AlertView>(
        subject, what, "Cancel", std::vector<std::string>{"Open with default application", "Copy location"});
    shown_->SetMessageOnOneLine(true);
    // The alert belongs to this controller, so a strong reference in its handler would form a
    // cycle and keep both alive.
    const std::weak_ptr<ActivityViewController> self =
        std::static_pointer_cast<ActivityViewController>(shared_from_this());
    shown_->Clicked.Add(
        [self](std::int64_t index) {
            if (auto sheet = self.lock()) {
                sheet->Choose(index);
            }
        },
        this);
    if (Backend::Has<AlertPresenter>()) {
        shown_->Show();
    }
}

void ActivityViewController::Choose(std::int64_t button) {
    // Holds the controller through the dismissal, so CompletionHandler can still be read
    // afterwards.
    const auto self = shared_from_this();
    // With the sheet still up, its button is tapped as well; the listener goes first, or that tap
    // would call Choose a second time.
    if (shown_ && shown_->IsVisible()) {
        shown_->Clicked.Remove(this);
        shown_->TapButton(button);
    }
    bool completed = false;
    if (!items_.empty() && button == kOpenButton) {
        // A missing Opener counts as Refused: nothing is opened, completed stays false and no
        // message appears, unlike Failed.
        const auto outcome = Opener ? Opener(items_.front()) : OpenOutcome::Refused;
        completed = outcome == OpenOutcome::Opened;
        if (outcome == OpenOutcome::Failed) {
            ShowCannotOpen(LocationText(items_.front()));
        }
    } else if (!items_.empty() && button == kCopyButton) {
        Pasteboard::General().SetString(LocationText(items_.front()));
        completed = true;
    }
    DismissViewController(true);
    if (CompletionHandler) {
        CompletionHandler(completed);
    }
}

}  // namespace Platform
