// Query entries: the virtual viewport and the bindings the layer keeps answer before GL,
// and the error latch that holds the layer's own errors until they are read.
#include "engine/gx/gl/gl_state_record.h"

namespace zu {

using gl::Layer;

namespace {

// The layer's own answer to an integer query, or false when GL must answer.
bool Known(GLenum name, GLint* out) {
    const gl::LayerState& s = Layer();
    switch (name) {
        case GL_FRAMEBUFFER_BINDING: *out = static_cast<GLint>(s.framebuffer); return true;
        case GL_RENDERBUFFER_BINDING: *out = static_cast<GLint>(s.renderbuffer); return true;
        default: break;
    }
    // The order must match LayerState::buffers, because the index found here is used there
    // unchanged: GL_PIXEL_PACK_BUFFER_BINDING at index 2 answers from s.buffers[2].
    static constexpr GLenum kBindingNames[gl::kBufferTargetCount] = {
        GL_ARRAY_BUFFER_BINDING,         GL_ELEMENT_ARRAY_BUFFER_BINDING,    GL_PIXEL_PACK_BUFFER_BINDING,
        GL_PIXEL_UNPACK_BUFFER_BINDING,  GL_UNIFORM_BUFFER_BINDING,         GL_TEXTURE_BUFFER_BINDING_EXT,
        GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GL_COPY_READ_BUFFER_BINDING, GL_COPY_WRITE_BUFFER_BINDING,
        GL_DRAW_INDIRECT_BUFFER_BINDING, GL_SHADER_STORAGE_BUFFER_BINDING,  GL_DISPATCH_INDIRECT_BUFFER_BINDING,
        GL_ATOMIC_COUNTER_BUFFER_BINDING};
    if (int32_t i = gl::IndexOf(kBindingNames, name); i >= 0) {
        *out = static_cast<GLint>(s.buffers[i]);
        return true;
    }
    return false;
}

}  // namespace

void ZuGLGetIntegerv(GLenum name, GLint* out) {
    if (!out) return ZU_DRIVER(glGetIntegerv)(name, out);
    if (ZuGLShaderCompilerQuery(name, out)) return;
    // The viewport is handled apart from Known because it fills four values, while Known writes
    // one.
    if (name == GL_VIEWPORT) {
        for (int32_t i = 0; i < 4; ++i) out[i] = Layer().viewport[i];
        return;
    }
    if (!Known(name, out)) ZU_DRIVER(glGetIntegerv)(name, out);
}

void ZuGLGetFloatv(GLenum name, GLfloat* out) {
    if (!out) return ZU_DRIVER(glGetFloatv)(name, out);
    if (name == GL_VIEWPORT) {
        for (int32_t i = 0; i < 4; ++i) out[i] = static_cast<GLfloat>(Layer().viewport[i]);
        return;
    }
    GLint value = 0;
    if (Known(name, &value)) {
        *out = static_cast<GLfloat>(value);
        return;
    }
    ZU_DRIVER(glGetFloatv)(name, out);
}

void ZuGLGetBooleanv(GLenum name, GLboolean* out) {
    if (!out) return ZU_DRIVER(glGetBooleanv)(name, out);
    if (GLint v = 0; name == GL_SHADER_COMPILER && ZuGLShaderCompilerQuery(name, &v)) {
        *out = v ? GL_TRUE : GL_FALSE;
        return;
    }
    if (name == GL_VIEWPORT) {
        for (int32_t i = 0; i < 4; ++i) out[i] = Layer().viewport[i] != 0 ? GL_TRUE : GL_FALSE;
        return;
    }
    GLint value = 0;
    if (Known(name, &value)) {
        *out = value != 0 ? GL_TRUE : GL_FALSE;
        return;
    }
    ZU_DRIVER(glGetBooleanv)(name, out);
}

namespace {
// Both 0 and 1 mean empty: a read resets the latch to 1, while storing a clean GL_NO_ERROR from
// the driver leaves 0.
bool LatchEmpty() { return Layer().errorLatch == 1 || Layer().errorLatch == 0; }
}  // namespace

// A latched error goes out first and empties the latch; an error still pending in GL waits for the
// next call.
GLenum ZuGLGetError() {
    if (LatchEmpty()) return ZU_DRIVER(glGetError)();
    auto error = static_cast<GLenum>(Layer().errorLatch);
    Layer().errorLatch = 1;
    return error;
}

// Looks without consuming: the error stays latched for ZuGLGetError. With GL_INVALID_ENUM as
// `ignored`, a driver GL_INVALID_ENUM is dropped and the latch becomes 1, while
// GL_INVALID_OPERATION is latched and returned. An error latched earlier is returned even if it
// equals `ignored`.
GLenum ZuGLCheckError(GLenum ignored) {
    if (LatchEmpty()) {
        GLenum error = ZU_DRIVER(glGetError)();
        Layer().errorLatch = error == ignored ? 1 : static_cast<int32_t>(error);
        return error == ignored ? GL_NO_ERROR : error;
    }
    return static_cast<GLenum>(Layer().errorLatch);
}

// Reports only an error newly fetched from GL. While one is already latched it returns GL_NO_ERROR
// and leaves the driver unasked, so repeated polls do not report the same latched error twice.
GLenum ZuGLPollError() {
    if (!LatchEmpty()) return GL_NO_ERROR;
    GLenum error = ZU_DRIVER(glGetError)();
    Layer().errorLatch = static_cast<int32_t>(error);
    return error;
}

// A new error overwrites one still unread; GL_NO_ERROR is skipped, so this call cannot empty the
// latch.
void ZuGLLatchError(GLenum error) {
    if (error != GL_NO_ERROR) Layer().errorLatch = static_cast<int32_t>(error);
}

}  // namespace zu
