#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/ui/Color.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ViewPeer.h"

namespace Platform {

// A rectangle in the view tree. Views hold their state; a rendering backend mirrors it through a peer.
class View : public Object {
public:
    static constexpr int kAutoresizeNone = 0;
    static constexpr int kAutoresizeLeftMargin = 1;
    static constexpr int kAutoresizeWidth = 2;
    static constexpr int kAutoresizeRightMargin = 4;
    static constexpr int kAutoresizeTopMargin = 8;
    static constexpr int kAutoresizeHeight = 16;
    static constexpr int kAutoresizeBottomMargin = 32;

    View() = default;
    explicit View(Rect frame) : frame_(frame) {}

    const Rect& Frame() const { return frame_; }
    void SetFrame(const Rect& frame);
    Rect Bounds() const { return frame_.Bounds(); }

    double Alpha() const { return alpha_; }
    void SetAlpha(double alpha);
    bool Hidden() const { return hidden_; }
    void SetHidden(bool hidden);
    const std::optional<Color>& BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(std::optional<Color> color);
    // Which of its margins and sizes follow a change of its superview's size (the Autoresize* bits).
    int AutoresizingMask() const { return autoresizingMask_; }
    void SetAutoresizingMask(int mask) { autoresizingMask_ = mask; }
    bool UserInteractionEnabled() const { return userInteractionEnabled_; }
    void SetUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    void AddSubview(const std::shared_ptr<View>& view);
    void RemoveFromSuperview();
    void BringSubviewToFront(const std::shared_ptr<View>& view);
    // Adds the view behind all current subviews.
    void InsertSubviewAtBack(const std::shared_ptr<View>& view);
    const std::vector<std::shared_ptr<View>>& Subviews() const { return subviews_; }
    View* Superview() const { return superview_; }
    bool IsDescendantOf(const View& other) const;

    void SetPeer(std::shared_ptr<ViewPeer> peer) { peer_ = std::move(peer); }
    const std::shared_ptr<ViewPeer>& Peer() const { return peer_; }

    // Applies the changes at once and completes after the duration on the main loop's clock.
    static void Animate(double durationSeconds, const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);

    // The view's own layout of its subviews; the platform calls it, LayoutIfNeeded runs it here and
    // in every subview, parents first.
    virtual void LayoutSubviews() {}
    void LayoutIfNeeded();

    virtual ~View();

protected:
    void NotifyChanged();

private:
    // Moves and sizes the subviews by their masks after this view went from the old size to its own.
    void AutoresizeSubviews(Size old);

    Rect frame_;
    double alpha_ = 1;
    bool hidden_ = false;
    std::optional<Color> backgroundColor_;
    int autoresizingMask_ = 0;
    bool userInteractionEnabled_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    View* superview_ = nullptr;
    std::shared_ptr<ViewPeer> peer_;
};

}  // namespace Platform
