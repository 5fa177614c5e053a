#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/GtkFramePainter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ViewPeer.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Platform {
class PreviewLayer;
class View;
}  // namespace Platform

namespace Platform::Desktop {

// The GTK side of one view: a box of exactly the view's frame that paints the background, the camera
// picture of a preview layer, a label's or button's text and the image, holds the view's own widget (a
// button's input, spinner, web view) first and the subviews' boxes above it.
class GtkViewPeer final : public ViewPeer {
public:
    using ChangeSink = std::function<void()>;

    // alive: expires with the renderer; after that the peer leaves the toolkit alone (process exit).
    GtkViewPeer(View& view, ChangeSink onChange, std::weak_ptr<void> alive);
    ~GtkViewPeer() override;
    GtkViewPeer(const GtkViewPeer&) = delete;
    GtkViewPeer& operator=(const GtkViewPeer&) = delete;

    void Changed(View& view) override;

    GtkWidget* Box() const { return box_; }
    // Copies the view's state to the widgets (not its subviews).
    void Apply(View& view);
    // The content widget, if the view has one, then the subview boxes at their origins, in that order.
    void PlaceChildren(const std::vector<std::pair<GtkWidget*, Point>>& subviewBoxes);

private:
    static int Draw(GtkWidget* widget, cairo_t* cr, void* self);
    void ApplyContent(View& view);
    void SetContent(GtkWidget* widget, bool owned);
    void LoadImage(const std::string& path);
    void MoveImageToDisplay();
    void WatchFrames(PreviewLayer& preview);
    void PaintFrame(cairo_t* cr) const;
    void PaintText(cairo_t* cr) const;

    ChangeSink onChange_;
    std::weak_ptr<void> alive_;
    std::weak_ptr<View> view_;
    GtkWidget* box_;
    GtkWidget* content_ = nullptr;
    Rect frame_;
    std::optional<Color> background_;
    // The size in device pixels the image was decoded at.
    std::pair<int, int> imagePixels_;
    std::string imagePath_;
    // Converted to the painter's pixel format once (converting on every paint cost a full-size copy
    // each time), then held by the display; its size in the surface's own units.
    cairo_surface_t* image_ = nullptr;
    std::pair<int, int> imageSize_;
    bool imageOnDisplay_ = false;
    // Set once the view is a preview layer whose frames this peer draws.
    std::unique_ptr<GtkFramePainter> frames_;
};

}  // namespace Platform::Desktop
