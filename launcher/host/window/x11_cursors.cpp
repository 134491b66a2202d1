// The X window system's cursors: the font's shapes and cursor files through libXcursor.
#include <X11/cursorfont.h>

#include <vector>

#include "launcher/host/window/x11_windows.h"

namespace k7q::host {

// Each shape's cursor is made at first use and cached in shapes_, which the destructor frees. A
// failed creation leaves 0 in the slot, so the next call tries again.
CursorId X11Windows::CursorOfShape(PointerShape shape) {
    // The order must match PointerShape. kInvisible, at index 9, lies past these nine entries and
    // is handled before the table is read.
    static constexpr unsigned kFontShapes[] = {XC_left_ptr,         XC_crosshair,         XC_hand2,
                                               XC_question_arrow,   XC_bottom_left_corner, XC_sb_v_double_arrow,
                                               XC_bottom_right_corner, XC_sb_h_double_arrow, XC_watch};
    const auto index = static_cast<size_t>(shape);
    if (index >= shapes_.size()) return 0;
    std::lock_guard lock(mutex_);
    Cursor& c = shapes_[index];
    if (c) return c;
    if (shape == PointerShape::kInvisible) {
        // A one-pixel cursor whose mask shows nothing.
        static const char kEmpty[1] = {0};
        Pixmap blank = x_.XCreateBitmapFromData(display_, root_, kEmpty, 1, 1);
        if (!blank) return 0;
        XColor black{};
        // The one blank bitmap serves as both source and mask. The server's cursor does not depend
        // on it afterwards, so it can be freed at once.
        c = x_.XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
        x_.XFreePixmap(display_, blank);
    } else {
        c = x_.XCreateFontCursor(display_, kFontShapes[index]);
    }
    x_.XFlush(display_);
    return c;
}

CursorId X11Windows::CursorFromFile(const char* path) {
    if (!path || !x_.hasXcursor) return 0;
    std::vector<uint8_t> bytes;
    std::vector<CursorFrame> frames;
    // Reading and decoding happen before the lock, so slow files do not block other window calls.
    // A Windows file that fails to decode gives 0; anything else is left to Xcursor's own loader.
    const bool windows = CursorFileRead(path, &bytes) && CursorFileIsWindows(bytes.data(), bytes.size());
    if (windows && !CursorFileDecode(bytes.data(), bytes.size(), &frames)) return 0;
    std::lock_guard lock(mutex_);
    Cursor c = windows ? CursorOfFrames(frames) : x_.XcursorFilenameLoadCursor(display_, path);
    if (c) fileCursors_.insert(c);
    return c;
}

// Xcursor takes premultiplied ARGB; an animated cursor is one image per step.
Cursor X11Windows::CursorOfFrames(const std::vector<CursorFrame>& frames) {
    XcursorImages* images = x_.XcursorImagesCreate(static_cast<int>(frames.size()));
    if (!images) return 0;
    for (const CursorFrame& f : frames) {
        XcursorImage* image = x_.XcursorImageCreate(static_cast<int>(f.width), static_cast<int>(f.height));
        if (!image) break;
        image->xhot = f.hotX;
        image->yhot = f.hotY;
        image->delay = f.delayMs;
        for (size_t i = 0; i < f.argb.size(); ++i) {
            const uint32_t p = f.argb[i], a = p >> 24;
            // Adding 127 rounds to the nearest value: channel 200 at alpha 128 gives (25600 + 127)
            // / 255 = 100.
            auto scale = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
            image->pixels[i] = a << 24 | scale(16) | scale(8) | scale(0);
        }
        // nimage counts the images attached so far, which is also what XcursorImagesDestroy frees.
        images->images[images->nimage++] = image;
    }
    // If an image could not be made, the counts differ and no cursor is loaded, rather than an
    // animation with steps missing.
    Cursor c = images->nimage == static_cast<int>(frames.size()) ? x_.XcursorImagesLoadCursor(display_, images) : 0;
    x_.XcursorImagesDestroy(images);
    return c;
}

void X11Windows::CursorDestroy(CursorId cursor) {
    std::lock_guard lock(mutex_);
    // Only handles from CursorFromFile are in this set, so 0, shared shapes and cursors already
    // destroyed are ignored.
    if (!fileCursors_.erase(cursor)) return;
    x_.XFreeCursor(display_, static_cast<Cursor>(cursor));
    x_.XFlush(display_);
}

bool X11Windows::SetCursor(WindowId window, CursorId cursor) {
    std::lock_guard lock(mutex_);
    if (!windows_.count(window)) return false;
    if (cursor)
        x_.XDefineCursor(display_, static_cast<Window>(window), static_cast<Cursor>(cursor));
    else
        x_.XUndefineCursor(display_, static_cast<Window>(window));
    // Xlib buffers requests and no reply is awaited here, so without the flush the change could
    // show late.
    x_.XFlush(display_);
    return true;
}
}  // namespace k7q::host
