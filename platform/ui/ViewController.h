#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Rect.h"
#include "platform/ui/View.h"

namespace Platform {

class NavigationController;
class Window;

// A screen's controller: loads its view on first use and receives the appearance and layout callbacks.
// Overrides call the base behaviour as the platform expects (it does nothing here).
class ViewController : public Object {
public:
    ViewController() = default;
    ~ViewController() override;

    // Loads the view on first use: LoadView, then ViewDidLoad.
    const std::shared_ptr<View>& GetView();
    bool IsViewLoaded() const { return view_ != nullptr; }

    virtual void LoadView();
    virtual void ViewDidLoad() {}
    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidUnload() {}
    // The screen is about to change size: the base tells the controllers this one shows (presented and,
    // for a navigation controller, its stack).
    virtual void ViewWillTransitionToSize(Size size);

    // Title and bar buttons shown while this controller is the top of a navigation controller.
    NavigationItem& GetNavigationItem() { return navigationItem_; }
    const NavigationItem& GetNavigationItem() const { return navigationItem_; }

    // The navigation controller this controller is in (itself excluded), or null; null again once that
    // navigation controller is gone.
    NavigationController* GetNavigationController() const { return navigationController_; }

    // Shows the controller's view over this controller's window; the window keeps it until dismissed.
    void PresentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    void DismissViewController(bool animated, std::function<void()> completion = nullptr);
    const std::shared_ptr<ViewController>& PresentedViewController() const { return presented_; }
    ViewController* PresentingViewController() const { return presenting_; }
    int ModalPresentationStyle() const { return modalPresentationStyle_; }
    void SetModalPresentationStyle(int style) { modalPresentationStyle_ = style; }

    // One layout pass over this controller and the controllers it shows.
    virtual void RunLayoutPass();
    // Appearance forwarded to the controllers it shows.
    virtual void BeginAppearance(bool animated) { ViewWillAppear(animated); }
    virtual void BeginDisappearance(bool animated) { ViewWillDisappear(animated); }

    // The window the controller's view is in, if any.
    Window* GetWindow() const;

    // Asks the platform to read the status-bar appearance again.
    void SetNeedsStatusBarAppearanceUpdate() { ++statusBarAppearanceUpdates_; }
    int StatusBarAppearanceUpdates() const { return statusBarAppearanceUpdates_; }

    // Runs work on the main thread: at once when called there, else on the next turn of the loop.
    static void InvokeOnMainThread(std::function<void()> work);

protected:
    friend class NavigationController;
    friend class Window;
    // Called when the controller's view is shown by a presenter; the base adds nothing.
    virtual void PresentedBy(ViewController& /*presenter*/) {}

private:
    std::shared_ptr<View> view_;
    NavigationController* navigationController_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    int modalPresentationStyle_ = 0;
    int statusBarAppearanceUpdates_ = 0;
    NavigationItem navigationItem_;
};

}  // namespace Platform
