// The X window system's presentation buffers: an XImage in shared memory when the server
// offers MIT-SHM, else a plain XImage.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "launcher/host/window/x11_windows.h"

namespace k7q::host {

// Hangs on PresentBuffer's native pointer from BufferCreate until BufferRelease.
struct X11ImageRecord {
    XImage* image;
    // The image made by XShmCreateImage keeps a pointer to this, so the record must stay at one
    // address while the image lives.
    XShmSegmentInfo shm;
    bool shared;
};

// The caller owns the result and gives it back through BufferRelease. A window unknown to windows_
// is refused.
bool X11Windows::BufferCreate(WindowId window, uint32_t width, uint32_t height, PresentBuffer* out) {
    if (!PresentBufferSizeValid(width, height)) return false;
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return false;
    auto* record = new X11ImageRecord{};
    // A failed CreateShared has cleaned up after itself, so the plain image can start from the
    // same record.
    if (!(shm_ && CreateShared(record, width, height)) && !CreatePlain(record, width, height)) {
        delete record;
        return false;
    }
    XImage* image = record->image;
    *out = {width,
            height,
            image->bytes_per_line,
            static_cast<uint32_t>(image->bits_per_pixel),
            static_cast<uint32_t>(image->red_mask),
            static_cast<uint32_t>(image->green_mask),
            static_cast<uint32_t>(image->blue_mask),
            image->data,
            record};
    return true;
}

// Clearing the buffer at the end makes a second release do nothing, as native is then null.
void X11Windows::BufferRelease(PresentBuffer* buffer) {
    auto* record = static_cast<X11ImageRecord*>(buffer->native);
    if (record) {
        std::lock_guard lock(mutex_);
        if (record->shared) {
            x_.XShmDetach(display_, &record->shm);
            // The server lets go of the segment before this side unmaps it.
            x_.XSync(display_, False);
            shmdt(record->shm.shmaddr);
            // The address is no longer mapped after shmdt, so the image must not carry it into its
            // destruction.
            record->image->data = nullptr;
        }
        record->image->f.destroy_image(record->image);  // frees a plain image's pixels
        delete record;
    }
    *buffer = {};
}

bool X11Windows::BufferPresent(WindowId window, const PresentBuffer& buffer) {
    auto* record = static_cast<X11ImageRecord*>(buffer.native);
    if (!record) return false;
    std::lock_guard lock(mutex_);
    // A buffer may outlive its window; presenting it then fails here instead of drawing to a dead
    // id.
    if (!windows_.count(window)) return false;
    Window w = static_cast<Window>(window);
    if (record->shared) {
        // The last argument asks for no completion event; the XSync below does the waiting.
        x_.XShmPutImage(display_, w, gc_, record->image, 0, 0, 0, 0, buffer.width, buffer.height, False);
        x_.XSync(display_, False);  // the server has read the segment before it is drawn again
    } else {
        x_.XPutImage(display_, w, gc_, record->image, 0, 0, 0, 0, buffer.width, buffer.height);
        x_.XSync(display_, False);
    }
    // XSync may have moved events from the connection into Xlib's queue, where polling the
    // connection does not show them.
    WakeIfQueued();
    return true;
}

// Sets image and shared only on success; each failure path frees what was made so far.
bool X11Windows::CreateShared(X11ImageRecord* record, uint32_t width, uint32_t height) {
    XImage* image = x_.XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                       &record->shm, width, height);
    if (!image) return false;
    // Uses the image's own row length, which includes any padding, rather than width times pixel
    // size.
    size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    record->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (record->shm.shmid < 0) {
        image->f.destroy_image(image);
        return false;
    }
    record->shm.shmaddr = image->data = static_cast<char*>(shmat(record->shm.shmid, nullptr, 0));
    record->shm.readOnly = False;
    // shmat reports failure as -1, not as null.
    bool attached = image->data != reinterpret_cast<char*>(-1);
    if (attached) {
        // A server that cannot reach the segment answers with an error that arrives later. XSync
        // waits for it, so lastError_ is cleared before the request and read after the round trip.
        lastError_ = 0;
        attached = x_.XShmAttach(display_, &record->shm) && (x_.XSync(display_, False), lastError_ == 0);
    }
    shmctl(record->shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    if (!attached) {
        // Two failures meet here: with no mapping there is nothing to detach, while a refused
        // attach leaves one to undo.
        if (image->data != reinterpret_cast<char*>(-1)) shmdt(image->data);
        image->data = nullptr;
        image->f.destroy_image(image);
        return false;
    }
    std::memset(image->data, 0, bytes);
    record->image = image;
    record->shared = true;
    return true;
}

// The pixels come from calloc because destroying the image releases them with free. An 800 by 600
// buffer takes 1,920,000 bytes.
bool X11Windows::CreatePlain(X11ImageRecord* record, uint32_t width, uint32_t height) {
    // Room for 32-bit pixels whatever the depth's pixel size turns out to be.
    auto* data = static_cast<char*>(std::calloc(size_t{width} * height, 4));
    if (!data) return false;
    // Rows are padded to 32 bits, and the final 0 lets Xlib work out the row length itself.
    XImage* image =
        x_.XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data, width, height, 32, 0);
    // Until the image exists nothing else owns the pixels, so they are freed here.
    if (!image) {
        std::free(data);
        return false;
    }
    record->image = image;
    record->shared = false;
    return true;
}
}  // namespace k7q::host
