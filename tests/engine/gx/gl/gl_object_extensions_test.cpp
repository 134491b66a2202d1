// Objects filled through extension entries, at the recording table: buffer textures,
// multisample array storage and pure-integer parameters kept and sent again after a resume,
// timer queries in the query table, the default framebuffer's GL name, and GL ES 1.1's
// automatic mipmaps switched on before the images come back.
#include <string>
#include <vector>

#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

// Engine GL calls are made with virtual names, and the driver functions they end in are replaced
// by recorders that append one line of text to g_calls. ProcAddress hands out the recorders of
// extension functions by name, while core entries are answered through Rec() in SetUp, before a
// case starts the layer. A case clears g_calls just before the calls it checks, then compares the
// text, using gl::MapName to learn which driver name a virtual name stands for. After
// SuspendAndResume the list holds only what the resume sent, and driver names have to be looked up
// again.
std::vector<std::string> g_calls;  // the driver calls the cases look at, with their arguments
// The answer to a GL_FRAMEBUFFER_BINDING query. The layer reads it at start and at resume, so a
// case must set it before either.
GLint g_defaultFramebuffer = 0;
// Makes the framebuffer query leave 0 and raise GL_INVALID_ENUM instead of answering.
bool g_queryFails = false;
// Holds one error until GetError takes it, so a case can look here to see whether the layer
// consumed it.
GLenum g_pendingError = GL_NO_ERROR;

// Each value gets a leading space, so name + Join({7, 1}) reads "name 7 1" and an empty list adds
// nothing. Expected strings must be spaced in the same way.
std::string Join(std::initializer_list<long long> values) {
    std::string s;
    for (long long v : values) s += " " + std::to_string(v);
    return s;
}
// long long takes unsigned names as well as pointer-sized offsets, so the braced lists need no
// narrowing casts.
void Note(const char* name, std::initializer_list<long long> values) { g_calls.push_back(name + Join(values)); }

// Writes one line for each name rather than one for each call, so deleting too many names shows up
// as extra lines.
void DeleteNames(GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) Note("delete", {names[i]});
}
void TexBufferRange(GLenum, GLenum format, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    Note("glTexBufferRangeEXT", {format, buffer, offset, size});
}
void TexBuffer(GLenum, GLenum format, GLuint buffer) { Note("glTexBufferEXT", {format, buffer}); }
// The format and the last flag are not recorded, so a check on this line proves the target, sample
// count and sizes but not those two.
void Storage3DMultisample(GLenum target, GLsizei samples, GLenum, GLsizei w, GLsizei h, GLsizei d, GLboolean) {
    Note("glTexStorage3DMultisampleOES", {target, samples, w, h, d});
}
// Records the first and last of four values: a border of {1, 2, 3, 4} is noted as "1 4", which
// shows that the array came through to its end. It reads v[3], so it may only be reached with
// four-value parameters.
void TexParameterIiv(GLenum, GLenum name, const GLint* v) { Note("glTexParameterIivEXT", {name, v[0], v[3]}); }
void SamplerParameterIuiv(GLuint sampler, GLenum name, const GLuint* v) {
    Note("glSamplerParameterIuivEXT", {sampler, name, v[0], v[3]});
}
void FramebufferTexture(GLenum, GLenum, GLuint texture, GLint level) {
    Note("glFramebufferTextureEXT", {texture, level});
}
void BeginQuery(GLenum, GLuint id) { Note("begin", {id}); }
void QueryCounter(GLuint id, GLenum) { Note("counter", {id}); }
// Stores 0 so that the caller's result is defined, as a real driver would fill it.
void QueryObjectui64(GLuint id, GLenum, GLuint64* out) {
    Note("result", {id});
    *out = 0;
}
void ProgramBinary(GLuint program, GLenum format, const void*, GLint length) {
    Note("glProgramBinaryOES", {program, format, length});
}
// Reports an empty binary through length when the caller gave one, and leaves the format and data
// pointers alone, which the case passes as null.
void GetProgramBinary(GLuint program, GLsizei, GLsizei* length, GLenum*, void*) {
    Note("glGetProgramBinaryOES", {program});
    if (length) *length = 0;
}
void ObjectLabel(GLenum identifier, GLuint name, GLsizei, const GLchar*) { Note("glObjectLabelKHR", {identifier, name}); }
void LabelObject(GLenum type, GLuint object, GLsizei, const GLchar*) { Note("glLabelObjectEXT", {type, object}); }
// Draws on the counter that SetUp puts at 100, so the driver's program name differs from the small
// virtual one.
GLuint CreateProgramName() { return g_nextGlName++; }
// The names come from GenGlNames as for the core entry; only the count is noted, under a text that
// tells the OES path from the core path.
void GenFramebuffersOES(GLsizei n, GLuint* names) {
    GenGlNames(n, names);
    Note("glGenFramebuffersOES", {n});
}
void BindFramebufferOES(GLenum, GLuint name) { Note("glBindFramebufferOES", {name}); }
// While true, ProcAddress reports glGenerateMipmapOES as missing. It takes effect at the next
// extension load, not at once.
bool g_noMipmapOES = false;
// Its address serves as a non-null answer for functions that no case records.
void Nothing() {}

// Plays eglGetProcAddress: the switch for the missing function comes first, then the table, then
// Nothing. An unknown name therefore counts as present, which keeps an extension from being
// dropped for want of a function the table does not list.
__eglMustCastToProperFunctionPointerType ProcAddress(const char* name) {
    struct Row {
        const char* name;
        void* function;
    };
    static const Row kRows[] = {
        {"glTexBufferRangeEXT", reinterpret_cast<void*>(&TexBufferRange)},
        {"glTexBufferEXT", reinterpret_cast<void*>(&TexBuffer)},
        {"glTexStorage3DMultisampleOES", reinterpret_cast<void*>(&Storage3DMultisample)},
        {"glTexParameterIivEXT", reinterpret_cast<void*>(&TexParameterIiv)},
        {"glSamplerParameterIuivEXT", reinterpret_cast<void*>(&SamplerParameterIuiv)},
        {"glFramebufferTextureEXT", reinterpret_cast<void*>(&FramebufferTexture)},
        {"glGenQueriesEXT", reinterpret_cast<void*>(&GenGlNames)},
        {"glDeleteQueriesEXT", reinterpret_cast<void*>(&DeleteNames)},
        {"glBeginQueryEXT", reinterpret_cast<void*>(&BeginQuery)},
        {"glQueryCounterEXT", reinterpret_cast<void*>(&QueryCounter)},
        {"glGetQueryObjectui64vEXT", reinterpret_cast<void*>(&QueryObjectui64)},
        {"glProgramBinaryOES", reinterpret_cast<void*>(&ProgramBinary)},
        {"glGetProgramBinaryOES", reinterpret_cast<void*>(&GetProgramBinary)},
        {"glObjectLabelKHR", reinterpret_cast<void*>(&ObjectLabel)},
        {"glLabelObjectEXT", reinterpret_cast<void*>(&LabelObject)},
        {"glGenFramebuffersOES", reinterpret_cast<void*>(&GenFramebuffersOES)},
        {"glBindFramebufferOES", reinterpret_cast<void*>(&BindFramebufferOES)},
    };
    // glGenerateMipmapOES has no row below, so without this early return it would be given the
    // address of Nothing and be found.
    if (g_noMipmapOES && std::string(name) == "glGenerateMipmapOES") return nullptr;
    for (const Row& row : kRows)
        if (std::string(row.name) == name) return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(row.function);
    return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&Nothing);
}

// Answers 0 for all names but the framebuffer binding. The 0 is stored before the early return, so
// the caller never reads an unset value.
void GetIntegerv(GLenum name, GLint* out) {
    *out = 0;
    if (name != GL_FRAMEBUFFER_BINDING) return;
    // On failure *out keeps the 0 from above and the error waits for the next GetError call.
    if (g_queryFails) g_pendingError = GL_INVALID_ENUM;
    else *out = g_defaultFramebuffer;
}
// Reading clears the error, as glGetError does, so a second call returns GL_NO_ERROR.
GLenum GetError() {
    GLenum e = g_pendingError;
    g_pendingError = GL_NO_ERROR;
    return e;
}
// The core entry has its own text, which lets a case tell it from "glBindFramebufferOES".
void BindFramebuffer(GLenum, GLuint name) { Note("bind framebuffer", {name}); }
// Parameters sent again after a resume arrive here even when the case set them with
// ZuGLTexParameterx or ZuGLTexParameteri. Only the first value is noted.
void TexParameteriv(GLenum, GLenum name, const GLint* v) { Note("parameter", {name, v[0]}); }
void TexImage2D(GLenum, GLint level, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {
    Note("image", {level});
}

// Fetches the entry the engine would call, which maps virtual names before it reaches a recorder.
// F is a function type, so Proc<void(GLuint)> yields a void (*)(GLuint); the cast is unchecked and
// F must match the entry's real signature.
template <typename F>
F* Proc(const char* name) {
    return reinterpret_cast<F*>(ZuGLGetProcAddress(name));
}

// Resets the recorders' file-level state, which outlives a fixture object, before each case. The
// layer is not started here, since the cases need different GL versions, extension strings and
// framebuffer answers.
class GlObjectExtensions : public GlLayerTest {
protected:
    void SetUp() override {
        GlLayerTest::SetUp();
        // Driver names start at 100 while virtual names start at 1, so a name passed on without
        // mapping cannot match by chance.
        g_nextGlName = 100;
        g_calls.clear();
        g_defaultFramebuffer = 0;
        g_queryFails = false;
        g_noMipmapOES = false;
        g_pendingError = GL_NO_ERROR;
        // One generator serves all these kinds from one counter, so a driver name also tells which
        // object it belongs to.
        for (uint32_t gen : {kApi_glGenTextures, kApi_glGenBuffers, kApi_glGenSamplers, kApi_glGenFramebuffers,
                             kApi_glGenRenderbuffers})
            Rec().Answer(gen, &GenGlNames);
        Rec().Answer(kApi_eglGetProcAddress, &ProcAddress);
        Rec().Answer(kApi_glGetIntegerv, &GetIntegerv);
        Rec().Answer(kApi_glGetError, &GetError);
        Rec().Answer(kApi_glBindFramebuffer, &BindFramebuffer);
        Rec().Answer(kApi_glTexParameteriv, &TexParameteriv);
        Rec().Answer(kApi_glTexImage2D, &TexImage2D);
        Rec().AnswerSuspendWithApp(true);
    }
    void SuspendAndResume() {
        Rec().Suspend();
        Rec().SetFakeReleased(false);
        // Cleared between the two halves: whatever the suspend sent is dropped and only the
        // resume's calls are left to check.
        g_calls.clear();
        Rec().Resume();
        ASSERT_FALSE(gl::Layer().glDown);
    }
    // Looks for an exact line anywhere in the list, ignoring order and repeats. It suits the
    // resume checks, where calls a case does not care about are mixed in.
    static bool Called(const std::string& call) {
        for (const std::string& c : g_calls)
            if (c == call) return true;
        return false;
    }
};

// Gives each texture a different extension state: a buffer range, a whole buffer, multisample
// array storage, and a border colour with a framebuffer attachment. The calls are checked once as
// they are made and once as the resume repeats them.
TEST_F(GlObjectExtensions, TextureAndSamplerExtensionCallsComeBackAfterAResume) {
    ASSERT_TRUE(StartFake(0x300, 640, 480,
                          "GL_EXT_texture_buffer GL_EXT_texture_border_clamp "
                          "GL_OES_texture_storage_multisample_2d_array GL_EXT_geometry_shader"));
    ZuGLSetStateCacheOn(false);
    GLuint buffer = 0, textures[4] = {}, sampler = 0;
    ZuGLGenBuffers(1, &buffer);
    ZuGLBindBuffer(GL_TEXTURE_BUFFER_EXT, buffer);
    ZuGLGenTextures(4, textures);
    ZuGLGenSamplers(1, &sampler);

    ZuGLBindTexture(GL_TEXTURE_BUFFER_EXT, textures[0]);
    Proc<void(GLenum, GLenum, GLuint, GLintptr, GLsizeiptr)>("glTexBufferRangeEXT")(GL_TEXTURE_BUFFER_EXT, GL_R32F,
                                                                                    buffer, 16, 64);
    ZuGLBindTexture(GL_TEXTURE_BUFFER_EXT, textures[1]);
    // This goes through the named engine function and the range call above through the looked-up
    // address; both must end with the same driver buffer name.
    ZuGLTexBufferEXT(GL_TEXTURE_BUFFER_EXT, GL_RGBA8, buffer);
    ZuGLBindTexture(GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, textures[2]);
    Proc<void(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLsizei, GLboolean)>("glTexStorage3DMultisampleOES")(
        GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, 4, GL_RGBA8, 8, 8, 2, GL_TRUE);
    ZuGLBindTexture(GL_TEXTURE_2D, textures[3]);
    const GLint border[4] = {1, 2, 3, 4};
    Proc<void(GLenum, GLenum, const GLint*)>("glTexParameterIivEXT")(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, border);
    // One value cannot be a border colour: GL refuses it, and the record keeps the four above.
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, 9);
    const GLuint unsignedBorder[4] = {5, 6, 7, 8};
    Proc<void(GLuint, GLenum, const GLuint*)>("glSamplerParameterIuivEXT")(sampler, GL_TEXTURE_BORDER_COLOR_EXT,
                                                                           unsignedBorder);
    GLuint fbo = 0;
    ZuGLGenFramebuffers(1, &fbo);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    Proc<void(GLenum, GLenum, GLuint, GLint)>("glFramebufferTextureEXT")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                         textures[3], 1);
    long long glBuffer = gl::MapName(gl::kVboTable, buffer);
    EXPECT_TRUE(Called("glTexBufferRangeEXT" + Join({GL_R32F, glBuffer, 16, 64}))) << "the buffer's GL name";
    // Were the driver's name run through the table a second time, it would be taken for a virtual
    // name and come out as something else.
    EXPECT_TRUE(Called("glTexBufferEXT" + Join({GL_RGBA8, glBuffer}))) << "mapped once, not twice";

    SuspendAndResume();
    // The resume creates new driver objects, so the name read before the suspend is stale and the
    // table is asked again.
    glBuffer = gl::MapName(gl::kVboTable, buffer);
    EXPECT_NE(glBuffer, 0);
    EXPECT_TRUE(Called("glTexBufferRangeEXT" + Join({GL_R32F, glBuffer, 16, 64})));
    EXPECT_TRUE(Called("glTexBufferEXT" + Join({GL_RGBA8, glBuffer})));
    EXPECT_TRUE(Called("glTexStorage3DMultisampleOES" + Join({GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, 4, 8, 8, 2})));
    // 1 and 4 are the ends of the border array. Had the refused single value replaced the record,
    // the line would start with 9 instead of 1.
    EXPECT_TRUE(Called("glTexParameterIivEXT" + Join({GL_TEXTURE_BORDER_COLOR_EXT, 1, 4})));
    EXPECT_TRUE(Called("glSamplerParameterIuivEXT" +
                       Join({gl::MapName(gl::kSamplerTable, sampler), GL_TEXTURE_BORDER_COLOR_EXT, 5, 8})));
    EXPECT_TRUE(Called("glFramebufferTextureEXT" + Join({gl::MapName(gl::kTextureTable, textures[3]), 1})))
        << "the layered attachment with the texture's new GL name";
}

// Queries made through the EXT entries get virtual names 1 and 2 from gl::kQueryTable, and each
// later call has to turn them into driver names.
TEST_F(GlObjectExtensions, TimerQueriesShareTheQueryTable) {
    ASSERT_TRUE(StartFake(0x200, 640, 480, "GL_EXT_disjoint_timer_query"));
    // Starting the layer is recorded too, and the checks below compare the whole list.
    g_calls.clear();
    GLuint ids[2] = {};
    Proc<void(GLsizei, GLuint*)>("glGenQueriesEXT")(2, ids);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    // Both driver names are fetched now because the delete check still needs gl1 after the table
    // has let go of query 1.
    long long gl1 = gl::MapName(gl::kQueryTable, 1), gl2 = gl::MapName(gl::kQueryTable, 2);
    EXPECT_GE(gl1, 100);
    // The queries are used in the order 2, 1, 2, so a layer that mixed up the two names could not
    // produce the expected list.
    Proc<void(GLenum, GLuint)>("glBeginQueryEXT")(GL_TIME_ELAPSED_EXT, 2);
    Proc<void(GLuint, GLenum)>("glQueryCounterEXT")(1, GL_TIMESTAMP_EXT);
    GLuint64 result = 1;
    Proc<void(GLuint, GLenum, GLuint64*)>("glGetQueryObjectui64vEXT")(2, GL_QUERY_RESULT_EXT, &result);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"begin" + Join({gl2}), "counter" + Join({gl1}), "result" + Join({gl2})}));
    // ProcAddress has no row for glIsQueryEXT, so true for 2 and false for the never generated 3
    // have to come from the layer's own table.
    auto isQuery = Proc<GLboolean(GLuint)>("glIsQueryEXT");
    EXPECT_TRUE(isQuery(2));
    EXPECT_FALSE(isQuery(3));
    g_calls.clear();
    // A count of 1 deletes only ids[0], which is query 1.
    Proc<void(GLsizei, const GLuint*)>("glDeleteQueriesEXT")(1, ids);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"delete" + Join({gl1})}));
    EXPECT_FALSE(isQuery(1));
}

// A label call names its object by type and number, so the layer must pick the table from the
// type: programs and textures are looked up in different ones.
TEST_F(GlObjectExtensions, ProgramBinariesAndLabelsReachTheDriverWithGlNames) {
    ASSERT_TRUE(StartFake(0x200, 640, 480, "GL_OES_get_program_binary GL_KHR_debug GL_EXT_debug_label"));
    // Answered after the start, so the layer's start-up does not draw on this function.
    Rec().Answer(kApi_glCreateProgram, &CreateProgramName);
    GLuint program = ZuGLCreateProgram(), texture = 0;
    ZuGLGenTextures(1, &texture);
    const long long glProgram = gl::MapName(gl::kProgramTable, program);
    const long long glTexture = gl::MapName(gl::kTextureTable, texture);
    // If the virtual and driver names were equal, the checks below would pass even without
    // mapping.
    ASSERT_NE(glProgram, program);
    ASSERT_NE(glTexture, texture);
    g_calls.clear();
    const uint8_t binary[4] = {1, 2, 3, 4};
    Proc<void(GLuint, GLenum, const void*, GLint)>("glProgramBinaryOES")(program, 0x1234, binary, 4);
    GLsizei length = 1;
    Proc<void(GLuint, GLsizei, GLsizei*, GLenum*, void*)>("glGetProgramBinaryOES")(program, 0, &length, nullptr, nullptr);
    Proc<void(GLenum, GLuint, GLsizei, const GLchar*)>("glObjectLabelKHR")(GL_PROGRAM_KHR, program, -1, "p");
    Proc<void(GLenum, GLuint, GLsizei, const GLchar*)>("glObjectLabelKHR")(GL_TEXTURE, texture, -1, "t");
    // 77 was never generated. It is expected to reach the driver unchanged, unlike gl::MapName,
    // which gives 0 for unknown names.
    Proc<void(GLenum, GLuint, GLsizei, const GLchar*)>("glObjectLabelKHR")(GL_TEXTURE, 77, -1, "unknown");
    Proc<void(GLenum, GLuint, GLsizei, const GLchar*)>("glLabelObjectEXT")(GL_PROGRAM_OBJECT_EXT, program, 0, "p");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"glProgramBinaryOES" + Join({glProgram, 0x1234, 4}),
                                                 "glGetProgramBinaryOES" + Join({glProgram}),
                                                 "glObjectLabelKHR" + Join({GL_PROGRAM_KHR, glProgram}),
                                                 "glObjectLabelKHR" + Join({GL_TEXTURE, glTexture}),
                                                 "glObjectLabelKHR" + Join({GL_TEXTURE, 77}),
                                                 "glLabelObjectEXT" + Join({GL_PROGRAM_OBJECT_EXT, glProgram})}));
}

// Binding 0 from the engine must reach GL as the name the driver reported, which can change across
// a resume: 7 at first, then 9, then 0 when the query fails.
TEST_F(GlObjectExtensions, TheDefaultFramebufferIsGlsOwnNameReadAtStartAndResume) {
    g_defaultFramebuffer = 7;
    ASSERT_TRUE(StartFake(0x200));
    ZuGLSetStateCacheOn(false);
    ASSERT_EQ(g_calls, (std::vector<std::string>{"bind framebuffer 7"})) << "at start-up";
    g_calls.clear();
    GLuint fbo = 0;
    ZuGLGenFramebuffers(1, &fbo);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Virtual name 0 is not looked up in the framebuffer table; it becomes the 7 read at start-up.
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"bind framebuffer" + Join({gl::MapName(gl::kFboTable, fbo)}),
                                                 "bind framebuffer 7"}));

    g_defaultFramebuffer = 9;
    SuspendAndResume();
    ASSERT_FALSE(g_calls.empty());
    // The engine had 0 bound at the suspend, so the resume's last call binds the default
    // framebuffer by its new name.
    EXPECT_EQ(g_calls.back(), "bind framebuffer 9") << "the framebuffer bound at suspend, read anew";

    // g_defaultFramebuffer is still 9, so a final bind to 0 shows that neither the old answer nor
    // a remembered one is used.
    g_queryFails = true;
    SuspendAndResume();
    EXPECT_EQ(g_calls.back(), "bind framebuffer 0") << "a driver that cannot answer";
    // Looks at the variable rather than calling GetError, which would clear the error and hide
    // whether the layer had read it.
    EXPECT_EQ(g_pendingError, GLenum(GL_NO_ERROR)) << "its error is not left behind";
}

// With the OES extension present, generating and binding go to its functions; when one of them is
// missing, the same engine call falls back to the core entry.
TEST_F(GlObjectExtensions, GlEs1FramebuffersGoThroughTheExtensionsFunctions) {
    Rec().FakeContext(0x101, "OpenGL ES-CM 1.1 fake", "GL_OES_framebuffer_object");
    Rec().AnswerSurface(640, 480);
    ASSERT_TRUE(ZuGLInit());
    ZuGLSetStateCacheOn(false);
    ASSERT_TRUE(ZuGLHasExtension(14));
    g_calls.clear();
    GLuint fbo = 0;
    ZuGLGenFramebuffers(1, &fbo);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"glGenFramebuffersOES 1", "glBindFramebufferOES" +
                                                                            Join({gl::MapName(gl::kFboTable, fbo)})}));

    // A context whose extension lacks one function: the extension is absent, the core entries stay.
    g_noMipmapOES = true;
    // The functions are looked up again here, which is when g_noMipmapOES begins to matter.
    ZuGLLoadExtensions();
    EXPECT_FALSE(ZuGLHasExtension(14));
    g_calls.clear();
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"bind framebuffer 0"}));
}

// In GL ES 1.1 the smaller levels are built when the base image is given, so GL_GENERATE_MIPMAP
// must be sent before the image. The filter has no such tie and may follow it.
TEST_F(GlObjectExtensions, GlEs1MipmapsAreSwitchedOnBeforeTheImagesReturn) {
    Rec().FakeContext(0x101, "OpenGL ES-CM 1.1 fake");
    Rec().AnswerSurface(640, 480);
    ASSERT_TRUE(ZuGLInit());
    ASSERT_FALSE(gl::Layer().es2);
    ZuGLSetStateCacheOn(false);
    GLuint texture = 0;
    ZuGLGenTextures(1, &texture);
    ZuGLBindTexture(GL_TEXTURE_2D, texture);
    ZuGLTexParameterx(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // 2 x 2 pixels of four bytes each.
    const uint8_t pixels[16] = {};
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    SuspendAndResume();
    std::vector<std::string> texture_calls;
    // Drops lines that start with "bind", whose number does not matter here, so the remaining
    // order can be compared exactly.
    for (const std::string& c : g_calls)
        if (c.rfind("bind", 0) != 0) texture_calls.push_back(c);
    EXPECT_EQ(texture_calls, (std::vector<std::string>{"parameter" + Join({GL_GENERATE_MIPMAP, GL_TRUE}), "image 0",
                                                       "parameter" + Join({GL_TEXTURE_MAG_FILTER, GL_NEAREST})}));
}

}  // namespace
}  // namespace zu::test
