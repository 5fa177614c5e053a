#include "platform/desktop/GstCameraService.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/desktop/GstCameraSources.h"

namespace Platform::Desktop {
namespace {

constexpr const char* kCameraNode = "/dev/video0";
constexpr const char* kFilePipeline =
    "filesrc name=src ! decodebin ! videoconvert ! video/x-raw,format=GRAY8 ! appsink name=sink sync=false "
    "max-buffers=1 drop=true";
constexpr const char* kCameraPipeline =
    "v4l2src name=src ! videoconvert ! video/x-raw,format=GRAY8 ! appsink name=sink sync=false max-buffers=1 "
    "drop=true";
constexpr GstClockTime kPullTimeout = 100 * GST_MSECOND;
// How long a source may take to start playing before it counts as failed.
constexpr GstClockTime kStartTimeout = 10 * GST_SECOND;
// A still picture is shown again this often, like a camera looking at it.
constexpr auto kStillInterval = std::chrono::milliseconds(150);

void InitializeGstreamer() {
    static std::once_flag once;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            const std::string message = error != nullptr ? error->message : "unknown error";
            g_clear_error(&error);
            throw Error("GStreamer cannot start: " + message);
        }
    });
}

VideoFrame ToFrame(GstSample* sample) {
    VideoFrame frame;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        return frame;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return frame;
    }
    frame.width = GST_VIDEO_INFO_WIDTH(&info);
    frame.height = GST_VIDEO_INFO_HEIGHT(&info);
    const auto stride = static_cast<std::size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    const auto width = static_cast<std::size_t>(frame.width);
    frame.luma.resize(width * static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height && stride * static_cast<std::size_t>(y) + width <= map.size; ++y) {
        std::copy_n(map.data + stride * static_cast<std::size_t>(y), width,
                    frame.luma.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(y)));
    }
    gst_buffer_unmap(buffer, &map);
    return frame;
}

// One pipeline from source to frames. The source's location is a property, never pipeline text.
// Construction returns once the pipeline plays, and throws when it cannot (no such device, a busy
// camera, a file that is no picture), so a failed start is reported to whoever started it.
class Pipeline {
public:
    Pipeline(const char* description, const char* property, const std::string& value) {
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description, &error);
        if (pipeline_ == nullptr) {
            const std::string message = error != nullptr ? error->message : "unknown error";
            g_clear_error(&error);
            throw Error("camera pipeline: " + message);
        }
        g_clear_error(&error);
        GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
        g_object_set(source, property, value.c_str(), nullptr);
        gst_object_unref(source);
        sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
            gst_element_get_state(pipeline_, nullptr, nullptr, kStartTimeout) == GST_STATE_CHANGE_FAILURE) {
            const auto reason = BusError();
            Release();
            throw Error("the camera source cannot play: " + value + (reason.empty() ? "" : ": " + reason));
        }
    }
    ~Pipeline() { Release(); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Null on timeout; ended() tells the stream is over.
    GstSample* Pull() { return gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), kPullTimeout); }
    bool Ended() const { return gst_app_sink_is_eos(GST_APP_SINK(sink_)) != FALSE || Failed(); }

private:
    void Release() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(sink_);
        gst_object_unref(pipeline_);
    }

    // The first error the pipeline reported, if any.
    std::string BusError() const {
        GstBus* bus = gst_element_get_bus(pipeline_);
        GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (message == nullptr) {
            return {};
        }
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string text = error != nullptr ? error->message : "";
        g_clear_error(&error);
        gst_message_unref(message);
        return text;
    }

    bool Failed() const {
        GstState state = GST_STATE_NULL;
        return gst_element_get_state(pipeline_, &state, nullptr, 0) == GST_STATE_CHANGE_FAILURE;
    }

    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
};

class GstFrameStream final : public FrameStream {
public:
    // The first source starts here, so a source that cannot play fails the start.
    GstFrameStream(std::vector<std::string> files, CameraService::FrameHandler onFrame)
        : files_(std::move(files)),
          onFrame_(std::move(onFrame)),
          first_(Open(files_.empty() ? "" : files_[0])) {
        thread_ = std::thread([this] { Run(); });
    }
    ~GstFrameStream() override {
        stop_ = true;
        thread_.join();
    }

private:
    std::unique_ptr<Pipeline> Open(const std::string& file) const {
        return file.empty() ? std::make_unique<Pipeline>(kCameraPipeline, "device", kCameraNode)
                            : std::make_unique<Pipeline>(kFilePipeline, "location", file);
    }

    void Run() {
        try {
            if (files_.empty()) {
                Play(std::move(first_), kCameraNode, false);
                return;
            }
            while (!stop_) {
                for (const auto& file : files_) {
                    Play(first_ ? std::move(first_) : Open(file), file, true);
                    if (stop_) {
                        return;
                    }
                }
            }
        } catch (const std::exception& e) {
            Console::WriteLine(std::string("Camera stopped: ") + e.what());
        }
    }

    // Sends the source's frames; a still picture is held for a moment as a camera would see it.
    void Play(std::unique_ptr<Pipeline> pipeline, const std::string& value, bool file) {
        bool any = false;
        while (!stop_) {
            if (GstSample* sample = pipeline->Pull()) {
                const auto frame = ToFrame(sample);
                gst_sample_unref(sample);
                any = true;
                onFrame_(frame);
                continue;
            }
            if (pipeline->Ended()) {
                break;
            }
        }
        if (file && !any) {
            Console::WriteLine("No picture in " + value);
        }
        const auto until = std::chrono::steady_clock::now() + kStillInterval;
        while (file && !stop_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::vector<std::string> files_;
    CameraService::FrameHandler onFrame_;
    std::unique_ptr<Pipeline> first_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

}  // namespace

GstCameraService::GstCameraService(std::vector<std::string> filePaths) : filePaths_(std::move(filePaths)) {
    if (filePaths_.empty()) {
        filePaths_ = PathsFromEnvironment();
    }
}

std::vector<std::string> GstCameraService::PathsFromEnvironment() {
    return GstCameraSources::FromEnvironment();
}

std::shared_ptr<CaptureDevice> GstCameraService::DefaultVideoDevice() {
    if (!filePaths_.empty()) {
        std::string source;
        for (const auto& path : filePaths_) {
            source += (source.empty() ? "" : ":") + path;
        }
        return std::make_shared<CaptureDevice>(source, CaptureDeviceCapabilities{});
    }
    std::error_code error;
    if (std::filesystem::exists(kCameraNode, error)) {
        return std::make_shared<CaptureDevice>(kCameraNode, CaptureDeviceCapabilities{});
    }
    return nullptr;
}

std::unique_ptr<FrameStream> GstCameraService::StartFrames(CaptureDevice& /*device*/, FrameHandler onFrame) {
    InitializeGstreamer();
    if (const auto missing = GstCameraSources::FirstMissing(filePaths_); !missing.empty()) {
        throw Error("camera picture not found: " + missing);
    }
    return std::make_unique<GstFrameStream>(filePaths_, std::move(onFrame));
}

}  // namespace Platform::Desktop
