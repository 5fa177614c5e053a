/*
 * Plays sound files with GStreamer, one player for each opened sound. Open checks the file and
 * prepares the library, then builds the player; Play starts it. The end of the stream or an error
 * comes back as a bus message, which needs a turning GLib main loop, and leads to Ended. Ended
 * either rewinds for another pass or calls the finish callback.
 */
#include "platform/desktop/GstAudioService.h"

#include <gst/gst.h>

#include <filesystem>

#include "platform/core/Console.h"
#include "platform/core/Error.h"

namespace Platform::Desktop {
namespace {

class GstPlayback final : public AudioPlayback {
public:
    explicit GstPlayback(const std::string& path) {
        GError* error = nullptr;
        // The player takes a URI, not a path; this call also makes a relative path absolute.
        gchar* uri = gst_filename_to_uri(path.c_str(), &error);
        if (uri == nullptr) {
            g_clear_error(&error);
            throw Error("cannot name the sound file " + path);
        }
        player_ = gst_element_factory_make("playbin", nullptr);
        if (player_ == nullptr) {
            g_free(uri);
            throw Error("no sound player available");
        }
        g_object_set(player_, "uri", uri, nullptr);
        g_free(uri);
        // Video would open a window; sounds only.
        if (GstElement* fake = gst_element_factory_make("fakesink", nullptr)) {
            // The player takes over the new sink's floating reference, so there is nothing to
            // release here.
            g_object_set(player_, "video-sink", fake, nullptr);
        }
        GstBus* bus = gst_element_get_bus(player_);
        watch_ = gst_bus_add_watch(bus, &GstPlayback::OnMessage, this);
        gst_object_unref(bus);
    }
    ~GstPlayback() override {
        // The watch holds a raw pointer to this object, so it goes first. GStreamer then requires
        // the null state before the last reference is dropped.
        g_source_remove(watch_);
        gst_element_set_state(player_, GST_STATE_NULL);
        gst_object_unref(player_);
    }
    GstPlayback(const GstPlayback&) = delete;
    GstPlayback& operator=(const GstPlayback&) = delete;

    void Play(float volume, int loops, std::function<void()> onFinished) override {
        loopsLeft_ = loops;
        onFinished_ = std::move(onFinished);
        SetVolume(volume);
        // After a finished pass the player is still in the playing state, so setting that state
        // again would not restart it; the seek does.
        gst_element_seek_simple(player_, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
        if (gst_element_set_state(player_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            // No sound device: the sound is skipped quietly.
            Console::WriteLine("Sound not played: no sound output");
        }
    }
    void Stop() override {
        // Cleared first, so a stopped sound does not report that it finished.
        onFinished_ = nullptr;
        gst_element_set_state(player_, GST_STATE_NULL);
    }
    void SetVolume(float volume) override {
        g_object_set(player_, "volume", static_cast<gdouble>(volume), nullptr);
    }

private:
    // Runs on the main loop's GLib context.
    static gboolean OnMessage(GstBus* /*bus*/, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstPlayback*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_EOS:
                self->Ended();
                break;
            case GST_MESSAGE_ERROR:
                // A failing sound device ends the sound; nobody needs to hear about it.
                gst_element_set_state(self->player_, GST_STATE_NULL);
                self->Ended();
                break;
            default:
                break;
        }
        return G_SOURCE_CONTINUE;
    }

    // loopsLeft_ counts the passes after the first: 2 goes to 1, then 0, then the callback, which
    // makes three passes. A negative value is not counted down, so the sound repeats until it is
    // stopped.
    void Ended() {
        if (loopsLeft_ != 0) {
            if (loopsLeft_ > 0) {
                --loopsLeft_;
            }
            gst_element_seek_simple(player_, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
            return;
        }
        // Moved to a local and cleared before the call, so it runs at most once per Play and may
        // itself call Play with a new callback. A moved-from function has no specified state,
        // hence the explicit null.
        if (auto finished = std::move(onFinished_)) {
            onFinished_ = nullptr;
            finished();
        }
    }

    GstElement* player_ = nullptr;
    guint watch_ = 0;
    int loopsLeft_ = 0;
    std::function<void()> onFinished_;
};

}  // namespace

std::unique_ptr<AudioPlayback> GstAudioService::Open(const std::string& path,
                                                     const std::string& /*typeHint*/) {
    // Refuses a missing path or a folder at once; the player would report it only later, on the
    // bus.
    if (!std::filesystem::is_regular_file(path)) {
        throw Error("cannot open the sound file " + path);
    }
    // Initialises GStreamer on first use. The checking variant returns false on failure, where
    // gst_init would end the process.
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) {
        throw Error("no sound output");
    }
    return std::make_unique<GstPlayback>(path);
}

}  // namespace Platform::Desktop
