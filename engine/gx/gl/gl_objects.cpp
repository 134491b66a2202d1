// The object tables and the texture entries: virtual names, the texture records kept under
// CacheTextures, and their save and re-creation over a context loss.
#include "engine/gx/gl/gl_objects.h"

#include <cstring>
#include <new>

#include "engine/core/objects/zu_array.h"
#include "engine/gx/gl/gl_objects_internal.h"
#include "engine/gx/gl/gl_state.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu::gl {
namespace {

// Indexed by ObjectKind, then by application name. Entry 0 of each table is a placeholder, so that
// name 0 never stands for an object.
CZuArray<ObjectEntry> g_tables[kObjectTableCount];

// A name bound before it was generated grows its table up to it; far beyond, it is refused.
constexpr uint32_t kMaxTableSize = 1u << 16;

// Parameters kept per texture, in the order they are re-applied.
constexpr GLenum kTextureParameters[kTextureParameterCount] = {
    GL_TEXTURE_MIN_FILTER,    GL_TEXTURE_MAG_FILTER,    GL_TEXTURE_WRAP_S,         GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R,        GL_TEXTURE_MIN_LOD,       GL_TEXTURE_MAX_LOD,        GL_TEXTURE_BASE_LEVEL,
    GL_TEXTURE_MAX_LEVEL,     GL_TEXTURE_COMPARE_MODE,  GL_TEXTURE_COMPARE_FUNC,   GL_TEXTURE_SWIZZLE_R,
    GL_TEXTURE_SWIZZLE_G,     GL_TEXTURE_SWIZZLE_B,     GL_TEXTURE_SWIZZLE_A,      GL_TEXTURE_SRGB_DECODE_EXT,
    GL_TEXTURE_BORDER_COLOR_EXT, GL_GENERATE_MIPMAP};

// The index found here is also the slot in TextureRecord::parameter; -1 means the parameter is not
// kept.
int32_t TextureParameterIndex(GLenum name) {
    for (int32_t i = 0; i < kTextureParameterCount; ++i)
        if (kTextureParameters[i] == name) return i;
    return -1;
}

// The application's texture bound to each unit and slot (slot 1 holds cube maps).
GLuint g_bound[kMaxUnits][kTextureTargets];

int32_t TextureSlot(GLenum target) {
    switch (target) {
        case GL_TEXTURE_2D: return 0;
        case GL_TEXTURE_2D_ARRAY: return 2;
        case GL_TEXTURE_3D: return 3;
        case GL_TEXTURE_2D_MULTISAMPLE: return 4;
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return 5;
        case GL_TEXTURE_BUFFER_OES: return 6;
        case GL_TEXTURE_CUBE_MAP_ARRAY_EXT: return 7;
        // Cube maps, and targets not listed, share slot 1.
        default: return 1;
    }
}

// A unit outside the table counts as unit 0, which keeps the index into g_bound within its bounds.
int32_t Unit() {
    int32_t u = Layer().activeUnit;
    return u >= 0 && u < kMaxUnits ? u : 0;
}

// Null when nothing is bound, as name 0 has no entry, and also when the bound name is not live or
// has no record.
TextureRecord* BoundTexture(GLenum target) {
    GLuint name = g_bound[Unit()][TextureSlot(BindTarget(target))];
    return static_cast<TextureRecord*>(Record(kTextureTable, name));
}

}  // namespace

bool IsCubeFace(GLenum target) {
    // The six face targets are consecutive values, so a range check is enough.
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}
GLenum BindTarget(GLenum target) { return IsCubeFace(target) ? GL_TEXTURE_CUBE_MAP : target; }
TextureRecord* CachedBoundTexture(GLenum target) { return Setting(kZuGLCacheTextures) ? BoundTexture(target) : nullptr; }

namespace {

// The blobs are plain pointers without a destructor, so the levels have to be freed before the
// record that holds them.
void FreeTextureRecord(void* p) {
    auto* r = static_cast<TextureRecord*>(p);
    if (!r) return;
    DropLevels(*r);
    ZuGLFreeRecord(r);
}

TextureRecord* NewTextureRecord() {
    auto* r = static_cast<TextureRecord*>(ZuGLAllocRecord(sizeof(TextureRecord), "texture record"));
    // The heap gives raw memory; construction sets the defaults other code relies on, such as 12
    // levels, alignment 4 and empty blobs.
    if (r) new (r) TextureRecord();
    return r;
}

// Picks the owner of the record by table: textures here, kShaderTable and above with the shaders,
// the kinds between with the other objects. A new ObjectKind has to be placed in the enum with
// this split in mind.
void FreeRecordOf(int32_t kind, ObjectEntry& e) {
    if (!e.record) return;
    if (kind == kTextureTable) FreeTextureRecord(e.record);
    else if (kind >= kShaderTable) FreeShaderObjectRecord(kind, e.record);
    else FreeObjectRecord(kind, e.record);
    // Cleared so that a second call for the same entry does nothing.
    e.record = nullptr;
}

}  // namespace

bool VirtualNames() { return Layer().settings[kZuGLConsistentHandles] != 0; }

void KeepTextureParameter(GLenum target, GLenum name, int32_t tag, const void* values, bool scalar) {
    TextureRecord* r = CachedBoundTexture(target);
    int32_t i = TextureParameterIndex(name);
    // TagSet copies 16 bytes for a border colour and 4 for anything else. A scalar call has only
    // one value behind the pointer, so a border colour from it must not get that far.
    if (r && i >= 0 && values && !(scalar && name == GL_TEXTURE_BORDER_COLOR_EXT))
        TagSet(r->parameter[i], name, tag, values);
}

CZuArray<ObjectEntry>& Table(int32_t kind) { return g_tables[kind]; }

// Also returns entries that are not live; Record is the lookup that checks for that.
ObjectEntry* Entry(int32_t kind, GLuint name) {
    CZuArray<ObjectEntry>& t = g_tables[kind];
    if (name == 0 || name >= t.Size()) return nullptr;
    return &t[name];
}

void* Record(int32_t kind, GLuint name) {
    ObjectEntry* e = Entry(kind, name);
    return e && e->live ? e->record : nullptr;
}

// With virtual names off, names pass through as they are. A live entry can still map to 0 between
// suspend and resume, when its GL object is gone.
GLuint MapName(int32_t kind, GLuint name) {
    if (!VirtualNames()) return name;
    ObjectEntry* e = Entry(kind, name);
    return e ? e->glName : 0;
}

GLuint UnmapName(int32_t kind, GLuint glName) {
    if (!VirtualNames()) return glName;
    CZuArray<ObjectEntry>& t = g_tables[kind];
    // Searches the whole table, so the cost grows with its size. GL name 0 is ruled out because
    // live entries hold it after a suspend and would match.
    for (uint32_t i = 1; glName != 0 && i < t.Size(); ++i)
        if (t[i].live && t[i].glName == glName) return i;
    return 0;
}

// Gives out the lowest free index: with 1 and 3 live and 2 released, the next name is 2. On 0 the
// GL object still belongs to the caller, who has to delete it.
GLuint Allocate(int32_t kind, GLuint glName) {
    ZuGLHeapScope scope;
    CZuArray<ObjectEntry>& t = g_tables[kind];
    // An empty table first gets its placeholder, so that the first name given out is 1.
    if (t.Size() == 0 && t.PushBack(ObjectEntry{}) == uint32_t(-1)) return 0;
    uint32_t i = 1;
    while (i < t.Size() && t[i].live) ++i;
    if (i == t.Size() && t.PushBack(ObjectEntry{}) == uint32_t(-1)) return 0;
    t[i] = ObjectEntry{glName, nullptr, true};
    return i;
}

// Makes room for a name the application chose itself: name 500 in a table of 151 entries grows it
// to 501. The entry is not marked live; the caller does that.
ObjectEntry* EnsureEntry(int32_t kind, GLuint name) {
    if (name == 0 || name >= kMaxTableSize) return nullptr;
    ZuGLHeapScope scope;
    CZuArray<ObjectEntry>& t = g_tables[kind];
    if (name >= t.Size() && !t.SetSize(name + 1)) return nullptr;
    return &t[name];
}

// Frees the record and clears the entry, but deletes no GL object: the caller does so first, while
// the entry still holds the GL name. The table does not shrink, as the other names are indexes
// into it.
void Release(int32_t kind, GLuint name) {
    ObjectEntry* e = Entry(kind, name);
    if (!e) return;
    FreeRecordOf(kind, *e);
    *e = ObjectEntry{};
}

// Only the images go; size, format and parameters stay in the record. A caller that sets hasLevels
// again afterwards marks a texture that has an image but no copy of it, which ObjectTablesSuspend
// then reads back.
void DropLevels(TextureRecord& r) {
    for (auto& face : r.level)
        for (Blob& b : face) {
            ZuGLFreeRecord(b.data);
            b = Blob{};
        }
    r.hasLevels = false;
}

// Replaces the block with a copy of data, or with zeros when data is null. The old block is freed
// first, so data must not point into it. Size 0 empties the blob and counts as success; a failed
// allocation also leaves it empty but returns false.
bool BlobSet(Blob& b, const void* data, size_t size) {
    ZuGLFreeRecord(b.data);
    b = Blob{};
    if (size == 0) return true;
    b.data = static_cast<uint8_t*>(ZuGLAllocRecord(size, "GL object data"));
    if (!b.data) return false;
    b.size = size;
    if (data) std::memcpy(b.data, data, size);
    else std::memset(b.data, 0, size);
    return true;
}

// Bytes per pixel of the uncompressed format/type pairs GL ES uploads; 0 for others.
uint32_t PixelSize(GLenum format, GLenum type) {
    // Packed types hold a whole pixel in 2 bytes, whatever the format, so they are settled before
    // components are counted.
    switch (type) {
        case GL_UNSIGNED_SHORT_4_4_4_4:
        case GL_UNSIGNED_SHORT_5_5_5_1:
        case GL_UNSIGNED_SHORT_5_6_5: return 2;
        default: break;
    }
    uint32_t components = 0;
    switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_RED:
        case GL_DEPTH_COMPONENT: components = 1; break;
        case GL_LUMINANCE_ALPHA:
        case GL_RG: components = 2; break;
        case GL_RGB: components = 3; break;
        case GL_RGBA: components = 4; break;
        default: return 0;
    }
    // Components times bytes per component: GL_RGB with GL_HALF_FLOAT is 3 * 2 = 6.
    switch (type) {
        case GL_UNSIGNED_BYTE:
        case GL_BYTE: return components;
        case GL_HALF_FLOAT:
        case GL_HALF_FLOAT_OES:
        case GL_UNSIGNED_SHORT: return components * 2;
        case GL_FLOAT:
        case GL_UNSIGNED_INT: return components * 4;
        default: return 0;
    }
}

// Rounds each row up to the alignment, the last one included. Three GL_RGB byte pixels at
// alignment 4 take 9 bytes, padded to 12, so two rows make 24.
uint32_t ImageSize(uint32_t width, uint32_t height, uint32_t pixelSize, int32_t alignment) {
    if (alignment <= 0) alignment = 4;
    // Worked out in 64 bits so that a size above 0x7fffffff is noticed and answered with 0 instead
    // of being cut to 32 bits.
    uint64_t row = (uint64_t(width) * pixelSize + uint32_t(alignment) - 1) / uint32_t(alignment) * uint32_t(alignment);
    uint64_t size = row * height;
    return size > 0x7fffffffu ? 0 : static_cast<uint32_t>(size);
}

// The tables' life.

void ObjectTablesInit() {
    ZuGLHeapScope scope;
    std::memset(g_bound, 0, sizeof g_bound);
    KindBindingsReset();
    for (auto& t : g_tables) {
        t.SetSize(0);
        t.Reserve(150);
        t.PushBack(ObjectEntry{});
    }
}

void ObjectTablesTerminate() {
    ZuGLHeapScope scope;
    ShaderTablesTerminate();
    KindTablesTerminate();
    for (int32_t k = 0; k < kObjectTableCount; ++k) {
        CZuArray<ObjectEntry>& t = g_tables[k];
        for (uint32_t i = 1; i < t.Size(); ++i) {
            // Only textures are deleted from the GL in this loop; for the other tables it just
            // frees records. After a suspend the GL names are 0 and no driver call is made.
            if (k == kTextureTable && t[i].glName) ZU_DRIVER(glDeleteTextures)(1, &t[i].glName);
            FreeRecordOf(k, t[i]);
        }
        t.SetCapacity(0);
    }
}

}  // namespace zu::gl

namespace zu {

using gl::Layer;

void ZuGLGenTextures(GLsizei n, GLuint* textures) {
    if (!gl::VirtualNames()) return ZU_DRIVER(glGenTextures)(n, textures);
    for (GLsizei i = 0; i < n; ++i) {
        GLuint glName = 0;
        // Generated one at a time, as each GL name goes into an entry of its own and the
        // application gets the index instead.
        ZU_DRIVER(glGenTextures)(1, &glName);
        GLuint name = gl::Allocate(gl::kTextureTable, glName);
        if (name == 0) {
            // No entry could be had: the GL texture is given back and the application receives 0
            // for this name.
            ZU_DRIVER(glDeleteTextures)(1, &glName);
        } else if (gl::Setting(kZuGLCacheTextures)) {
            // May be null when the heap is full; the first bind tries again.
            gl::Entry(gl::kTextureTable, name)->record = gl::NewTextureRecord();
        }
        textures[i] = name;
    }
}

// With virtual names each texture is deleted through its entry. Without them the loop only clears
// bindings, and the whole array goes to the driver in one call at the end.
void ZuGLDeleteTextures(GLsizei n, const GLuint* textures) {
    gl::StateRecord* record = Layer().record;
    for (GLsizei i = 0; i < n; ++i) {
        GLuint name = textures[i];
        if (name == 0) continue;
        for (int32_t u = 0; u < gl::kMaxUnits; ++u)
            for (int32_t t = 0; t < gl::kTextureTargets; ++t) {
                // GL unbinds a texture when it is deleted, so every unit and slot that holds the
                // name goes back to 0, in the state record too. Otherwise a later texture given
                // the same index would seem to be bound already.
                if (gl::g_bound[u][t] == name) gl::g_bound[u][t] = 0;
                if (record && record->unit[u].bound[t] == static_cast<int32_t>(name)) record->unit[u].bound[t] = 0;
            }
        if (!gl::VirtualNames()) continue;
        if (gl::ObjectEntry* e = gl::Entry(gl::kTextureTable, name); e && e->live) {
            // The GL name is needed here, so this has to come before Release clears the entry.
            if (e->glName) ZU_DRIVER(glDeleteTextures)(1, &e->glName);
            gl::Release(gl::kTextureTable, name);
        }
    }
    if (!gl::VirtualNames()) ZU_DRIVER(glDeleteTextures)(n, textures);
}

GLboolean ZuGLIsTexture(GLuint texture) {
    if (texture == 0) return GL_FALSE;
    if (!gl::VirtualNames()) return ZU_DRIVER(glIsTexture)(texture);
    gl::ObjectEntry* e = gl::Entry(gl::kTextureTable, texture);
    // A live entry is enough, whether or not it was ever bound, so the answer does not change
    // while the context is lost.
    return e && e->live ? GL_TRUE : GL_FALSE;
}

// Called by the caching bind once the cache let the call through.
GLuint ZuGLTextureBindName(GLenum target, GLuint texture) {
    // Keeps the application's name, not the GL name, since BoundTexture looks records up by table
    // index.
    gl::g_bound[gl::Unit()][gl::TextureSlot(target)] = texture;
    if (!gl::VirtualNames() || texture == 0) return texture;
    gl::ObjectEntry* e = gl::Entry(gl::kTextureTable, texture);
    // Reached for a name never generated, for one deleted earlier, and for a texture without a
    // record that lost its GL object at suspend.
    if (!e || !e->live || e->glName == 0) {
        // GL makes an object at the first bind of a name; so does the table.
        e = gl::EnsureEntry(gl::kTextureTable, texture);
        // With no entry to be had, 0 is returned and GL's default texture gets bound.
        if (!e) return 0;
        e->live = true;
        ZU_DRIVER(glGenTextures)(1, &e->glName);
    }
    // Made whatever the CacheTextures setting is, so that a resume at least makes the name again
    // on its target.
    if (!e->record) e->record = gl::NewTextureRecord();
    if (auto* r = static_cast<gl::TextureRecord*>(e->record)) {
        r->target = target;
        r->cube = target == GL_TEXTURE_CUBE_MAP;
    }
    return e->glName;
}

void ZuGLTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const void* pixels) {
    // Kept before the driver call; -1 marks the data as uncompressed.
    if (gl::TextureRecord* r = gl::CachedBoundTexture(target))
        gl::KeepImage(*r, target, level, internalFormat, width, height, 1, format, type, pixels, -1);
    ZU_DRIVER(glTexImage2D)(target, level, internalFormat, width, height, border, format, type, pixels);
    // GL_ALPHA to GL_LUMINANCE_ALPHA are five consecutive values: alpha, RGB, RGBA, luminance and
    // luminance-alpha. With the quirk set, only these formats in 8-bit or packed 16-bit types get
    // the extra error check.
    if (Layer().rendererQuirk != 0 && (target == GL_TEXTURE_2D || gl::IsCubeFace(target)) &&
        (type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1 ||
         type == GL_UNSIGNED_SHORT_5_6_5) &&
        format >= GL_ALPHA && format <= GL_LUMINANCE_ALPHA)
        ZuGLCheckError(GL_INVALID_ENUM);
}

void ZuGLTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                       GLenum type, const void* pixels) {
    if (gl::TextureRecord* r = gl::CachedBoundTexture(target))
        gl::KeepSubImage2D(*r, target, level, x, y, width, height, format, type, pixels);
    ZU_DRIVER(glTexSubImage2D)(target, level, x, y, width, height, format, type, pixels);
}

void ZuGLCopyTexImage2D(GLenum target, GLint level, GLenum format, GLint x, GLint y, GLsizei width, GLsizei height,
                        GLint border) {
    // The pixels come from the framebuffer and never pass through this layer, so there is nothing
    // to copy. The record notes size and format and is left without level data, which makes the
    // suspend read the texture back.
    if (gl::TextureRecord* r = gl::Setting(kZuGLCacheTextures) ? gl::BoundTexture(target) : nullptr) {
        gl::DropLevels(*r);
        r->hasLevels = true;
        r->width = static_cast<uint32_t>(width);
        r->height = static_cast<uint32_t>(height);
        r->internalFormat = static_cast<GLint>(format);
        r->format = format;
        // Sets the layout of the later read-back: a GL_RGB copy is kept as 3 bytes per pixel.
        r->type = GL_UNSIGNED_BYTE;
    }
    ZU_DRIVER(glCopyTexImage2D)(target, level, format, x, y, width, height, border);
}

void ZuGLCopyTexSubImage2D(GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei width,
                           GLsizei height) {
    // Part of the image changes on the GL side only, so the kept copy is out of date and is
    // dropped. Size and format stay as they were.
    if (gl::TextureRecord* r = gl::Setting(kZuGLCacheTextures) ? gl::BoundTexture(target) : nullptr) {
        gl::DropLevels(*r);
        r->hasLevels = true;
    }
    ZU_DRIVER(glCopyTexSubImage2D)(target, level, xo, yo, x, y, width, height);
}

void ZuGLTexParameteri(GLenum target, GLenum name, GLint value) {
    // The value's address is good only during this call, which is enough as TagSet copies the
    // bytes.
    gl::KeepTextureParameter(target, name, gl::kTagFixed, &value, true);
    ZU_DRIVER(glTexParameteri)(target, name, value);
}
void ZuGLTexParameterf(GLenum target, GLenum name, GLfloat value) {
    gl::KeepTextureParameter(target, name, gl::kTagFloat, &value, true);
    ZU_DRIVER(glTexParameterf)(target, name, value);
}
void ZuGLTexParameteriv(GLenum target, GLenum name, const GLint* values) {
    // A null pointer is not recorded but still goes to the driver.
    gl::KeepTextureParameter(target, name, gl::kTagFixed, values);
    ZU_DRIVER(glTexParameteriv)(target, name, values);
}
void ZuGLTexParameterfv(GLenum target, GLenum name, const GLfloat* values) {
    gl::KeepTextureParameter(target, name, gl::kTagFloat, values);
    ZU_DRIVER(glTexParameterfv)(target, name, values);
}
// GL ES 1's fixed-point forms: enum values pass unscaled, and ES 1 has no LOD parameters,
// so they replay through the integer call.
void ZuGLTexParameterx(GLenum target, GLenum name, GLfixed value) {
    gl::KeepTextureParameter(target, name, gl::kTagFixed, &value, true);
    ZU_DRIVER(glTexParameterx)(target, name, value);
}
void ZuGLTexParameterxv(GLenum target, GLenum name, const GLfixed* values) {
    gl::KeepTextureParameter(target, name, gl::kTagFixed, values);
    ZU_DRIVER(glTexParameterxv)(target, name, values);
}

void ZuGLGenerateMipmap(GLenum target) {
    // Clears errors left by earlier calls, so that the poll below reports on this call alone.
    while (ZU_DRIVER(glGetError)() != GL_NO_ERROR) {
    }
    ZU_GL_FRAMEBUFFER(glGenerateMipmap)(target);
    GLenum error = ZuGLPollError();
    if (gl::TextureRecord* r = gl::Setting(kZuGLCacheTextures) ? gl::BoundTexture(target) : nullptr)
        if (error == GL_NO_ERROR) r->mipmaps = true;
}

void ZuGLFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
    if (gl::Setting(kZuGLCacheTextures))
        if (auto* r = static_cast<gl::TextureRecord*>(gl::Record(gl::kTextureTable, texture))) {
            // Drawn into: the contents are read back at suspend.
            bool had = r->hasLevels;
            // Copies kept from uploads would no longer match once the texture is drawn into. The
            // flag is put back as it was, so a texture that never had an image is not read back.
            gl::DropLevels(*r);
            r->hasLevels = had;
        }
    // The attachment is noted under the application's name, which stays valid over a context loss,
    // while the driver gets the mapped GL name.
    gl::NoteAttachment(target, attachment, textarget, texture, level, 0);
    ZU_GL_FRAMEBUFFER(glFramebufferTexture2D)(target, attachment, textarget, gl::MapName(gl::kTextureTable, texture), level);
}

void ZuGLFramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer) {
    // This call has no texture target, so kAttachLayer takes its place as the kind and the layer
    // index is noted with it.
    gl::NoteAttachment(target, attachment, gl::kAttachLayer, texture, level, layer);
    ZU_DRIVER(glFramebufferTextureLayer)(target, attachment, gl::MapName(gl::kTextureTable, texture), level, layer);
}

}  // namespace zu
