#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/MainLoop.h"
#include "platform/ui/Color.h"

namespace Platform {

class ActivityIndicatorView;
class Label;
class View;

// The progress HUD package: one shared HUD over the key window with a status text and a progress
// figure (or a spinner while the fraction is unknown), and a status shown for a time. It is made of
// ordinary views, so every backend that draws views draws it. Main thread only.
class ProgressHud {
public:
    static constexpr int kMaskNone = 0;
    static constexpr int kMaskClear = 1;

    static ProgressHud& Shared();

    const Color& BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color color) { backgroundColor_ = color; }
    const Color& ForegroundColor() const { return foregroundColor_; }
    void SetForegroundColor(Color color) { foregroundColor_ = color; }
    double RingThickness() const { return ringThickness_; }
    void SetRingThickness(double value) { ringThickness_ = value; }
    double CornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(double value) { cornerRadius_ = value; }

    // The package's static show: status and fraction (absent: indeterminate) with a mask type.
    static void Show(const std::string& status, std::optional<float> progress, int maskType);
    // The same on the shared HUD; minimumMilliseconds keeps it up at least that long once shown.
    void ShowProgress(const std::string& status, std::optional<float> progress, int maskType,
                      double minimumMilliseconds);
    // Shows the status without a ring, then dismisses the HUD after the time.
    static void ShowStatus(const std::string& status, double milliseconds);
    static void Dismiss();

    bool Visible() const { return visible_; }
    const std::string& Status() const { return status_; }
    const std::optional<float>& Progress() const { return progress_; }
    bool StatusOnly() const { return statusOnly_; }
    int MaskType() const { return maskType_; }
    // What the HUD showed, in order: "show <status> <fraction|indeterminate>", "status <text>",
    // "dismiss".
    const std::vector<std::string>& History() const { return history_; }

private:
    void Apply(const std::string& status, std::optional<float> progress, int maskType, bool statusOnly);
    void Hide();
    void Changed();
    void BuildViews();

    Color backgroundColor_ = Color::White();
    Color foregroundColor_ = Color::Black();
    double ringThickness_ = 2;
    double cornerRadius_ = 14;
    bool visible_ = false;
    bool statusOnly_ = false;
    std::string status_;
    std::optional<float> progress_;
    int maskType_ = kMaskNone;
    std::vector<std::string> history_;
    std::shared_ptr<Timer> dismissTimer_;
    // The full-window layer (it takes the touches while a mask is asked for) and the box in it.
    std::shared_ptr<View> layer_;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> statusLabel_;
    std::shared_ptr<Label> fractionLabel_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
};

}  // namespace Platform
