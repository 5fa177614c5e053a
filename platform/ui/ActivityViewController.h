#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Rect.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace Platform {

// The share sheet for a list of items (URLs). Here it offers what a desktop can do with a document:
// open it with the system's default application (through the Opener the app sets, which decides what
// may reach the system) or copy its location to the pasteboard. Both backends show it through their
// alert presenter.
class ActivityViewController : public ViewController {
public:
    static constexpr std::int64_t kCancelButton = 0;
    static constexpr std::int64_t kOpenButton = 1;
    static constexpr std::int64_t kCopyButton = 2;

    // Where a pad anchors the sheet.
    struct PopoverPresentation {
        std::shared_ptr<View> SourceView;
        Rect SourceRect;
    };

    ActivityViewController(std::vector<std::string> items, std::vector<std::string> applicationActivities);

    const std::vector<std::string>& Items() const { return items_; }
    void SetValueForKey(const std::string& key, const std::string& value) { values_[key] = value; }
    std::optional<std::string> ValueForKey(const std::string& key) const;
    // Present on a pad only.
    PopoverPresentation* PopoverPresentationController();
    std::function<void(bool completed)> CompletionHandler;

    // What "Open" did with the first item. Refused: the app keeps it (and has said why on the console);
    // Failed: the system has no program for it, which the sheet tells the user.
    enum class OpenOutcome { Opened, Refused, Failed };
    // Without an opener, "Open" hands nothing to the system.
    std::function<OpenOutcome(const std::string& item)> Opener;

    // The sheet the backend shows; null until presented.
    const std::shared_ptr<AlertView>& Shown() const { return shown_; }
    // The user's choice (button indexes above); the sheet goes away after it.
    void Choose(std::int64_t button);

protected:
    void PresentedBy(ViewController& presenter) override;

private:
    std::vector<std::string> items_;
    std::map<std::string, std::string> values_;
    std::optional<PopoverPresentation> popover_;
    std::shared_ptr<AlertView> shown_;
};

}  // namespace Platform
