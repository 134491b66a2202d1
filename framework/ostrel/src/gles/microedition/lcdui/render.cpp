/*
 * Collects triangles into a vertex batch and draws them, skipping state changes that GL already
 * has. addVertices fills drawMaterial, setMaterial compares it with current, which mirrors the
 * state GL holds, and a difference that matters flushes the batch before GL changes. flush hands
 * the batch to draw, which takes the primitive from current. DRender drives the fixed pipeline;
 * DRender2 puts a program, cached uniforms and a white texture in its place. After create,
 * setRenderTarget must come before the first vertices, because applying a material reads the
 * target's height.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"

#include <algorithm>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/gx/gl/gl_layer.h"
#include "framework/ostrel/src/gles/microedition/lcdui/gl_state.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace qmt::microedition::lcdui {

using lang::throwException;

namespace {

constexpr GLenum kPrimitives[] = {GL_POINTS,    GL_LINES,          GL_LINE_LOOP,   GL_LINE_STRIP,
                                  GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
constexpr GLenum kDepthFuncs[] = {GL_LESS, GL_NEVER, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kBlendFactors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE};
constexpr int32_t kInitialCapacity = 200;

bool isLine(int32_t primitive) { return primitive >= kPrimLines && primitive <= kPrimLineStrip; }

void setEnabled(GLenum cap, bool on) {
    if (on)
        zu::ZuGLEnable(cap);
    else
        zu::ZuGLDisable(cap);
}

Lasting<DRenderPtr> g_rendererHolder;
DRenderPtr& g_renderer = *g_rendererHolder;

DMaterialPtr rendererMaterial() {
    DMaterialPtr m(new DMaterial());
    m->units[0].samplerLocation = -1;
    m->units[1].samplerLocation = -1;
    return m;
}

uint32_t textureName(const DTextureGLPtr& t) { return t ? t->glName : 0; }

// r = a . b, column-major 4 x 4.
void multiply(const float* a, const float* b, float* r) {
    // r is written while a and b are still being read, so it must be a separate array.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
}

}  // namespace

DRender::DRender() { reserveVertices(kInitialCapacity); }

DRender::~DRender() { zu::free(vertexData); }

// n is the new total capacity, not an increase. vertexData changes after the check, so a failed
// growth leaves the old pointer and capacity in place.
void DRender::reserveVertices(int32_t n) {
    auto* grown = static_cast<DVertex*>(zu::realloc(vertexData, sizeof(DVertex) * static_cast<size_t>(n)));
    if (!grown) throwException(lang::DIllegalStateException);
    vertexData = grown;
    capacity = n;
}

void DRender::create(int32_t rotation, bool programmable) {
    if (g_renderer) throwException(lang::DIllegalStateException);
    DRenderPtr r(programmable ? static_cast<DRender*>(new DRender2()) : new DRender());
    g_renderer = r;
    r->init(rotation);
}

DRenderPtr DRender::get() {
    if (!g_renderer) throwException(lang::DIllegalStateException);
    return g_renderer;
}

bool DRender::exists() { return bool(g_renderer); }

void DRender::shutdown() {
    // The next renderer may run on another context, of another version.
    DGLState::forgetMajorVersion();
    if (!g_renderer) return;
    DRenderPtr r = g_renderer;
    r->releaseResources();
    g_renderer = nullptr;
}

// Both dirty flags start set: the first setRenderTarget then gets past its early return, and the
// first material is sent to GL whole.
void DRender::init(int32_t quarterTurns) {
    rotation = quarterTurns;
    target = nullptr;
    scissorOn = false;
    drawMaterial = rendererMaterial();
    current = rendererMaterial();
    stateDirty = targetDirty = true;
    boundedBatch = false;
}

void DRender::releaseResources() {
    current = nullptr;
    drawMaterial = nullptr;
    target = nullptr;
    scissorOn = false;
}

// Leaves GL alone. The new angle reaches the projection in begin, so it takes effect at the next
// setRenderTarget, which targetDirty lets through even for the same target.
void DRender::setRotation(int32_t quarterTurns) {
    rotation = quarterTurns;
    stateDirty = targetDirty = true;
}

void DRender::releaseTextures() {
    for (DMaterial* m : {current.raw(), drawMaterial.raw()})
        if (m) m->units[0].texture = m->units[1].texture = nullptr;
}

void DRender::setRenderTarget(const DRenderTargetGLPtr& t) {
    if (t.sameOrEqual(target) && !targetDirty) return;
    targetDirty = false;
    // The waiting vertices belong to the old target, so they go out before target changes. begin
    // comes last because it reads the new target's size.
    flush();
    target = t;
    t->bind();
    begin(true);
}

// Draws with the state GL has at this moment. Code that changes current or GL state must therefore
// flush before the change, not after it.
void DRender::flush() {
    if (count == 0) return;
    // Emptied first: a draw that raises leaves no batch to draw again.
    const int32_t n = count;
    count = 0;
    draw(vertexData, n);
}

// Triangles are copied into the batch; other primitives are drawn at once from the caller's
// memory, so a batch holds triangles and nothing else. Returns false, with no state touched, for
// null vertices, a count of 0 or less or an unknown primitive.
bool DRender::addVertices(const DTextureGLPtr& texture, const DVertex* vertices, int32_t n, int32_t primitive) {
    if (!vertices || n <= 0 || primitive < 0 || primitive > kPrimTriangleFan) return false;
    DMaterial& m = *drawMaterial;
    m.primitive = primitive;
    m.units[0].texture = texture;
    if (scissorOn) {
        m.setScissor(scissorX, scissorY, scissorWidth, scissorHeight);
        m.scissorTest = true;
    } else {
        m.scissorTest = false;
    }
    // Must run before the new vertices are appended, or a flush here would draw them with the old
    // state. It also sends out waiting triangles when another primitive follows.
    setMaterial(drawMaterial, false);
    if (primitive != kPrimTriangles) {
        draw(vertices, n);
        return true;
    }
    if (n > capacity - count) {
        // With capacity 200, count 150 and n 100, over is 50 and the growth is max(75, 100), so
        // 300. The growth is at least over, so the new vertices fit.
        const int64_t over = static_cast<int64_t>(count) + n - capacity;
        const int64_t grown = capacity + std::max<int64_t>(over * 3 / 2, capacity / 2);
        if (grown > INT32_MAX / static_cast<int64_t>(sizeof(DVertex))) throwException(lang::DIllegalStateException);
        reserveVertices(static_cast<int32_t>(grown));
    }
    // vertices must not point into vertexData: reserveVertices may have moved that block.
    std::memcpy(vertexData + count, vertices, sizeof(DVertex) * static_cast<size_t>(n));
    count += n;
    return true;
}

void DRender::setScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    scissorX = x;
    scissorY = y;
    scissorWidth = width;
    scissorHeight = height;
    scissorOn = true;
}

// Brings GL and current to the values of m, field by field, and reports whether it flushed and
// whether the primitive changed. An index is checked before current takes it. begin passes current
// itself as m, where nothing differs, so it needs force to send the values again.
DRender::Applied DRender::applyBase(DMaterial& m, bool force) {
    force = force || stateDirty;
    DMaterial& c = *current;
    Applied a;
    auto flushOnce = [&] {
        if (a.flushed) return;
        flush();
        a.flushed = true;
    };
    if (force || m.primitive != c.primitive) {
        flushOnce();
        c.primitive = m.primitive;
        a.primitiveChanged = true;
    }
    if (force || m.depthWrite != c.depthWrite) {
        flushOnce();
        c.depthWrite = m.depthWrite;
        zu::ZuGLDepthMask(c.depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (force || m.depthTest != c.depthTest) {
        flushOnce();
        c.depthTest = m.depthTest;
        setEnabled(GL_DEPTH_TEST, c.depthTest);
    }
    if (force || m.depthFunc != c.depthFunc) {
        if (m.depthFunc < 0 || m.depthFunc > 7) throwException(lang::DIllegalArgumentException);
        // With the depth test off the waiting vertices do not depend on the function. If this call
        // has just switched the test, the flush has already happened. Blend factors and the
        // scissor rectangle follow the same pattern.
        if (c.depthTest) flushOnce();
        c.depthFunc = m.depthFunc;
        zu::ZuGLDepthFunc(kDepthFuncs[c.depthFunc]);
    }
    if (force || m.blend != c.blend) {
        flushOnce();
        c.blend = m.blend;
        setEnabled(GL_BLEND, c.blend);
    }
    if (force || m.srcBlend != c.srcBlend || m.dstBlend != c.dstBlend) {
        if (m.srcBlend < 0 || m.srcBlend > 10 || m.dstBlend < 0 || m.dstBlend > 10)
            throwException(lang::DIllegalArgumentException);
        if (c.blend) flushOnce();
        c.srcBlend = m.srcBlend;
        c.dstBlend = m.dstBlend;
        zu::ZuGLBlendFunc(kBlendFactors[c.srcBlend], kBlendFactors[c.dstBlend]);
    }
    if (force || m.scissorTest != c.scissorTest) {
        flushOnce();
        c.scissorTest = m.scissorTest;
        setEnabled(GL_SCISSOR_TEST, c.scissorTest);
    }
    if (force || m.scissorX != c.scissorX || m.scissorY != c.scissorY || m.scissorWidth != c.scissorWidth ||
        m.scissorHeight != c.scissorHeight) {
        const DRenderTargetGL& t = *target;
        if (c.scissorTest) flushOnce();
        c.setScissor(m.scissorX, m.scissorY, m.scissorWidth, m.scissorHeight);
        // GL counts y from the bottom: in a buffer 480 high, y 10 and height 100 give 480 - 10 -
        // 100 = 370. The result depends on the target, so a target switch has to force this call.
        zu::ZuGLScissor(c.scissorX, t.bufferHeight - c.scissorY - c.scissorHeight, c.scissorWidth, c.scissorHeight);
    }
    bool otherUnit = false;
    for (int32_t unit = 0; unit < 2; ++unit) {
        if (!force && textureName(m.units[unit].texture) == textureName(c.units[unit].texture)) continue;
        flushOnce();
        c.units[unit].texture = m.units[unit].texture;
        c.units[unit].samplerLocation = m.units[unit].samplerLocation;
        bindTexture(unit, c.units[unit].texture);
        otherUnit = otherUnit || unit != 0;
    }
    if (otherUnit) zu::ZuGLActiveTexture(GL_TEXTURE0);
    stateDirty = false;
    return a;
}

bool DRender::setMaterial(const DMaterialPtr& material, bool force) { return applyBase(*material, force).flushed; }

// Selects the unit first, since the calls after it act on the active unit. The filter follows
// smoothing at the time of binding. Without a texture, DRender switches texturing off and DRender2
// binds its white texture.
void DRender::bindTexture(int32_t unit, const DTextureGLPtr& texture) {
    zu::ZuGLActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    setTextureEnvironment();
    if (texture) {
        zu::ZuGLBindTexture(GL_TEXTURE_2D, texture->glName);
        const GLint filter = texture->smoothing ? GL_LINEAR : GL_NEAREST;
        zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    enableTexturing(!texture.isNull());
}

void DRender::enableTexturing(bool on) { setEnabled(GL_TEXTURE_2D, on); }

void DRender::setTextureEnvironment() { zu::ZuGLTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }

// Maps buffer pixels with the origin at the top left to clip space. In a buffer of 800 x 480, x =
// 800 gives 800 * 0.0025 - 1 = 1 and y = 480 gives -2 + 1 = -1.
void DRender::orthographic(float* m, float depthSign) const {
    const DRenderTargetGL& t = *target;
    std::fill(m, m + 16, 0.0f);
    m[0] = 2.0f / static_cast<float>(t.bufferWidth);
    m[5] = -2.0f / static_cast<float>(t.bufferHeight);
    m[10] = depthSign;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
}

void DRender::begin(bool reset) {
    float m[16];
    orthographic(m, -1.0f);
    zu::ZuGLMatrixMode(GL_PROJECTION);
    if (target->screen) {
        zu::ZuGLLoadIdentity();
        zu::ZuGLRotatef(static_cast<float>(rotation) * 90.0f, 0.0f, 0.0f, -1.0f);
        zu::ZuGLMultMatrixf(m);
    } else {
        zu::ZuGLLoadMatrixf(m);
    }
    zu::ZuGLMatrixMode(GL_MODELVIEW);
    zu::ZuGLLoadIdentity();
    lineOffsetOn = false;
    if (reset || stateDirty) {
        zu::ZuGLDisable(GL_CULL_FACE);
        zu::ZuGLDisable(GL_LIGHTING);
        zu::ZuGLDisable(GL_ALPHA_TEST);
        zu::ZuGLClearColor(0, 0, 0, 0);
        zu::ZuGLColor4f(1, 1, 1, 1);
        zu::ZuGLShadeModel(GL_SMOOTH);
        zu::ZuGLColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        setMaterial(current, true);
    }
    zu::ZuGLActiveTexture(GL_TEXTURE0);
    // The mode stays at GL_TEXTURE afterwards, so draw selects GL_MODELVIEW itself before it loads
    // a matrix.
    zu::ZuGLMatrixMode(GL_TEXTURE);
    zu::ZuGLLoadIdentity();
}

void DRender::draw(const DVertex* vertices, int32_t n) {
    const int32_t primitive = current->primitive;
    if (primitive < 0 || primitive > kPrimTriangleFan) throwException(lang::DIllegalArgumentException);
    // The arrays are read from client memory, so no buffer object may be bound to GL_ARRAY_BUFFER
    // during the draw.
    const auto* base = reinterpret_cast<const uint8_t*>(vertices);
    zu::ZuGLClientActiveTexture(GL_TEXTURE0);
    zu::ZuGLEnableClientState(GL_VERTEX_ARRAY);
    zu::ZuGLEnableClientState(GL_COLOR_ARRAY);
    zu::ZuGLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Position takes bytes 0 to 11 of a DVertex, colour 12 to 15 and the first texture coordinates
    // 16 to 23; a change of that layout must be followed here and in DRender2::draw.
    zu::ZuGLVertexPointer(3, GL_FLOAT, sizeof(DVertex), base);
    zu::ZuGLColorPointer(4, GL_UNSIGNED_BYTE, sizeof(DVertex), base + 12);
    zu::ZuGLTexCoordPointer(2, GL_FLOAT, sizeof(DVertex), base + 16);
    // Lines are shifted by 0.375, in pixels for x and y. The flag keeps a run of lines from
    // loading the matrix again, and the first other primitive puts the identity back.
    if (isLine(primitive)) {
        if (!lineOffsetOn) {
            zu::ZuGLMatrixMode(GL_MODELVIEW);
            zu::ZuGLLoadIdentity();
            zu::ZuGLTranslatef(0.375f, 0.375f, 0.375f);
            lineOffsetOn = true;
        }
    } else if (lineOffsetOn) {
        zu::ZuGLMatrixMode(GL_MODELVIEW);
        zu::ZuGLLoadIdentity();
        lineOffsetOn = false;
    }
    zu::ZuGLDrawArrays(kPrimitives[primitive], 0, n);
    zu::ZuGLDisableClientState(GL_VERTEX_ARRAY);
    zu::ZuGLDisableClientState(GL_COLOR_ARRAY);
    zu::ZuGLDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Waiting vertices are not in the result unless flush ran before. y counts from the top, but GL
// returns the rows from the bottom up, so out begins with the lowest row. out must hold width *
// height * 4 bytes.
bool DRender::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out) {
    const DRenderTargetGL& t = *target;
    if (!out || x < 0 || x >= t.logicalWidth || y < 0 || y >= t.logicalHeight) return false;
    // Old errors are dropped here, so the last line reports the read alone.
    while (zu::ZuGLGetError() != GL_NO_ERROR) {
    }
    zu::ZuGLReadPixels(x, t.bufferHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return zu::ZuGLGetError() == GL_NO_ERROR;
}

// ---- GL ES 2

DRender2::DRender2() = default;

DRender2::~DRender2() { zu::free(uniformCache); }

void DRender2::init(int32_t quarterTurns) {
    DRender::init(quarterTurns);
    createWhiteTexture();
    if (DProgram::isCompilerAvailable())
        program = DProgramManager::createFromSources(DProgramManager::getVertexSource(),
                                                     DProgramManager::getFragmentSource());
    else
        program = DProgramManager::createFromBinaries(DProgramManager::getVertexBinary(),
                                                      DProgramManager::getFragmentBinary(),
                                                      DProgramManager::getBinaryFormat());
    drawMaterial->setProgram(program);
    current->setProgram(program);
    zu::free(uniformCache);
    uniformCache = nullptr;
    cacheCapacity = cacheCount = 0;
    sizeCache(16);
    cacheCount = 0;
}

void DRender2::releaseResources() {
    current = nullptr;
    program = nullptr;
    deleteWhiteTexture();
    zu::free(uniformCache);
    uniformCache = nullptr;
    cacheCapacity = cacheCount = 0;
    DRender::releaseResources();
}

// Makes the 2 x 2 texture bound where a material has none. It stays bound to the active unit
// without current knowing; init relies on stateDirty and resetTextureState on force to get the
// right binding afterwards.
void DRender2::createWhiteTexture() {
    uint32_t name = 0;
    DTextureGL::genTextures(1, &name);
    while (zu::ZuGLGetError() != GL_NO_ERROR) {
    }
    zu::ZuGLBindTexture(GL_TEXTURE_2D, name);
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    zu::ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    zu::ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    if (zu::ZuGLGetError() != GL_NO_ERROR) {
        DTextureGL::deleteTextures(1, &name);
        throwException(lang::DIllegalStateException);
    }
    // The default minifying filter needs mipmaps; with this single level the texture would be
    // incomplete and sample as black.
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    whiteTexture = name;
}

void DRender2::deleteWhiteTexture() {
    if (whiteTexture) DTextureGL::deleteTextures(1, &whiteTexture);
    whiteTexture = 0;
}

void DRender2::resetTextureState() {
    if (!whiteTexture) createWhiteTexture();
    drawMaterial->units[0].texture = nullptr;
    setMaterial(drawMaterial, true);
}

// GL ES 2 has no GL_TEXTURE_2D switch. The sampler reads whatever is bound, so off means binding
// white texels and on needs no call.
void DRender2::enableTexturing(bool on) {
    if (!on) zu::ZuGLBindTexture(GL_TEXTURE_2D, whiteTexture);
}

void DRender2::begin(bool reset) {
    float m[16];
    orthographic(m, 1.0f);
    float moved[16];
    std::memcpy(moved, m, sizeof moved);
    // Same as shifting the vertices by 0.375 pixel in x and y before projecting: with a width of
    // 800, moved[12] becomes -1 + 0.375 * 0.0025 = -0.9990625.
    for (int row = 0; row < 4; ++row) moved[12 + row] += 0.375f * (m[row] + m[4 + row]);
    // Only the window's target turns with the display; off-screen pictures stay upright.
    const int32_t turns = target->screen ? rotation : 0;
    float r[16] = {};
    // Brings the negated turns into 0 to 3: 1 turn gives -1 + 4 = 3, so cosine 0 and sine -1, a
    // clockwise quarter turn as in DRender::begin.
    const int32_t q = ((-turns) % 4 + 4) % 4;
    constexpr float kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    r[0] = kCos[q];
    r[1] = kSin[q];
    r[4] = -kSin[q];
    r[5] = kCos[q];
    r[10] = 1;
    r[15] = 1;
    multiply(r, m, projection);
    multiply(r, moved, projectionMoved);
    if (reset || stateDirty) {
        zu::ZuGLClearColor(0, 0, 0, 0);
        zu::ZuGLColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        setMaterial(current, true);
        zu::ZuGLDisable(GL_CULL_FACE);
    }
    zu::ZuGLActiveTexture(GL_TEXTURE0);
}

// Sets no projection: it reached the program as a uniform in setMaterial, with the line offset
// already in it.
void DRender2::draw(const DVertex* vertices, int32_t n) {
    const int32_t primitive = current->primitive;
    if (primitive < 0 || primitive > kPrimTriangleFan) throwException(lang::DIllegalArgumentException);
    const auto* base = reinterpret_cast<const uint8_t*>(vertices);
    constexpr GLsizei kStride = sizeof(DVertex);
    zu::ZuGLEnableVertexAttribArray(0);
    zu::ZuGLEnableVertexAttribArray(2);
    zu::ZuGLEnableVertexAttribArray(3);
    zu::ZuGLEnableVertexAttribArray(4);
    zu::ZuGLVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, base);
    zu::ZuGLVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, base + 12);
    zu::ZuGLVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kStride, base + 16);
    zu::ZuGLVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, kStride, base + 24);
    zu::ZuGLDrawArrays(kPrimitives[primitive], 0, n);
    zu::ZuGLDisableVertexAttribArray(0);
    zu::ZuGLDisableVertexAttribArray(2);
    zu::ZuGLDisableVertexAttribArray(3);
    zu::ZuGLDisableVertexAttribArray(4);
}

// Grows by half or to n, whichever is more: from 16 slots, 20 gives 24 and 30 gives 30. A smaller
// n lowers cacheCount and keeps the block.
void DRender2::sizeCache(int32_t n) {
    if (n > cacheCapacity) {
        const int32_t capacity = std::max(n, cacheCapacity + cacheCapacity / 2);
        auto* grown =
            static_cast<CachedUniform*>(zu::realloc(uniformCache, sizeof(CachedUniform) * static_cast<size_t>(capacity)));
        if (!grown) throwException(lang::DIllegalStateException);
        for (int32_t i = cacheCapacity; i < capacity; ++i) grown[i] = CachedUniform{-1, -1, -1, {}};
        uniformCache = grown;
        cacheCapacity = capacity;
    }
    cacheCount = n;
}

void DRender2::upload(const DProgramParam& p, const void* value) {
    const GLint l = p.location;
    const auto* f = static_cast<const GLfloat*>(value);
    const auto* i = static_cast<const GLint*>(value);
    const auto* b = static_cast<const uint8_t*>(value);
    GLint bools[4];
    // Boolean vectors are stored as bytes and widened to GLint: kind 9 has 2 parts, 10 has 3 and
    // 11 has 4.
    if (p.kind >= 9 && p.kind <= 11)
        for (int k = 0; k < p.kind - 7; ++k) bools[k] = b[k];
    switch (p.kind) {
        case 0: zu::ZuGLUniform1fv(l, 1, f); break;
        case 1: zu::ZuGLUniform1iv(l, 1, i); break;
        case 2: zu::ZuGLUniform1i(l, b[0]); break;
        case 3: zu::ZuGLUniform2fv(l, 1, f); break;
        case 4: zu::ZuGLUniform3fv(l, 1, f); break;
        case 5: zu::ZuGLUniform4fv(l, 1, f); break;
        case 6: zu::ZuGLUniform2iv(l, 1, i); break;
        case 7: zu::ZuGLUniform3iv(l, 1, i); break;
        case 8: zu::ZuGLUniform4iv(l, 1, i); break;
        case 9: zu::ZuGLUniform2iv(l, 1, bools); break;
        case 10: zu::ZuGLUniform3iv(l, 1, bools); break;
        case 11: zu::ZuGLUniform4iv(l, 1, bools); break;
        case 12: zu::ZuGLUniformMatrix2fv(l, 1, GL_FALSE, f); break;
        case 13: zu::ZuGLUniformMatrix3fv(l, 1, GL_FALSE, f); break;
        case 14: zu::ZuGLUniformMatrix4fv(l, 1, GL_FALSE, f); break;
        default: throwException(lang::DIllegalArgumentException);
    }
}

bool DRender2::setMaterial(const DMaterialPtr& material, bool force) {
    // Read before applyBase, which clears stateDirty.
    force = force || stateDirty;
    DMaterial& m = *material;
    Applied a = applyBase(m, force);
    auto flushOnce = [&] {
        if (a.flushed) return;
        flush();
        a.flushed = true;
    };
    DMaterial& c = *current;
    const float* proj = isLine(c.primitive) ? projectionMoved : projection;
    const int32_t n = m.paramCount();
    // With the program unchanged, parameter i is compared with slot i and sent when its value
    // differs. The list must keep the order, kinds and locations it had when the program was
    // applied; a longer or different list raises.
    if (!force && m.program.sameOrEqual(c.program)) {
        if (n > cacheCount) throwException(lang::DIllegalArgumentException);
        for (int32_t i = 0; i < n; ++i) {
            const DProgramParam& p = *m.paramAt(i);
            CachedUniform& cached = uniformCache[i];
            if (cached.kind != p.kind || cached.location != p.location) throwException(lang::DIllegalArgumentException);
            if (p.kind == kUniformSampler2D || p.kind == kUniformSamplerCube) continue;
            if (p.isProj) {
                // setRenderTarget sends new matrices through the forced path, so here a change of
                // primitive is the one reason to switch between the plain and the shifted
                // projection.
                if (a.primitiveChanged) {
                    flushOnce();
                    upload(p, proj);
                }
                continue;
            }
            if (p.valueEquals(cached.value)) continue;
            // The waiting vertices need the old value, so they go out first.
            flushOnce();
            std::memcpy(cached.value, p.value, sizeof cached.value);
            upload(p, p.value);
        }
        return a.flushed;
    }
    flushOnce();
    c.program = m.program;
    zu::ZuGLUseProgram(m.program ? m.program->glProgram() : 0);
    sizeCache(n);
    for (int32_t i = 0; i < n; ++i) {
        const DProgramParam& p = *m.paramAt(i);
        CachedUniform& cached = uniformCache[i];
        cached.type = p.kind;
        cached.location = p.location;
        cached.kind = p.kind;
        std::memcpy(cached.value, p.value, sizeof cached.value);
        if (p.kind == kUniformSampler2D || p.kind == kUniformSamplerCube) continue;
        upload(p, p.isProj ? static_cast<const void*>(proj) : p.value);
    }
    // Sampler uniforms take the unit number and belong to the program in use, so setting them when
    // a program is applied is enough and the loops above skip them.
    for (int32_t unit = 0; unit < 2; ++unit)
        if (m.units[unit].samplerLocation >= 0) zu::ZuGLUniform1i(m.units[unit].samplerLocation, unit);
    return a.flushed;
}

}  // namespace qmt::microedition::lcdui
