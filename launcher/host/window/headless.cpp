// The window system without a display: windows are records with their geometry, buffers are
// plain memory. The only events are the size changes that its own resizing makes, as a
// window system reports them after a resize.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/host/host_display.h"
#include "launcher/host/window/window_system.h"

namespace k7q::host {
namespace {

struct HeadlessWindowRecord {
    WindowId parent;
    int32_t x, y;
    uint32_t width, height;
    bool visible;
    std::string title;
    bool decorated;
};

// Methods that touch shared state take mutex_ themselves, while the private helpers expect the
// caller to hold it already. The mutex is not recursive, so a public method must not call another
// one that locks while it holds the lock.
class HeadlessWindows final : public WindowSystem {
public:
    const char* Name() const override { return "headless"; }
    bool HasDisplay() const override { return false; }
    void ScreenSize(int32_t* width, int32_t* height) override {
        *width = kHeadlessWidth;
        *height = kHeadlessHeight;
    }

    // Answers 0 when a parent is named but unknown; parent 0 makes a top-level window. The window
    // starts hidden until Show, and a null title is stored as an empty string.
    WindowId Create(const WindowSpec& spec) override {
        std::lock_guard lock(mutex_);
        if (spec.parent && !windows_.count(spec.parent)) return 0;
        // Ids count up from 1 and are not reused, so 0 stays free to mean no window and a stale id
        // cannot reach a newer window. The map's key order is therefore also creation order, which
        // Children relies on.
        WindowId id = next_++;
        windows_[id] = {spec.parent, spec.x, spec.y, spec.width, spec.height, false, spec.title ? spec.title : "",
                        spec.decorated};
        return id;
    }
    void Destroy(WindowId window) override {
        std::lock_guard lock(mutex_);
        DestroyLocked(window);
    }
    // The result is the earlier visibility, so false means either that the window was hidden or
    // that it is unknown.
    bool Show(WindowId window, bool show) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r) return false;
        bool was = r->visible;
        r->visible = show;
        return was;
    }
    bool SetTitle(WindowId window, const char* title) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r) return false;
        r->title = title ? title : "";
        return true;
    }
    bool ClientSize(WindowId window, uint32_t* width, uint32_t* height) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r) return false;
        *width = r->width;
        *height = r->height;
        return true;
    }
    // A zero side is refused and leaves the record as it was. Asking for the current size succeeds
    // without queuing an event.
    bool SetClientSize(WindowId window, uint32_t width, uint32_t height) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r || width == 0 || height == 0) return false;
        Resize(window, r, width, height);
        return true;
    }
    bool MoveResize(WindowId window, int32_t x, int32_t y, uint32_t width, uint32_t height) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r || width == 0 || height == 0) return false;
        // The position is stored here because Resize handles only the size and returns early when
        // that is unchanged. A pure move therefore takes effect but queues no event.
        r->x = x;
        r->y = y;
        Resize(window, r, width, height);
        return true;
    }
    bool Position(WindowId window, int32_t* x, int32_t* y) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r) return false;
        *x = r->x;
        *y = r->y;
        return true;
    }
    bool Move(WindowId window, int32_t x, int32_t y) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r) return false;
        r->x = x;
        r->y = y;
        return true;
    }
    // Nothing is recorded and no kMinimized event follows; the answer only tells whether the
    // window exists.
    bool Minimize(WindowId window) override {
        std::lock_guard lock(mutex_);
        return Find(window) != nullptr;
    }
    size_t Children(WindowId window, WindowId* out, size_t max) override {
        std::lock_guard lock(mutex_);
        std::vector<WindowId> children;
        // Walking the map by ascending id gives the children oldest first. Top-level windows carry
        // parent 0, so without the test for 0 a query for no window would list them all.
        for (const auto& [id, r] : windows_)
            if (r.parent == window && window != 0) children.push_back(id);
        return WindowListCopy(children.data(), children.size(), out, max);
    }
    bool SetDecorated(WindowId window, bool decorated) override {
        std::lock_guard lock(mutex_);
        HeadlessWindowRecord* r = Find(window);
        if (!r) return false;
        bool was = r->decorated;
        r->decorated = decorated;
        return was;
    }
    bool Activate(WindowId window) override {
        std::lock_guard lock(mutex_);
        return Find(window) != nullptr;
    }

    // The one mode of the headless screen.
    int ScreenModes(ScreenMode* out, int max) override {
        // Both refresh fields are 0, so no rate can be worked out from this mode; a caller must
        // check frameTotal before dividing. The count is 1 even when max leaves no room to write.
        if (max > 0) out[0] = {kHeadlessWidth, kHeadlessHeight, 0, 0};
        return 1;
    }

    // Shapes are numbered handles; no file can be shown here.
    CursorId CursorOfShape(PointerShape shape) override { return static_cast<CursorId>(shape) + 1; }
    CursorId CursorFromFile(const char*) override { return 0; }
    void CursorDestroy(CursorId) override {}
    bool SetCursor(WindowId window, CursorId) override {
        std::lock_guard lock(mutex_);
        return Find(window) != nullptr;
    }

    bool BufferCreate(WindowId window, uint32_t width, uint32_t height, PresentBuffer* out) override {
        // Sides of at most 16384 keep the pitch within int32_t: 16384 * 4 is 65536 bytes.
        if (!PresentBufferSizeValid(width, height)) return false;
        {
            // The lock covers only the lookup, so the allocation does not hold up other threads.
            // The buffer keeps no link to the window and must be given back through BufferRelease
            // even if the window goes first.
            std::lock_guard lock(mutex_);
            if (!Find(window)) return false;
        }
        // Zeroed memory, so a new buffer starts black. Rows are packed at 4 bytes a pixel without
        // padding: a width of 640 gives a pitch of 2560.
        void* pixels = std::calloc(size_t{width} * height, 4);
        if (!pixels) return false;
        *out = {width, height, static_cast<int32_t>(width * 4), 32, 0xFF0000, 0xFF00, 0xFF, pixels, nullptr};
        return true;
    }
    // Clearing the struct nulls pixels, so releasing the same struct twice frees nothing the
    // second time.
    void BufferRelease(PresentBuffer* buffer) override {
        std::free(buffer->pixels);
        *buffer = {};
    }
    // No pixels are copied; success means that the window exists and the buffer has memory.
    bool BufferPresent(WindowId window, const PresentBuffer& buffer) override {
        std::lock_guard lock(mutex_);
        return Find(window) && buffer.pixels;
    }

    void SetEventSink(WindowEventSink sink, void* user) override {
        std::lock_guard lock(mutex_);
        sink_ = sink;
        sinkUser_ = user;
    }
    // Resize calls the wake function with mutex_ held, so it must only signal the pumping thread.
    // Calling back into this object from it would deadlock.
    void SetWake(void (*wake)(void*), void* user) override {
        std::lock_guard lock(mutex_);
        wake_ = wake;
        wakeUser_ = user;
    }
    // Takes the queue and the sink under the lock, then delivers without it, so the sink may call
    // any method here. Events that the sink's own calls cause land in the fresh pending_ and wait
    // for the next Pump. With no sink set, the events taken are dropped.
    void Pump() override {
        std::vector<WindowEvent> events;
        WindowEventSink sink;
        void* user;
        {
            std::lock_guard lock(mutex_);
            events.swap(pending_);
            sink = sink_;
            user = sinkUser_;
        }
        if (sink)
            for (const WindowEvent& e : events) sink(e, user);
    }
    void* NativeDisplay() override { return nullptr; }
    uintptr_t NativeWindow(WindowId) override { return 0; }

private:
    // Needs mutex_ held and r to be the record of window. An unchanged size returns before
    // queuing, so a sink that answers a size event by setting that same size does not cause events
    // without end.
    void Resize(WindowId window, HeadlessWindowRecord* r, uint32_t width, uint32_t height) {
        if (r->width == width && r->height == height) return;
        r->width = width;
        r->height = height;
        WindowEvent e{};
        e.kind = WindowEventKind::kSize;
        e.window = window;
        e.width = width;
        e.height = height;
        pending_.push_back(e);
        if (wake_) wake_(wakeUser_);
    }

    // Needs mutex_ held. The pointer stays good while its entry is in the map, since adding other
    // windows does not move map nodes, but it must not be used after the lock is released.
    HeadlessWindowRecord* Find(WindowId window) {
        auto it = windows_.find(window);
        return it == windows_.end() ? nullptr : &it->second;
    }
    void DestroyLocked(WindowId window) {
        for (auto it = windows_.begin(); it != windows_.end();) {
            auto next = std::next(it);
            if (it->second.parent == window) DestroyLocked(it->first);
            it = next;
        }
        windows_.erase(window);
    }

    std::mutex mutex_;
    std::map<WindowId, HeadlessWindowRecord> windows_;
    WindowId next_ = 1;
    std::vector<WindowEvent> pending_;
    WindowEventSink sink_ = nullptr;
    void* sinkUser_ = nullptr;
    void (*wake_)(void*) = nullptr;
    void* wakeUser_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowSystem> WindowSystemOpenHeadless() { return std::make_unique<HeadlessWindows>(); }

}  // namespace k7q::host
