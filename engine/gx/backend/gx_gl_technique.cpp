// Shader techniques. Stored form, after the managed part: for the vertex then the fragment
// source a signed 32-bit length and, when not 0, length + 1 bytes with the NUL; the parameter
// count (u32); per parameter its name size (i32, strlen + 1 or 0) and name bytes, type code
// (u32), count (i32), flags (u32) and, unless an instance parameter, count x elements
// 32-bit values (floats, or integers for the integer kind).
#include "engine/gx/backend/gx_gl_technique.h"

#include <cmath>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/resources/res_internal.h"
#include "engine/core/serial/serialise.h"
#include "engine/core/util/text_parser.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

namespace {

// Holds user-written shader programs from parsing to drawing. The text parser and the binary
// serialiser fill the same two sources and parameter list; BuildProgram then compiles them and
// gives named parameters their uniform locations. While drawing, CaptureInstanceParams hangs
// per-batch values on a batch, and Use later makes the program current, puts those values back
// into the parameters and uploads what is dirty. A parameter's data pointer and dirty flag are
// therefore state shared between batches, and Use needs a program that is already built.
constexpr const char* kTypeNames[16] = {"",    "",      "",      "",      "float", "vec2", "vec3", "vec4",
                                        "int", "ivec2", "ivec3", "ivec4", "mat",   "mat2", "mat3", "mat4"};
// More values than any uniform array a GL ES 2 program can hold.
constexpr uint32_t kMaxValues = 0x10000;
// The text form reads at most this many values of a list.
constexpr int kMaxListValues = 128;
// A limit of the text form only; SerialiseParam takes names as long as the file allows.
constexpr uint32_t kMaxNameSize = 256;

// A stored type indexes the name table from 4 up: 4 to 7 are the float kind, 8 to 11 the integers,
// 12 to 15 the matrices.
bool ValidType(uint32_t type) { return type >= 4 && type < 16; }

// Instance data belongs to the batch's frame memory and is left alone; other data is owned and
// freed. A half-read parameter may be passed too, since the fields not yet set are still null.
void FreeParam(ZuGxTechniqueParam* p) {
    if (!p) return;
    zu::free(p->name);
    if (!(p->flags & kZuGxParamInstance)) zu::free(p->data);
    delete p->uniform;
    zu::free(p);
}

// The block comes from calloc, so it has to go back through FreeParam and not through delete. The
// assignment sets the member defaults.
ZuGxTechniqueParam* NewParam() {
    auto* p = static_cast<ZuGxTechniqueParam*>(zu::calloc(1, sizeof(ZuGxTechniqueParam)));
    if (p) *p = ZuGxTechniqueParam{};
    return p;
}

// Copies exactly length bytes and adds the NUL, so the text needs no terminator of its own. The
// caller owns the copy.
char* CopyText(const char* text, uint32_t length) {
    auto* copy = static_cast<char*>(zu::malloc(size_t(length) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Bytes of the serialise file after the current position.
int64_t Remaining() { return ZuResFileSize() - ZuSerialiseTell(); }

// Logs, marks the whole serialise run as failed and returns false, so that a caller can refuse and
// stop in one return statement.
bool RefuseLoad(const CZuGxShaderTechnique& t, const char* what, int64_t value) {
    k7qDebugErrorPrintf("Shader technique 0x%08x: %s %lld does not fit its stored form", t.NameHash(), what,
                        static_cast<long long>(value));
    ZuSerialiseSetFailed();
    return false;
}

// A size read from the file is refused when negative or beyond what is left of it.
bool SizeFits(const CZuGxShaderTechnique& t, const char* what, int64_t size) {
    if (size >= 0 && size <= Remaining()) return true;
    return RefuseLoad(t, what, size);
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Positions and directions into the model's frame; the rotation's rows are its axes.
void ToModelSpace(const ZuGxBatch& b, const ZuGxTechniqueParam& p, float* out) {
    const float* in = static_cast<const float*>(p.data);
    const int32_t n = p.count;
    const bool position = p.flags & kZuGxParamPosition;
    const float* rot = b.modelMatrix;
    // The length of the first row stands for all three axes, so the scale has to be uniform.
    float s = b.kind == kZuGxModelSpace ? Length3(rot) : 2.0f * Length3(b.drawMatrix);
    // In a model-space batch the scale enters a position twice, once from the model matrix and
    // once from the dot products below. With s = 2 the model point (1, 0, 0) lies at (2, 0, 0)
    // from the model's origin, the dot product gives 4, and 4 / (2 * 2) restores 1. Close to 1 the
    // division is skipped, and a scale of 0 must not divide.
    const bool divide = position && std::fabs(s - 1.0f) > 0.001f && s != 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float v[3] = {in[i * 3], in[i * 3 + 1], in[i * 3 + 2]};
        if (b.kind == kZuGxModelSpace) {
            // Entries 9 to 11 are the translation. A direction has no place, so only positions
            // lose it.
            if (position)
                for (int32_t k = 0; k < 3; ++k) v[k] -= b.modelMatrix[9 + k];
            // Collected apart from v, because each row needs all three old components.
            float r[3];
            for (int32_t row = 0; row < 3; ++row)
                r[row] = v[0] * rot[row * 3] + v[1] * rot[row * 3 + 1] + v[2] * rot[row * 3 + 2];
            std::memcpy(v, r, sizeof r);
            // Unit length also takes the scale out of a direction; a zero vector stays zero.
            if (!position) {
                const float len = Length3(v);
                if (len > 0.0f)
                    for (float& c : v) c /= len;
            }
        }
        if (divide)
            for (float& c : v) c /= s * s;
        std::memcpy(out + i * 3, v, sizeof v);
    }
}

// Sends one parameter to its uniform in the program in use, so Use calls it after ZuGLUseProgram.
// A parameter that is clean, has no data or has no uniform is passed over.
void Upload(const ZuGxBatch& b, ZuGxTechniqueParam& p) {
    if (!(p.flags & kZuGxParamDirty) || !p.data || !p.uniform) return;
    const ZuGxUniform& u = *p.uniform;
    const auto* f = static_cast<const GLfloat*>(p.data);
    const auto* i = static_cast<const GLint*>(p.data);
    if (p.flags & (kZuGxParamPosition | kZuGxParamDirection)) {
        // Only vec3 (code 6) can be moved or rotated. If the scratch memory runs out, the uniform
        // keeps its old value.
        if (p.type == 6 && p.count > 0) {
            auto* moved = static_cast<float*>(zu::malloc(size_t(p.count) * 3 * sizeof(float)));
            if (moved) {
                ToModelSpace(b, p, moved);
                u.Set3fv(p.count, moved);
                zu::free(moved);
            }
        }
    } else {
        // The code selects the setter: ivec3 is kind 2 with 3 components, so 2 * 4 + 2 = 10 goes
        // to Set3iv. The count passed on is in array elements, not in single values.
        switch (p.type) {
            case 4: u.Set1fv(p.count, f); break;
            case 5: u.Set2fv(p.count, f); break;
            case 6: u.Set3fv(p.count, f); break;
            case 7: u.Set4fv(p.count, f); break;
            case 8: u.Set1iv(p.count, i); break;
            case 9: u.Set2iv(p.count, i); break;
            case 10: u.Set3iv(p.count, i); break;
            case 11: u.Set4iv(p.count, i); break;
            case 13: u.SetMatrix2fv(p.count, GL_FALSE, f); break;
            case 14: u.SetMatrix3fv(p.count, GL_FALSE, f); break;
            case 15: u.SetMatrix4fv(p.count, GL_FALSE, f); break;
            default: break;
        }
    }
    // A uniform keeps its value inside the program, so a plain parameter is sent once. Positions
    // and directions depend on the batch's matrices and stay dirty, to be worked out anew for the
    // next batch.
    if (!(p.flags & (kZuGxParamPosition | kZuGxParamDirection))) p.flags &= ~kZuGxParamDirty;
    // The pointer may lead into memory of one frame, so it is dropped after use. A later batch
    // without a value of its own then uploads nothing.
    if (p.flags & kZuGxParamInstance) p.data = nullptr;
}

}  // namespace

// These setters act on the program in use, which must be the one the location was asked from. GL
// ignores location -1, the answer for a name that is not an active uniform.
void ZuGxUniform::Set1fv(GLsizei n, const GLfloat* v) const { ZuGLUniform1fv(location, n, v); }
void ZuGxUniform::Set2fv(GLsizei n, const GLfloat* v) const { ZuGLUniform2fv(location, n, v); }
void ZuGxUniform::Set3fv(GLsizei n, const GLfloat* v) const { ZuGLUniform3fv(location, n, v); }
void ZuGxUniform::Set4fv(GLsizei n, const GLfloat* v) const { ZuGLUniform4fv(location, n, v); }
void ZuGxUniform::Set1iv(GLsizei n, const GLint* v) const { ZuGLUniform1iv(location, n, v); }
void ZuGxUniform::Set2iv(GLsizei n, const GLint* v) const { ZuGLUniform2iv(location, n, v); }
void ZuGxUniform::Set3iv(GLsizei n, const GLint* v) const { ZuGLUniform3iv(location, n, v); }
void ZuGxUniform::Set4iv(GLsizei n, const GLint* v) const { ZuGLUniform4iv(location, n, v); }
void ZuGxUniform::SetMatrix2fv(GLsizei n, GLboolean t, const GLfloat* v) const {
    ZuGLUniformMatrix2fv(location, n, t, v);
}
void ZuGxUniform::SetMatrix3fv(GLsizei n, GLboolean t, const GLfloat* v) const {
    ZuGLUniformMatrix3fv(location, n, t, v);
}
void ZuGxUniform::SetMatrix4fv(GLsizei n, GLboolean t, const GLfloat* v) const {
    ZuGLUniformMatrix4fv(location, n, t, v);
}

// Compares whole names with case, over the same range that ValidType accepts: "vec4" gives 7 and
// "ivec3" gives 10.
int32_t ZuGxTechniqueTypeCode(const char* name) {
    for (int32_t i = 4; i < 16; ++i)
        if (std::strcmp(name, kTypeNames[i]) == 0) return i;
    return -1;
}

// The technique must be built and enabled, the context alive and custom shaders not disabled by
// the mode; otherwise null is returned. The static_cast is unchecked, so m->technique has to be of
// this class.
CZuGxShaderTechnique* ZuGxBatchTechnique(const ZuGxBatch* batch) {
    const CZuMaterial* m = batch ? batch->material : nullptr;
    auto* t = m ? static_cast<CZuGxShaderTechnique*>(m->technique) : nullptr;
    if (!t || !t->Ready() || !g_zuGx || (g_zuGx->modeFlags & kZuGxModeDisableCustomShaders)) return nullptr;
    return t;
}

// GL objects are deleted here too, so their context must be current unless g_zuGx is already null.
CZuGxShaderTechnique::~CZuGxShaderTechnique() {
    zu::free(vertexSource);
    zu::free(fragmentSource);
    delete record;
    ReleaseProgram();
    ZuGxContextShadowRemove(this);
    DestroyParams();
}

// The uniforms go with their parameters, and pointers got earlier from FindParam become stale.
void CZuGxShaderTechnique::DestroyParams() {
    for (uint32_t i = 0; i < params.Size(); ++i) FreeParam(params[i]);
    params.SetSize(0);
}

// The old text is freed before the new one is copied, so text must not point into the current
// source. Nothing is compiled here: the change takes effect at the next BuildProgram. A failed
// copy leaves a null source with length 0.
void CZuGxShaderTechnique::SetSource(bool fragment, const char* text, uint32_t length) {
    char*& slot = fragment ? fragmentSource : vertexSource;
    zu::free(slot);
    slot = CopyText(text, length);
    (fragment ? fragmentLength : vertexLength) = slot ? int32_t(length) : 0;
}

// Parsing does not refuse duplicate names; of two equal ones the first is returned. A parameter
// whose name could not be copied is skipped.
ZuGxTechniqueParam* CZuGxShaderTechnique::FindParam(const char* name) const {
    for (uint32_t i = 0; i < params.Size(); ++i)
        if (params[i]->name && std::strcmp(params[i]->name, name) == 0) return params[i];
    return nullptr;
}

// Only registers the technique. The program is made by BuildProgram, which Serialise calls at the
// end of a read.
void CZuGxShaderTechnique::ParseClose(CZuTextParser*) {
    CZuResManager* manager = ZuResManager();
    if (manager && manager->current) {
        manager->AddRes("CZuGxShaderTechnique", this);
    } else {
        k7qDebugErrorPrintf("Shader technique 0x%08x: no resource group is current", NameHash());
    }
}

// Reads the name, type and count, then either no_default or a list of values. False means the
// parameter was not kept; ParseAttribute can ignore that, because the text is consumed either way.
bool CZuGxShaderTechnique::ParseParam(CZuTextParser* parser, bool instance) {
    char name[kMaxNameSize], type[64], values[16];
    parser->ReadString(name, sizeof name);
    parser->ReadString(type, sizeof type);
    int32_t count = 0;
    const bool counted = parser->ReadInt(&count);
    // Only peeked at: if it is not no_default, this token is the first value and has to stay for
    // the array reader.
    parser->PeekString(values, sizeof values);
    const bool noDefault = std::strcmp(values, "no_default") == 0;
    // The values are read whatever the verdict, so that the next attribute starts clean.
    static float floats[kMaxListValues];
    // These buffers are shared by all calls, so two techniques must not be parsed at the same
    // time.
    static int32_t ints[kMaxListValues];
    int stored = 0;
    const int32_t code = ZuGxTechniqueTypeCode(type);
    // Codes 8 to 11 are integers; the rest, an unknown type included, is read as floats.
    const bool integer = code >= 8 && code < 12;
    if (noDefault) {
        parser->ReadString(values, sizeof values);
    } else {
        stored = integer ? parser->ReadIntArray(ints, CZuTextParser::kInt32) : parser->ReadFloatArray(floats);
    }
    // The probe lends its Elements() before anything is allocated. 100 mat4 are 100 * 16 = 1600
    // values and pass; 5000 are 80000, above the limit of 65536, and are dropped.
    ZuGxTechniqueParam probe;
    probe.type = uint32_t(code);
    if (code < 0 || !counted || count <= 0 || uint64_t(count) * probe.Elements() > kMaxValues) {
        k7qDebugErrorPrintf("Shader technique 0x%08x: parameter '%s' of type '%s' and count %d is dropped",
                            NameHash(), name, type, count);
        return false;
    }
    ZuGxTechniqueParam* p = NewParam();
    if (!p) return false;
    p->name = CopyText(name, uint32_t(std::strlen(name)));
    p->type = uint32_t(code);
    p->count = count;
    p->flags = kZuGxParamDirty;
    const uint32_t n = uint32_t(count) * p->Elements();
    if (!instance) {
        // Values the text leaves out are zero: a vec3 with count 4 needs 12, so a list of 5 leaves
        // 7 zeros. Surplus values are cut off.
        p->data = zu::calloc(n, 4);
        if (p->data && stored > 0)
            std::memcpy(p->data, integer ? static_cast<void*>(ints) : static_cast<void*>(floats),
                        size_t(std::min<uint32_t>(uint32_t(stored), n)) * 4);
    } else {
        // Its data stays null, and Upload skips it, until a value is set for a batch.
        p->flags |= kZuGxParamInstance;
    }
    params.PushBack(p);
    return true;
}

// True means the attribute was handled here, even when its content was dropped with a message.
// Other names go to the base class.
bool CZuGxShaderTechnique::ParseAttribute(CZuTextParser* parser, const char* attribute) {
    if (std::strcmp(attribute, "param") == 0 || std::strcmp(attribute, "instanceParam") == 0) {
        ParseParam(parser, attribute[0] == 'i');
        return true;
    }
    if (std::strcmp(attribute, "shader") != 0) return CZuResource::ParseAttribute(parser, attribute);
    char stage[32];
    parser->ReadString(stage, sizeof stage);
    // One byte more than the limit tells a block that was cut from one that fits.
    auto* block = static_cast<char*>(zu::malloc(kMaxBlock + 2));
    if (!block) return true;
    parser->ReadBlock(block, kMaxBlock + 2);
    const size_t length = std::strlen(block);
    const bool vertex = std::strcmp(stage, "vertex") == 0, fragment = std::strcmp(stage, "fragment") == 0;
    if (length > kMaxBlock) {
        k7qDebugErrorPrintf("Shader technique 0x%08x: the %s shader is longer than %u characters and is not used",
                            NameHash(), stage, kMaxBlock);
    } else if (!vertex && !fragment) {
        k7qDebugErrorPrintf("Shader technique 0x%08x: unknown shader stage '%s'", NameHash(), stage);
    } else {
        // The braces are still on: a block of 12 characters gives 10 of source, starting at block
        // + 1. They count towards kMaxBlock, so the longest source has 9998 characters.
        const uint32_t inner = length >= 2 ? uint32_t(length - 2) : 0;
        SetSource(fragment, length >= 2 ? block + 1 : "", inner);
    }
    zu::free(block);
    return true;
}

// One path serves both directions: reading allocates the text from the length it has just read,
// writing sends the text it holds. False tells Serialise to stop, since later fields would be read
// from the wrong place.
bool CZuGxShaderTechnique::SerialiseSource(char** text, int32_t* length) {
    ZuSerialiseInt32(length, 1, 32);
    if (ZuSerialiseFailed()) return false;
    if (*length == 0) return true;
    if (ZuSerialiseIsReading()) {
        if (!SizeFits(*this, "source length", int64_t(*length) + 1)) return false;
        zu::free(*text);
        *text = static_cast<char*>(zu::malloc(size_t(*length) + 1));
        if (!*text) return RefuseLoad(*this, "source length", *length);
    }
    ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(*text), uint32_t(*length) + 1);
    if (ZuSerialiseIsReading()) (*text)[*length] = 0;
    return !ZuSerialiseFailed();
}

// The order of the calls is the stored form. When reading, p has to come fresh from NewParam,
// because name and data are overwritten without being freed.
bool CZuGxShaderTechnique::SerialiseParam(ZuGxTechniqueParam* p) {
    const bool reading = ZuSerialiseIsReading();
    int32_t nameSize = p->name ? int32_t(std::strlen(p->name) + 1) : 0;
    ZuSerialiseInt32(&nameSize, 1, 32);
    // Checked before the malloc, so a damaged size cannot ask for more memory than the file has
    // bytes left.
    if (reading && !SizeFits(*this, "parameter name size", nameSize)) return false;
    if (nameSize > 0) {
        if (reading) {
            p->name = static_cast<char*>(zu::malloc(size_t(nameSize)));
            if (!p->name) return RefuseLoad(*this, "parameter name size", nameSize);
        }
        ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(p->name), uint32_t(nameSize));
        // The name is later used with strlen and strcmp, so its end is forced whatever was stored.
        if (reading) p->name[nameSize - 1] = 0;
    }
    ZuSerialiseUInt32(&p->type);
    ZuSerialiseInt32(&p->count, 1, 32);
    ZuSerialiseUInt32(&p->flags);
    if (ZuSerialiseFailed()) return false;
    // Has to come before Elements() and Kind() are used on the type.
    if (reading && !ValidType(p->type)) return RefuseLoad(*this, "parameter type", p->type);
    if (reading && p->count < 0) return RefuseLoad(*this, "parameter count", p->count);
    if (p->flags & kZuGxParamInstance) {
        if (reading) p->data = nullptr;
        return true;
    }
    // Taken in 64 bits: the largest count, 2^31 - 1, times 16 values of a mat4 does not fit in 32.
    const uint64_t n = uint64_t(p->count) * p->Elements();
    if (reading) {
        if (!SizeFits(*this, "parameter data size", int64_t(n * 4))) return false;
        // A count of 0 still gets one word, so that null can only mean that memory ran out.
        p->data = zu::calloc(size_t(n ? n : 1), 4);
        if (!p->data) return RefuseLoad(*this, "parameter data size", int64_t(n * 4));
    }
    if (p->Kind() == 2) {
        ZuSerialiseInt32(static_cast<int32_t*>(p->data), uint32_t(n), 32);
    } else {
        ZuSerialiseFloat(static_cast<float*>(p->data), uint32_t(n));
    }
    return !ZuSerialiseFailed();
}

// Reading replaces the parameters and builds the program; writing changes nothing. The first
// failure ends a read before BuildProgram, so the object may then hold new sources beside old or
// incomplete parameters.
void CZuGxShaderTechnique::Serialise() {
    CZuManaged::Serialise();
    const bool reading = ZuSerialiseIsReading();
    if (!SerialiseSource(&vertexSource, &vertexLength) || !SerialiseSource(&fragmentSource, &fragmentLength)) return;
    uint32_t count = params.Size();
    ZuSerialiseUInt32(&count);
    if (ZuSerialiseFailed()) return;
    if (reading) {
        // Every parameter takes at least its four 32-bit words.
        if (!SizeFits(*this, "parameter count", int64_t(count) * 16)) return;
        DestroyParams();
        for (uint32_t i = 0; i < count; ++i) {
            ZuGxTechniqueParam* p = NewParam();
            if (!p) return (void)RefuseLoad(*this, "parameter count", count);
            // Added before it is read, so that DestroyParams frees it even if the read stops
            // halfway.
            params.PushBack(p);
            if (!SerialiseParam(p)) return;
            // The flag may have been stored clean, but a new program has not seen the value yet.
            p->flags |= kZuGxParamDirty;
        }
        // Comes last because it looks up a uniform for each parameter.
        BuildProgram();
    } else {
        for (uint32_t i = 0; i < count; ++i) SerialiseParam(params[i]);
    }
}

// Parameters keep their old uniform objects until the next BuildProgram. Ready() is false in the
// meantime, so ZuGxBatchTechnique does not offer the technique.
void CZuGxShaderTechnique::ReleaseProgram() {
    if (!programObject) return;
    ZuGxProgramObject& o = *programObject;
    // After the graphics library stopped, the GL names died with its context.
    if (!g_zuGx) o = ZuGxProgramObject{};
    if (o.program) {
        // GL keeps a deleted shader alive while it is attached, and a deleted program while it is
        // in use, so the shaders are detached first.
        ZuGLDetachShader(o.program, o.vertex);
        ZuGLDetachShader(o.program, o.fragment);
        ZuGLDeleteProgram(o.program);
    }
    if (o.vertex) ZuGLDeleteShader(o.vertex);
    if (o.fragment) ZuGLDeleteShader(o.fragment);
    delete programObject;
    programObject = nullptr;
}

// Another call replaces the old program, uniforms and record. Without a context or on another back
// end it returns before touching them.
void CZuGxShaderTechnique::BuildProgram() {
    if (!g_zuGx || g_zuGx->backEndKind != 3) return;
    ReleaseProgram();
    programObject = new ZuGxProgramObject;
    ZuGxProgramObject& o = *programObject;
    const char* vertexLines[2] = {vertexSource ? vertexSource : "", nullptr};
    const char* fragmentLines[2] = {fragmentSource ? fragmentSource : "", nullptr};
    o.vertex = ZuGLCreateShader(GL_VERTEX_SHADER);
    ZuGxShaderCompile("", o.vertex, vertexLines);
    o.fragment = ZuGLCreateShader(GL_FRAGMENT_SHADER);
    ZuGxShaderCompile("", o.fragment, fragmentLines);
    o.program = ZuGxProgramLink(0, o.vertex, o.fragment);
    for (uint32_t i = 0; i < params.Size(); ++i) {
        ZuGxTechniqueParam* p = params[i];
        delete p->uniform;
        p->uniform = nullptr;
        // Without a name or a linked program the uniform stays null, and Upload passes the
        // parameter over.
        if (p->name && p->name[0] && o.program) {
            p->uniform = new ZuGxUniform;
            p->uniform->location = ZuGLGetUniformLocation(o.program, p->name);
        }
        // Uniforms of a newly linked program start at zero, so each value has to be sent again.
        p->flags |= kZuGxParamDirty;
    }
    delete record;
    record = new ZuGxProgramRecord;
    ZuGxProgramFillRecord(record, o.program);
    ZuGxContextShadowAddShader(this);
}

// Appends one node per instance parameter to the batch. A node keeps the data pointer as it is
// now, so batches that share a parameter can carry different values. The values themselves are not
// copied and must last until Use.
void CZuGxShaderTechnique::CaptureInstanceParams(ZuGxBatch* batch) {
    // tail is the link to fill next, so empty and filled lists need no separate cases.
    ZuGxListNode** tail = &batch->instanceParams;
    while (*tail) tail = &(*tail)->next;
    ZuGxListNode* last = nullptr;
    for (uint32_t i = 0; i < params.Size(); ++i) {
        ZuGxTechniqueParam* p = params[i];
        if (!(p->flags & kZuGxParamInstance)) continue;
        auto* node = static_cast<ZuGxInstanceNode*>(ZuGxDrawAlloc(sizeof(ZuGxInstanceNode)));
        // Out of memory: the nodes so far stay linked, and the remaining parameters get none.
        if (!node) return;
        node->links = ZuGxListNode{0, last, nullptr};
        node->param = p;
        node->data = p->data;
        *tail = &node->links;
        tail = &node->links.next;
        last = &node->links;
    }
}

// Expects Ready() to be true, as programObject is not tested here.
void CZuGxShaderTechnique::Use(const ZuGxBatch* batch, GLuint* program, ZuGxProgramRecord** out) {
    ZuGLUseProgram(programObject->program);
    *program = programObject->program;
    *out = record;
    // If batch A captured 1 and batch B then 2, drawing A puts 1 back into the shared parameter
    // before the upload.
    for (ZuGxListNode* n = batch->instanceParams; n; n = n->next) {
        // links is the first member, so the link and its node have the same address.
        auto* node = reinterpret_cast<ZuGxInstanceNode*>(n);
        node->param->data = node->data;
        node->param->flags |= kZuGxParamDirty;
    }
    for (uint32_t i = 0; i < params.Size(); ++i) Upload(*batch, *params[i]);
}

}  // namespace zu
