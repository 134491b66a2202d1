// Frame lateness of the frame sink's 1 ms poll against an appsink that syncs on the clock:
// 120 frames at 60 per second through each, the lateness of every frame (the running time
// when it is handed on minus its own), median and worst, in one run each.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "bench/ratio_reporter.h"
#include "launcher/media/video/mf_stream_sink.h"

namespace {

// The count is repeated as num-buffers in kSource and the two must agree: a shorter stream would
// end both loops early on a null sample.
constexpr int kFrames = 120;
// The trailing space lets Pipeline append appsink properties. The size and format also set the 64
// x 48 x 4 bytes of StampedFrame and the media type in BM_SinkPoll.
constexpr const char* kSource =
    "videotestsrc num-buffers=120 ! video/x-raw,format=BGRx,width=64,height=48,framerate=60/1 ! appsink name=s ";

struct Lateness {
    std::mutex lock;
    std::vector<double> us;
    // Takes signed nanoseconds, so a frame handed on before its time counts as negative; 1500 ns
    // is stored as 1.5 us.
    void Add(int64_t ns) {
        std::lock_guard<std::mutex> g(lock);
        us.push_back(static_cast<double>(ns) / 1000.0);
    }
};

// Running time is the clock's time less the pipeline's base time, the scale FrameRunningNs uses
// too; it is 0 while the pipeline has no clock.
int64_t RunningNs(GstElement* pipeline) {
    GstClock* clock = gst_element_get_clock(pipeline);
    if (!clock) return 0;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return static_cast<int64_t>(now - gst_element_get_base_time(pipeline));
}

// The segment maps the buffer's timestamp to running time, so the result can be subtracted from
// RunningNs.
int64_t FrameRunningNs(GstSample* sample) {
    GstBuffer* b = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    return static_cast<int64_t>(gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(b)));
}

// With sync=true the appsink holds each frame until its time; with sync=false it hands frames on
// at once and keeps at most three waiting. The caller unrefs both the pipeline and *sink.
GstElement* Pipeline(bool sync, GstElement** sink) {
    std::string description = std::string(kSource) + (sync ? "sync=true" : "sync=false max-buffers=3");
    GstElement* p = gst_parse_launch(description.c_str(), nullptr);
    *sink = gst_bin_get_by_name(GST_BIN(p), "s");
    return p;
}

// Works on a copy, so sorting leaves the caller's list in arrival order. For 120 frames the median
// is element 60, the upper of the two middle values.
void Report(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) {
        state.SkipWithError("no frames");
        return;
    }
    std::sort(us.begin(), us.end());
    state.counters["frames"] = static_cast<double>(us.size());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["worst_us"] = us.back();
}

// A frame whose bytes, when the sink reads them to present, note how late that is.
class StampedFrame final : public k7q::host::VideoFrameBuffer {
public:
    StampedFrame(GstElement* pipeline, int64_t timeNs, Lateness* out) : pipeline_(pipeline), time_(timeNs), out_(out) {}
    const uint8_t* Data() const override {
        // The exchange lets the first read alone record a lateness, however often or from
        // whichever thread the bytes are read.
        if (!stamped_.exchange(true)) out_->Add(RunningNs(pipeline_) - time_);
        return bytes_.data();
    }
    size_t Size() const override { return bytes_.size(); }

private:
    GstElement* pipeline_;
    int64_t time_;
    Lateness* out_;
    mutable std::atomic<bool> stamped_{false};
    // The frame carries its own 12288 zero bytes, not the sample's pixels, so the GstSample can be
    // released once its time is read.
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(64 * 48 * 4);
};

class RunningClock final : public k7q::PresentationClock {
public:
    explicit RunningClock(GstElement* p) : pipeline_(p) {}
    // Gives the running time in units of 100 ns, the same as sample.time below: 50,000,000 ns
    // becomes 500,000.
    bool GetTime(int64_t* hns) override {
        *hns = RunningNs(pipeline_) / 100;
        return true;
    }

private:
    GstElement* pipeline_;
};

void BM_AppsinkSync(benchmark::State& state) {
    for (auto _ : state) {
        GstElement* sink = nullptr;
        GstElement* p = Pipeline(true, &sink);
        Lateness late;
        gst_element_set_state(p, GST_STATE_PLAYING);
        for (int i = 0; i < kFrames; ++i) {
            // Null means the stream ended or two seconds passed without a frame; the frames
            // gathered until then are still reported.
            GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 2 * GST_SECOND);
            if (!s) break;
            late.Add(RunningNs(p) - FrameRunningNs(s));
            gst_sample_unref(s);
        }
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(p);
        Report(state, late.us);
    }
}

void BM_SinkPoll(benchmark::State& state) {
    for (auto _ : state) {
        GstElement* sink = nullptr;
        GstElement* p = Pipeline(false, &sink);
        Lateness late;
        // The clock and the lateness list are declared before the sink, so they are destroyed
        // after it.
        RunningClock clock(p);
        k7q::k7qMFStreamSink frames;
        k7q::VideoMediaType type;
        type.major = k7q::MediaMajor::kVideo;
        type.width = 64;
        type.height = 48;
        frames.SetCurrentMediaType(&type);
        frames.SetPresentationClock(&clock);
        gst_element_set_state(p, GST_STATE_PLAYING);
        frames.OnClockStart();
        int fed = 0;
        while (fed < kFrames) {
            k7q::SinkEvent e;
            if (frames.TakeEvent(&e, 2000) != k7q::kSinkOk) break;
            // The sink sets the pace: a frame is pulled only for a sample request, and other
            // events do not count towards kFrames.
            if (e.type != k7q::kSinkRequestSample) continue;
            GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 2 * GST_SECOND);
            if (!s) break;
            k7q::VideoSample sample;
            sample.time = FrameRunningNs(s) / 100;
            sample.buffers.push_back(std::make_shared<StampedFrame>(p, FrameRunningNs(s), &late));
            gst_sample_unref(s);
            frames.ProcessSample(&sample);
            ++fed;
        }
        // The last frame is presented on its time.
        for (int i = 0; i < 200 && frames.QueuedFrames() + frames.QueuedSamples() > 0; ++i)
            g_usleep(1000);
        g_usleep(50000);
        // The sink is shut down before Report copies late.us, which it reads without the lock.
        frames.Shutdown();
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(p);
        Report(state, late.us);
    }
}

// One iteration is a whole run of 120 frames, and Report would overwrite its counters on a second.
// These settings also give the name suffix that main looks up.
BENCHMARK(BM_AppsinkSync)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SinkPoll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

class LatenessReporter : public RatioReporter {
public:
    std::map<std::string, std::pair<double, double>> lateness;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A run without both counters, such as one ended by "no frames", gets no entry, and
            // main then leaves out the comparison.
            auto m = run.counters.find("median_us"), w = run.counters.find("worst_us");
            if (m != run.counters.end() && w != run.counters.end())
                lateness[run.benchmark_name()] = {m->second.value, w->second.value};
        }
        RatioReporter::ReportRuns(runs);
    }
};

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    LatenessReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* sink = "BM_SinkPoll/iterations:1/real_time";
    const char* reference = "BM_AppsinkSync/iterations:1/real_time";
    if (reporter.lateness.count(sink) && reporter.lateness.count(reference)) {
        const auto [sm, sw] = reporter.lateness.at(sink);
        const auto [rm, rw] = reporter.lateness.at(reference);
        std::printf("frame lateness median %.0f us (appsink %.0f us), worst %.0f us (appsink %.0f us)\n", sm, rm, sw, rw);
        // A reference of zero or less gives 0.00 instead of a division; 600 us against 150 us
        // gives 4.00.
        std::printf("ratio of medians %.2f, of worsts %.2f\n", rm > 0 ? sm / rm : 0.0, rw > 0 ? sw / rw : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
