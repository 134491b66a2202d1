// Compiling, loading and linking the built-in programs, their records, and the caches.
#include "engine/gx/backend/gx_gl_shaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/objects/managed.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_shader_key.h"
#include "engine/gx/backend/gx_gl_technique.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

// Turns a batch's feature key into a linked GL program and keeps the results in two caches of 200
// entries. ZuGxSelectProgram asks the batch's technique first and otherwise goes through
// ZuGxProgramCacheGet, which on a miss builds both shaders, links them and fills a record of
// locations and uniform shadows. The caches, the environment text and the shadow pool live in
// g_state, so ZuGxGLShaderInit has to run with a GL context before programs can be had. A context
// loss empties the caches, and later batches build their programs again from their keys. The
// tables below are indexed by ZuGxUniformSlot and ZuGxAttribute, so their order must follow those
// enums.
const ZuGxUniformInfo kZuGxUniforms[kZuGxUniformCount] = {
    {"inPMVMat", 16, kFormMat4},         {"inMVMat", 16, kFormMat4},          {"inMVRotMat", 9, kFormMat3},
    {"inModelRotMat", 9, kFormMat3},     {"inModelPos", 3, kFormVec3},        {"inCamPos", 3, kFormVec3},
    {"inSampler0", 1, kFormInt},         {"inSampler1", 1, kFormInt},         {"inSampler2", 1, kFormInt},
    {"inSampler3", 1, kFormInt},         {"inAlphaTestValue", 1, kFormFloat}, {"inMaterialAmbient", 4, kFormVec4},
    {"inAmbient", 4, kFormVec4},         {"inEmissive", 4, kFormVec4},        {"inDiffuse", 4, kFormVec4},
    {"inDiffuseDir", 3, kFormVec3},      {"inMaterialDiffuse", 4, kFormVec4}, {"inSpecular", 4, kFormVec4},
    {"inSpecularHalfVec", 4, kFormVec4}, {"inMaterialSpecular", 4, kFormVec4}, {"inFogNear", 1, kFormFloat},
    {"inFogRange", 1, kFormFloat},       {"inFogColour", 4, kFormVec4},       {"inSkinMats", 512, kFormMat4},
    {"inUVOffset", 2, kFormVec2},        {"inUVScale", 2, kFormVec2},         {"inUV1Scale", 2, kFormVec2},
    {"inUV2Scale", 2, kFormVec2},        {"inUV3Scale", 2, kFormVec2},        {"inTextureSize", 2, kFormVec2},
    {"inTextureSize1", 2, kFormVec2},    {"inTextureSize2", 2, kFormVec2},    {"inTextureSize3", 2, kFormVec2},
    {"inOOTextureSize", 2, kFormVec2},   {"inOOTextureSize1", 2, kFormVec2},  {"inOOTextureSize2", 2, kFormVec2},
    {"inOOTextureSize3", 2, kFormVec2},  {"inDisplaySize", 2, kFormVec2},     {"inDeviceSize", 2, kFormVec2},
    {"inDisplayRotScaleMat", 9, kFormMat3}, {"inPipelineConfig", 2, kFormIVec2}, {"inEyePos", 3, kFormVec3},
};

const char* const kZuGxAttributeNames[kZuGxAttributeCount] = {
    "inVert", "inUV0", "inUV1", "inCol", "inNorm", "inTangent", "inBiTangent", "inSkinWeights", "inSkinIndices",
};

namespace {

// Used when the config names no size. The skin matrices alone take 512 floats, 2048 bytes, so this
// pool holds at most 14 such shadows.
constexpr int32_t kDefaultPoolBytes = 30000;

// Zeroed before start-up and again after ZuGxGLShaderTerminate; the null pointers make Carve,
// ZuGxProgramCacheGet and ZuGxShaderClearCaches do nothing then.
ZuGxShaderState g_state;

// Traps only under a debugger; otherwise the run goes on after the error has been printed.
void Break() {
    if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
}

void DeleteShader(GLuint shader) { ZuGLDeleteShader(shader); }
void DeleteProgram(GLuint program) { ZuGLDeleteProgram(program); }

// The value starts as the fallback, so a lookup that writes nothing yields the fallback.
int32_t GxInt(const char* key, int32_t fallback) {
    int32_t value = fallback;
    api::k7qConfigGetInt("GX", key, &value);
    return value;
}

// Takes floats × 4 bytes of the pool; null once it has run out.
float* Carve(uint32_t floats) {
    const uint32_t bytes = floats * uint32_t(sizeof(float));
    // The cursor only moves forward: carved bytes come back when the whole pool is freed at
    // termination. A request that doesn't fit takes nothing, so a later, smaller one may still
    // succeed.
    if (!g_state.poolCursor || bytes > g_state.poolRemaining) return nullptr;
    auto* at = reinterpret_cast<float*>(g_state.poolCursor);
    g_state.poolCursor += bytes;
    g_state.poolRemaining -= bytes;
    return at;
}

// Fills a record. With spare (a cache entry's own shadows), shadows carved for an earlier
// program of the entry serve again, so a reused entry carves nothing twice. Shadows start
// zeroed, as a new program's uniforms do.
void FillRecord(ZuGxProgramRecord* r, GLuint program, float** spare) {
    std::memset(r->shadow, 0, sizeof r->shadow);
    for (int32_t i = 0; i < kZuGxUniformCount; ++i) {
        const ZuGxUniformInfo& u = kZuGxUniforms[i];
        r->uniform[i] = ZuGLGetUniformLocation(program, u.name);
        // A uniform the linker dropped has location -1 and costs no pool space.
        if (r->uniform[i] < 0 || u.floats == 0) continue;
        float* shadow = spare && spare[i] ? spare[i] : Carve(u.floats);
        if (spare) spare[i] = shadow;
        // Reused shadows still hold the values of the evicted program; left in place, they could
        // match a new value and hide that GL has never had it.
        if (shadow) std::memset(shadow, 0, u.floats * sizeof(float));
        r->shadow[i] = shadow;
    }
    r->attribCount = 0;
    for (int32_t i = 0; i < kZuGxAttributeCount; ++i) {
        r->attrib[i] = ZuGLGetAttribLocation(program, kZuGxAttributeNames[i]);
        // Locations are -1 for attributes the program lacks, which adds 0 here. Locations 0, 1 and
        // 2 give a count of 3.
        r->attribCount = std::max(r->attribCount, r->attrib[i] + 1);
    }
}

// A null list counts as 0, and the closing null is not counted.
int32_t Count(const char* const* list) {
    int32_t n = 0;
    while (list && list[n]) ++n;
    return n;
}

void CheckLink(GLuint program) {
    GLint linked = GL_FALSE;
    ZuGLGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return;
    GLint length = 0;
    ZuGLGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // One byte beyond the reported length, zeroed, keeps the log terminated even when the driver
    // reports a length of 0.
    auto* log = static_cast<char*>(zu::calloc(size_t(std::max(length, 0)) + 1, 1));
    if (log) ZuGLGetProgramInfoLog(program, length + 1, nullptr, log);
    k7qDebugErrorPrintf("Failed to link program. Log:\n%s", log ? log : "");
    zu::free(log);
    Break();
}

void OnContextLost(void*, void*) { ZuGxShaderClearCaches(); }

}  // namespace

ZuGxShaderState& ZuGxShaders() { return g_state; }

// ---- caches ----

CZuGxGLObjectCache::~CZuGxGLObjectCache() = default;

// Free entries win over eviction, lowest index first. With all taken and stamps 5, 3, 9 at the
// start and higher ones after, index 1 is evicted.
int32_t CZuGxGLObjectCache::TakeEntry() {
    int32_t oldest = 0;
    for (int32_t i = 0; i < kEntries; ++i) {
        if (entries_[i].object == 0) return i;
        if (used_[i] < used_[oldest]) oldest = i;
    }
    if (deleteObject_) deleteObject_(entries_[oldest].object);
    entries_[oldest] = {};
    return oldest;
}

// The key is not looked up first, so a caller wanting one entry per key must call Find before. A
// new entry counts as just used.
int32_t CZuGxGLObjectCache::Insert(uint32_t key, GLuint object) {
    const int32_t i = TakeEntry();
    entries_[i] = {key, object};
    used_[i] = ++clock_;
    // A high-water mark, not a tally: Find and Clear scan only below it, so it must cover the
    // highest index ever filled since the last Clear.
    count_ = std::max(count_, i + 1);
    return i;
}

// The object is tested as well as the key, because a free entry has key 0 and a real key may be 0
// too.
int32_t CZuGxGLObjectCache::Find(uint32_t key) {
    for (int32_t i = 0; i < count_; ++i)
        if (entries_[i].object != 0 && entries_[i].key == key) {
            used_[i] = ++clock_;
            return i;
        }
    return -1;
}

// The clock runs on, and the program cache's spare shadows stay with their entries, so programs
// rebuilt after a context loss reuse them without drawing on the pool again.
void CZuGxGLObjectCache::Clear() {
    for (int32_t i = 0; i < count_; ++i) {
        if (entries_[i].object && deleteObject_) deleteObject_(entries_[i].object);
        entries_[i] = {};
        used_[i] = 0;
    }
    count_ = 0;
}

CZuGxShaderCache::CZuGxShaderCache() : CZuGxGLObjectCache(&DeleteShader) {}

CZuGxProgramCache::CZuGxProgramCache() : CZuGxGLObjectCache(&DeleteProgram) {}

// The record at the index is overwritten. After an eviction, a record pointer handed out earlier
// for that entry describes the new program.
int32_t CZuGxProgramCache::Insert(uint32_t key, GLuint object) {
    const int32_t i = CZuGxGLObjectCache::Insert(key, object);
    FillRecord(&records_[i], object, spare_[i]);
    return i;
}

// ---- environment ----

const char* ZuGxGpuLine(const char* renderer) {
    auto has = [renderer](const char* part) { return renderer && std::strstr(renderer, part) != nullptr; };
    // ANGLE names the underlying GPU in its renderer string, so an NVIDIA card behind it must not
    // match. The tests are case-sensitive and the first hit wins.
    if (has("NVIDIA") && !has("ANGLE")) return "\n#define ZU_GX_PLATFORM_TEGRA2\n";
    if (has("Z430")) return "\n#define ZU_GX_PLATFORM_SNAPDRAGON\n";
    if (has("SGX")) return "\n#define ZU_GX_PLATFORM_SGX\n";
    if (has("Mali-400")) return "\n#define ZU_GX_PLATFORM_MALI400\n";
    return "";
}

void ZuGxBuildShaderEnvironment(const char* userSetting, const char* renderer, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* line = ZuGxGpuLine(renderer);
    const size_t lineLength = std::min(std::strlen(line), size - 1);
    // The GPU line is reserved first and the user's text gets the rest. The SGX line has 28
    // characters, so of 1024 bytes 1023 - 28 = 995 remain for the setting. The line's leading
    // newline separates it from a setting cut in mid-line.
    const size_t room = size - 1 - lineLength;
    const size_t userLength = userSetting ? std::min(std::strlen(userSetting), room) : 0;
    if (userLength) std::memcpy(out, userSetting, userLength);
    std::memcpy(out + userLength, line, lineLength);
    out[userLength + lineLength] = 0;
}

// ---- start-up ----

void ZuGxGLShaderInit() {
    if (g_state.started) return;
    g_state.shaders = new CZuGxShaderCache();
    g_state.programs = new CZuGxProgramCache();
    char user[1024] = {};
    api::k7qConfigGetString("GX", "UserShaderEnvironment", user);
    // Ends the text even if the setting filled the whole buffer.
    user[sizeof user - 1] = 0;
    ZuGxBuildShaderEnvironment(user, reinterpret_cast<const char*>(ZuGLGetString(GL_RENDERER)), g_state.environment,
                               sizeof g_state.environment);
    ZuGxShaderSetFastFog(GxInt("GL2FastFog", 0) != 0);
    // A size of 0 or below means no pool: records then have null shadows and their uniforms are
    // sent each time.
    const int32_t poolBytes = std::max(GxInt("ShaderUniformShadowMem", kDefaultPoolBytes), 0);
    g_state.pool = poolBytes ? static_cast<uint8_t*>(zu::calloc(size_t(poolBytes), 1)) : nullptr;
    g_state.poolCursor = g_state.pool;
    g_state.poolRemaining = g_state.pool ? uint32_t(poolBytes) : 0;
    // Whatever framebuffer is bound now is remembered as the default one, so this must run before
    // a render surface is bound.
    ZuGLGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_zuGxGL.defaultFramebuffer);
    ZuGLAddContextListener(0, &OnContextLost, nullptr);
    g_state.started = true;
}

void ZuGxShaderClearCaches() {
    if (g_state.programs) g_state.programs->Clear();
    if (g_state.shaders) g_state.shaders->Clear();
}

void ZuGxGLShaderTerminate() {
    if (!g_state.started) return;
    // The listener goes before the caches, so a context loss cannot reach them while they are
    // being deleted.
    ZuGLRemoveContextListener(0, &OnContextLost);
    ZuGxShaderClearCaches();
    delete g_state.programs;
    delete g_state.shaders;
    zu::free(g_state.pool);
    // Clears started as well, so ZuGxGLShaderInit can run again. Shadow pointers in records held
    // elsewhere are dead from here on.
    g_state = {};
}

// ---- compile, load, link ----

bool ZuGxShaderCompile(const char* name, GLuint shader, const char* const* sources) {
    const int32_t given = Count(sources);
    // Two extra slots: one for the environment and one left null by calloc, which ends the list
    // for ZuGxShaderLoadBinary.
    auto* list = static_cast<const char**>(zu::calloc(size_t(given) + 2, sizeof(char*)));
    if (!list) return false;
    list[0] = g_state.environment;
    for (int32_t i = 0; i < given; ++i) list[i + 1] = sources[i];
    bool ok = true;
    if (g_zuGx && (g_zuGx->quirks & kZuGxCompileShaders)) {
        ZuGLShaderSource(shader, given + 1, list, nullptr);
        ZuGLCompileShader(shader);
        GLint status = GL_FALSE;
        ZuGLGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (!status) {
            GLint length = 0;
            ZuGLGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            auto* log = static_cast<char*>(zu::calloc(size_t(std::max(length, 0)) + 1, 1));
            if (log) ZuGLGetShaderInfoLog(shader, length + 1, nullptr, log);
            k7qDebugErrorPrintf("Failed to compile shader '%s': %.1023s\n%.1023s\n\n%s", name, g_state.environment,
                                given ? sources[0] : "", log ? log : "");
            zu::free(log);
            Break();
            ok = false;
        }
    } else {
        ZuGxShaderLoadBinary(shader, list);
    }
    zu::free(list);
    return ok;
}

void ZuGxShaderLoadBinary(GLuint shader, const char* const* sources) {
    uint32_t key = 0;
    // The hash runs on through the strings in order, environment included, so another user setting
    // or GPU line selects another file. Key 0x1a2b gives shader_bin/00001a2b.bin.
    for (int32_t i = 0; sources && sources[i]; ++i) key = ZuStringHashContinue(sources[i], key);
    char path[32];
    std::snprintf(path, sizeof path, "shader_bin/%08x.bin", key);
    // The serialiser has one global state; saving it lets a load happen while another file is
    // being serialised.
    const ZuSerialiseState saved = ZuSerialiseStateGet();
    bool loaded = false;
    ZuSerialiseOpen(path, 1);
    if (const int32_t file = ZuSerialiseGetFile()) {
        uint32_t format = 0, bytes = 0;
        ZuSerialiseUInt32(&format);
        ZuSerialiseUInt32(&bytes);
        // The count comes from the file: it must lie within the file before anything is taken.
        const int64_t size = api::k7qFileGetSize(file);
        // The 8 bytes are the format and count just read. A file of 108 bytes may claim up to 100
        // bytes of data; a claim of 101 is refused.
        if (!ZuSerialiseFailed() && int64_t(bytes) <= size - 8) {
            static uint8_t none;
            // An empty binary points at a dummy byte, so that null means only a failed allocation.
            uint8_t* data = bytes ? static_cast<uint8_t*>(zu::malloc(bytes)) : &none;
            if (data && bytes) ZuSerialiseUInt8(data, bytes);
            if (data && !ZuSerialiseFailed()) {
                ZuGLShaderBinary(1, &shader, format, data, GLsizei(bytes));
                loaded = true;
            }
            if (data != &none) zu::free(data);
        }
        ZuSerialiseClose();
    }
    ZuSerialiseStateGet() = saved;
    if (!loaded) {
        k7qDebugErrorPrintf("Could not load shader binary %s", path);
        Break();
    }
}

GLuint ZuGxShaderBuild(const ZuGxBatch* batch, uint32_t shaderType) {
    return ZuGxShaderBuildKey(ZuGxShaderComputeKey(batch, shaderType), shaderType);
}

GLuint ZuGxShaderBuildKey(uint32_t key, uint32_t shaderType) {
    // Static, because the shared line array keeps pointing at the text after the return. Each
    // shader type has its own buffer, and a second build of that type overwrites it.
    static char defines[2][kZuGxDefineTextSize];
    const GLuint shader = ZuGLCreateShader(shaderType);
    char* text = defines[shaderType == GL_FRAGMENT_SHADER ? 1 : 0];
    ZuGxShaderWriteDefines(key, text, kZuGxDefineTextSize);
    const char** lines = ZuGxBuiltInSource(shaderType);
    lines[1] = text;
    ZuGxShaderCompile("default", shader, lines);
    // A context loss empties the caches, and the shader is built again from its key.
    ZuGLShaderDropSource(shader);
    if (g_state.shaders) g_state.shaders->Insert(key, shader);
    return shader;
}

// Links twice. The first link shows which attributes are active; those are then bound to locations
// 0, 1, 2 and so on without gaps, and the second link puts the bindings into effect. A program
// using inVert, inUV0 and inNorm gets 0, 1 and 2, although kAttrNorm is 4. Passing 0 creates the
// program.
GLuint ZuGxProgramLink(GLuint program, GLuint vertexShader, GLuint fragmentShader) {
    if (!program) program = ZuGLCreateProgram();
    ZuGLAttachShader(program, vertexShader);
    ZuGLAttachShader(program, fragmentShader);
    ZuGLLinkProgram(program);
    CheckLink(program);
    GLuint next = 0;
    for (const char* name : kZuGxAttributeNames)
        if (ZuGLGetAttribLocation(program, name) != -1) ZuGLBindAttribLocation(program, next++, name);
    ZuGLLinkProgram(program);
    CheckLink(program);
    return program;
}

void ZuGxProgramFillRecord(ZuGxProgramRecord* record, GLuint program) {
    if (record) FillRecord(record, program, nullptr);
}

bool ZuGxProgramCacheGet(const ZuGxBatch* batch, GLuint* program, ZuGxProgramRecord** record) {
    CZuGxProgramCache* cache = g_state.programs;
    if (!cache) return false;
    // The fragment key stands for the whole program, so two batches with equal fragment keys share
    // one vertex shader too.
    const uint32_t key = ZuGxShaderComputeKey(batch, GL_FRAGMENT_SHADER);
    int32_t i = cache->Find(key);
    if (i < 0) {
        const GLuint fragment = ZuGxShaderBuild(batch, GL_FRAGMENT_SHADER);
        const GLuint vertex = ZuGxShaderBuild(batch, GL_VERTEX_SHADER);
        i = cache->Insert(key, ZuGxProgramLink(0, vertex, fragment));
    }
    *program = cache->ObjectAt(i);
    *record = &cache->RecordAt(i);
    return true;
}

// On the cache route the program is also made current. On false, which means the caches don't
// exist, the outputs are left untouched.
bool ZuGxSelectProgram(const ZuGxBatch* batch, GLuint* program, ZuGxProgramRecord** record) {
    if (CZuGxShaderTechnique* technique = ZuGxBatchTechnique(batch)) {
        technique->Use(batch, program, record);
        return true;
    }
    if (!ZuGxProgramCacheGet(batch, program, record)) return false;
    ZuGLUseProgram(*program);
    return true;
}

}  // namespace zu
