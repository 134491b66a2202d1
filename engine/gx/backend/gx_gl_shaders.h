// Shader assembly, compilation and linking of the programmable back end: the shader
// environment, the built-in programs generated per feature key, their program records
// (uniform and attribute locations, uniform shadows carved from one pool), and the shader
// and program caches that own the GL objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gx/gl/gl_headers.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

enum ZuGxUniformSlot : int32_t {
    kUniPMVMat = 0,
    kUniMVMat,
    kUniMVRotMat,
    kUniModelRotMat,
    kUniModelPos,
    kUniCamPos,
    kUniSampler0,
    kUniSampler1,
    kUniSampler2,
    kUniSampler3,
    kUniAlphaTestValue,
    kUniMaterialAmbient,
    kUniAmbient,
    kUniEmissive,
    kUniDiffuse,
    kUniDiffuseDir,
    kUniMaterialDiffuse,
    kUniSpecular,
    kUniSpecularHalfVec,
    kUniMaterialSpecular,
    kUniFogNear,
    kUniFogRange,
    kUniFogColour,
    kUniSkinMats,
    kUniUVOffset,
    kUniUVScale,
    kUniUV1Scale,
    kUniUV2Scale,
    kUniUV3Scale,
    kUniTextureSize,
    kUniTextureSize1,
    kUniTextureSize2,
    kUniTextureSize3,
    kUniOOTextureSize,
    kUniOOTextureSize1,
    kUniOOTextureSize2,
    kUniOOTextureSize3,
    kUniDisplaySize,
    kUniDeviceSize,
    kUniDisplayRotScaleMat,
    kUniPipelineConfig,
    kUniEyePos,
    kZuGxUniformCount
};

enum ZuGxAttribute : int32_t {
    kAttrVert = 0,
    kAttrUV0,
    kAttrUV1,
    kAttrCol,
    kAttrNorm,
    kAttrTangent,
    kAttrBiTangent,
    kAttrSkinWeights,
    kAttrSkinIndices,
    kZuGxAttributeCount
};

// How a uniform goes to GL: its name, the floats of its shadow and its upload form.
enum ZuGxUniformForm : uint8_t {
    kFormFloat,
    kFormVec2,
    kFormVec3,
    kFormVec4,
    kFormMat3,
    kFormMat4,
    kFormInt,
    kFormIVec2
};
struct ZuGxUniformInfo {
    const char* name;
    uint16_t floats;
    ZuGxUniformForm form;
};
extern const ZuGxUniformInfo kZuGxUniforms[kZuGxUniformCount];
extern const char* const kZuGxAttributeNames[kZuGxAttributeCount];
inline constexpr int32_t kZuGxMaxBones = 32;

struct ZuGxProgramRecord {
    GLint uniform[kZuGxUniformCount];
    float* shadow[kZuGxUniformCount];  // null: no shadow, always sent
    GLint attrib[kZuGxAttributeCount];
    int32_t attribCount;  // one past the highest attribute location
};

// A table of GL objects by key; an entry whose object is 0 is free. When every entry is
// taken, an insert evicts the least recently used one and deletes its object.
class CZuGxGLObjectCache {
public:
    static constexpr int32_t kEntries = 200;
    using DeleteFn = void (*)(GLuint object);
    explicit CZuGxGLObjectCache(DeleteFn deleteObject) : deleteObject_(deleteObject) {}
    virtual ~CZuGxGLObjectCache();
    CZuGxGLObjectCache(const CZuGxGLObjectCache&) = delete;
    CZuGxGLObjectCache& operator=(const CZuGxGLObjectCache&) = delete;

    // The index used.
    virtual int32_t Insert(uint32_t key, GLuint object);
    // The index of the key's entry (marked used), -1 when missing.
    int32_t Find(uint32_t key);
    // Deletes every object; the table is empty after.
    void Clear();
    int32_t Count() const { return count_; }
    uint32_t KeyAt(int32_t index) const { return entries_[index].key; }
    GLuint ObjectAt(int32_t index) const { return entries_[index].object; }

protected:
    struct Entry {
        uint32_t key;
        GLuint object;
    };
    // The entry an insert takes: the first free one, else the least recently used one
    // with its object deleted.
    int32_t TakeEntry();
    Entry entries_[kEntries] = {};
    uint32_t used_[kEntries] = {};
    uint32_t clock_ = 0;
    int32_t count_ = 0;
    DeleteFn deleteObject_;
};

class CZuGxShaderCache : public CZuGxGLObjectCache {
public:
    CZuGxShaderCache();
};

class CZuGxProgramCache : public CZuGxGLObjectCache {
public:
    CZuGxProgramCache();
    int32_t Insert(uint32_t key, GLuint object) override;
    ZuGxProgramRecord& RecordAt(int32_t index) { return records_[index]; }

private:
    ZuGxProgramRecord records_[kEntries] = {};
    float* spare_[kEntries][kZuGxUniformCount] = {};  // shadows carved for each entry
};

// The programmable back end's shader state, made by ZuGxShaderStartup.
struct ZuGxShaderState {
    CZuGxShaderCache* shaders;
    CZuGxProgramCache* programs;
    char environment[1024];
    // The uniform shadow pool: one block, carved by each program record that is filled.
    uint8_t* pool;
    uint8_t* poolCursor;
    uint32_t poolRemaining;
    bool started;
};
ZuGxShaderState& ZuGxShaders();

// The environment from the user's setting and the renderer string: the setting cut so that
// the GPU line fits in the 1024 bytes.
void ZuGxBuildShaderEnvironment(const char* userSetting, const char* renderer, char* out, size_t size = 1024);
// The GPU line of a renderer string ("" when none applies).
const char* ZuGxGpuLine(const char* renderer);

// Start-up on back-end kind 3 and its end are ZuGxGLShaderInit and ZuGxGLShaderTerminate
// (gx_gl_drawers.h).
// Both caches emptied and their objects deleted (GL context loss).
void ZuGxShaderClearCaches();

bool ZuGxShaderCompile(const char* name, GLuint shader, const char* const* sources);
void ZuGxShaderLoadBinary(GLuint shader, const char* const* sources);
GLuint ZuGxShaderBuild(const ZuGxBatch* batch, uint32_t shaderType);
// The built-in shader of a key, entered in the shader cache.
GLuint ZuGxShaderBuildKey(uint32_t key, uint32_t shaderType);
GLuint ZuGxProgramLink(GLuint program, GLuint vertexShader, GLuint fragmentShader);
// The program record is filled and its shadows carved from the pool while it lasts.
void ZuGxProgramFillRecord(ZuGxProgramRecord* record, GLuint program);
bool ZuGxProgramCacheGet(const ZuGxBatch* batch, GLuint* program, ZuGxProgramRecord** record);
bool ZuGxSelectProgram(const ZuGxBatch* batch, GLuint* program, ZuGxProgramRecord** record);

// The built-in sources: null-terminated line arrays whose entry 1 is the define text.
const char** ZuGxBuiltInSource(uint32_t shaderType);

}  // namespace zu
