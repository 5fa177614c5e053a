#include "platform/desktop/GtkViewPeer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/desktop/GlibMainLoop.h"
#include "platform/desktop/GtkFocusKeeper.h"
#include "platform/desktop/GtkFrameBox.h"
#include "platform/desktop/GtkTextPainter.h"
#include "platform/media/PreviewLayer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/web/WebView.h"

namespace Platform::Desktop {
namespace {

int Pixels(double points) {
    return std::max(0, static_cast<int>(points + 0.5));
}

// The input side of a button: a window that takes the clicks over the button's frame and draws nothing,
// so the button's size is its frame's, whatever the theme pads a toolkit button with.
GtkWidget* NewButtonInput() {
    GtkWidget* input = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(input), FALSE);
    gtk_widget_add_events(input, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    return input;
}

// The theme draws its spinner from a vector icon: the first one drawn loads the icon library into the
// process, several megabytes on every launch. The toolkit's own drawn spinner costs nothing of that.
GtkWidget* NewSpinner() {
    GtkWidget* spinner = gtk_spinner_new();
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, "spinner { -gtk-icon-source: builtin; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(spinner), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);
    return spinner;
}

}  // namespace

GtkViewPeer::GtkViewPeer(View& view, ChangeSink onChange, std::weak_ptr<void> alive)
    : onChange_(std::move(onChange)),
      alive_(std::move(alive)),
      view_(std::static_pointer_cast<View>(view.weak_from_this().lock())),
      box_(GtkFrameBox::New()) {
    g_object_ref_sink(box_);
    g_signal_connect(box_, "draw", G_CALLBACK(&GtkViewPeer::Draw), this);
}

GtkViewPeer::~GtkViewPeer() {
    if (alive_.expired()) {
        // The toolkit side is gone with the renderer (the process is ending); nothing to undo.
        return;
    }
    g_signal_handlers_disconnect_by_data(box_, this);
    if (frames_) {
        // A view on its way out has taken its frame event with it already.
        if (auto* preview = dynamic_cast<PreviewLayer*>(view_.lock().get())) {
            preview->FrameChanged.Remove(this);
        }
    }
    SetContent(nullptr, false);
    // Subview boxes belong to their own peers; take them out so they outlive this box.
    GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
    for (GList* it = children; it != nullptr; it = it->next) {
        gtk_container_remove(GTK_CONTAINER(box_), GTK_WIDGET(it->data));
    }
    g_list_free(children);
    if (GtkWidget* parent = gtk_widget_get_parent(box_)) {
        gtk_container_remove(GTK_CONTAINER(parent), box_);
    }
    g_object_unref(box_);
    if (image_ != nullptr) {
        cairo_surface_destroy(image_);
    }
}

void GtkViewPeer::Changed(View& /*view*/) {
    if (onChange_) {
        onChange_();
    }
}

void GtkViewPeer::Apply(View& view) {
    frame_ = view.Frame();
    background_ = view.BackgroundColor();
    gtk_widget_set_size_request(box_, Pixels(frame_.width), Pixels(frame_.height));
    gtk_widget_set_opacity(box_, std::clamp(view.Alpha(), 0.0, 1.0));
    gtk_widget_set_visible(box_, !view.Hidden());
    ApplyContent(view);
    gtk_widget_queue_draw(box_);
}

void GtkViewPeer::ApplyContent(View& view) {
    if (auto* webView = dynamic_cast<WebView*>(&view)) {
        auto* widget = static_cast<GtkWidget*>(webView->Impl().NativeWidget());
        if (widget != content_) {
            SetContent(widget, false);
        }
    } else if (dynamic_cast<Button*>(&view) != nullptr) {
        if (content_ == nullptr) {
            GtkWidget* widget = NewButtonInput();
            g_signal_connect(
                widget, "button-release-event",
                G_CALLBACK(+[](GtkWidget* input, GdkEventButton* event, gpointer self) -> gboolean {
                    // A tap ends inside the button: a press dragged off it is no tap.
                    GtkAllocation area;
                    gtk_widget_get_allocation(input, &area);
                    if (event->button != GDK_BUTTON_PRIMARY || event->x < 0 || event->y < 0 ||
                        event->x >= area.width || event->y >= area.height) {
                        return FALSE;
                    }
                    const auto view = static_cast<GtkViewPeer*>(self)->view_.lock();
                    if (auto* tapped = dynamic_cast<Button*>(view.get())) {
                        GlibMainLoop::Guarded([tapped] { tapped->Tap(); });
                    }
                    return TRUE;
                }),
                this);
            SetContent(widget, true);
        }
    } else if (auto* spinner = dynamic_cast<ActivityIndicatorView*>(&view)) {
        if (content_ == nullptr) {
            SetContent(NewSpinner(), true);
        }
        if (spinner->IsAnimating()) {
            gtk_spinner_start(GTK_SPINNER(content_));
        } else {
            gtk_spinner_stop(GTK_SPINNER(content_));
        }
    } else if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
        LoadImage(imageView->GetImage() ? imageView->GetImage()->Path() : std::string());
    } else if (auto* preview = dynamic_cast<PreviewLayer*>(&view)) {
        WatchFrames(*preview);
    }
    if (content_ != nullptr) {
        gtk_widget_set_size_request(content_, Pixels(frame_.width), Pixels(frame_.height));
        gtk_widget_show(content_);
    }
}

void GtkViewPeer::SetContent(GtkWidget* widget, bool owned) {
    if (content_ != nullptr) {
        if (gtk_widget_get_parent(content_) == box_) {
            gtk_container_remove(GTK_CONTAINER(box_), content_);
        }
        g_object_unref(content_);
    }
    content_ = widget;
    // A widget another object owns (a web view's) may be destroyed before this peer lets go of it:
    // holding a reference keeps it a valid object until then.
    if (content_ != nullptr) {
        if (owned) {
            g_object_ref_sink(content_);
        } else {
            g_object_ref(content_);
        }
    }
}

// Decoded at the size the view shows it: a launch image made for a larger screen, scaled down on every
// paint, would cost a full-size copy in memory and in the display's shared memory each time.
void GtkViewPeer::LoadImage(const std::string& path) {
    const int scale = gtk_widget_get_scale_factor(box_);
    const std::pair<int, int> pixels{Pixels(frame_.width) * scale, Pixels(frame_.height) * scale};
    if (path == imagePath_ && pixels == imagePixels_) {
        return;
    }
    imagePath_ = path;
    imagePixels_ = pixels;
    if (image_ != nullptr) {
        cairo_surface_destroy(image_);
        image_ = nullptr;
    }
    if (path.empty()) {
        return;
    }
    GError* error = nullptr;
    GdkPixbuf* decoded =
        pixels.first > 0 && pixels.second > 0
            ? gdk_pixbuf_new_from_file_at_scale(path.c_str(), pixels.first, pixels.second, FALSE, &error)
            : gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (decoded != nullptr) {
        image_ = gdk_cairo_surface_create_from_pixbuf(decoded, 1, nullptr);
        imageSize_ = {gdk_pixbuf_get_width(decoded), gdk_pixbuf_get_height(decoded)};
        imageOnDisplay_ = false;
        g_object_unref(decoded);
    }
}

// The decoded image goes to the display once, before its first paint, and this process lets go of its
// own copy: each paint is then a copy within the display, where painting from this process sent the
// display the whole image again through shared memory, which kept a segment of the image's size.
void GtkViewPeer::MoveImageToDisplay() {
    GdkWindow* window = gtk_widget_get_window(box_);
    if (imageOnDisplay_ || image_ == nullptr || window == nullptr) {
        return;
    }
    const int scale = gdk_window_get_scale_factor(window);
    const std::pair<double, double> size{static_cast<double>(imageSize_.first) / scale,
                                         static_cast<double>(imageSize_.second) / scale};
    cairo_surface_t* copy = gdk_window_create_similar_surface(window, cairo_surface_get_content(image_),
                                                              static_cast<int>(std::ceil(size.first)),
                                                              static_cast<int>(std::ceil(size.second)));
    cairo_t* cr = cairo_create(copy);
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr, image_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image_);
    image_ = copy;
    imageSize_ = {static_cast<int>(std::ceil(size.first)), static_cast<int>(std::ceil(size.second))};
    imageOnDisplay_ = true;
}

void GtkViewPeer::WatchFrames(PreviewLayer& preview) {
    if (frames_) {
        return;
    }
    frames_ = std::make_unique<GtkFramePainter>();
    // A new frame only needs a paint of this box, not a pass over the view tree.
    preview.FrameChanged.Add(
        [this] {
            if (!alive_.expired()) {
                gtk_widget_queue_draw(box_);
            }
        },
        this);
}

void GtkViewPeer::PaintFrame(cairo_t* cr) const {
    const auto view = view_.lock();
    const auto* preview = dynamic_cast<const PreviewLayer*>(view.get());
    if (preview == nullptr) {
        return;
    }
    const auto frame = preview->LatestFrame();
    if (!frame) {
        return;
    }
    frames_->Paint(
        cr, frame,
        preview->VideoRect({static_cast<double>(frame->width), static_cast<double>(frame->height)}),
        frame_.GetSize());
}

void GtkViewPeer::PlaceChildren(const std::vector<std::pair<GtkWidget*, Point>>& subviewBoxes) {
    std::vector<GtkWidget*> desired;
    if (content_ != nullptr) {
        desired.push_back(content_);
    }
    for (const auto& [box, origin] : subviewBoxes) {
        desired.push_back(box);
    }

    // Children that left go first, so the ones that stay keep their place: a widget put again is
    // realised again, and loses the keyboard focus of a page inside it.
    std::vector<GtkWidget*> current;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
    for (GList* it = children; it != nullptr; it = it->next) {
        auto* child = GTK_WIDGET(it->data);
        if (std::find(desired.begin(), desired.end(), child) == desired.end()) {
            gtk_container_remove(GTK_CONTAINER(box_), child);
        } else {
            current.push_back(child);
        }
    }
    g_list_free(children);

    // GtkFixed paints its children in the order they were put, so from the first difference on the
    // children are put again in the view's order (the last subview on top).
    std::size_t same = 0;
    while (same < current.size() && same < desired.size() && current[same] == desired[same]) {
        ++same;
    }
    if (same < desired.size()) {
        const GtkFocusKeeper focus(box_);
        for (std::size_t i = same; i < current.size(); ++i) {
            gtk_container_remove(GTK_CONTAINER(box_), current[i]);
        }
        for (std::size_t i = same; i < desired.size(); ++i) {
            if (GtkWidget* parent = gtk_widget_get_parent(desired[i])) {
                gtk_container_remove(GTK_CONTAINER(parent), desired[i]);
            }
            gtk_fixed_put(GTK_FIXED(box_), desired[i], 0, 0);
        }
    }
    for (const auto& [box, origin] : subviewBoxes) {
        gtk_fixed_move(GTK_FIXED(box_), box, static_cast<int>(origin.x), static_cast<int>(origin.y));
    }
}

void GtkViewPeer::PaintText(cairo_t* cr) const {
    const auto view = view_.lock();
    if (const auto* label = dynamic_cast<const Label*>(view.get())) {
        GtkTextPainter::Paint(
            cr, {label->Text(), label->GetFont(), label->TextColor(), label->Alignment(), label->Lines()},
            frame_.GetSize());
    } else if (const auto* button = dynamic_cast<const Button*>(view.get())) {
        GtkTextPainter::Paint(
            cr, {button->Title(), button->GetFont(), button->TitleColor(), TextAlignment::Center},
            frame_.GetSize());
    }
}

int GtkViewPeer::Draw(GtkWidget* /*widget*/, cairo_t* cr, void* self) {
    auto& peer = *static_cast<GtkViewPeer*>(self);
    const double width = peer.frame_.width;
    const double height = peer.frame_.height;
    if (peer.background_ && peer.background_->alpha > 0) {
        const auto& c = *peer.background_;
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
    }
    if (peer.frames_) {
        peer.PaintFrame(cr);
    }
    peer.PaintText(cr);
    peer.MoveImageToDisplay();
    if (peer.image_ != nullptr && width > 0 && height > 0) {
        // Scaled to fill the view, as an image view does by default.
        cairo_save(cr);
        cairo_scale(cr, width / peer.imageSize_.first, height / peer.imageSize_.second);
        cairo_set_source_surface(cr, peer.image_, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return FALSE;
}

}  // namespace Platform::Desktop
