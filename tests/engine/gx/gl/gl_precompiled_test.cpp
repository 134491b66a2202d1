// Precompiled shader binaries at the recording table: the outside tool run through a
// stand-in OS-execution extension (it records the command line and runs it with the
// launcher's own runner), the cache file it leaves, its loading, and the 0x5BA latches.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "engine/core/objects/managed.h"
#include "launcher/core/config/config.h"
#include "launcher/core/files/drives.h"
#include "launcher/media/osexec/os_exec.h"
#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

// Compiling a shader makes the layer join its source strings, run the tool on them and store a
// format word plus the tool's output in a cache file named after the source's hash. The cases
// drive this through CompiledShader, then look at the commands run, the file, the binaries given
// to GL and the error the layer latched. Start-up already compiles a program of the layer's own,
// so the extension and output folder must be in place before StartFake, and commands and errors
// are cleared after it.
std::vector<std::string> g_commands;
int32_t RunCommand(const char* text, uint8_t exitFlag) {
    g_commands.emplace_back(text);
    return k7q::k7qOSExecRun(text, exitFlag);
}
// Answers only for the hash of "k7qOSExec" and only when the target has room for two pointers;
// otherwise 1 reports failure and nothing is written. The second slot is set to null because the
// cases provide only the run function.
int ExtGetHash(uint32_t hash, void* target, uint32_t size) {
    if (hash != k7q::Djb2Folded("k7qOSExec") || size < 2 * sizeof(void*)) return 1;
    auto** slots = static_cast<void**>(target);
    slots[0] = reinterpret_cast<void*>(&RunCommand);
    slots[1] = nullptr;
    return 0;
}

void NoShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
// One glShaderBinary call. The data is copied, as the caller's buffer need not outlive the call.
struct Binary {
    GLuint shader;
    GLenum format;
    std::string data;
};
std::vector<Binary> g_binaries;
void ShaderBinary(GLsizei count, const GLuint* shaders, GLenum format, const void* data, GLsizei length) {
    // A wrong count returns before the push, so the case also sees the binary missing.
    ASSERT_EQ(count, 1);
    g_binaries.push_back({shaders[0], format, std::string(static_cast<const char*>(data), size_t(length))});
}
// The driver never reports an error, so whatever ZuGLGetError returns was latched by the layer
// itself.
GLenum NoError() { return GL_NO_ERROR; }

const char* const kParts[] = {"void main() ", "{ gl_Position = ", "vec4(0.0); }"};
// The text the layer should build from the parts, with nothing put between them. Its hash names
// the cache file, so one different character would lead to another file.
const std::string kMerged = std::string(kParts[0]) + kParts[1] + kParts[2];

class GlPrecompiled : public GlLayerTest {
protected:
    // The vertex arguments name <sourceFile> twice on purpose, to show that only the first is
    // replaced. The format 0x8d64 is what the cache file's first word must hold.
    std::string Settings() const override {
        return std::string("[K7Q]\nMemSize6 = 0x100000\n[GL]\nCacheShaders = 1\nPreCompileShaderBinaries = 1\n"
                           "PreCompileShaderBinariesToolPath = ") +
               ZU_TEST_SHADER_TOOL +
               "\nPreCompileShaderBinariesVertexArgs = <sourceFile> <outputFile> <sourceFile>\n"
               "PreCompileShaderBinariesArgs = -O2\n"
               "PreCompileShaderBinariesFormat = 0x8d64\n";
    }
    void SetUp() override {
        GlLayerTest::SetUp();
        g_commands.clear();
        g_binaries.clear();
        g_nextGlName = 100;
        g_api[kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&ExtGetHash);
        Rec().Answer(kApi_glCreateShader, &CreateGlShader);
        Rec().Answer(kApi_glShaderSource, &NoShaderSource);
        Rec().Answer(kApi_glShaderBinary, &ShaderBinary);
        Rec().Answer(kApi_glGetError, &NoError);
        Set("PreCompileShaderBinariesOutputDir", "ram://shaders");
        ASSERT_TRUE(StartFake());
        // The layer's own blit program was compiled at start-up, its fragment shader without arguments.
        g_commands.clear();
        // Reading the error clears it, so one latched during start-up cannot be taken for the
        // case's own.
        ZuGLGetError();
    }
    // Also used after StartFake: the cases rely on the next compile seeing the changed value.
    static void Set(const char* key, const std::string& value) { k7q::ConfigSet("gl", key, value.c_str(), true); }
    // Passes null lengths, so each part runs to its zero end and the joined text equals kMerged.
    GLuint CompiledShader() {
        GLuint shader = ZuGLCreateShader(GL_VERTEX_SHADER);
        ZuGLShaderSource(shader, 3, kParts, nullptr);
        ZuGLCompileShader(shader);
        return shader;
    }
    std::string CacheFile() const {
        char name[16];
        // The hash as eight hex digits with leading zeros, then ".bin": 13 bytes with the end
        // zero, which fits the 16.
        std::snprintf(name, sizeof name, "%08x.bin", ZuStringHash(kMerged.c_str()));
        return Ram() + "/shaders/" + name;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(GlPrecompiled, CompileRunsTheToolAndKeepsItsOutputUnderTheSourceKey) {
    GLuint shader = CompiledShader();
    ASSERT_EQ(g_commands.size(), 1u);
    const std::string& command = g_commands[0];
    std::string tool = std::string("\"") + ZU_TEST_SHADER_TOOL + "\" ";
    ASSERT_EQ(command.rfind(tool, 0), 0u) << command;
    // "<host>/source_N" and "<host>/binary_N", quoted; of two source placeholders only the first.
    std::string rest = command.substr(tool.size());
    // The command carries resolved host paths, so links in the ram folder's path must be resolved
    // before comparing.
    std::string ram = fs::canonical(Ram()).string();
    // The second pattern begins with the quote that closes the source path, so it also checks that
    // a single space parts the two.
    size_t sourceAt = rest.find("\"" + ram + "/source_"), binaryAt = rest.find("\" \"" + ram + "/binary_");
    EXPECT_EQ(sourceAt, 0u) << rest;
    EXPECT_NE(binaryAt, std::string::npos) << rest;
    // The quote closes the output path; the second placeholder stays as written, and the general
    // arguments come after the vertex ones.
    const std::string tail = "\" <sourceFile> -O2";
    ASSERT_GE(rest.size(), tail.size());
    EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail) << rest;

    std::string file = Read(CacheFile());
    ASSERT_EQ(file.size(), 4 + kMerged.size());
    EXPECT_EQ(file.substr(0, 4), std::string("\x64\x8d\x00\x00", 4)) << "the format word, little-endian";
    EXPECT_EQ(file.substr(4), kMerged) << "the tool's output as it stands";
    // The temporary source and binary files must be gone, leaving only folders such as the one for
    // the cache.
    for (const auto& entry : fs::directory_iterator(Ram()))
        EXPECT_TRUE(entry.is_directory()) << "ram file left behind: " << entry.path();
    EXPECT_EQ(Rec().Count("glCompileShader"), 1) << "loading is off: GL still compiles";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));

    char path[300];
    ASSERT_TRUE(ZuGLShaderBinaryPath(kMerged.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), "ram://shaders/" + fs::path(CacheFile()).filename().string());
    EXPECT_FALSE(ZuGLShaderBinaryPath(kMerged.c_str(), path, 10)) << "a name that does not fit";
    ZuGLDeleteShader(shader);
}

TEST_F(GlPrecompiled, TheToolWritesNothingOutsideTheOutputItIsGiven) {
    // Run from an empty working folder: an option such as "-O2" must not become a file there.
    fs::path scratch = fs::path(Ram()).parent_path() / "working";
    fs::create_directories(scratch);
    const fs::path before = fs::current_path();
    ASSERT_EQ(::chdir(scratch.c_str()), 0);
    GLuint shader = CompiledShader();
    // Both shaders have the same source and so the same cache file. The check on it below shows
    // that this failed run leaves the first run's output in place.
    Set("PreCompileShaderBinariesVertexArgs", "<sourceFile>");  // no output: the tool writes nothing
    GLuint second = CompiledShader();
    std::string ram = fs::canonical(Ram()).string();
    std::ofstream(ram + "/source") << kMerged;
    std::string tool = std::string("\"") + ZU_TEST_SHADER_TOOL + "\" ";
    k7q::k7qOSExecRun((tool + "-O2 \"" + ram + "/source\" \"" + ram + "/first\"").c_str(), 0);
    k7q::k7qOSExecRun((tool + "\"" + ram + "/source\" relative -O2").c_str(), 0);
    // The working folder belongs to the whole process, so it is put back before the checks and the
    // next case.
    ASSERT_EQ(::chdir(before.c_str()), 0);

    EXPECT_TRUE(fs::is_empty(scratch)) << "a file left in the working folder";
    EXPECT_EQ(Read(ram + "/first"), kMerged) << "options before the files are skipped";
    EXPECT_EQ(Read(CacheFile()).substr(4), kMerged);
    EXPECT_EQ(ZuGLGetError(), kZuGLShaderToolError) << "the run without an output";
    ZuGLDeleteShader(second);
    ZuGLDeleteShader(shader);
}

// Restarts the layer through the base class, because this fixture's own SetUp would start it with
// virtual names on. With them off no table index exists, and the source must still be found at
// compile time.
TEST_F(GlPrecompiled, WithoutVirtualNamesTheSourcesAreKeptByGlName) {
    GlLayerTest::TearDown();
    GlLayerTest::SetUp();
    g_api[kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&ExtGetHash);
    Rec().Answer(kApi_glCreateShader, &CreateGlShader);
    Rec().Answer(kApi_glGetError, &NoError);
    Set("CacheShaders", "0");
    Set("ConsistentHandles", "0");
    Set("PreCompileShaderBinariesOutputDir", "ram://shaders");
    g_nextGlName = 0x7000;  // far past any table
    ASSERT_TRUE(StartFake());
    ASSERT_EQ(ZuGLGetInt(kZuGLConsistentHandles), 0);
    g_commands.clear();
    ZuGLGetError();
    GLuint shader = CompiledShader();
    EXPECT_GE(shader, 0x7000u) << "GL's own name";
    EXPECT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(Read(CacheFile()).substr(4), kMerged);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ZuGLDeleteShader(shader);
}

// With the tool off and loading on, a compile hands the cached bytes to glShaderBinary and never
// calls glCompileShader, even when the file holds no binary.
TEST_F(GlPrecompiled, LoadingUsesTheCacheFileAndSkipsCompiling) {
    Set("PreCompileShaderBinaries", "0");
    Set("LoadPreCompiledShaderBinaries", "1");
    fs::create_directories(Ram() + "/shaders");
    GLint answer = -1;
    ZuGLGetIntegerv(GL_SHADER_COMPILER, &answer);
    EXPECT_EQ(answer, 1);

    // The bytes 01 02 00 00 read as a little-endian word give 0x201. The literal is split because
    // B is a hex digit and would join the escape before it, and the length 7 is given because the
    // text contains zeros.
    std::ofstream(CacheFile(), std::ios::binary) << std::string("\x01\x02\x00\x00" "BIN", 7);
    GLuint shader = CompiledShader();
    ASSERT_EQ(g_binaries.size(), 1u);
    EXPECT_EQ(g_binaries[0].shader, gl::MapName(gl::kShaderTable, shader));
    EXPECT_EQ(g_binaries[0].format, 0x201u);
    EXPECT_EQ(g_binaries[0].data, "BIN");

    std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << std::string("\x01\x02\x00\x00", 4);
    CompiledShader();
    EXPECT_EQ(g_binaries.size(), 1u) << "a file of 4 bytes holds no binary";
    EXPECT_EQ(Rec().Count("glCompileShader"), 0);
    EXPECT_TRUE(g_commands.empty());

    Set("SimulateNoShaderCompiler", "1");
    ZuGLGetIntegerv(GL_SHADER_COMPILER, &answer);
    EXPECT_EQ(answer, 0);
}

TEST_F(GlPrecompiled, EveryFailureOfTheToolPathLatchesTheErrorAndRunsNothingAfterIt) {
    // A ram root that fits a drive but leaves no room for a file name in 255 bytes.
    std::string deep = Ram() + "/" + std::string(250 - Ram().size(), 'd');
    // One way to break the tool path. An empty key marks the row that moves the ram drive instead
    // of changing a setting; runs is how many commands may still be started.
    struct Case {
        const char* what;
        const char* key;
        std::string value;
        size_t runs;
    } cases[] = {
        {"no tool path", "PreCompileShaderBinariesToolPath", "", 0},
        {"a tool path longer than a setting", "PreCompileShaderBinariesToolPath", std::string(300, 't') + "exe", 0},
        {"no output folder", "PreCompileShaderBinariesOutputDir", "", 0},
        {"format 0", "PreCompileShaderBinariesFormat", "0", 0},
        {"a tool that cannot be started", "PreCompileShaderBinariesToolPath", "/nonexistent/toolexe", 1},
        {"a tool that writes nothing", "PreCompileShaderBinariesVertexArgs", "<sourceFile>", 1},
        {"a host path past 255 bytes", "", deep, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh layer, so an error or setting from the row before cannot carry
        // over.
        GlLayerTest::TearDown();
        GlLayerTest::SetUp();
        g_commands.clear();
        g_api[kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&ExtGetHash);
        Rec().Answer(kApi_glCreateShader, &CreateGlShader);
        Rec().Answer(kApi_glGetError, &NoError);
        Set("PreCompileShaderBinariesOutputDir", "ram://shaders");
        ASSERT_TRUE(StartFake());
        g_commands.clear();
        ZuGLGetError();
        // The fault is put in only after a good start, so the layer's own start-up compile is not
        // affected by it.
        if (c.key[0]) {
            Set(c.key, c.value);
        } else {
            fs::create_directories(c.value);
            k7q::DriveSetRoot("ram://", nullptr);
            ASSERT_EQ(k7q::DriveSetRoot("ram://", c.value.c_str()), 0);
        }
        CompiledShader();
        EXPECT_EQ(g_commands.size(), c.runs);
        EXPECT_EQ(ZuGLGetError(), kZuGLShaderToolError);
        EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "read once";
        EXPECT_EQ(Rec().Count("glCompileShader"), 1) << "the shader is still compiled";
        EXPECT_FALSE(fs::exists(CacheFile()));
    }
}

}  // namespace
}  // namespace zu::test
