// Samplers, buffers, framebuffers, renderbuffers and queries over their tables: names handed
// out and mapped like textures, the records kept under CacheTextures (samplers), CacheVBOs
// (buffers) and CacheSurfaces (framebuffers and renderbuffers), the bindings by unit and
// index, and their re-creation after a context loss.
#include <cstring>
#include <new>

#include "engine/gx/gl/gl_objects_internal.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu::gl {
namespace {

// The position in this list is also the slot in SamplerRecord, and a resume replays the values in
// this order. A parameter that is not listed still reaches the driver but is not kept.
constexpr GLenum kSamplerParameters[] = {
    GL_TEXTURE_MIN_FILTER,   GL_TEXTURE_MAG_FILTER,    GL_TEXTURE_WRAP_S,       GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R,       GL_TEXTURE_COMPARE_MODE,  GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_MIN_LOD,
    GL_TEXTURE_MAX_LOD,      GL_TEXTURE_BORDER_COLOR_EXT, GL_TEXTURE_SRGB_DECODE_EXT};
constexpr int32_t kSamplerParameterCount = sizeof kSamplerParameters / sizeof kSamplerParameters[0];

// Slot p holds the value last kept for kSamplerParameters[p], with a tag that tells which typed
// call set it. A slot whose tag matches no typed call is skipped on replay, so the new sampler
// keeps GL's default there.
struct SamplerRecord {
    Tagged parameter[kSamplerParameterCount];
};

// What a resume needs to refill a buffer. While dataSet is false, only an empty buffer object is
// made again.
struct BufferRecord {
    Blob data;
    GLsizeiptr size = 0;
    GLenum usage = GL_STATIC_DRAW;
    // The target a resume binds the buffer to while filling it. The default serves a buffer that
    // was generated but not yet bound; the first bind replaces it and sets targetSet.
    GLenum target = GL_ARRAY_BUFFER;
    bool targetSet = false, dataSet = false;
};

// samples tells which storage call to replay: -1 for the plain one, 0 or more for the multisample
// one. While set is false, the renderbuffer comes back without storage.
struct RenderbufferRecord {
    GLenum format = 0;
    GLsizei width = 0, height = 0, samples = -1;
    bool set = false;
};

// Slots for each framebuffer. When they are used up, a further attachment still goes to the driver
// but is lost to a resume.
constexpr int32_t kAttachmentMax = 16;
// name is the application's name and not GL's, because GL names change over a context loss. kind
// is GL_RENDERBUFFER, kAttachLayer or kAttachLayered; any other value is the texture target to
// give to glFramebufferTexture2D.
struct Attachment {
    GLenum target = 0, attachment = 0, kind = 0;
    GLuint name = 0;
    GLint level = 0, layer = 0;
    bool used = false;
};
struct FramebufferRecord {
    Attachment attachment[kAttachmentMax];
};

// Indexed buffer bindings kept for the resume: uniform, transform feedback, atomic counter,
// shader storage; size -1 for a whole-buffer bind.
constexpr GLenum kIndexedTargets[] = {GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_ATOMIC_COUNTER_BUFFER,
                                      GL_SHADER_STORAGE_BUFFER};
// Slots for each indexed target. A binding at index 64 or above is not kept.
constexpr int32_t kIndexedCount = 64;
struct IndexedBinding {
    GLuint buffer = 0;
    GLintptr offset = 0;
    GLsizeiptr size = -1;
};
IndexedBinding g_indexed[4][kIndexedCount];

// Application names by texture unit, 0 for none. They are noted whatever the cache settings say
// and mapped to GL names only when a resume binds them again.
GLuint g_unitSampler[kMaxUnits];
struct ImageUnit {
    GLuint texture = 0;
    GLint level = 0;
    GLboolean layered = GL_FALSE;
    GLint layer = 0;
    GLenum access = 0, format = 0;
};
constexpr int32_t kImageUnits = 8;
ImageUnit g_image[kImageUnits];

using GenFunction = void (*)(GLsizei, GLuint*);
using DeleteFunction = void (*)(GLsizei, const GLuint*);

// Names in a table: one GL object each, a record when the kind's setting is on.
template <typename Record>
void Generate(int32_t kind, GenFunction gen, DeleteFunction del, bool record, GLsizei n, GLuint* names) {
    // With virtual names off the driver's own names go to the caller. No table entry or record is
    // made, so a resume has nothing to rebuild these objects from.
    if (!VirtualNames()) return gen(n, names);
    for (GLsizei i = 0; i < n; ++i) {
        GLuint glName = 0;
        gen(1, &glName);
        GLuint name = Allocate(kind, glName);
        // The table gave no name, so the GL object just made is deleted again to avoid a leak, and
        // the caller receives 0 in that position.
        if (name == 0) del(1, &glName);
        else if (record) Entry(kind, name)->record = NewRecord<Record>("GL object record");
        names[i] = name;
    }
}

void Delete(int32_t kind, DeleteFunction del, GLsizei n, const GLuint* names) {
    if (!VirtualNames()) return del(n, names);
    for (GLsizei i = 0; i < n; ++i) {
        ObjectEntry* e = Entry(kind, names[i]);
        // Unknown and dead names are passed over silently, as GL does for names it does not know.
        if (!e || !e->live) continue;
        // The GL name is 0 after a suspend, and stays 0 after a resume for an object without a
        // record. Only the table entry is left to release then.
        if (e->glName) del(1, &e->glName);
        Release(kind, names[i]);
    }
}

// With virtual names the table answers without asking the driver. A name therefore counts from its
// generation on, and still counts while the context is gone and its GL name is 0.
GLboolean IsLive(int32_t kind, GLboolean (*is)(GLuint), GLuint name) {
    if (name == 0) return GL_FALSE;
    if (!VirtualNames()) return is(name);
    ObjectEntry* e = Entry(kind, name);
    return e && e->live ? GL_TRUE : GL_FALSE;
}

// The cast is unchecked: R must be the record type that Generate was given for this kind.
template <typename R>
R* RecordOf(int32_t kind, GLuint name) {
    return static_cast<R*>(Record(kind, name));
}

// Finds the record of the buffer bound to the target, through the layer's own note of bindings
// instead of a driver query. Null means that there is nothing to keep, and callers go on to the
// driver call all the same.
BufferRecord* BoundBuffer(GLenum target) {
    int32_t t = BufferTargetIndex(target);
    if (t < 0 || !Setting(kZuGLCacheVBOs)) return nullptr;
    return RecordOf<BufferRecord>(kVboTable, Layer().buffers[t]);
}

void FreeKindRecord(int32_t kind, void* record) {
    // The copy of the buffer's contents is an allocation of its own. It has to go first, since the
    // pointer to it lives in the record.
    if (kind == kVboTable) ZuGLFreeRecord(static_cast<BufferRecord*>(record)->data.data);
    ZuGLFreeRecord(record);
}

}  // namespace

// Replays one kept value with the call type it was set with. A non-zero target means the texture
// bound there, and sampler is ignored; target 0 means the sampler object. The vector calls serve
// scalars too, because GL reads only the first element for a single-valued parameter.
void ApplyKeptParameter(GLenum target, GLuint sampler, GLenum name, const Tagged& t) {
    switch (t.tag) {
        case kTagFloat:
            if (target) ZU_DRIVER(glTexParameterfv)(target, name, t.v.f);
            else ZU_DRIVER(glSamplerParameterfv)(sampler, name, t.v.f);
            break;
        case kTagFixed:
            if (target) ZU_DRIVER(glTexParameteriv)(target, name, t.v.i);
            else ZU_DRIVER(glSamplerParameteriv)(sampler, name, t.v.i);
            break;
        case kTagIntegerEXT:
            // The extension pointers can be null, in which case the value is dropped and the
            // parameter stays at its default.
            if (auto f = ZU_GL_RAW_EXT(glTexParameterIivEXT); target && f) f(target, name, t.v.i);
            if (auto f = ZU_GL_RAW_EXT(glSamplerParameterIivEXT); !target && f) f(sampler, name, t.v.i);
            break;
        case kTagUnsignedEXT: {
            GLuint v[4];
            // Copies the bits unchanged, so an unsigned 0xFFFFFFFF that was stored as -1 comes out
            // as 0xFFFFFFFF again.
            std::memcpy(v, t.v.i, sizeof v);
            if (auto f = ZU_GL_RAW_EXT(glTexParameterIuivEXT); target && f) f(target, name, v);
            if (auto f = ZU_GL_RAW_EXT(glSamplerParameterIuivEXT); !target && f) f(sampler, name, v);
            break;
        }
        default: break;
    }
}

void KeepSamplerParameter(GLuint sampler, GLenum name, int32_t tag, const void* values, bool scalar) {
    // A border colour needs four components, but a scalar setter passes the address of just one
    // value, so that pair is not kept.
    if (!Setting(kZuGLCacheTextures) || !values || !VirtualNames() || (scalar && name == GL_TEXTURE_BORDER_COLOR_EXT))
        return;
    ObjectEntry* e = Entry(kSamplerTable, sampler);
    if (!e || !e->live) return;
    // A sampler generated while CacheTextures was off has no record yet and gets one here. If the
    // allocation fails, the loop below does nothing and the parameter is simply not kept.
    if (!e->record) e->record = NewRecord<SamplerRecord>("sampler record");
    auto* r = static_cast<SamplerRecord*>(e->record);
    for (int32_t i = 0; r && i < kSamplerParameterCount; ++i)
        if (kSamplerParameters[i] == name) TagSet(r->parameter[i], name, tag, values);
}

// Picks the whole set of query calls from one source, the EXT functions below ES 3 when extension
// 88 is present and the core ones otherwise. Making, using and deleting a query thus go through
// the same family.
QueryDriver Queries() {
    if (!Layer().es3 && ZuGLHasExtension(88))
        return {ZU_GL_RAW_EXT(glGenQueriesEXT),  ZU_GL_RAW_EXT(glDeleteQueriesEXT), ZU_GL_RAW_EXT(glIsQueryEXT),
                ZU_GL_RAW_EXT(glBeginQueryEXT),  ZU_GL_RAW_EXT(glEndQueryEXT),      ZU_GL_RAW_EXT(glGetQueryivEXT),
                ZU_GL_RAW_EXT(glGetQueryObjectuivEXT)};
    return {ZU_DRIVER(glGenQueries), ZU_DRIVER(glDeleteQueries), ZU_DRIVER(glIsQuery),        ZU_DRIVER(glBeginQuery),
            ZU_DRIVER(glEndQuery),   ZU_DRIVER(glGetQueryiv),    ZU_DRIVER(glGetQueryObjectuiv)};
}

// Learns which GL framebuffer stands for the application's framebuffer 0, which some platforms do
// not number 0. It reads the current binding, so the window's framebuffer must be bound when it is
// called, not one of the application's.
void ReadDefaultFramebuffer() {
    LayerState& s = Layer();
    s.defaultFramebuffer = 0;
    if (!s.es2 && !ZuGLHasExtension(14)) return;
    // Errors left from before are not the query's (bounded: a lost context keeps answering).
    for (int32_t i = 0; i < 16 && ZU_DRIVER(glGetError)() != GL_NO_ERROR; ++i) {
    }
    GLint name = 0;
    ZU_DRIVER(glGetIntegerv)(GL_FRAMEBUFFER_BINDING, &name);
    // A driver that does not know the query raises an error: its default is 0.
    if (ZU_DRIVER(glGetError)() == GL_NO_ERROR) s.defaultFramebuffer = GLuint(name);
}

// Whenever the table maps to 0, the default framebuffer is used in its place. If
// ReadDefaultFramebuffer found 1, binding the application's framebuffer 0 binds GL framebuffer 1.
GLuint FramebufferGLName(GLuint framebuffer) {
    GLuint glName = MapName(kFboTable, framebuffer);
    return glName ? glName : Layer().defaultFramebuffer;
}

void FreeObjectRecord(int32_t kind, void* record) {
    if (record) FreeKindRecord(kind, record);
}

void NoteAttachment(GLenum target, GLenum attachment, GLenum kind, GLuint name, GLint level, GLint layer) {
    // Attachments are noted only while one of the application's framebuffers is bound; the default
    // framebuffer has no record to put them in.
    if (!Setting(kZuGLCacheSurfaces) || !Layer().fboBound) return;
    auto* r = RecordOf<FramebufferRecord>(kFboTable, Layer().framebuffer);
    if (!r) return;
    // For attaching, GL treats these two targets as the same. Folding them makes a later call
    // through either one find the same slot.
    if (target == GL_DRAW_FRAMEBUFFER) target = GL_FRAMEBUFFER;
    Attachment* slot = nullptr;
    // A slot that already holds this attachment point is looked for first, and a free one is taken
    // only if there is none. Taking the first free slot at once could leave two entries for one
    // point, and the replay would apply both.
    for (Attachment& a : r->attachment)
        if (a.used && a.target == target && a.attachment == attachment) slot = &a;
    for (Attachment& a : r->attachment)
        if (!slot && !a.used) slot = &a;
    // Attaching name 0 stores used = false and so frees the slot. If texture 5 is attached and
    // then 0 at the same point, the second call finds the slot of 5 and clears it, and a resume
    // attaches nothing there.
    if (!slot) return;
    *slot = Attachment{target, attachment, kind, name, level, layer, name != 0};
}

// Deletes the GL objects that have no record and forgets the GL names of the rest. It needs a
// current context for the deletions. Entries stay live, so the application's names remain valid
// across the suspend.
void KindTablesSuspend() {
    for (int32_t kind : {kSamplerTable, kVboTable, kFboTable, kRboTable, kQueryTable}) {
        CZuArray<ObjectEntry>& t = Table(kind);
        for (uint32_t i = 1; i < t.Size(); ++i) {
            ObjectEntry& e = t[i];
            if (!e.live) continue;
            bool kept = e.record && kind != kQueryTable;
            if (!kept && e.glName) {
                switch (kind) {
                    case kSamplerTable: ZU_DRIVER(glDeleteSamplers)(1, &e.glName); break;
                    case kVboTable: ZU_DRIVER(glDeleteBuffers)(1, &e.glName); break;
                    case kFboTable: ZU_GL_FRAMEBUFFER(glDeleteFramebuffers)(1, &e.glName); break;
                    case kRboTable: ZU_GL_FRAMEBUFFER(glDeleteRenderbuffers)(1, &e.glName); break;
                    default: Queries().del(1, &e.glName); break;
                }
            }
            // GL names mean nothing in the next context, where the same number could belong to
            // another object. Zero also tells Delete and KindTablesTerminate that there is no GL
            // object to delete.
            e.glName = 0;
        }
    }
}

// Samplers, buffers and renderbuffers; framebuffers come after the textures they hold.
void KindTablesResume() {
    // Entries without a record are skipped here, apart from queries, and keep GL name 0: the
    // application's name survives but its object does not.
    LayerState& s = Layer();
    CZuArray<ObjectEntry>& samplers = Table(kSamplerTable);
    for (uint32_t i = 1; s.es3 && i < samplers.Size(); ++i) {
        auto* r = static_cast<SamplerRecord*>(samplers[i].record);
        if (!samplers[i].live || !r) continue;
        ZU_DRIVER(glGenSamplers)(1, &samplers[i].glName);
        for (int32_t p = 0; p < kSamplerParameterCount; ++p)
            ApplyKeptParameter(0, samplers[i].glName, kSamplerParameters[p], r->parameter[p]);
    }
    CZuArray<ObjectEntry>& buffers = Table(kVboTable);
    for (uint32_t i = 1; i < buffers.Size(); ++i) {
        auto* r = static_cast<BufferRecord*>(buffers[i].record);
        if (!buffers[i].live || !r) continue;
        ZU_DRIVER(glGenBuffers)(1, &buffers[i].glName);
        ZU_DRIVER(glBindBuffer)(r->target, buffers[i].glName);
        // size and data were stored together by ZuGLBufferData, and later ZuGLBufferSubData calls
        // were written into the same copy, so one upload restores the contents.
        if (r->dataSet) ZU_DRIVER(glBufferData)(r->target, r->size, r->data.data, r->usage);
        ZU_DRIVER(glBindBuffer)(r->target, 0);
    }
    // This must follow the buffer loop, because MapName has to find the new GL names.
    // glBindBufferBase and glBindBufferRange also change the target's general binding, which is
    // left at the last buffer bound here.
    for (int32_t t = 0; s.es3 && t < 4; ++t)
        for (int32_t k = 0; k < kIndexedCount; ++k) {
            const IndexedBinding& b = g_indexed[t][k];
            if (b.buffer == 0) continue;
            GLuint glName = MapName(kVboTable, b.buffer);
            if (b.size < 0) ZU_DRIVER(glBindBufferBase)(kIndexedTargets[t], GLuint(k), glName);
            else ZU_DRIVER(glBindBufferRange)(kIndexedTargets[t], GLuint(k), glName, b.offset, b.size);
        }
    CZuArray<ObjectEntry>& renderbuffers = Table(kRboTable);
    for (uint32_t i = 1; i < renderbuffers.Size(); ++i) {
        auto* r = static_cast<RenderbufferRecord*>(renderbuffers[i].record);
        if (!renderbuffers[i].live || !r) continue;
        ZU_GL_FRAMEBUFFER(glGenRenderbuffers)(1, &renderbuffers[i].glName);
        ZU_GL_FRAMEBUFFER(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffers[i].glName);
        // A kept samples of 4 replays the multisample call, and 0 does too; only -1 falls through
        // to the plain call.
        if (r->set && r->samples >= 0)
            ZU_DRIVER(glRenderbufferStorageMultisample)(GL_RENDERBUFFER, r->samples, r->format, r->width, r->height);
        else if (r->set)
            ZU_GL_FRAMEBUFFER(glRenderbufferStorage)(GL_RENDERBUFFER, r->format, r->width, r->height);
        ZU_GL_FRAMEBUFFER(glBindRenderbuffer)(GL_RENDERBUFFER, 0);
    }
    // Queries do not keep results over a context loss; their names get fresh objects.
    CZuArray<ObjectEntry>& queries = Table(kQueryTable);
    // Below ES 3 without the extension there are no query calls to use, so the loop must not run
    // at all.
    bool haveQueries = s.es3 || ZuGLHasExtension(88);
    for (uint32_t i = 1; haveQueries && i < queries.Size(); ++i)
        if (queries[i].live) Queries().gen(1, &queries[i].glName);
}

// Run this after KindTablesResume and after the textures are back, since each attachment is mapped
// to the new GL name of its texture or renderbuffer. The image units bound at the end need the
// textures as well.
void FramebuffersResume() {
    LayerState& s = Layer();
    CZuArray<ObjectEntry>& framebuffers = Table(kFboTable);
    for (uint32_t i = 1; i < framebuffers.Size(); ++i) {
        auto* r = static_cast<FramebufferRecord*>(framebuffers[i].record);
        if (!framebuffers[i].live || !r) continue;
        ZU_GL_FRAMEBUFFER(glGenFramebuffers)(1, &framebuffers[i].glName);
        ZU_GL_FRAMEBUFFER(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffers[i].glName);
        for (const Attachment& a : r->attachment) {
            if (!a.used) continue;
            if (a.kind == GL_RENDERBUFFER) {
                ZU_GL_FRAMEBUFFER(glFramebufferRenderbuffer)(a.target, a.attachment, GL_RENDERBUFFER, MapName(kRboTable, a.name));
            } else if (a.kind == kAttachLayer) {
                ZU_DRIVER(glFramebufferTextureLayer)(a.target, a.attachment, MapName(kTextureTable, a.name), a.level,
                                                     a.layer);
            } else if (a.kind == kAttachLayered) {
                if (auto call = ZU_GL_RAW_EXT(glFramebufferTextureEXT))
                    call(a.target, a.attachment, MapName(kTextureTable, a.name), a.level);
            } else {
                // Here kind is itself the texture target, for example GL_TEXTURE_2D or one face of
                // a cube map.
                ZU_GL_FRAMEBUFFER(glFramebufferTexture2D)(a.target, a.attachment, a.kind, MapName(kTextureTable, a.name),
                                                  a.level);
            }
        }
    }
    // The loops leave the last rebuilt object bound, so the application's current framebuffer and
    // renderbuffer are put back. For framebuffer 0 this uses defaultFramebuffer, which must
    // already be right for the new context.
    ZU_GL_FRAMEBUFFER(glBindFramebuffer)(GL_FRAMEBUFFER, FramebufferGLName(s.framebuffer));
    ZU_GL_FRAMEBUFFER(glBindRenderbuffer)(GL_RENDERBUFFER, MapName(kRboTable, s.renderbuffer));
    // A new context starts with no sampler on its units, so only non-zero entries need a call.
    for (int32_t u = 0; s.es3 && u < kMaxUnits; ++u)
        if (g_unitSampler[u]) ZU_DRIVER(glBindSampler)(GLuint(u), MapName(kSamplerTable, g_unitSampler[u]));
    for (int32_t u = 0; s.es31 && u < kImageUnits; ++u) {
        const ImageUnit& m = g_image[u];
        if (m.texture)
            ZU_DRIVER(glBindImageTexture)(GLuint(u), MapName(kTextureTable, m.texture), m.level, m.layered, m.layer,
                                          m.access, m.format);
    }
}

void KindBindingsReset() {
    std::memset(static_cast<void*>(g_indexed), 0, sizeof g_indexed);
    // Zeroing leaves size 0, which a resume would read as a range; -1 is the mark of a
    // whole-buffer bind.
    for (auto& target : g_indexed)
        for (IndexedBinding& b : target) b.size = -1;
    std::memset(g_unitSampler, 0, sizeof g_unitSampler);
    std::memset(static_cast<void*>(g_image), 0, sizeof g_image);
}

// Deletes the GL objects that still exist and clears the noted bindings. Entries whose GL name is
// 0, as after a suspend, are passed over. The entries and their records are not freed here.
void KindTablesTerminate() {
    for (int32_t kind : {kFboTable, kRboTable, kSamplerTable, kVboTable, kQueryTable}) {
        CZuArray<ObjectEntry>& t = Table(kind);
        for (uint32_t i = 1; i < t.Size(); ++i) {
            if (!t[i].live || !t[i].glName) continue;
            switch (kind) {
                case kSamplerTable: ZU_DRIVER(glDeleteSamplers)(1, &t[i].glName); break;
                case kVboTable: ZU_DRIVER(glDeleteBuffers)(1, &t[i].glName); break;
                case kFboTable: ZU_GL_FRAMEBUFFER(glDeleteFramebuffers)(1, &t[i].glName); break;
                case kRboTable: ZU_GL_FRAMEBUFFER(glDeleteRenderbuffers)(1, &t[i].glName); break;
                default: Queries().del(1, &t[i].glName); break;
            }
            t[i].glName = 0;
        }
    }
    KindBindingsReset();
}

}  // namespace zu::gl

namespace zu {

using gl::Layer;

// Samplers.

void ZuGLGenSamplers(GLsizei n, GLuint* samplers) {
    gl::Generate<gl::SamplerRecord>(gl::kSamplerTable, ZU_DRIVER(glGenSamplers), ZU_DRIVER(glDeleteSamplers),
                                    gl::Setting(kZuGLCacheTextures), n, samplers);
}

void ZuGLDeleteSamplers(GLsizei n, const GLuint* samplers) {
    // GL itself unbinds a deleted sampler from its units. The notes must follow, or a resume would
    // bind a dead name or a later sampler that was given the same number.
    for (GLsizei i = 0; i < n; ++i)
        for (GLuint& bound : gl::g_unitSampler)
            if (samplers[i] != 0 && bound == samplers[i]) bound = 0;
    gl::Delete(gl::kSamplerTable, ZU_DRIVER(glDeleteSamplers), n, samplers);
}

GLboolean ZuGLIsSampler(GLuint sampler) { return gl::IsLive(gl::kSamplerTable, ZU_DRIVER(glIsSampler), sampler); }

void ZuGLBindSampler(GLuint unit, GLuint sampler) {
    // A unit out of range is not noted, but the driver still gets the call and can raise its own
    // error.
    if (unit < GLuint(gl::kMaxUnits)) gl::g_unitSampler[unit] = sampler;
    ZU_DRIVER(glBindSampler)(unit, gl::MapName(gl::kSamplerTable, sampler));
}

void ZuGLSamplerParameteri(GLuint sampler, GLenum name, GLint value) {
    // The final true marks a single value, so a border colour set this way is not kept. The record
    // is looked up by the application's name, and only the driver call uses the mapped one.
    gl::KeepSamplerParameter(sampler, name, gl::kTagFixed, &value, true);
    ZU_DRIVER(glSamplerParameteri)(gl::MapName(gl::kSamplerTable, sampler), name, value);
}
void ZuGLSamplerParameterf(GLuint sampler, GLenum name, GLfloat value) {
    gl::KeepSamplerParameter(sampler, name, gl::kTagFloat, &value, true);
    ZU_DRIVER(glSamplerParameterf)(gl::MapName(gl::kSamplerTable, sampler), name, value);
}
void ZuGLSamplerParameteriv(GLuint sampler, GLenum name, const GLint* values) {
    // The pointer form passes no scalar mark, so a border colour with its four components is kept.
    gl::KeepSamplerParameter(sampler, name, gl::kTagFixed, values);
    ZU_DRIVER(glSamplerParameteriv)(gl::MapName(gl::kSamplerTable, sampler), name, values);
}
void ZuGLSamplerParameterfv(GLuint sampler, GLenum name, const GLfloat* values) {
    gl::KeepSamplerParameter(sampler, name, gl::kTagFloat, values);
    ZU_DRIVER(glSamplerParameterfv)(gl::MapName(gl::kSamplerTable, sampler), name, values);
}

// Buffers.

void ZuGLGenBuffers(GLsizei n, GLuint* buffers) {
    gl::Generate<gl::BufferRecord>(gl::kVboTable, ZU_DRIVER(glGenBuffers), ZU_DRIVER(glDeleteBuffers),
                                   gl::Setting(kZuGLCacheVBOs), n, buffers);
}

void ZuGLDeleteBufferObjects(GLsizei n, const GLuint* buffers) {
    // Each deleted name is searched for in all 4 x 64 indexed slots, and a match returns to the
    // empty binding with size -1. Without this a resume would try to bind a deleted buffer.
    for (GLsizei i = 0; i < n; ++i)
        for (auto& target : gl::g_indexed)
            for (gl::IndexedBinding& b : target)
                if (buffers[i] != 0 && b.buffer == buffers[i]) b = gl::IndexedBinding{};
    gl::Delete(gl::kVboTable, ZU_DRIVER(glDeleteBuffers), n, buffers);
}

GLboolean ZuGLIsBuffer(GLuint buffer) { return gl::IsLive(gl::kVboTable, ZU_DRIVER(glIsBuffer), buffer); }

// Returns the GL name and leaves the bind to the caller. The first target seen is the one kept: a
// buffer bound first to GL_ELEMENT_ARRAY_BUFFER and later to GL_ARRAY_BUFFER is refilled through
// the former.
GLuint ZuGLBufferBindName(GLenum target, GLuint buffer) {
    if (auto* r = gl::Setting(kZuGLCacheVBOs) ? gl::RecordOf<gl::BufferRecord>(gl::kVboTable, buffer) : nullptr;
        r && !r->targetSet) {
        r->target = target;
        r->targetSet = true;
    }
    return gl::MapName(gl::kVboTable, buffer);
}

// Noting buffer 0 clears the slot, as a resume skips it. Other targets, and indices of 64 or more,
// are ignored.
void ZuGLNoteIndexedBuffer(GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    for (int32_t t = 0; t < 4; ++t)
        if (gl::kIndexedTargets[t] == target && index < GLuint(gl::kIndexedCount))
            gl::g_indexed[t][index] = gl::IndexedBinding{buffer, offset, size};
}

void ZuGLBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // A negative size would become huge as size_t, so the record is left alone and the driver is
    // left to reject the call.
    if (gl::BufferRecord* r = gl::BoundBuffer(target); r && size >= 0) {
        r->dataSet = gl::BlobSet(r->data, data, size_t(size));
        // If the copy could not be made, size goes to 0 with dataSet, so the record does not claim
        // bytes it lacks.
        r->size = r->dataSet ? size : 0;
        r->usage = usage;
    }
    ZU_DRIVER(glBufferData)(target, size, data, usage);
}

void ZuGLBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    // The copy is patched only when the range fits inside it. With 100 bytes kept, offset 80 and
    // size 20 end at 100 and are copied, while size 21 is not. The driver gets the call in either
    // case.
    if (gl::BufferRecord* r = gl::BoundBuffer(target);
        r && data && offset >= 0 && size >= 0 && size_t(offset) + size_t(size) <= r->data.size)
        std::memcpy(r->data.data + offset, data, size_t(size));
    ZU_DRIVER(glBufferSubData)(target, offset, size, data);
}

// Framebuffers and renderbuffers.

void ZuGLGenFramebuffers(GLsizei n, GLuint* framebuffers) {
    gl::Generate<gl::FramebufferRecord>(gl::kFboTable, ZU_GL_FRAMEBUFFER(glGenFramebuffers), ZU_GL_FRAMEBUFFER(glDeleteFramebuffers),
                                        gl::Setting(kZuGLCacheSurfaces), n, framebuffers);
}

void ZuGLDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    // GL drops the binding of a framebuffer that is deleted while bound. Clearing fboBound as well
    // stops NoteAttachment from looking for its record.
    for (GLsizei i = 0; i < n; ++i)
        if (framebuffers[i] != 0 && Layer().framebuffer == framebuffers[i]) {
            Layer().framebuffer = 0;
            Layer().fboBound = false;
        }
    gl::Delete(gl::kFboTable, ZU_GL_FRAMEBUFFER(glDeleteFramebuffers), n, framebuffers);
}

GLboolean ZuGLIsFramebuffer(GLuint framebuffer) {
    return gl::IsLive(gl::kFboTable, ZU_GL_FRAMEBUFFER(glIsFramebuffer), framebuffer);
}

void ZuGLGenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
    gl::Generate<gl::RenderbufferRecord>(gl::kRboTable, ZU_GL_FRAMEBUFFER(glGenRenderbuffers),
                                         ZU_GL_FRAMEBUFFER(glDeleteRenderbuffers), gl::Setting(kZuGLCacheSurfaces), n,
                                         renderbuffers);
}

void ZuGLDeleteRenderbufferObjects(GLsizei n, const GLuint* renderbuffers) {
    // The same applies to the bound renderbuffer: KeepStorage and FramebuffersResume both go by
    // this name.
    for (GLsizei i = 0; i < n; ++i)
        if (renderbuffers[i] != 0 && Layer().renderbuffer == renderbuffers[i]) Layer().renderbuffer = 0;
    gl::Delete(gl::kRboTable, ZU_GL_FRAMEBUFFER(glDeleteRenderbuffers), n, renderbuffers);
}

GLboolean ZuGLIsRenderbuffer(GLuint renderbuffer) {
    return gl::IsLive(gl::kRboTable, ZU_GL_FRAMEBUFFER(glIsRenderbuffer), renderbuffer);
}

namespace {
// Replaces the whole record of the bound renderbuffer, since a new storage call discards the
// earlier storage. It must run while that renderbuffer is still the one noted in the layer.
void KeepStorage(GLsizei samples, GLenum format, GLsizei width, GLsizei height) {
    if (!gl::Setting(kZuGLCacheSurfaces)) return;
    if (auto* r = gl::RecordOf<gl::RenderbufferRecord>(gl::kRboTable, Layer().renderbuffer))
        *r = gl::RenderbufferRecord{format, width, height, samples, true};
}
}  // namespace

void ZuGLRenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    KeepStorage(-1, format, width, height);
    ZU_GL_FRAMEBUFFER(glRenderbufferStorage)(target, format, width, height);
}

void ZuGLRenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height) {
    KeepStorage(samples, format, width, height);
    ZU_DRIVER(glRenderbufferStorageMultisample)(target, samples, format, width, height);
}

void ZuGLFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbTarget, GLuint renderbuffer) {
    // The record takes the application's name so that it outlives the context; the driver call
    // below takes the GL name.
    gl::NoteAttachment(target, attachment, GL_RENDERBUFFER, renderbuffer, 0, 0);
    ZU_GL_FRAMEBUFFER(glFramebufferRenderbuffer)(target, attachment, rbTarget, gl::MapName(gl::kRboTable, renderbuffer));
}

GLenum ZuGLCheckFramebufferStatus(GLenum target) { return ZU_GL_FRAMEBUFFER(glCheckFramebufferStatus)(target); }

void ZuGLGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum name, GLint* values) {
    ZU_GL_FRAMEBUFFER(glGetFramebufferAttachmentParameteriv)(target, attachment, name, values);
}

void ZuGLGetRenderbufferParameteriv(GLenum target, GLenum name, GLint* values) {
    ZU_GL_FRAMEBUFFER(glGetRenderbufferParameteriv)(target, name, values);
}

// Queries.

void ZuGLGenQueries(GLsizei n, GLuint* ids) {
    // Fetched once, so that gen and the del that undoes it come from the same set. SamplerRecord
    // only fills the template parameter: record is false, so none is allocated for a query.
    gl::QueryDriver q = gl::Queries();
    gl::Generate<gl::SamplerRecord>(gl::kQueryTable, q.gen, q.del, false, n, ids);
}

void ZuGLDeleteQueries(GLsizei n, const GLuint* ids) { gl::Delete(gl::kQueryTable, gl::Queries().del, n, ids); }

GLboolean ZuGLIsQuery(GLuint id) { return gl::IsLive(gl::kQueryTable, gl::Queries().is, id); }

void ZuGLBeginQuery(GLenum target, GLuint id) { gl::Queries().begin(target, gl::MapName(gl::kQueryTable, id)); }

// Image units (GL ES 3.1).

void ZuGLBindImageTexture(GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access,
                          GLenum format) {
    // Noted whatever the cache settings say. A unit of 8 or above goes to the driver but is not
    // bound again after a context loss.
    if (unit < GLuint(gl::kImageUnits)) gl::g_image[unit] = gl::ImageUnit{texture, level, layered, layer, access, format};
    ZU_DRIVER(glBindImageTexture)(unit, gl::MapName(gl::kTextureTable, texture), level, layered, layer, access, format);
}

}  // namespace zu
