// The batch renderer, the one place where the framework's drawing reaches GL: it owns one
// buffer of 32-byte vertices, the current render target, the display rotation, the state
// applied to GL (the current material) and the working draw material. Triangles that share
// state and texture collect into one draw call; a change of state, texture or target
// flushes them. DRender drives GL ES 1's fixed pipeline; DRender2 GL ES 2's, with the
// built-in program and a 2x2 white texture for untextured primitives. One renderer exists
// at a time; game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/gles/microedition/lcdui/material.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render_target_gl.h"

namespace qmt::microedition::lcdui {

struct DVertex {
    float x, y, z;
    uint8_t r, g, b, a;
    float u0, v0, u1, v1;
};
static_assert(sizeof(DVertex) == 32, "the renderer's vertex format is 32 bytes");

enum DPrimitive : int32_t {
    kPrimPoints = 0,
    kPrimLines = 1,
    kPrimLineLoop = 2,
    kPrimLineStrip = 3,
    kPrimTriangles = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

class DRender;
using DRenderPtr = lang::DPtr<DRender>;

class DRender : public lang::DObject {
public:
    DRender();
    ~DRender() override;
    QMT_CLASS_NAME(DRender)

    virtual void init(int32_t rotation);
    virtual void releaseResources();
    virtual void draw(const DVertex* vertices, int32_t count);
    virtual void enableTexturing(bool on);
    virtual void setTextureEnvironment();
    virtual void begin(bool reset);
    virtual void releaseTextures();
    // True when the call flushed the batch.
    virtual bool setMaterial(const DMaterialPtr& material, bool force);
    virtual void setRotation(int32_t quarterTurns);
    virtual int32_t getRotation() const { return rotation; }
    virtual void createWhiteTexture() {}
    virtual void deleteWhiteTexture() {}
    virtual void resetTextureState() {}

    // DIllegalStateException when a renderer exists already.
    static void create(int32_t rotation, bool programmable);
    // DIllegalStateException before create.
    static DRenderPtr get();
    static bool exists();
    static void shutdown();

    void setRenderTarget(const DRenderTargetGLPtr& target);
    void flush();
    // False, with nothing done, for no vertices or a primitive outside 0..6.
    bool addVertices(const DTextureGLPtr& texture, const DVertex* vertices, int32_t count, int32_t primitive);
    void setScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void clearScissor() { scissorOn = false; }
    DMaterialPtr getDrawMaterial() const { return drawMaterial; }
    void bindTexture(int32_t unit, const DTextureGLPtr& texture);
    // RGBA bytes of the rectangle (y from the top) into out, width x height x 4 bytes.
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out);

    // The batch, for the tests of its growth.
    int32_t bufferCapacity() const { return capacity; }
    int32_t bufferCount() const { return count; }
    const DVertex* bufferData() const { return vertexData; }
    DRenderTargetGLPtr getRenderTarget() const { return target; }

protected:
    // The state groups that the base part of setMaterial compared and applied.
    struct Applied {
        bool flushed = false;
        bool primitiveChanged = false;
    };
    Applied applyBase(DMaterial& material, bool force);
    // The orthographic projection of the target's buffer; depthSign is -1 for GL ES 1, 1 for 2.
    void orthographic(float* m, float depthSign) const;

    DVertex* vertexData = nullptr;
    int32_t capacity = 0, count = 0;
    DRenderTargetGLPtr target;
    int32_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;
    bool scissorOn = false;
    bool lineOffsetOn = false;
    int32_t rotation = 0;
    DMaterialPtr current;
    DMaterialPtr drawMaterial;
    bool stateDirty = false, targetDirty = false, boundedBatch = false;

private:
    void reserveVertices(int32_t n);
};

class DRender2 final : public DRender {
public:
    DRender2();
    ~DRender2() override;
    QMT_CLASS_NAME(DRender2)

    void init(int32_t rotation) override;
    void releaseResources() override;
    void draw(const DVertex* vertices, int32_t count) override;
    void enableTexturing(bool on) override;
    void setTextureEnvironment() override {}
    void begin(bool reset) override;
    bool setMaterial(const DMaterialPtr& material, bool force) override;
    void createWhiteTexture() override;
    void deleteWhiteTexture() override;
    void resetTextureState() override;

    DProgramPtr getProgram() const { return program; }

private:
    struct CachedUniform {
        int32_t type;
        int32_t location;
        int32_t kind;
        alignas(4) uint8_t value[64];
    };
    void upload(const DProgramParam& param, const void* value);
    void sizeCache(int32_t n);

    uint32_t whiteTexture = 0;
    float projection[16] = {};
    float projectionMoved[16] = {};
    DProgramPtr program;
    CachedUniform* uniformCache = nullptr;
    int32_t cacheCapacity = 0, cacheCount = 0;
};

}  // namespace qmt::microedition::lcdui
