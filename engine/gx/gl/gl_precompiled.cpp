// Precompiled shader binaries: an outside compiler tool, run through the OS-execution
// extension, turns a shader's merged source into a binary kept in "<folder>/<key>.bin"
// (4 bytes little-endian format, then the tool's output as it stands); later runs load
// that file instead of compiling. Every failure of the tool path is silent apart from the
// latched error 0x5BA.
#include <cstdio>
#include <cstring>

#include "api/k7q_file.h"
#include "engine/core/ext_stubs.h"
#include "engine/core/objects/managed.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/gl/gl_objects_internal.h"

namespace zu {
namespace {

// Settings are at most 255 characters and host paths at most 255 bytes; anything longer
// would run the tool on a cut path, so it runs nothing.
constexpr size_t kSettingMax = 255, kHostPathMax = 255;
constexpr size_t kConfigBuffer = 1024, kCommandMax = 2048;
// A cache file bigger than this is not a shader binary.
constexpr int64_t kBinaryMax = 64 << 20;

// The text of a [GL] key: false when missing; `fits` false when longer than a setting holds.
bool ReadSetting(const char* key, char (&out)[kConfigBuffer], bool* fits) {
    out[0] = 0;
    bool found = api::k7qConfigGetString("gl", key, out) == 0;
    out[kConfigBuffer - 1] = 0;
    *fits = std::strlen(out) <= kSettingMax;
    return found;
}

int32_t ReadInt(const char* key) {
    int32_t value = 0;
    api::k7qConfigGetInt("gl", key, &value);
    return value;
}

const char* StageArgumentsKey(GLenum type) {
    switch (type) {
        case GL_VERTEX_SHADER: return "PreCompileShaderBinariesVertexArgs";
        case GL_GEOMETRY_SHADER_EXT: return "PreCompileShaderBinariesGeometryArgs";
        case GL_TESS_CONTROL_SHADER_EXT: return "PreCompileShaderBinariesTessCtrlArgs";
        case GL_TESS_EVALUATION_SHADER_EXT: return "PreCompileShaderBinariesTessEvalArgs";
        case GL_COMPUTE_SHADER: return "PreCompileShaderBinariesComputeArgs";
        default: return "PreCompileShaderBinariesPixelArgs";
    }
}

// Replaces the first `placeholder` of text by the value in double quotes.
bool ReplaceFirst(char* text, size_t size, const char* placeholder, const char* value) {
    char* at = std::strstr(text, placeholder);
    if (!at) return true;
    size_t head = size_t(at - text), cut = std::strlen(placeholder), valueLength = std::strlen(value);
    size_t tail = std::strlen(at + cut);
    if (head + valueLength + 2 + tail + 1 > size) return false;
    std::memmove(at + valueLength + 2, at + cut, tail + 1);
    at[0] = '"';
    std::memcpy(at + 1, value, valueLength);
    at[valueLength + 1] = '"';
    return true;
}

// The whole file in heap 6 (ZuGLFreeRecord); null when it cannot be read.
uint8_t* ReadWhole(const char* path, size_t* size) {
    int64_t length = api::k7qFileGetFileInt(path, K7Q_FILE_PROP_SIZE);
    if (length <= 0 || length > kBinaryMax) return nullptr;
    int32_t file = api::k7qFileOpen(path, "rb");
    if (file == 0) return nullptr;
    auto* data = static_cast<uint8_t*>(ZuGLAllocRecord(size_t(length), "shader binary file"));
    bool ok = data && api::k7qFileRead(data, 1, size_t(length), file) == size_t(length);
    api::k7qFileClose(file);
    if (!ok) {
        ZuGLFreeRecord(data);
        return nullptr;
    }
    *size = size_t(length);
    return data;
}

bool WriteWhole(const char* path, const void* head, size_t headSize, const void* body, size_t bodySize) {
    int32_t file = api::k7qFileOpen(path, "wb");
    if (file == 0) return false;
    bool ok = (headSize == 0 || api::k7qFileWrite(head, 1, headSize, file) == headSize) &&
              (bodySize == 0 || api::k7qFileWrite(body, 1, bodySize, file) == bodySize);
    return api::k7qFileClose(file) == 0 && ok;
}

// The host path of a file device path, false when the device has none or it is too long.
bool HostPath(const char* path, char (&out)[kConfigBuffer]) {
    out[0] = 0;
    if (!api::k7qFileGetFileString(path, K7Q_FILE_PROP_HOST_PATH, out, int32_t(sizeof out))) return false;
    out[kConfigBuffer - 1] = 0;
    size_t n = std::strlen(out);
    return n > 0 && n <= kHostPathMax;
}

struct ToolRun {
    char source[64] = {}, binary[64] = {};
    ~ToolRun() {
        if (source[0]) api::k7qFileDelete(source);
        if (binary[0] && api::k7qFileCheckExists(binary)) api::k7qFileDelete(binary);
    }
};

// Runs the tool once; false where the error is to be latched.
bool RunTool(GLuint shader) {
    char tool[kConfigBuffer], arguments[kCommandMax], extra[kConfigBuffer], folder[kConfigBuffer];
    bool fits = false;
    if (!ReadSetting("PreCompileShaderBinariesToolPath", tool, &fits) || !tool[0] || !fits) return false;

    size_t length = 0;
    GLenum type = 0;
    char* merged = gl::MergedShaderSource(shader, &length, &type);
    if (!merged) return false;
    struct Free {
        char* p;
        ~Free() { ZuGLFreeRecord(p); }
    } freeMerged{merged};
    if (type == 0) ZU_DRIVER(glGetShaderiv)(gl::MapName(gl::kShaderTable, shader), GL_SHADER_TYPE,
                                            reinterpret_cast<GLint*>(&type));

    char stage[kConfigBuffer];
    ReadSetting(StageArgumentsKey(type), stage, &fits);
    if (!fits) return false;
    std::snprintf(arguments, sizeof arguments, "%s", stage);
    if (ReadSetting("PreCompileShaderBinariesArgs", extra, &fits) && extra[0]) {
        if (!fits) return false;
        size_t at = std::strlen(arguments);
        std::snprintf(arguments + at, sizeof arguments - at, " %s", extra);
    }
    ReadSetting("PreCompileShaderBinariesOutputDir", folder, &fits);
    int32_t format = ReadInt("PreCompileShaderBinariesFormat");
    if (!folder[0] || !fits || format == 0) return false;

    ToolRun run;
    int32_t suffix = ZuRandom();
    std::snprintf(run.source, sizeof run.source, "ram://source_%d", suffix);
    if (!WriteWhole(run.source, nullptr, 0, merged, length)) return false;
    std::snprintf(run.binary, sizeof run.binary, "ram://binary_%d", suffix);

    char sourceHost[kConfigBuffer], binaryHost[kConfigBuffer];
    if (!HostPath(run.source, sourceHost)) return false;
    const char* slash = std::strrchr(sourceHost, '/');
    int folderLength = slash ? int(slash - sourceHost) : 0;
    int n = std::snprintf(binaryHost, sizeof binaryHost, "%.*s/binary_%d", folderLength, sourceHost, suffix);
    if (n < 0 || size_t(n) > kHostPathMax) return false;

    if (!ReplaceFirst(arguments, sizeof arguments, "<sourceFile>", sourceHost) ||
        !ReplaceFirst(arguments, sizeof arguments, "<outputFile>", binaryHost))
        return false;
    char command[kCommandMax];
    n = std::snprintf(command, sizeof command, "\"%s\" %s", tool, arguments);
    if (n < 0 || size_t(n) >= sizeof command) return false;
    if (!ExtAvailable(kExtOSExec) || ExtCall<int32_t>(kExtOSExec, 0, static_cast<const char*>(command), uint8_t(0)) != 0) return false;
    if (!api::k7qFileCheckExists(run.binary)) return false;

    if (api::k7qFileGetFileInt(folder, K7Q_FILE_PROP_IS_DIRECTORY) == 0) api::k7qFileMakeDirectory(folder);
    size_t binarySize = 0;
    uint8_t* binary = ReadWhole(run.binary, &binarySize);
    char path[kCommandMax];
    bool written = false;
    if (binary && ZuGLShaderBinaryPath(merged, path, sizeof path)) {
        const uint8_t word[4] = {uint8_t(format), uint8_t(format >> 8), uint8_t(format >> 16), uint8_t(format >> 24)};
        // Written beside and renamed over, so that a reader never sees half a file.
        char temporary[kCommandMax + 8];
        std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
        written = WriteWhole(temporary, word, sizeof word, binary, binarySize);
        if (written) {
            if (api::k7qFileCheckExists(path)) api::k7qFileDelete(path);
            written = api::k7qFileRename(temporary, path) == 0;
        }
        if (!written) api::k7qFileDelete(temporary);
    }
    ZuGLFreeRecord(binary);
    return written && api::k7qFileCheckExists(path);
}

}  // namespace

bool ZuGLShaderBinaryPath(const char* source, char* path, size_t size) {
    char folder[kConfigBuffer];
    bool fits = false;
    if (!path || size == 0) return false;
    path[0] = 0;
    if (!ReadSetting("PreCompileShaderBinariesOutputDir", folder, &fits) || !folder[0] || !fits) return false;
    int n = std::snprintf(path, size, "%s/%08x.bin", folder, ZuStringHash(source ? source : ""));
    if (n < 0 || size_t(n) >= size) {
        path[0] = 0;
        return false;
    }
    return true;
}

void ZuGLPrecompileShader(GLuint shader) {
    if (!RunTool(shader)) ZuGLLatchError(kZuGLShaderToolError);
}

void ZuGLLoadShaderBinaryFile(GLuint shader) {
    char* merged = gl::MergedShaderSource(shader, nullptr, nullptr);
    char path[kCommandMax];
    bool named = merged && ZuGLShaderBinaryPath(merged, path, sizeof path);
    ZuGLFreeRecord(merged);
    if (!named || !api::k7qFileCheckExists(path)) return;
    size_t size = 0;
    uint8_t* data = ReadWhole(path, &size);
    if (data && size > 4) {
        GLenum format = GLenum(data[0]) | GLenum(data[1]) << 8 | GLenum(data[2]) << 16 | GLenum(data[3]) << 24;
        GLuint glName = gl::MapName(gl::kShaderTable, shader);
        // Straight to GL: a loaded binary is no source the shadowing replays.
        ZU_DRIVER(glShaderBinary)(1, &glName, format, data + 4, GLsizei(size - 4));
    }
    ZuGLFreeRecord(data);
}

bool ZuGLTryPrecompiled(GLuint shader) {
    if (ReadInt("LoadPreCompiledShaderBinaries") != 0) {
        ZuGLLoadShaderBinaryFile(shader);
        return true;
    }
    return ReadInt("SimulateNoShaderCompiler") != 0;
}

}  // namespace zu
