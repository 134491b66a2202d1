/*
 * Builds linked GL programs from shader sources or binaries and lists their active uniforms and
 * attributes. makeShader prepares each shader, build attaches and links the pair, and readTable
 * then asks GL for names and locations. Process-wide tables track live shader and program names,
 * and the destructor takes a program's names out again. DProgramManager checks for GL support
 * before building and registers each finished program without owning it; the destroy hook removes
 * that entry. The GL calls need a current context.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/gx/gl/gl_layer.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::microedition::lcdui {

using lang::throwException;

namespace {

// Live GL names of one kind (shaders or programs), each to one shared DInteger(0), so that
// a name is never handed out twice; made on first use, dropped with the last name.
struct LiveNames {
    util::DHashtablePtr table;
    lang::DIntegerPtr value;

    template <class Make>
    uint32_t allocate(Make make) {
        if (!table) {
            table = new util::DHashtable(11, 75);
            value = new lang::DInteger(0);
        }
        uint32_t name = 0;
        do {
            name = make();
            // GL answers 0 when it cannot create the object, so 0 never enters the table.
            if (name == 0) throwException(lang::DIllegalStateException);
        } while (table->containsKey(static_cast<int32_t>(name)));
        table->put(static_cast<int32_t>(name), value);
        return name;
    }
    template <class Delete>
    void release(uint32_t name, Delete del) {
        // A name left in the table would make allocate turn it down when GL hands the same number
        // out again.
        if (table) table->remove(static_cast<int32_t>(name));
        del(name);
        if (table && table->isEmpty()) {
            table = nullptr;
            value = nullptr;
        }
    }
    int32_t size() const { return table ? table->size() : 0; }
};

Lasting<LiveNames> g_shadersHolder, g_programsHolder;
// These references must follow their holders: within one source file, dynamic initialisation runs
// in order of definition.
LiveNames& g_shaders = *g_shadersHolder;
LiveNames& g_programs = *g_programsHolder;
Lasting<int32_t> g_versionMajorHolder(-1);
int32_t& g_versionMajor = *g_versionMajorHolder;

void deleteShader(uint32_t shader) {
    g_shaders.release(shader, [](uint32_t n) { zu::ZuGLDeleteShader(n); });
}

// Logs are read as GL has them, and dropped.
void readLog(uint32_t object, bool program) {
    GLint length = 0;
    if (program)
        zu::ZuGLGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        zu::ZuGLGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the closing zero in the length, so 1 means an empty log.
    if (length <= 1) return;
    char* log = static_cast<char*>(zu::malloc(static_cast<size_t>(length)));
    if (!log) return;
    if (program)
        zu::ZuGLGetProgramInfoLog(object, length, nullptr, log);
    else
        zu::ZuGLGetShaderInfoLog(object, length, nullptr, log);
    zu::free(log);
}

// The attribute names must match those that build binds to fixed slots, and DMaterial recognises
// the matrix by the name proj.
constexpr char16_t kVertexSource[] =
    u"attribute highp vec4 pos;\nattribute lowp vec4 color;\nattribute mediump vec2 texCoord0;\nattribute mediump "
    u"vec2 texCoord1;\n\nuniform highp mat4 proj;\n\nvarying lowp vec4 vColor;\nvarying mediump vec2 vTexCoord;\nvoid "
    u"main(void)\n{\n gl_Position = proj * pos;\n vTexCoord = texCoord0;\n vColor = color;\n}";
// The result is the texel of textures0 times the vertex colour; textures1 is declared but not
// read.
constexpr char16_t kFragmentSource[] =
    u"uniform sampler2D textures0;\nuniform sampler2D textures1;\n\nvarying lowp vec4 vColor;\nvarying mediump vec2 "
    u"vTexCoord;\nvoid main(void)\n{\n gl_FragColor = texture2D(textures0, vTexCoord) * vColor;\n}";

}  // namespace

void DProgram::Table::add(const char* name, int32_t location, int32_t glType) {
    if (count_ == capacity_) {
        // Capacity grows 0, 1, 2, 4, 8. The fields change only after realloc succeeds, so a throw
        // leaves the old entries usable.
        const int32_t capacity = std::max(count_ + 1, 2 * capacity_);
        auto* grown = static_cast<Entry*>(zu::realloc(entries_, sizeof(Entry) * static_cast<size_t>(capacity)));
        if (!grown) throwException(lang::DIllegalStateException);
        entries_ = grown;
        capacity_ = capacity;
    }
    const size_t length = std::strlen(name);
    // The table needs its own copy because readTable reuses one name buffer for all entries; clear
    // frees it.
    char* copy = static_cast<char*>(zu::malloc(length + 1));
    if (!copy) throwException(lang::DIllegalStateException);
    std::memcpy(copy, name, length + 1);
    entries_[count_++] = Entry{copy, location, glType};
}

void DProgram::Table::clear() {
    for (int32_t i = 0; i < count_; ++i) zu::free(entries_[i].name);
    zu::free(entries_);
    // Zeroed fields let add start afresh, as readTable relies on when it clears a table before
    // filling it.
    entries_ = nullptr;
    count_ = capacity_ = 0;
}

void DProgram::Table::sortByLocation() {
    auto byLocation = [](const Entry& a, const Entry& b) { return a.location < b.location; };
    // Heap sort works in place and gives ascending locations; entries with equal locations end up
    // in no promised order.
    std::make_heap(entries_, entries_ + count_, byLocation);
    std::sort_heap(entries_, entries_ + count_, byLocation);
}

DProgram::~DProgram() {
    // The hook comes first, while the GL names are still valid.
    if (destroyHook.function) destroyHook.invoke(this);
    if (glProgram_) {
        // GL keeps a deleted shader alive while it is attached, so detaching first lets
        // deleteShader take effect at once.
        if (vertexShader_) zu::ZuGLDetachShader(glProgram_, vertexShader_);
        if (fragmentShader_) zu::ZuGLDetachShader(glProgram_, fragmentShader_);
    }
    if (fragmentShader_) deleteShader(fragmentShader_);
    if (vertexShader_) deleteShader(vertexShader_);
    if (glProgram_) g_programs.release(glProgram_, [](uint32_t n) { zu::ZuGLDeleteProgram(n); });
}

bool DProgram::equals(const lang::DObject* other) const {
    auto* p = dynamic_cast<const DProgram*>(other);
    // Equality means the same GL program name; two programs built from identical sources have
    // different names and are not equal.
    return p && p->glProgram_ == glProgram_;
}

int32_t DProgram::parseVersionMajor(const char* v) {
    constexpr char kPrefix[] = "OpenGL ES";
    if (!v || std::strncmp(v, kPrefix, sizeof kPrefix - 1) != 0) throwException(lang::DIllegalStateException);
    // The search starts right after the prefix and takes one digit after the next space: "OpenGL
    // ES 3.2" gives 3 and "OpenGL ES-CM 1.1" gives 1.
    const char* d = std::strchr(v + sizeof kPrefix - 1, ' ');
    if (!d || d[1] < '0' || d[1] > '9') throwException(lang::DIllegalStateException);
    return d[1] - '0';
}

bool DProgram::isSupported() {
    // A negative value means not looked up yet; after that the answer is kept for the life of the
    // process. The property is tried first, and GL's version string is read only when it gives -1.
    if (g_versionMajor < 0) {
        int32_t major = lang::DSystem::getPropertyInt(u"gl.version.major");
        if (major == -1) major = parseVersionMajor(reinterpret_cast<const char*>(zu::ZuGLGetString(GL_VERSION)));
        g_versionMajor = major;
    }
    return g_versionMajor > 1;
}

bool DProgram::isCompilerAvailable() {
    if (lang::DSystem::getPlatformType() == 13) return false;
    // Starting from 0 makes a query that GL rejects count as no compiler.
    GLint compiler = 0;
    zu::ZuGLGetIntegerv(GL_SHADER_COMPILER, &compiler);
    return compiler != 0;
}

DProgramPtr DProgram::fromSources(const lang::DStringPtr& vertex, const lang::DStringPtr& fragment) {
    // The counted pointer holds the object before build runs, so when build throws, the destructor
    // releases the names already stored in it.
    DProgramPtr p(new DProgram());
    p->vertexSource_ = vertex;
    p->fragmentSource_ = fragment;
    p->build();
    return p;
}

DProgramPtr DProgram::fromBinaries(const lang::DbyteArrayPtr& vertex, const lang::DbyteArrayPtr& fragment,
                                   int32_t format) {
    DProgramPtr p(new DProgram());
    p->vertexBinary_ = vertex;
    p->fragmentBinary_ = fragment;
    p->binaryFormat_ = format;
    p->build();
    return p;
}

// A non-null source takes precedence and the binary is used only without one. The new name is not
// yet in a field, so each failure path must delete the shader itself before throwing.
uint32_t DProgram::makeShader(uint32_t type, const lang::DStringPtr& source, const lang::DbyteArrayPtr& binary) {
    const uint32_t shader = g_shaders.allocate([type] { return zu::ZuGLCreateShader(type); });
    if (source) {
        GLboolean compiler = GL_FALSE;
        // Asked here as well because fromSources can be reached without DProgramManager's check.
        zu::ZuGLGetBooleanv(GL_SHADER_COMPILER, &compiler);
        if (!compiler) {
            deleteShader(shader);
            throwException(lang::DUnsupportedOperationException);
        }
        lang::DbyteArrayPtr text = source->getBytesUTF8(true);
        const GLchar* strings[] = {reinterpret_cast<const GLchar*>(text->data())};
        // With null lengths GL reads up to a zero byte, so the text must end in one. GL copies the
        // source during the call, so text need not outlive this function.
        zu::ZuGLShaderSource(shader, 1, strings, nullptr);
        // glGetError also returns a flag left by an earlier GL call. GL_INVALID_ENUM is let
        // through, being a code that glShaderSource does not itself raise.
        const GLenum error = zu::ZuGLGetError();
        if (error != GL_NO_ERROR && error != GL_INVALID_ENUM) {
            deleteShader(shader);
            throwException(lang::DIllegalStateException);
        }
        zu::ZuGLCompileShader(shader);
        GLint status = GL_FALSE;
        zu::ZuGLGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status) return shader;
        readLog(shader, false);
        deleteShader(shader);
        throwException(lang::DIllegalArgumentException);
    }
    const GLuint shaders[] = {shader};
    zu::ZuGLShaderBinary(1, shaders, static_cast<GLenum>(binaryFormat_), binary->data(), binary->length());
    // Here any error counts, GL_INVALID_ENUM included, since that is how GL refuses an unknown
    // binary format.
    if (zu::ZuGLGetError() != GL_NO_ERROR) {
        deleteShader(shader);
        throwException(lang::DUnsupportedOperationException);
    }
    return shader;
}

void DProgram::build() {
    // Each name goes into its field as soon as it exists, so a throw in a later step leaves it to
    // the destructor.
    vertexShader_ = makeShader(GL_VERTEX_SHADER, vertexSource_, vertexBinary_);
    fragmentShader_ = makeShader(GL_FRAGMENT_SHADER, fragmentSource_, fragmentBinary_);
    glProgram_ = g_programs.allocate([] { return zu::ZuGLCreateProgram(); });
    zu::ZuGLAttachShader(glProgram_, vertexShader_);
    zu::ZuGLAttachShader(glProgram_, fragmentShader_);
    static constexpr const char* kAttributes[] = {"pos", "normal", "color", "texCoord0", "texCoord1"};
    // The array index is the attribute slot: pos 0, normal 1, color 2, texCoord0 3, texCoord1 4.
    // Bindings take effect at the next link, so they must come before it; a name that the shader
    // lacks is no error.
    for (GLuint i = 0; i < 5; ++i) zu::ZuGLBindAttribLocation(glProgram_, i, kAttributes[i]);
    zu::ZuGLLinkProgram(glProgram_);
    GLint linked = GL_FALSE;
    zu::ZuGLGetProgramiv(glProgram_, GL_LINK_STATUS, &linked);
    if (!linked) {
        readLog(glProgram_, true);
        throwException(lang::DIllegalArgumentException);
    }
    // Locations exist only once the program is linked.
    readTable(true);
    readTable(false);
}

void DProgram::readTable(bool uniforms) {
    Table& table = uniforms ? uniforms_ : attributes_;
    table.clear();
    GLint count = 0, maxLength = 0;
    zu::ZuGLGetProgramiv(glProgram_, uniforms ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES, &count);
    zu::ZuGLGetProgramiv(glProgram_, uniforms ? GL_ACTIVE_UNIFORM_MAX_LENGTH : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                         &maxLength);
    // Room for the longest name and for an element number appended to it.
    const size_t room = static_cast<size_t>(std::max(maxLength, 1)) + 16;
    // If the longest name takes 12 bytes with its zero, room is 28: GL may write 12 and the last
    // 16 stay free for the suffix.
    char* name = static_cast<char*>(zu::calloc(1, room));
    char* element = static_cast<char*>(zu::calloc(1, room));
    if (!name || !element) {
        zu::free(name);
        zu::free(element);
        throwException(lang::DIllegalStateException);
    }
    // Frees both buffers on every way out from here, including the throws in add and in the
    // element loop.
    struct Buffers {
        char *a, *b;
        ~Buffers() {
            zu::free(a);
            zu::free(b);
        }
    } hold{name, element};
    auto locate = [&](const char* n) {
        return uniforms ? zu::ZuGLGetUniformLocation(glProgram_, n) : zu::ZuGLGetAttribLocation(glProgram_, n);
    };
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = 0;
        if (uniforms)
            zu::ZuGLGetActiveUniform(glProgram_, static_cast<GLuint>(i), static_cast<GLsizei>(room - 16), &length,
                                     &size, &type, name);
        else
            zu::ZuGLGetActiveAttrib(glProgram_, static_cast<GLuint>(i), static_cast<GLsizei>(room - 16), &length,
                                    &size, &type, name);
        // Ends the name at the last byte GL was allowed to write, whatever GL put there.
        name[room - 17] = 0;
        table.add(name, locate(name), static_cast<int32_t>(type));
        // GL reports an array as one entry with its element count, so the remaining elements are
        // looked up one by one below.
        if (size <= 1) continue;
        // base is the length up to and including the bracket. Both "lights[0]" and "lights" give 7
        // and the stem "lights[", so a size of 3 adds "lights[1]" and "lights[2]".
        size_t base = std::strlen(name);
        if (const char* bracket = std::strchr(name, '['))
            base = static_cast<size_t>(bracket - name) + 1;
        else
            name[base++] = '[';
        for (GLint j = 1; j < size; ++j) {
            std::memcpy(element, name, base);
            std::snprintf(element + base, room - base, "%d]", j);
            const GLint location = locate(element);
            // A missing element stops the build, whereas the first entry of a uniform is stored
            // with whatever location GL gave.
            if (location < 0) throwException(lang::DIllegalStateException);
            table.add(element, location, static_cast<int32_t>(type));
        }
    }
    // DMaterial lists its parameters in this order; attributes keep the order in which GL reports
    // them.
    if (uniforms && table.count() > 1) table.sortByLocation();
}

int32_t DProgram::liveShaderNames() { return g_shaders.size(); }
int32_t DProgram::liveProgramNames() { return g_programs.size(); }

namespace DProgramManager {
namespace {

// A counted pointer here would keep the program alive, and the destroy hook that removes the entry
// would never run.
class DProgramItem final : public lang::DObject {
public:
    explicit DProgramItem(DProgram* program) : program(program) {}
    QMT_CLASS_NAME(DProgramItem)
    DProgram* program;  // not counted
};

Lasting<util::DHashtablePtr> g_registryHolder;
Lasting<lang::DStringPtr> g_vertexHolder, g_fragmentHolder;
util::DHashtablePtr& g_registry = *g_registryHolder;
lang::DStringPtr& g_vertexSource = *g_vertexHolder;
lang::DStringPtr& g_fragmentSource = *g_fragmentHolder;

void unregister(lang::DObject*, DProgram* program) {
    if (!g_registry) return;
    // The key is a fresh object, so finding the entry depends on DPointer comparing the address it
    // holds.
    g_registry->remove(new lang::DPointer(program));
    // The cached source strings go with the last program; the getters make them again on request.
    if (g_registry->isEmpty()) {
        g_registry = nullptr;
        g_vertexSource = nullptr;
        g_fragmentSource = nullptr;
    }
}

DProgramPtr enrol(DProgramPtr program) {
    // The hook is set only after a successful build, so a program that failed to build is
    // destroyed without touching the registry.
    program->destroyHook = {nullptr, &unregister, 0};
    if (!g_registry) g_registry = new util::DHashtable(11, 75);
    g_registry->put(new lang::DPointer(program.raw()), new DProgramItem(program.raw()));
    return program;
}

}  // namespace

DProgramPtr createFromSources(const lang::DStringPtr& vertex, const lang::DStringPtr& fragment) {
    if (!DProgram::isSupported() || !DProgram::isCompilerAvailable()) throwException(lang::DIllegalStateException);
    return enrol(DProgram::fromSources(vertex, fragment));
}

DProgramPtr createFromBinaries(const lang::DbyteArrayPtr& vertex, const lang::DbyteArrayPtr& fragment,
                               int32_t format) {
    // Binaries need no compiler, so only the GL version is checked.
    if (!DProgram::isSupported()) throwException(lang::DIllegalStateException);
    return enrol(DProgram::fromBinaries(vertex, fragment, format));
}

lang::DStringPtr getVertexSource() {
    // Made on first request and then shared until the registry empties.
    if (!g_vertexSource) g_vertexSource = kVertexSource;
    return g_vertexSource;
}

lang::DStringPtr getFragmentSource() {
    if (!g_fragmentSource) g_fragmentSource = kFragmentSource;
    return g_fragmentSource;
}

// No shader binaries are shipped: GL here compiles the sources.
lang::DbyteArrayPtr getVertexBinary() { return new lang::DbyteArray(0); }
lang::DbyteArrayPtr getFragmentBinary() { return new lang::DbyteArray(0); }
int32_t getBinaryFormat() { return kBinaryFormat; }
int32_t registeredCount() { return g_registry ? g_registry->size() : 0; }

}  // namespace DProgramManager
}  // namespace qmt::microedition::lcdui
