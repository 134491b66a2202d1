// The virtual screen: a logical resolution rotated and letterboxed onto the surface, the
// pointer mapping handed to the pointer device, and the entries that map viewport, scissor
// and clear onto it.
#include "api/k7q_pointer.h"
#include "api/k7q_surface.h"
#include "engine/gx/gl/gl_state.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu {

using gl::Layer;

namespace gl {

// Decides whether scissor boxes must be kept off the bars; with both insets 0 the answer is false
// whatever the sizes are.
bool Letterboxed() {
    const VirtualScreen& v = Layer().screen;
    // The axes cross: the X inset against the heights, the Y inset against the widths.
    return (v.insetX != 0 && v.surfaceHeight - 2 * v.insetX < v.height) ||
           (v.insetY != 0 && v.surfaceWidth - 2 * v.insetY < v.width);
}

// Works in place on x, y, width, height in surface pixels. The near edges come first, so the
// far-edge tests see the corrected origin.
void ClipToInsets(GLint* box) {
    const VirtualScreen& v = Layer().screen;
    if (box[0] - v.insetX < 0) {
        // The width loses what the origin gains, so the right edge stays put: with an inset of
        // 100, x = 40 and width 200 become x = 100 and width 140, still ending at 240.
        box[2] += box[0] - v.insetX;
        box[0] = v.insetX;
    }
    // The far edge may reach the opposite bar but not enter it: on an 800-pixel surface with inset
    // 100, x = 600 and width 300 are cut to width 100.
    if (v.insetX + box[0] + box[2] > v.surfaceWidth) box[2] = v.surfaceWidth - box[0] - v.insetX;
    if (box[1] - v.insetY < 0) {
        box[3] += box[1] - v.insetY;
        box[1] = v.insetY;
    }
    if (v.insetY + box[1] + box[3] > v.surfaceHeight) box[3] = v.surfaceHeight - box[1] - v.insetY;
}

namespace {

// The virtual box (x, y, w, h) in surface pixels: both corners mapped.
void MapBox(GLint x, GLint y, GLsizei w, GLsizei h, GLint* out) {
    int32_t x0, y0, x1, y1;
    ZuGLVirtualToSurface(x, y, &x0, &y0);
    ZuGLVirtualToSurface(x + w, y + h, &x1, &y1);
    // Rotation can turn the first corner into the far one, hence the minimum and the absolute
    // differences. Mapping corners and not sizes also makes boxes that share a virtual edge meet
    // on the same surface pixel.
    out[0] = x0 < x1 ? x0 : x1;
    out[1] = y0 < y1 ? y0 : y1;
    out[2] = x1 > x0 ? x1 - x0 : x0 - x1;
    out[3] = y1 > y0 ? y1 - y0 : y0 - y1;
}

}  // namespace
}  // namespace gl

void ZuGLRefreshVirtualScreen() {
    ZuGLUpdateVirtualScreen(api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), api::k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT),
                            api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_ROTATION));
}

void ZuGLUpdateVirtualScreen(int32_t width, int32_t height, int32_t rotation) {
    gl::LayerState& s = Layer();
    gl::VirtualScreen& v = s.screen;
    // The pointer mapping is off while its values change and is switched on again at the end, if
    // at all, so a half-updated mapping is not in force.
    api::k7qPointerSetInt(K7Q_POINTER_REMAP_ON, 0);
    // Has to be read before the reset below wipes the insets; it later decides whether the scissor
    // test is turned off.
    bool hadInset = v.insetX != 0 || v.insetY != 0;
    v = gl::VirtualScreen{};
    v.surfaceWidth = width;
    v.surfaceHeight = height;
    v.surfaceRotation = rotation;
    if (s.settings[kZuGLVirtualResolution] == 0) {
        v.width = width;
        v.height = height;
    } else {
        // Brings the setting into quarter turns 0 to 3: -90 becomes 270 and then 3, and 450
        // becomes 90 and then 1. Degrees between quarter turns are rounded down.
        int32_t degrees = s.settings[kZuGLVirtualRotate] % 360;
        if (degrees < 0) degrees += 360;
        v.rotation = degrees / 90;
        int32_t vw = s.settings[kZuGLVirtualWidth], vh = s.settings[kZuGLVirtualHeight];
        // For an odd quarter turn the size is fitted on its side and swapped back at the end: 320
        // x 480 is worked on as 480 x 320 and stored as 320 x 480.
        if (v.rotation & 1) std::swap(vw, vh);
        int32_t w = width, h = height;
        if (rotation & 1) std::swap(w, h);
        if (vw == -1 && vh == -1) {
            v.width = w;
            v.height = h;
        } else if (vw == -1) {
            // A dimension of -1 follows from the other one and the surface's aspect ratio: 1280 x
            // 720 with a virtual height of 480 gives 1280 * 480 / 720 = 853. The test for 0 avoids
            // a division by zero.
            v.width = h != 0 ? w * vh / h : 0;
            v.height = vh;
        } else if (vh == -1) {
            v.width = vw;
            v.height = w != 0 ? h * vw / w : 0;
        } else {
            v.width = vw;
            v.height = vh;
            if (s.settings[kZuGLVirtualLetterbox] != 0 && vw > 0 && vh > 0 && w > 0 && h > 0) {
                // Undoes the swap for device rotation, since scales and insets are measured along
                // the surface's own axes.
                if (rotation & 1) {
                    std::swap(w, h);
                    std::swap(vw, vh);
                }
                float sx = static_cast<float>(w) / static_cast<float>(vw);
                float sy = static_cast<float>(h) / static_cast<float>(vh);
                // The axis with the smaller ratio fills the surface and the other shrinks. For 800
                // x 600 showing 400 x 200 the ratios are 2 and 3, so scaleX is 1 and scaleY is 400
                // / 600, about 0.667.
                if (sy > sx) {
                    v.scaleX = 1.0f;
                    v.scaleY = static_cast<float>(w * vh) / static_cast<float>(vw) / static_cast<float>(h);
                } else {
                    v.scaleY = 1.0f;
                    v.scaleX = static_cast<float>(h * vw) / static_cast<float>(vh) / static_cast<float>(w);
                }
                // Half of the unused space goes to each side, rounded to the nearest pixel. In the
                // 800 x 600 case insetY is 100, and the filled axis gives 0.5, which truncates to
                // 0.
                v.insetX = static_cast<int32_t>((w - w * v.scaleX) * 0.5f + 0.5f);
                v.insetY = static_cast<int32_t>((h - h * v.scaleY) * 0.5f + 0.5f);
                if ((v.insetX != 0 || v.insetY != 0) && s.ready) ZuGLClearLetterbox();
            }
        }
        if (v.rotation & 1) std::swap(v.width, v.height);
    }
    if (hadInset && s.ready) ZU_DRIVER(glDisable)(GL_SCISSOR_TEST);
    if (s.settings[kZuGLVirtualPointerFix] != 0) {
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_ROTATION, v.rotation);
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_ORIGIN_X, v.insetX);
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_ORIGIN_Y, v.insetY);
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_WIDTH, v.width);
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_HEIGHT, v.height);
        // The scales are handed over as integers in units of 1/4096: 1.0 becomes 4096 and 0.667
        // about 2730.
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_SCALE_X, static_cast<int32_t>(v.scaleX * 4096.0f));
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_SCALE_Y, static_cast<int32_t>(v.scaleY * 4096.0f));
        api::k7qPointerSetInt(K7Q_POINTER_REMAP_ON, 1);
    }
}

void ZuGLVirtualToSurface(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    const gl::LayerState& s = Layer();
    const gl::VirtualScreen& v = s.screen;
    if (s.settings[kZuGLVirtualResolution] == 0) {
        *outX = x;
        *outY = y;
        return;
    }
    // The switch turns the point so that c runs along the surface's x axis out of a, and b along y
    // out of d. In case 1 with a 320 x 480 screen, (10, 20) becomes c = 20 of 480 and b = 310 of
    // 320.
    int32_t a = v.width, d = v.height, c = x, b = y;
    switch (ZuGLGetInt(2)) {
        case 1:
            c = y;
            b = a - x;
            std::swap(a, d);
            break;
        case 2:
            c = a - x;
            b = d - y;
            break;
        case 3:
            c = d - y;
            b = x;
            std::swap(a, d);
            break;
        default: break;
    }
    // A size can be 0, for instance when derived from an empty surface, so the division below is
    // avoided and the picture's origin returned.
    if (a == 0 || d == 0) {
        *outX = v.insetX;
        *outY = v.insetY;
        return;
    }
    *outX = static_cast<int32_t>(static_cast<float>(c) * v.surfaceWidth * v.scaleX / a + 0.5f) + v.insetX;
    *outY = static_cast<int32_t>(static_cast<float>(b) * v.surfaceHeight * v.scaleY / d + 0.5f) + v.insetY;
}

void ZuGLClearLetterbox() {
    const gl::LayerState& s = Layer();
    const gl::VirtualScreen& v = s.screen;
    GLint oldBox[4] = {};
    GLfloat oldColour[4] = {};
    // The driver is asked directly, so the saved box is in surface pixels and can be put back
    // without mapping.
    ZU_DRIVER(glGetIntegerv)(GL_SCISSOR_BOX, oldBox);
    ZU_DRIVER(glGetFloatv)(GL_COLOR_CLEAR_VALUE, oldColour);
    ZU_DRIVER(glEnable)(GL_SCISSOR_TEST);
    ZU_DRIVER(glClearColor)(0, 0, 0, 1);
    GLint bars[2][4];
    // ZuGLUpdateVirtualScreen assigns exactly 1.0f to the axis that fills the surface, so the
    // comparison is exact: a full width means bars above and below, otherwise they stand at the
    // sides.
    if (v.scaleX == 1.0f) {
        GLint top[4] = {0, 0, v.surfaceWidth, v.insetY};
        GLint bottom[4] = {0, v.surfaceHeight - v.insetY, v.surfaceWidth, v.insetY};
        std::copy(top, top + 4, bars[0]);
        std::copy(bottom, bottom + 4, bars[1]);
    } else {
        GLint left[4] = {0, 0, v.insetX, v.surfaceHeight};
        GLint right[4] = {v.surfaceWidth - v.insetX, 0, v.insetX, v.surfaceHeight};
        std::copy(left, left + 4, bars[0]);
        std::copy(right, right + 4, bars[1]);
    }
    for (const GLint* bar : bars) {
        // glClear obeys the scissor box, so each pass touches one bar and leaves the picture
        // alone.
        ZU_DRIVER(glScissor)(bar[0], bar[1], bar[2], bar[3]);
        ZU_DRIVER(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // When letterboxed, the scissor test is left on with the picture area as its box, so that
    // later drawing stays off the bars; otherwise the old box returns and the test is switched
    // off.
    if (gl::Letterboxed()) {
        GLint box[4] = {0, 0, v.surfaceWidth, v.surfaceHeight};
        gl::ClipToInsets(box);
        ZU_DRIVER(glScissor)(box[0], box[1], box[2], box[3]);
    } else {
        // The glEnable above went past the record. This brings the cached flag in line, and the
        // direct call after it makes sure that the driver has the test off.
        if (s.record) ZuGLDisable(GL_SCISSOR_TEST);
        ZU_DRIVER(glDisable)(GL_SCISSOR_TEST);
        ZU_DRIVER(glScissor)(oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
    }
    ZU_DRIVER(glClearColor)(oldColour[0], oldColour[1], oldColour[2], oldColour[3]);
}

namespace {

// Keeps the request in virtual pixels and sends it mapped onto the surface, or unchanged
// into a framebuffer object; a scissor box also keeps off the bars.
void SendBox(GLint* kept, GLint x, GLint y, GLsizei w, GLsizei h, bool clip,
             void (*send)(GLint, GLint, GLsizei, GLsizei)) {
    kept[0] = x;
    kept[1] = y;
    kept[2] = w;
    kept[3] = h;
    // A framebuffer object has its own pixels, so the rotation and scaling of the surface do not
    // apply to it.
    if (Layer().fboBound) return send(x, y, w, h);
    GLint box[4];
    gl::MapBox(x, y, w, h, box);
    // Only scissor boxes are clipped. Cutting a viewport would rescale what is drawn instead of
    // hiding part of it.
    if (clip && gl::Letterboxed()) gl::ClipToInsets(box);
    send(box[0], box[1], box[2], box[3]);
}

}  // namespace

void ZuGLViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    SendBox(Layer().viewport, x, y, w, h, false, ZU_DRIVER(glViewport));
}

void ZuGLScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    gl::LayerState& s = Layer();
    // The record holds the box as requested, before mapping, so the comparison is between virtual
    // pixels; an unchanged box returns early.
    if (gl::StateRecord* r = s.record;
        r && !gl::Store({&r->scissorBox[0], &r->scissorBox[1], &r->scissorBox[2], &r->scissorBox[3]}, {x, y, w, h}))
        return;
    SendBox(s.scissor, x, y, w, h, true, ZU_DRIVER(glScissor));
}

void ZuGLClear(GLbitfield mask) {
    const gl::LayerState& s = Layer();
    const gl::VirtualScreen& v = s.screen;
    if (s.fboBound || (v.scaleX == 1.0f && v.scaleY == 1.0f)) {
        ZU_DRIVER(glClear)(mask);
        return;
    }
    // The bars come first because this call changes the scissor state; what is saved below is the
    // state it leaves behind.
    ZuGLClearLetterbox();
    GLboolean wasOn = ZU_DRIVER(glIsEnabled)(GL_SCISSOR_TEST);
    GLint oldBox[4] = {};
    ZU_DRIVER(glGetIntegerv)(GL_SCISSOR_BOX, oldBox);
    ZU_DRIVER(glEnable)(GL_SCISSOR_TEST);
    // Limits the caller's clear to the picture, so its colour does not reach the bars: 800 x 600
    // with insetY 100 gives the box 0, 100, 800, 400.
    ZU_DRIVER(glScissor)(v.insetX, v.insetY, v.surfaceWidth - 2 * v.insetX, v.surfaceHeight - 2 * v.insetY);
    ZU_DRIVER(glClear)(mask);
    if (!wasOn) ZU_DRIVER(glDisable)(GL_SCISSOR_TEST);
    ZU_DRIVER(glScissor)(oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
}

}  // namespace zu
