// The state cache drops redundant calls; viewport, scissor and clear map onto the virtual
// screen; queries answer from the layer; the error latch holds the layer's own errors.
#include <array>
#include <functional>

#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

using GlCache = GlLayerTest;

// A row runs its calls on a freshly started layer; expected is how many of them get through to the
// named GL entry. Other entries are not counted, so a row about a separate variant says nothing of
// the plain one.
struct RedundantCase {
    const char* what;
    std::function<void()> calls;
    const char* entry;
    int expected;
};

TEST_F(GlCache, RedundantCallsAreDropped) {
    // An expected 0 for a first call means the value equals GL's initial state: GL_ONE, GL_ZERO is
    // the starting blend function, so even the first call is dropped. The fixed-point rows expect
    // 1 because a fixed call is not matched against the equal value held from the float variant or
    // from the start.
    const RedundantCase cases[] = {
        {"blend func twice", [] { ZuGLBlendFunc(GL_ONE, GL_ZERO), ZuGLBlendFunc(GL_ONE, GL_ZERO); }, "glBlendFunc", 0},
        {"blend func to a new value once",
         [] { ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE), ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE); }, "glBlendFunc", 1},
        {"separate blend func equal to the plain one",
         [] { ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE), ZuGLBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE); },
         "glBlendFuncSeparate", 0},
        {"fixed alpha reference after the same float one",
         [] { ZuGLAlphaFunc(GL_GREATER, 0.0f), ZuGLAlphaFuncx(GL_GREATER, 0); }, "glAlphaFuncx", 1},
        {"enable twice", [] { ZuGLEnable(GL_BLEND), ZuGLEnable(GL_BLEND); }, "glEnable", 1},
        {"an uncached capability always", [] { ZuGLEnable(GL_RASTERIZER_DISCARD), ZuGLEnable(GL_RASTERIZER_DISCARD); },
         "glEnable", 2},
        {"clear colour as at start", [] { ZuGLClearColor(0, 0, 0, 0); }, "glClearColor", 0},
        {"clear colour fixed after float", [] { ZuGLClearColorx(0, 0, 0, 0); }, "glClearColorx", 1},
        {"depth range float then fixed", [] { ZuGLDepthRangef(0, 1), ZuGLDepthRangex(0, 0x10000); }, "glDepthRangex", 1},
        {"stencil func both faces, then the back face alone",
         [] { ZuGLStencilFunc(GL_EQUAL, 1, 0xff), ZuGLStencilFuncSeparate(GL_BACK, GL_EQUAL, 1, 0xff); },
         "glStencilFuncSeparate", 0},
        {"pixel store twice", [] { ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1), ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1); },
         "glPixelStorei", 1},
        {"texture bound twice", [] { ZuGLBindTexture(GL_TEXTURE_2D, 5), ZuGLBindTexture(GL_TEXTURE_2D, 5); },
         "glBindTexture", 1},
        {"the same texture on another unit", [] {
             // Bindings are kept per texture unit, so the record for unit 0 must not hide the bind
             // on unit 1.
             ZuGLBindTexture(GL_TEXTURE_2D, 5);
             ZuGLActiveTexture(GL_TEXTURE0 + 1);
             ZuGLBindTexture(GL_TEXTURE_2D, 5);
         }, "glBindTexture", 2},
        {"draw elements of nothing", [] { ZuGLDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, nullptr); },
         "glDrawElements", 0},
        {"attribute pointer again with another array buffer", [] {
             // The array is static so that its address is the same for all three pointer calls.
             // The first is sent and the second dropped. The third has equal arguments but must be
             // sent, since GL ties the attribute to the array buffer bound at the time of the
             // call: 2 in all.
             static const float data[4] = {};
             ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, data);
             ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, data);
             ZuGLBindBuffer(GL_ARRAY_BUFFER, 3);
             ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, data);
         }, "glVertexAttribPointer", 2},
        {"unknown framebuffer parameters pass uncached", [] {
             // Both calls with the unknown parameter pass, while the known one is sent once and
             // then dropped: 2 + 1 = 3.
             ZuGLFramebufferParameteri(GL_FRAMEBUFFER, 0x1234, 7);
             ZuGLFramebufferParameteri(GL_FRAMEBUFFER, 0x1234, 7);
             ZuGLFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, 7);
             ZuGLFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, 7);
         }, "glFramebufferParameteri", 3},
        {"vertex arrays from 32 are not cached", [] {
             // Name 40 lies beyond the 32 vertex arrays that have a record, so there is nothing to
             // compare with and both enables must pass.
             ZuGLBindVertexArray(40);
             ZuGLEnableVertexAttribArray(1);
             ZuGLEnableVertexAttribArray(1);
         }, "glEnableVertexAttribArray", 2},
    };
    for (const RedundantCase& c : cases) {
        // Each row gets its own start and full reset, or values cached by one row would change the
        // count of the next. The version is 3.1 because glFramebufferParameteri first appears
        // there.
        ASSERT_TRUE(StartFake(0x310)) << c.what;
        c.calls();
        EXPECT_EQ(Rec().Count(c.entry), c.expected) << c.what;
        ZuGLTerminate();
        gl::LayerReset();
    }
}

TEST_F(GlCache, ColourIsSentAgainAfterADrawWithTheColourArray) {
    ASSERT_TRUE(StartFake(0x101));
    ZuGLColor4f(1, 1, 1, 1);
    EXPECT_EQ(Rec().Count("glColor4f"), 0) << "GL starts with white";
    ZuGLEnableClientState(GL_COLOR_ARRAY);
    // In GL ES 1.1 the current colour is undefined after a draw with the colour array enabled. The
    // recorded white can no longer be relied on, so the draw has to invalidate it.
    ZuGLDrawArrays(GL_TRIANGLES, 0, 3);
    ZuGLColor4f(1, 1, 1, 1);
    EXPECT_EQ(Rec().Count("glColor4f"), 1);
    // The array is still enabled but nothing was drawn since the last colour call, so the record
    // holds again and the count stays at 1.
    ZuGLColor4f(1, 1, 1, 1);
    EXPECT_EQ(Rec().Count("glColor4f"), 1);
}

TEST_F(GlCache, ColourMaterialMakesTheNextMaterialCallReachGl) {
    ASSERT_TRUE(StartFake(0x101));
    // This is GL's initial ambient material, which is why the first call is dropped.
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    ZuGLMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    EXPECT_EQ(Rec().Count("glMaterialfv"), 0);
    // With colour material on, GL lets the current colour overwrite the ambient and diffuse
    // material. The record may then differ from GL, so an equal value has to be sent again.
    ZuGLEnable(GL_COLOR_MATERIAL);
    ZuGLMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    EXPECT_EQ(Rec().Count("glMaterialfv"), 1);
    // GL_MODULATE is the initial mode, so the call is dropped only if the float is compared as the
    // enum it stands for.
    ZuGLTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<float>(GL_MODULATE));
    EXPECT_EQ(Rec().Count("glTexEnvf"), 0) << "an enum through the float variant is cached as an integer";
}

class GlCacheOff : public GlLayerTest {
protected:
    std::string Settings() const override { return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nCacheState = 0\n"; }
};

TEST_F(GlCacheOff, WithoutCacheStateEveryCallReachesGl) {
    ASSERT_TRUE(StartFake());
    // Code that reads the record must allow for null in this mode.
    EXPECT_EQ(gl::Layer().record, nullptr) << "the record was applied once and freed";
    // Both calls carry the initial value, which the cache would drop; here both must arrive.
    ZuGLBlendFunc(GL_ONE, GL_ZERO);
    ZuGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(Rec().Count("glBlendFunc"), 2);
}

class GlCacheAlpha : public GlLayerTest {
protected:
    std::string Settings() const override {
        return "[K7Q]\nMemSize6 = 0x100000\n[GX]\nGlesFrameBuffNoAlpha = 0\n";
    }
    // The recorder's answers are lambdas without captures, turned into plain function pointers by
    // the unary plus, so they cannot reach the fixture and write to this static list instead. It
    // outlives a test, so each test clears it first.
    static std::vector<std::array<GLboolean, 4>>& Masks() {
        static std::vector<std::array<GLboolean, 4>> masks;
        return masks;
    }
};

TEST_F(GlCacheAlpha, TheWindowNeverGetsAlphaWritesFramebufferObjectsDo) {
    ASSERT_TRUE(StartFake());
    ASSERT_TRUE(gl::Layer().framebufferSettings & gl::kAlphaInFrameBuffer) << "from the inverse [GX] key";
    Masks().clear();
    Rec().Answer(kApi_glColorMask, +[](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        Masks().push_back({r, g, b, a});
    });
    ZuGLColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 4);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The caller sets the mask once, yet three calls are expected: alpha forced to 0 for the
    // window, the requested 1 when framebuffer 4 is bound, and 0 again on the way back. The layer
    // must therefore remember the requested mask apart from the one it sent.
    const std::vector<std::array<GLboolean, 4>> expected = {{1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 0}};
    EXPECT_EQ(Masks(), expected);
}

TEST_F(GlCacheAlpha, AResumeGivesFramebufferObjectsTheirAlphaBack) {
    Rec().AnswerSuspendWithApp(true);
    ASSERT_TRUE(StartFake());
    ZuGLColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Rec().Suspend();
    Rec().SetFakeReleased(false);
    Rec().Resume();
    // Cleared after the resume, so that only a mask sent by the bind itself counts. If the record
    // claimed that alpha writes were already on, the bind would send nothing and the list would
    // stay empty.
    Masks().clear();
    Rec().Answer(kApi_glColorMask, +[](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        Masks().push_back({r, g, b, a});
    });
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 4);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(Masks().empty());
    EXPECT_EQ(Masks().back(), (std::array<GLboolean, 4>{1, 1, 1, 1}));
}

struct Box {
    GLint x, y, w, h;
    bool operator==(const Box&) const = default;
};
// Static lists for the same reason as the colour masks: the capture-free answers below need
// somewhere to write.
std::vector<Box>& Viewports() {
    static std::vector<Box> boxes;
    return boxes;
}
std::vector<Box>& Scissors() {
    static std::vector<Box> boxes;
    return boxes;
}

class GlCacheLetterbox : public GlLayerTest {
protected:
    std::string Settings() const override {
        return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nVirtualWidth = 1024\nVirtualHeight = 768\nVirtualLetterbox = 1\n";
    }
    void SetUp() override {
        // The base set-up comes first, then the lists left by an earlier test are emptied. The
        // answers are in place before the layer starts, so calls made during start-up are recorded
        // too, and a test clears the lists again after StartFake.
        GlLayerTest::SetUp();
        Viewports().clear();
        Scissors().clear();
        Rec().Answer(kApi_glViewport, +[](GLint x, GLint y, GLsizei w, GLsizei h) { Viewports().push_back({x, y, w, h}); });
        Rec().Answer(kApi_glScissor, +[](GLint x, GLint y, GLsizei w, GLsizei h) { Scissors().push_back({x, y, w, h}); });
    }
};

TEST_F(GlCacheLetterbox, ViewportAndScissorMapOntoTheLetterboxedSurface) {
    ASSERT_TRUE(StartFake(0x200, 1920, 1080));
    Viewports().clear();
    Scissors().clear();
    ZuGLViewport(0, 0, 1024, 768);
    ASSERT_EQ(Viewports().size(), 1u);
    // The picture is 1440 x 1080 at x = 240, so virtual units grow by 1440 / 1024 = 1.40625 in
    // both directions.
    EXPECT_EQ(Viewports()[0], (Box{240, 0, 1440, 1080}));
    GLint viewport[4] = {};
    ZuGLGetIntegerv(GL_VIEWPORT, viewport);
    // The caller must read back its own virtual box; the mapped one, if saved and set again later,
    // would be mapped twice.
    EXPECT_EQ((Box{viewport[0], viewport[1], viewport[2], viewport[3]}), (Box{0, 0, 1024, 768}));
    GLboolean any[4] = {};
    ZuGLGetBooleanv(GL_VIEWPORT, any);
    // Boolean queries turn zero into false and anything else into true: x is 0 and the width is
    // 1024.
    EXPECT_EQ(any[0], GL_FALSE);
    EXPECT_EQ(any[2], GL_TRUE);

    ZuGLScissor(-100, 0, 300, 768);
    ASSERT_EQ(Scissors().size(), 1u);
    // The left edge at -100 is cut to the picture's edge at 240. The right edge is virtual 200,
    // and 200 * 1.40625 = 281.25 gives a width of 281.
    EXPECT_EQ(Scissors()[0], (Box{240, 0, 281, 1080})) << "clipped to the picture";
    ZuGLScissor(-100, 0, 300, 768);
    EXPECT_EQ(Scissors().size(), 1u) << "cached";

    ZuGLEnable(GL_SCISSOR_TEST);
    // On the window, turning the test off must not reach GL, as drawing could then spill into the
    // bars. The scissor box is opened to the whole picture instead, which looks the same to the
    // caller.
    ZuGLDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(Rec().Count("glDisable"), 0) << "the bars stay protected";
    EXPECT_EQ(Scissors().back(), (Box{240, 0, 1440, 1080}));

    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 2);
    ZuGLViewport(0, 0, 64, 64);
    EXPECT_EQ(Viewports().back(), (Box{0, 0, 64, 64})) << "a framebuffer object is not mapped";
    EXPECT_EQ(ZuGLGetInt(2), 0);
    Rec().ResetCounts();
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(Rec().Count("glClear"), 1);
    // A framebuffer object has no bars, so one plain clear is enough and no scissor has to be
    // switched on for it.
    EXPECT_EQ(Rec().Count("glEnable"), 0);
}

TEST_F(GlCacheLetterbox, ClearOfTheWindowClearsTheBarsThenThePicture) {
    ASSERT_TRUE(StartFake(0x200, 1920, 1080));
    Scissors().clear();
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(Rec().Count("glClear"), 3) << "two bars and the picture";
    ASSERT_GE(Scissors().size(), 3u);
    // The left bar is 0 to 240; the right one starts at 240 + 1440 = 1680 and is also 240 wide.
    EXPECT_EQ(Scissors()[0], (Box{0, 0, 240, 1080}));
    EXPECT_EQ(Scissors()[1], (Box{1680, 0, 240, 1080}));
}

TEST_F(GlCache, QueriesAnswerBindingsFromTheLayer) {
    ASSERT_TRUE(StartFake(0x300));
    ZuGLBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 9);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 3);
    GLint value = 0;
    ZuGLGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(value, 9);
    GLfloat f = 0;
    ZuGLGetFloatv(GL_FRAMEBUFFER_BINDING, &f);
    EXPECT_EQ(f, 3.0f);
    ZuGLGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    // A count of 1 also proves that the binding queries above did not reach GL.
    EXPECT_EQ(Rec().Count("glGetIntegerv"), 1) << "anything else goes to GL";
    GLuint buffer = 9;
    // GL resets a binding to 0 when the bound buffer is deleted, and the layer has to do the same
    // in its own record, as it answers from there.
    ZuGLDeleteBuffers(1, &buffer);
    ZuGLGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(value, 0) << "a deleted buffer is no longer bound";
}

TEST_F(GlCache, ALatchedErrorIsAnsweredOnceThenGlAnswersAgain) {
    ASSERT_TRUE(StartFake());
    // The fake GL fails on every query, so a GL_NO_ERROR below can only come from the layer.
    Rec().Answer(kApi_glGetError, +[]() -> GLenum { return GL_INVALID_VALUE; });
    ZuGLLatchError(GL_OUT_OF_MEMORY);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(ZuGLCheckError(GL_INVALID_VALUE), static_cast<GLenum>(GL_NO_ERROR)) << "the ignored error";
    // Polling moves GL's error into the latch. While the latch is full a second poll reports
    // nothing new, and ZuGLGetError then hands out the held error.
    EXPECT_EQ(ZuGLPollError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(ZuGLPollError(), static_cast<GLenum>(GL_NO_ERROR)) << "the latch holds it";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

TEST_F(GlCache, TheProjectionTakesTheScreenRotation) {
    ASSERT_TRUE(StartFake(0x101));
    // Static because the answer cannot capture. It starts at 1 so that a missing glRotatef cannot
    // pass for the expected angle.
    static float angle;
    angle = 1;
    Rec().Answer(kApi_glRotatef, +[](GLfloat a, GLfloat, GLfloat, GLfloat) { angle = a; });
    ZuGLSetInt(kZuGLVirtualRotate, 270);
    ZuGLMatrixMode(GL_PROJECTION);
    // Loading the identity into the projection has to be followed by the turn, or the first matrix
    // load would undo the screen rotation. The modelview must stay a plain identity, or the
    // picture would be turned twice.
    ZuGLLoadIdentity();
    EXPECT_EQ(angle, -270.0f);
    ZuGLMatrixMode(GL_MODELVIEW);
    Rec().ResetCounts();
    ZuGLLoadIdentity();
    EXPECT_EQ(Rec().Count("glRotatef"), 0);
}

}  // namespace
}  // namespace zu::test
