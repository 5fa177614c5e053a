/*
 * Stands in for the system's alert display by recording alerts instead of drawing them. The list
 * shares ownership, so a dismissed alert stays in Shown(), while Visible() asks each alert for its
 * present state and builds a fresh list.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/AlertView.h"

namespace Platform::Sim {

// Keeps every alert shown; the test taps their buttons.
class SimAlertPresenter final : public AlertPresenter {
public:
    void Present(const std::shared_ptr<AlertView>& alert) override { shown_.push_back(alert); }

    const std::vector<std::shared_ptr<AlertView>>& Shown() const { return shown_; }
    std::vector<std::shared_ptr<AlertView>> Visible() const {
        std::vector<std::shared_ptr<AlertView>> visible;
        for (const auto& alert : shown_) {
            if (alert->IsVisible()) {
                visible.push_back(alert);
            }
        }
        return visible;
    }

private:
    std::vector<std::shared_ptr<AlertView>> shown_;
};

}  // namespace Platform::Sim
