// Shader and program entries over their tables: counted shader records with their sources,
// programs with six attachment places, attribute bindings and the uniform values set since
// the last link, all replayed after a context loss.
#include <cstring>
#include <new>

#include "engine/core/objects/managed.h"
#include "engine/gx/gl/gl_objects_internal.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu::gl {
namespace {

struct ShaderRecord {
    // One reference for the creator and one for each recorded attachment to a program; Unref
    // deletes the GL shader when the count reaches 0.
    int32_t refs = 1;
    GLenum type = 0;
    Blob strings;  // the strings one after another, each with its terminator
    int32_t count = 0;
    // When present, ShaderTablesResume sends this instead of the strings, so ZuGLShaderSource has
    // to clear it when newer source arrives.
    Blob binary;
    GLenum binaryFormat = 0;
    // Set by Compile only while CacheShaders holds; after a context loss only shaders with this
    // flag are compiled again.
    bool compiled = false;
};

// kMaxVaryings also sizes a stack array in ShaderTablesResume, so ZuGLTransformFeedbackVaryings
// must not record a longer list.
constexpr int32_t kAttachPlaces = 6, kAttribBindings = 32, kMaxVaryings = 64;

// A uniform value: the setter that sent it (its API index), its element count and values.
struct UniformSlot {
    // 0 marks a location that was not set since the last link; the replay skips it.
    uint32_t setter = 0;
    GLsizei count = 0;
    Blob value;
};

// The shader places hold the layer's names, not GL names, so they stay meaningful when a new
// context hands out other GL names. A place of 0 is free.
struct ProgramRecord {
    GLuint shader[kAttachPlaces] = {};
    Blob attrib[kAttribBindings];
    bool linked = false;
    // Indexed directly by uniform location, with uniformCount one above the highest location in
    // use. Null until RebuildUniforms has run for a linked program.
    UniformSlot* uniform = nullptr;
    int32_t uniformCount = 0;
    Blob binary;
    GLenum binaryFormat = 0;
    Blob varyings;  // the names one after another, each with its terminator
    GLsizei varyingCount = 0;
    GLenum varyingMode = 0;
};

// Stages in the order they are bound again: vertex, fragment, compute, geometry, tessellation
// control and evaluation.
constexpr GLbitfield kStageBits[] = {1, 2, 32, 4, 8, 16};
constexpr int32_t kStages = 6;

// stage[k] is the program for kStageBits[k], so both arrays must keep the same order and length.
// The values are layer names, mapped again when the pipeline is rebuilt.
struct PipelineRecord {
    GLuint stage[kStages] = {};
    GLuint active = 0;
};

GLuint g_boundPipeline = 0;

GLuint g_currentProgram = 0;

// Read afresh on each call, so the setting may change while objects exist: code that uses a
// program or pipeline record must still cope with a null one.
bool CacheShaders() { return VirtualNames() && Layer().settings[kZuGLCacheShaders] != 0; }

// Without virtual names a shader's record sits here under its GL name: the sources are
// still needed by the precompiled binaries, and a GL name is no index into the table.
CZuArray<ObjectEntry> g_byGlName;

// A linear search in which name 0 matches nothing. The pointer leads into g_byGlName, whose
// entries ZuGLDeleteShader moves about, so it must not be kept across a delete.
ObjectEntry* ByGlName(GLuint glName) {
    for (uint32_t i = 0; glName != 0 && i < g_byGlName.Size(); ++i)
        if (g_byGlName[i].glName == glName) return &g_byGlName[i];
    return nullptr;
}

// The one lookup that works in both naming modes; null means the name has no record, and callers
// then just pass the call on to GL.
ShaderRecord* Shader(GLuint name) {
    if (!VirtualNames()) {
        ObjectEntry* e = ByGlName(name);
        return e ? static_cast<ShaderRecord*>(e->record) : nullptr;
    }
    return static_cast<ShaderRecord*>(Record(kShaderTable, name));
}
ProgramRecord* Program(GLuint name) { return static_cast<ProgramRecord*>(Record(kProgramTable, name)); }

// Resetting the pointer and the count lets RebuildUniforms call this first and then leave early
// with a consistent, empty table.
void FreeUniforms(ProgramRecord& p) {
    for (int32_t i = 0; i < p.uniformCount; ++i) ZuGLFreeRecord(p.uniform[i].value.data);
    ZuGLFreeRecord(p.uniform);
    p.uniform = nullptr;
    p.uniformCount = 0;
}

// Drops one reference; the last takes the GL shader and the entry with it.
void Unref(GLuint name) {
    ObjectEntry* e = Entry(kShaderTable, name);
    if (!e || !e->live) return;
    auto* r = static_cast<ShaderRecord*>(e->record);
    // An entry without a record has no count, so its first Unref is its last. With one attachment
    // the count is 2: ZuGLDeleteShader brings it to 1 and keeps the GL shader, and the later
    // detach brings it to 0.
    if (r && --r->refs > 0) return;
    if (e->glName) ZU_DRIVER(glDeleteShader)(e->glName);
    Release(kShaderTable, name);
}

// Sizes a fresh slot table from the linked program's active uniforms. The kept values are dropped
// because a link resets uniforms in GL and may move their locations. It must therefore run after
// the driver has linked or loaded the program.
void RebuildUniforms(GLuint name) {
    ProgramRecord* p = Program(name);
    if (!p) return;
    FreeUniforms(*p);
    GLuint glName = MapName(kProgramTable, name);
    GLint active = 0, length = 0;
    ZU_DRIVER(glGetProgramiv)(glName, GL_ACTIVE_UNIFORMS, &active);
    ZU_DRIVER(glGetProgramiv)(glName, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
    GLint highest = -1;
    char text[256];
    for (GLint i = 0; i < active; ++i) {
        GLint size = 0;
        GLenum type = 0;
        ZU_DRIVER(glGetActiveUniform)(glName, static_cast<GLuint>(i), sizeof text, nullptr, &size, &type, text);
        GLint location = ZU_DRIVER(glGetUniformLocation)(glName, text);
        // An array takes one location for each element: size 4 at location 5 reaches 5 + 4 - 1 =
        // 8, so the table needs 9 slots. Uniforms inside blocks have location -1 and are left out.
        if (location >= 0) highest = std::max(highest, location + std::max(size, 1) - 1);
    }
    if (highest < 0) return;
    size_t bytes = sizeof(UniformSlot) * size_t(highest + 1);
    p->uniform = static_cast<UniformSlot*>(ZuGLAllocRecord(bytes, "uniform table"));
    if (!p->uniform) return;
    // The heap returns raw memory and no constructor runs, so the zero fill is what gives each
    // slot setter 0 and an empty value.
    std::memset(static_cast<void*>(p->uniform), 0, bytes);
    // Set only once the table exists: after a failed allocation the count stays 0 and Keep turns
    // down every location.
    p->uniformCount = highest + 1;
}

// The merged source of a shader record (owned by the caller's buffer).
size_t MergedLength(const ShaderRecord& r) {
    size_t n = 0;
    const char* s = reinterpret_cast<const char*>(r.strings.data);
    for (int32_t i = 0; s && i < r.count; ++i) {
        size_t l = std::strlen(s);
        n += l;
        s += l + 1;
    }
    return n;
}

// The strings one after another, terminated; freed with ZuGLFreeRecord.
char* Merge(const ShaderRecord& r, size_t* length) {
    // Two passes over the same layout: the first sums the lengths, the second copies without the
    // inner terminators. "ab" and "c", stored as six bytes less one for the shorter string, give
    // "abc" with length 3. With no strings the result is an empty string; null means the
    // allocation failed.
    size_t n = MergedLength(r);
    char* merged = static_cast<char*>(ZuGLAllocRecord(n + 1, "merged shader source"));
    if (!merged) return nullptr;
    const char* s = reinterpret_cast<const char*>(r.strings.data);
    size_t at = 0;
    for (int32_t i = 0; s && i < r.count; ++i) {
        size_t l = std::strlen(s);
        std::memcpy(merged + at, s, l);
        at += l;
        s += l + 1;
    }
    merged[at] = 0;
    if (length) *length = at;
    return merged;
}

// A null length array tells GL to read up to the terminator Merge wrote. GL copies the source
// during the call, so the buffer can be freed right after it.
void SendSource(GLuint glName, const ShaderRecord& r) {
    char* merged = Merge(r, nullptr);
    if (!merged) return;
    const char* one = merged;
    ZU_DRIVER(glShaderSource)(glName, 1, &one, nullptr);
    ZuGLFreeRecord(merged);
}

// A key that cannot be read counts as off, the same as the value 0.
bool ConfigOn(const char* key) {
    int32_t value = 0;
    return api::k7qConfigGetInt("gl", key, &value) == 0 && value != 0;
}

// The order matters. The tool runs first, so that ZuGLTryPrecompiled can already load the file it
// wrote. The compiled flag is set before the early return, so a shader served by a binary is also
// prepared again after a context loss. GL compiles only when ZuGLTryPrecompiled returns false.
void Compile(GLuint name) {
    int32_t os = api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID);
    if ((os == K7Q_DEVICE_OS_DESKTOP || os == 5 || os == 13) && ConfigOn("PreCompileShaderBinaries")) ZuGLPrecompileShader(name);
    if (ShaderRecord* r = CacheShaders() ? Shader(name) : nullptr) r->compiled = true;
    if (ZuGLTryPrecompiled(name)) return;
    ZU_DRIVER(glCompileShader)(MapName(kShaderTable, name));
}

// Declared ahead because ShaderTablesResume replays uniforms, while the definition needs the
// setter codes introduced further down.
void SendUniform(GLint location, const UniformSlot& u);

}  // namespace

// Frees what a record owns and then the record itself; a pipeline record owns nothing more. For
// shaders and programs `record` must not be null, since its fields are read.
void FreeShaderObjectRecord(int32_t kind, void* record) {
    if (kind == kShaderTable) {
        auto* r = static_cast<ShaderRecord*>(record);
        ZuGLFreeRecord(r->strings.data);
        ZuGLFreeRecord(r->binary.data);
    } else if (kind == kProgramTable) {
        auto* p = static_cast<ProgramRecord*>(record);
        for (Blob& b : p->attrib) ZuGLFreeRecord(b.data);
        FreeUniforms(*p);
        ZuGLFreeRecord(p->binary.data);
        ZuGLFreeRecord(p->varyings.data);
        // The names are copied out and the places cleared before any Unref, because dropping a
        // last reference releases another table entry; by then this record no longer claims any
        // shader.
        GLuint shaders[kAttachPlaces];
        std::memcpy(shaders, p->shader, sizeof shaders);
        std::memset(p->shader, 0, sizeof p->shader);
        for (GLuint s : shaders)
            if (s) Unref(s);
    }
    ZuGLFreeRecord(record);
}

// Returns null when the shader has no record or memory runs out; otherwise the caller frees the
// text with ZuGLFreeRecord. `length` and `type` may be null, and `type` is filled even if the
// merge then fails.
char* MergedShaderSource(GLuint shader, size_t* length, GLenum* type) {
    const ShaderRecord* r = Shader(shader);
    if (!r) return nullptr;
    if (type) *type = r->type;
    return Merge(*r, length);
}

void ShaderTablesTerminate() {
    g_currentProgram = 0;
    g_boundPipeline = 0;
    for (uint32_t i = 0; i < g_byGlName.Size(); ++i) {
        if (g_byGlName[i].glName) ZU_DRIVER(glDeleteShader)(g_byGlName[i].glName);
        FreeShaderObjectRecord(kShaderTable, g_byGlName[i].record);
    }
    g_byGlName.SetCapacity(0);
    // Programs come before shaders because freeing a program record calls Unref on its shaders,
    // which looks them up in the shader table. The shader pass then deletes what is left, whatever
    // its count.
    for (int32_t kind : {kPipelineTable, kProgramTable, kShaderTable}) {
        CZuArray<ObjectEntry>& t = Table(kind);
        // Index 0 is skipped in all these table loops, since name 0 stands for no object.
        for (uint32_t i = 1; i < t.Size(); ++i) {
            if (!t[i].live) continue;
            if (t[i].glName) {
                if (kind == kProgramTable) ZU_DRIVER(glDeleteProgram)(t[i].glName);
                else if (kind == kShaderTable) ZU_DRIVER(glDeleteShader)(t[i].glName);
                else ZU_DRIVER(glDeleteProgramPipelines)(1, &t[i].glName);
            }
            Release(kind, i);
        }
    }
}

// Cuts each live entry off from its GL object but leaves the entry live, so the names callers hold
// survive. Until ShaderTablesResume gives it a new object, such a name maps to GL name 0.
void ShaderTablesSuspend() {
    for (int32_t kind : {kShaderTable, kProgramTable, kPipelineTable}) {
        CZuArray<ObjectEntry>& t = Table(kind);
        for (uint32_t i = 1; i < t.Size(); ++i) {
            if (!t[i].live) continue;
            // The context is going: every GL name is stale, recorded or not. Shaders always
            // hold their sources; only CacheShaders makes them rebuilt.
            bool kept = t[i].record && (kind != kShaderTable || CacheShaders());
            // What will not be rebuilt is deleted while the context can still do it; the rest is
            // only forgotten here.
            if (!kept && t[i].glName) {
                if (kind == kShaderTable) ZU_DRIVER(glDeleteShader)(t[i].glName);
                else if (kind == kProgramTable) ZU_DRIVER(glDeleteProgram)(t[i].glName);
                else ZU_DRIVER(glDeleteProgramPipelines)(1, &t[i].glName);
            }
            t[i].glName = 0;
        }
    }
}

// Rebuilds shaders, then programs, then pipelines, since each step maps names from the one before:
// attaching needs the new shader names, and binding stages needs the new program names. Finally
// the current program and the bound pipeline are put back.
void ShaderTablesResume() {
    CZuArray<ObjectEntry>& shaders = Table(kShaderTable);
    for (uint32_t i = 1; i < shaders.Size(); ++i) {
        auto* r = static_cast<ShaderRecord*>(shaders[i].record);
        if (!shaders[i].live || !r || !CacheShaders()) continue;
        shaders[i].glName = ZU_DRIVER(glCreateShader)(r->type);
        if (r->binary.data) {
            ZU_DRIVER(glShaderBinary)(1, &shaders[i].glName, r->binaryFormat, r->binary.data,
                                      static_cast<GLsizei>(r->binary.size));
        } else {
            SendSource(shaders[i].glName, *r);
        }
        // The table index is the layer name, which ZuGLTryPrecompiled needs to find the sources
        // that form the binary's key. Only if it returns false does GL compile.
        if (r->compiled && !ZuGLTryPrecompiled(i)) ZU_DRIVER(glCompileShader)(shaders[i].glName);
    }
    CZuArray<ObjectEntry>& programs = Table(kProgramTable);
    for (uint32_t i = 1; i < programs.Size(); ++i) {
        auto* p = static_cast<ProgramRecord*>(programs[i].record);
        if (!programs[i].live || !p) continue;
        // Its shaders were let go when the caches were switched off after it was recorded:
        // there is nothing to link, and its owner makes it again.
        bool shadersBack = true;
        // An empty place counts as fine; a single attached shader without a GL name rules the
        // program out. Its own GL name then stays 0.
        for (GLuint s : p->shader) shadersBack = shadersBack && (!s || MapName(kShaderTable, s) != 0);
        if (!shadersBack) continue;
        GLuint glName = programs[i].glName = ZU_DRIVER(glCreateProgram)();
        for (GLuint s : p->shader)
            if (s) ZU_DRIVER(glAttachShader)(glName, MapName(kShaderTable, s));
        // A kept binary takes the place of the link, which is why glLinkProgram below is called
        // only without one.
        if (p->binary.data)
            ProgramBinaryDriver(glName, p->binaryFormat, p->binary.data, static_cast<GLint>(p->binary.size));
        // Attribute locations and feedback varyings take effect at the next link, so both must be
        // set before glLinkProgram.
        for (int32_t a = 0; a < kAttribBindings; ++a)
            if (p->attrib[a].data)
                ZU_DRIVER(glBindAttribLocation)(glName, static_cast<GLuint>(a),
                                                reinterpret_cast<const char*>(p->attrib[a].data));
        if (p->varyingCount > 0) {
            const char* names[kMaxVaryings];
            const char* at = reinterpret_cast<const char*>(p->varyings.data);
            // Each step moves past a name and its terminator: for "pos" and "uv" names[0] points
            // at byte 0 and names[1] at byte 4. The pointers lead into the record's block, which
            // outlives the call.
            for (GLsizei v = 0; v < p->varyingCount; ++v, at += std::strlen(at) + 1) names[v] = at;
            ZU_DRIVER(glTransformFeedbackVaryings)(glName, p->varyingCount, names, p->varyingMode);
        }
        if (!p->linked) continue;
        if (!p->binary.data) ZU_DRIVER(glLinkProgram)(glName);
        // The glUniform calls act on the program in use, so each program is made current before
        // its values are sent. The slot index u is the location itself.
        ZU_DRIVER(glUseProgram)(glName);
        for (int32_t u = 0; u < p->uniformCount; ++u)
            if (p->uniform[u].setter) SendUniform(u, p->uniform[u]);
    }
    CZuArray<ObjectEntry>& pipelines = Table(kPipelineTable);
    for (uint32_t i = 1; i < pipelines.Size(); ++i) {
        auto* r = static_cast<PipelineRecord*>(pipelines[i].record);
        if (!pipelines[i].live || !r) continue;
        ZU_DRIVER(glGenProgramPipelines)(1, &pipelines[i].glName);
        for (int32_t k = 0; k < kStages; ++k)
            if (r->stage[k])
                ZU_DRIVER(glUseProgramStages)(pipelines[i].glName, kStageBits[k], MapName(kProgramTable, r->stage[k]));
        if (r->active) ZU_DRIVER(glActiveShaderProgram)(pipelines[i].glName, MapName(kProgramTable, r->active));
    }
    // Must follow the uniform replay, which leaves whichever program it handled last in use.
    ZU_DRIVER(glUseProgram)(MapName(kProgramTable, g_currentProgram));
    if (g_boundPipeline) ZU_DRIVER(glBindProgramPipeline)(MapName(kPipelineTable, g_boundPipeline));
}

}  // namespace zu::gl

namespace zu {

using gl::Layer;

// Returns the GL name itself without virtual names, otherwise a shader table name. A record that
// cannot be allocated or stored does not fail the call: the shader then works without its sources
// being kept.
GLuint ZuGLCreateShader(GLenum type) {
    GLuint glName = ZU_DRIVER(glCreateShader)(type);
    if (glName == 0) return 0;
    // Every shader keeps its sources: the precompiled binaries are keyed by them.
    auto* r = gl::NewRecord<gl::ShaderRecord>("shader record");
    if (r) r->type = type;
    if (!gl::VirtualNames()) {
        ZuGLHeapScope scope;
        if (r && gl::g_byGlName.PushBack(gl::ObjectEntry{glName, r, true}) == uint32_t(-1))
            gl::FreeShaderObjectRecord(gl::kShaderTable, r);
        return glName;
    }
    GLuint name = gl::Allocate(gl::kShaderTable, glName);
    // With no table entry there is no name to hand out, so both the record and the GL shader are
    // taken back.
    if (name == 0) {
        if (r) gl::FreeShaderObjectRecord(gl::kShaderTable, r);
        ZU_DRIVER(glDeleteShader)(glName);
        return 0;
    }
    gl::Entry(gl::kShaderTable, name)->record = r;
    return name;
}

// The record is made only while CacheShaders holds. Without one, the other program entries merely
// forward to GL, and the program is not rebuilt after a context loss.
GLuint ZuGLCreateProgram() {
    GLuint glName = ZU_DRIVER(glCreateProgram)();
    if (!gl::VirtualNames() || glName == 0) return glName;
    GLuint name = gl::Allocate(gl::kProgramTable, glName);
    if (name == 0) {
        ZU_DRIVER(glDeleteProgram)(glName);
        return 0;
    }
    if (gl::CacheShaders()) gl::Entry(gl::kProgramTable, name)->record = gl::NewRecord<gl::ProgramRecord>("program record");
    return name;
}

GLboolean ZuGLIsShader(GLuint shader) {
    if (!gl::VirtualNames()) return ZU_DRIVER(glIsShader)(shader);
    // The record alone is enough, so a shader still counts as one while its context is gone and
    // its GL name is 0.
    return gl::Record(gl::kShaderTable, shader) || gl::MapName(gl::kShaderTable, shader) ? GL_TRUE : GL_FALSE;
}

GLboolean ZuGLIsProgram(GLuint program) {
    if (!gl::VirtualNames()) return ZU_DRIVER(glIsProgram)(program);
    return gl::MapName(gl::kProgramTable, program) ? GL_TRUE : GL_FALSE;
}

// Keeps a copy of the strings and sends them on, either as given or merged into one. With neither
// a record nor merging, or with nothing to copy, the call goes to GL unchanged.
void ZuGLShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    gl::ShaderRecord* r = gl::Shader(shader);
    int32_t merge = 0;
    api::k7qConfigGetInt("gl", "MergeShaderStringArrays", &merge);
    if ((r || merge) && count > 0 && strings) {
        // One extra byte for each string's terminator; a negative length means the string is
        // terminated already. Lengths {3, -1} with "abcdef" and "xy" need (3 + 1) + (2 + 1) = 7
        // bytes.
        size_t total = 0;
        for (GLsizei i = 0; i < count; ++i)
            total += (lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i])) + 1;
        gl::Blob block;
        // Stands in for the missing record when only merging is wanted; its strings are freed at
        // the end of this branch.
        gl::ShaderRecord scratch;
        gl::ShaderRecord& target = r ? *r : scratch;
        if (gl::BlobSet(block, nullptr, total)) {
            size_t at = 0;
            for (GLsizei i = 0; i < count; ++i) {
                size_t l = lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i]);
                std::memcpy(block.data + at, strings[i], l);
                at += l + 1;  // the block was zero-filled: each string keeps its terminator
            }
            // The old strings go only after the new block is complete, so a failed allocation
            // leaves the record as it was.
            ZuGLFreeRecord(target.strings.data);
            target.strings = block;
            target.count = count;
            // New source overrides an earlier binary; if it stayed, the replay would prefer it to
            // these strings.
            ZuGLFreeRecord(target.binary.data);
            target.binary = gl::Blob{};
            if (merge) {
                gl::SendSource(gl::MapName(gl::kShaderTable, shader), target);
            } else {
                ZU_DRIVER(glShaderSource)(gl::MapName(gl::kShaderTable, shader), count, strings, lengths);
            }
            if (!r) ZuGLFreeRecord(scratch.strings.data);
        }
    } else {
        ZU_DRIVER(glShaderSource)(gl::MapName(gl::kShaderTable, shader), count, strings, lengths);
    }
    // Under this setting a GL_INVALID_ENUM fetched from the driver is swallowed, while another
    // error is latched for ZuGLGetError. If an error is already latched, the driver is not asked.
    if (Layer().rendererQuirk != 0) ZuGLCheckError(GL_INVALID_ENUM);
}

void ZuGLCompileShader(GLuint shader) { gl::Compile(shader); }

// Only the strings go; type, references, binary and compiled flag stay. Merging afterwards gives
// an empty string, not null.
void ZuGLShaderDropSource(GLuint shader) {
    gl::ShaderRecord* r = gl::Shader(shader);
    if (!r) return;
    ZuGLFreeRecord(r->strings.data);
    r->strings = gl::Blob{};
    r->count = 0;
}

void ZuGLShaderBinary(GLsizei count, const GLuint* shaders, GLenum format, const void* binary, GLsizei length) {
    GLuint mapped[16];
    // The limit is the size of `mapped`. Calls outside it reach GL with their arguments as they
    // came, and nothing is recorded for them.
    if (count < 0 || count > 16 || !shaders) return ZU_DRIVER(glShaderBinary)(count, shaders, format, binary, length);
    for (GLsizei i = 0; i < count; ++i) {
        mapped[i] = gl::MapName(gl::kShaderTable, shaders[i]);
        if (gl::ShaderRecord* r = gl::CacheShaders() ? gl::Shader(shaders[i]) : nullptr) {
            // Recorded for each shader separately, because the replay sends a binary to one shader
            // at a time.
            gl::BlobSet(r->binary, binary, length > 0 ? size_t(length) : 0);
            r->binaryFormat = format;
        }
    }
    ZU_DRIVER(glShaderBinary)(count, mapped, format, binary, length);
}

void ZuGLDeleteShader(GLuint shader) {
    // With virtual names this gives up the creator's reference only; a shader recorded in a
    // program lives on, since rebuilding that program needs it.
    if (gl::VirtualNames()) return gl::Unref(shader);
    if (gl::ObjectEntry* e = gl::ByGlName(shader)) {
        // The last entry then fills the gap and the array shrinks by one, so the order of
        // g_byGlName means nothing.
        gl::FreeShaderObjectRecord(gl::kShaderTable, e->record);
        *e = gl::g_byGlName[gl::g_byGlName.Size() - 1];
        gl::g_byGlName.SetSize(gl::g_byGlName.Size() - 1);
    }
    ZU_DRIVER(glDeleteShader)(shader);
}

void ZuGLAttachShader(GLuint program, GLuint shader) {
    if (gl::ProgramRecord* p = gl::CacheShaders() ? gl::Program(program) : nullptr)
        if (gl::ShaderRecord* s = gl::Shader(shader))
            for (GLuint& place : p->shader)
                if (place == 0) {
                    // Takes the first free place and a reference, which keeps the sources alive
                    // even if the caller deletes the shader straight after linking. With all six
                    // places taken, the attachment is passed to GL but not recorded.
                    place = shader;
                    ++s->refs;
                    break;
                }
    ZU_DRIVER(glAttachShader)(gl::MapName(gl::kProgramTable, program), gl::MapName(gl::kShaderTable, shader));
}

void ZuGLDetachShader(GLuint program, GLuint shader) {
    // GL detaches first: Unref below may drop the last reference, after which the shader's name
    // could no longer be mapped.
    ZU_DRIVER(glDetachShader)(gl::MapName(gl::kProgramTable, program), gl::MapName(gl::kShaderTable, shader));
    if (gl::ProgramRecord* p = gl::CacheShaders() ? gl::Program(program) : nullptr)
        for (GLuint& place : p->shader)
            if (place == shader) {
                place = 0;
                gl::Unref(shader);
                break;
            }
}

void ZuGLBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    // The bound equals kAttribBindings, the size of the attrib array. A higher index still goes to
    // GL, which judges it, but is not kept.
    if (gl::ProgramRecord* p = gl::CacheShaders() ? gl::Program(program) : nullptr; p && name && index < 32)
        gl::BlobSet(p->attrib[index], name, std::strlen(name) + 1);
    ZU_DRIVER(glBindAttribLocation)(gl::MapName(gl::kProgramTable, program), index, name);
}

void ZuGLTransformFeedbackVaryings(GLuint program, GLsizei count, const GLchar* const* varyings, GLenum mode) {
    gl::ProgramRecord* p = gl::CacheShaders() ? gl::Program(program) : nullptr;
    if (p && varyings && count >= 0 && count <= gl::kMaxVaryings) {
        // Null names count as empty and still take one byte, so the walk in ShaderTablesResume
        // finds exactly `count` names.
        size_t total = 0;
        for (GLsizei i = 0; i < count; ++i) total += (varyings[i] ? std::strlen(varyings[i]) : 0) + 1;
        gl::Blob block;
        if (gl::BlobSet(block, nullptr, total)) {
            size_t at = 0;
            for (GLsizei i = 0; i < count; ++i) {
                size_t l = varyings[i] ? std::strlen(varyings[i]) : 0;
                if (l) std::memcpy(block.data + at, varyings[i], l);
                at += l + 1;
            }
            // Block, count and mode change together and only after the copy succeeded; otherwise
            // the earlier list stays whole.
            ZuGLFreeRecord(p->varyings.data);
            p->varyings = block;
            p->varyingCount = count;
            p->varyingMode = mode;
        }
    }
    ZU_DRIVER(glTransformFeedbackVaryings)(gl::MapName(gl::kProgramTable, program), count, varyings, mode);
}

void ZuGLLinkProgram(GLuint program) {
    ZU_DRIVER(glLinkProgram)(gl::MapName(gl::kProgramTable, program));
    if (gl::ProgramRecord* p = gl::CacheShaders() ? gl::Program(program) : nullptr) {
        // Set without asking whether the link succeeded: the flag means that a link was requested
        // and is to be repeated. The table is rebuilt afterwards, as it reads the uniforms of the
        // linked program.
        p->linked = true;
        gl::RebuildUniforms(program);
    }
}

// Records the layer name only and sends nothing to GL. Keep uses it to choose the record, and
// ShaderTablesResume to restore the current program.
void ZuGLNoteCurrentProgram(GLuint program) { gl::g_currentProgram = program; }

void ZuGLProgramBinaryOES(GLuint program, GLenum format, const void* binary, GLint length) {
    GLuint glName = gl::MapName(gl::kProgramTable, program);
    gl::ProgramBinaryDriver(glName, format, binary, length);
    gl::ProgramRecord* p = gl::CacheShaders() ? gl::Program(program) : nullptr;
    if (!p || !binary || length <= 0) return;
    if (!gl::BlobSet(p->binary, binary, size_t(length))) return;
    p->binaryFormat = format;
    GLint linked = GL_FALSE;
    // GL can refuse a program binary, for instance one from another driver version, so unlike
    // after glLinkProgram the status is asked. Only an accepted binary marks the program linked
    // and gives it a uniform table.
    ZU_DRIVER(glGetProgramiv)(glName, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return;
    p->linked = true;
    gl::RebuildUniforms(program);
}

// Pipelines.

void ZuGLGenProgramPipelines(GLsizei n, GLuint* pipelines) {
    if (!gl::VirtualNames()) return ZU_DRIVER(glGenProgramPipelines)(n, pipelines);
    for (GLsizei i = 0; i < n; ++i) {
        GLuint glName = 0;
        ZU_DRIVER(glGenProgramPipelines)(1, &glName);
        GLuint name = gl::Allocate(gl::kPipelineTable, glName);
        // When the table has no room the GL pipeline is deleted again and the caller receives 0 in
        // that place.
        if (name == 0) ZU_DRIVER(glDeleteProgramPipelines)(1, &glName);
        else if (gl::CacheShaders())
            gl::Entry(gl::kPipelineTable, name)->record = gl::NewRecord<gl::PipelineRecord>("pipeline record");
        pipelines[i] = name;
    }
}

// Clears the deleted names from the tracked bindings in both modes, so that neither a replay nor
// the state record refers to them. With virtual names each object is then deleted singly;
// otherwise one driver call takes the whole array.
void ZuGLDeleteProgramPipelines(GLsizei n, const GLuint* pipelines) {
    for (GLsizei i = 0; i < n; ++i) {
        if (pipelines[i] == 0) continue;
        if (gl::g_boundPipeline == pipelines[i]) gl::g_boundPipeline = 0;
        if (gl::StateRecord* r = Layer().record; r && r->pipeline == static_cast<int32_t>(pipelines[i])) r->pipeline = 0;
        if (!gl::VirtualNames()) continue;
        gl::ObjectEntry* e = gl::Entry(gl::kPipelineTable, pipelines[i]);
        if (!e || !e->live) continue;
        if (e->glName) ZU_DRIVER(glDeleteProgramPipelines)(1, &e->glName);
        gl::Release(gl::kPipelineTable, pipelines[i]);
    }
    if (!gl::VirtualNames()) ZU_DRIVER(glDeleteProgramPipelines)(n, pipelines);
}

GLboolean ZuGLIsProgramPipeline(GLuint pipeline) {
    if (!gl::VirtualNames()) return ZU_DRIVER(glIsProgramPipeline)(pipeline);
    return gl::MapName(gl::kPipelineTable, pipeline) ? GL_TRUE : GL_FALSE;
}

void ZuGLNoteBoundPipeline(GLuint pipeline) { gl::g_boundPipeline = pipeline; }

void ZuGLUseProgramStages(GLuint pipeline, GLbitfield stages, GLuint program) {
    // The mask may name several stages at once: 3 sets stage[0] and stage[1], vertex and fragment.
    // Program 0 empties the named stages, and the replay skips them.
    if (auto* r = gl::CacheShaders() ? static_cast<gl::PipelineRecord*>(gl::Record(gl::kPipelineTable, pipeline)) : nullptr)
        for (int32_t k = 0; k < gl::kStages; ++k)
            if (stages & gl::kStageBits[k]) r->stage[k] = program;
    ZU_DRIVER(glUseProgramStages)(gl::MapName(gl::kPipelineTable, pipeline), stages,
                                  gl::MapName(gl::kProgramTable, program));
}

void ZuGLActiveShaderProgram(GLuint pipeline, GLuint program) {
    // Besides the replay, this choice decides where uniforms are kept while no program is in use.
    if (auto* r = gl::CacheShaders() ? static_cast<gl::PipelineRecord*>(gl::Record(gl::kPipelineTable, pipeline)) : nullptr)
        r->active = program;
    ZU_DRIVER(glActiveShaderProgram)(gl::MapName(gl::kPipelineTable, pipeline), gl::MapName(gl::kProgramTable, program));
}

// The tracked current program is forgotten first, so a context rebuild does not try to use the
// deleted name. Unknown or already released names do nothing more.
void ZuGLDeleteProgramObject(GLuint program) {
    if (gl::g_currentProgram == program) gl::g_currentProgram = 0;
    if (!gl::VirtualNames()) return ZU_DRIVER(glDeleteProgram)(program);
    gl::ObjectEntry* e = gl::Entry(gl::kProgramTable, program);
    if (!e || !e->live) return;
    if (e->glName) ZU_DRIVER(glDeleteProgram)(e->glName);
    gl::Release(gl::kProgramTable, program);
}

// Writes `value` only when it returns true; false leaves the question to GL. The current program
// is answered with the layer's name, which GL does not know. SimulateNoShaderCompiler is tested
// first and so wins when both settings are on.
bool ZuGLShaderCompilerQuery(GLenum name, GLint* value) {
    if (name == GL_CURRENT_PROGRAM) {
        *value = static_cast<GLint>(gl::g_currentProgram);
        return true;
    }
    if (name != GL_SHADER_COMPILER) return false;
    if (gl::ConfigOn("SimulateNoShaderCompiler")) *value = 0;
    else if (gl::ConfigOn("LoadPreCompiledShaderBinaries")) *value = 1;
    else return false;
    return true;
}

}  // namespace zu

// Uniform setters: the value is kept in the current program's slot for the location, as
// the vector call that re-sends it (1-4 components, or a 2-4 matrix), then sent.
namespace zu::gl {
namespace {

// The kinds start at 1, so that no setter code equals 0, the mark of an unset slot.
enum UniformKind : uint32_t { kUniformFloat = 1, kUniformInt = 2, kUniformMatrix = 3 };
// The count n, at most 4, sits in the low four bits: three floats give 1 << 4 | 3 = 19, a 4x4
// matrix 3 << 4 | 4 = 52.
constexpr uint32_t UniformCode(UniformKind kind, uint32_t n) { return kind << 4 | n; }

// With no program in use, uniforms go to the bound pipeline's active program.
GLuint CurrentProgramRecordName() {
    // A program in use takes precedence over the pipeline, as in GL. The result is 0 when neither
    // names a program.
    if (g_currentProgram) return g_currentProgram;
    auto* r = static_cast<PipelineRecord*>(Record(kPipelineTable, g_boundPipeline));
    return r ? r->active : 0;
}

// Records a value for the replay, and quietly does nothing when there is no record or the location
// lies outside the table; the setter sends the value to GL either way. An array is kept whole in
// the slot of its first location.
void Keep(GLint location, UniformKind kind, uint32_t n, GLsizei count, const void* values) {
    if (location < 0 || count <= 0 || !values || !CacheShaders()) return;
    ProgramRecord* p = Program(CurrentProgramRecordName());
    if (!p || location >= p->uniformCount) return;
    size_t elements = kind == kUniformMatrix ? size_t(n) * n : n;
    UniformSlot& slot = p->uniform[location];
    // Both GLfloat and GLint take 4 bytes: two 3x3 matrices need 9 * 4 * 2 = 72. Setter and count
    // change only if the value was stored, so all three still agree after a failure.
    if (BlobSet(slot.value, values, elements * 4 * size_t(count))) {
        slot.setter = UniformCode(kind, n);
        slot.count = count;
    }
}

// Both pointers view the same bytes, and the setter code tells which type was stored. GL_FALSE
// fits each matrix, since the setters keep only those passed without transposing.
void SendUniform(GLint location, const UniformSlot& u) {
    const auto* f = reinterpret_cast<const GLfloat*>(u.value.data);
    const auto* i = reinterpret_cast<const GLint*>(u.value.data);
    switch (u.setter) {
        case UniformCode(kUniformFloat, 1): return ZU_DRIVER(glUniform1fv)(location, u.count, f);
        case UniformCode(kUniformFloat, 2): return ZU_DRIVER(glUniform2fv)(location, u.count, f);
        case UniformCode(kUniformFloat, 3): return ZU_DRIVER(glUniform3fv)(location, u.count, f);
        case UniformCode(kUniformFloat, 4): return ZU_DRIVER(glUniform4fv)(location, u.count, f);
        case UniformCode(kUniformInt, 1): return ZU_DRIVER(glUniform1iv)(location, u.count, i);
        case UniformCode(kUniformInt, 2): return ZU_DRIVER(glUniform2iv)(location, u.count, i);
        case UniformCode(kUniformInt, 3): return ZU_DRIVER(glUniform3iv)(location, u.count, i);
        case UniformCode(kUniformInt, 4): return ZU_DRIVER(glUniform4iv)(location, u.count, i);
        case UniformCode(kUniformMatrix, 2): return ZU_DRIVER(glUniformMatrix2fv)(location, u.count, GL_FALSE, f);
        case UniformCode(kUniformMatrix, 3): return ZU_DRIVER(glUniformMatrix3fv)(location, u.count, GL_FALSE, f);
        case UniformCode(kUniformMatrix, 4): return ZU_DRIVER(glUniformMatrix4fv)(location, u.count, GL_FALSE, f);
        default: return;
    }
}

}  // namespace
}  // namespace zu::gl

namespace zu {

// Each use defines the scalar setter and its vector form. The scalar one packs its arguments into
// an array and goes through the vector call with count 1, so Keep and SendUniform need to know
// only the vector forms.
#define ZU_UNIFORM_SCALARS(n, suffix, T, kind, ...)                \
    void ZuGLUniform##n##suffix(GLint location, __VA_ARGS__) {     \
        const T values[] = {ZU_UNIFORM_VALUES_##n};                \
        gl::Keep(location, gl::kind, n, 1, values);                \
        ZU_DRIVER(glUniform##n##suffix##v)(location, 1, values);   \
    }                                                              \
    void ZuGLUniform##n##suffix##v(GLint location, GLsizei count, const T* values) { \
        gl::Keep(location, gl::kind, n, count, values);            \
        ZU_DRIVER(glUniform##n##suffix##v)(location, count, values); \
    }
// These lists name the parameters, so the uses below must call them x, y, z and w in that order.
#define ZU_UNIFORM_VALUES_1 x
#define ZU_UNIFORM_VALUES_2 x, y
#define ZU_UNIFORM_VALUES_3 x, y, z
#define ZU_UNIFORM_VALUES_4 x, y, z, w
ZU_UNIFORM_SCALARS(1, f, GLfloat, kUniformFloat, GLfloat x)
ZU_UNIFORM_SCALARS(2, f, GLfloat, kUniformFloat, GLfloat x, GLfloat y)
ZU_UNIFORM_SCALARS(3, f, GLfloat, kUniformFloat, GLfloat x, GLfloat y, GLfloat z)
ZU_UNIFORM_SCALARS(4, f, GLfloat, kUniformFloat, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
ZU_UNIFORM_SCALARS(1, i, GLint, kUniformInt, GLint x)
ZU_UNIFORM_SCALARS(2, i, GLint, kUniformInt, GLint x, GLint y)
ZU_UNIFORM_SCALARS(3, i, GLint, kUniformInt, GLint x, GLint y, GLint z)
ZU_UNIFORM_SCALARS(4, i, GLint, kUniformInt, GLint x, GLint y, GLint z, GLint w)
#undef ZU_UNIFORM_SCALARS

#define ZU_UNIFORM_MATRIX(n)                                                                              \
    void ZuGLUniformMatrix##n##fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values) { \
        if (!transpose) gl::Keep(location, gl::kUniformMatrix, n, count, values);                         \
        ZU_DRIVER(glUniformMatrix##n##fv)(location, count, transpose, values);                            \
    }
ZU_UNIFORM_MATRIX(2)
ZU_UNIFORM_MATRIX(3)
ZU_UNIFORM_MATRIX(4)
#undef ZU_UNIFORM_MATRIX

}  // namespace zu
