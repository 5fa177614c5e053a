#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace Platform {

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);
    // The controllers it held no longer point at it: a controller that outlives its navigation
    // controller finds none.
    ~NavigationController() override;

    void PushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> PopViewController(bool animated);
    const std::vector<std::shared_ptr<ViewController>>& ViewControllers() const { return stack_; }
    const std::shared_ptr<ViewController>& TopViewController() const { return stack_.back(); }

    void SetNavigationBarHidden(bool hidden, bool animated);
    bool NavigationBarHidden() const { return barHidden_; }
    bool LastBarChangeAnimated() const { return lastBarChangeAnimated_; }
    const std::shared_ptr<View>& NavigationBar() const { return bar_; }
    // The bar's own back button (shown when there is a controller to go back to) and the top
    // controller's title; a tap on back pops, animated.
    const std::shared_ptr<Button>& BackButton() const { return backButton_; }
    const std::shared_ptr<Label>& TitleLabel() const { return titleLabel_; }

    void ViewDidLoad() override;
    void RunLayoutPass() override;
    void ViewWillTransitionToSize(Size size) override;
    void BeginAppearance(bool animated) override;
    void BeginDisappearance(bool animated) override;

private:
    void ShowTop();
    // Shows the top controller's navigation item in the bar.
    void UpdateBar();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<View> bar_ = std::make_shared<View>();
    std::shared_ptr<Button> backButton_ = std::make_shared<Button>();
    std::shared_ptr<Label> titleLabel_ = std::make_shared<Label>();
    std::shared_ptr<Button> rightButton_;
    bool barHidden_ = false;
    bool lastBarChangeAnimated_ = false;
};

}  // namespace Platform
