// Object tables at the recording table: virtual names handed out and reused, a texture
// bound before it was generated, and shader sources merged into one string.
#include <string>

#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

// The fakes keep the last texture name and shader source that reached the driver, and the cases
// compare them with what the engine asked for. SetUp installs the fakes before starting the layer,
// with source merging switched on in Settings. Texture names pass through gl::kTextureTable, so
// what the engine holds is an index and the driver's name comes from gl::MapName.
std::string g_source;
GLint g_sourceCount = 0;

void NoDelete(GLsizei, const GLuint*) {}
void ShaderSource(GLuint, GLsizei count, const GLchar* const* strings, const GLint*) {
    g_sourceCount = count;
    g_source.clear();
    // Reads each string to its zero end and ignores the lengths, which suits the single merged
    // string expected here.
    for (GLsizei i = 0; i < count; ++i) g_source += strings[i];
}
GLuint g_boundGlName = 0;
void BindTexture(GLenum, GLuint name) { g_boundGlName = name; }

class GlObjects : public GlLayerTest {
protected:
    std::string Settings() const override {
        return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nCacheShaders = 1\nMergeShaderStringArrays = 1\n";
    }
    void SetUp() override {
        GlLayerTest::SetUp();
        g_nextGlName = 100;
        Rec().Answer(kApi_glGenTextures, &GenGlNames);
        Rec().Answer(kApi_glDeleteTextures, &NoDelete);
        Rec().Answer(kApi_glBindTexture, &BindTexture);
        Rec().Answer(kApi_glCreateShader, &CreateGlShader);
        Rec().Answer(kApi_glShaderSource, &ShaderSource);
        ASSERT_TRUE(StartFake());
        ZuGLSetStateCacheOn(false);
    }
};

TEST_F(GlObjects, NamesAreTableIndicesReusedAfterDelete) {
    GLuint names[3] = {};
    ZuGLGenTextures(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[1], 2u);
    EXPECT_EQ(names[2], 3u);
    GLuint firstGl = gl::MapName(gl::kTextureTable, 2);
    ZuGLDeleteTextures(1, &names[1]);
    EXPECT_FALSE(ZuGLIsTexture(2));
    EXPECT_EQ(gl::MapName(gl::kTextureTable, 2), 0u);
    GLuint again = 0;
    ZuGLGenTextures(1, &again);
    EXPECT_EQ(again, 2u);
    EXPECT_NE(gl::MapName(gl::kTextureTable, 2), firstGl) << "a new GL object";
    EXPECT_EQ(gl::MapName(gl::kTextureTable, 4000), 0u) << "unknown names map to 0";

    // 7 was never generated, so the bind itself creates the entry; 4 to 6, skipped on the way,
    // stay unused.
    ZuGLBindTexture(GL_TEXTURE_2D, 7);
    EXPECT_TRUE(ZuGLIsTexture(7));
    EXPECT_NE(g_boundGlName, 0u);
    EXPECT_EQ(g_boundGlName, gl::MapName(gl::kTextureTable, 7));
    for (GLuint free : {4u, 5u, 6u}) EXPECT_FALSE(ZuGLIsTexture(free)) << free;
    ZuGLBindTexture(GL_TEXTURE_2D, 0x7fffffff);
    EXPECT_EQ(g_boundGlName, 0u) << "a name far past the table is refused, not indexed";
}

TEST_F(GlObjects, ThreeSourceStringsReachGlAsOne) {
    GLuint shader = ZuGLCreateShader(GL_VERTEX_SHADER);
    ASSERT_NE(shader, 0u);
    const GLchar* parts[] = {"void ", "main()", " {}"};
    // -1 means up to the zero end, while 4 cuts "main()" to "main", so the joined text is "void
    // main {}" without the brackets.
    const GLint lengths[] = {-1, 4, -1};
    ZuGLShaderSource(shader, 3, parts, lengths);
    EXPECT_EQ(g_sourceCount, 1);
    EXPECT_EQ(g_source, "void main {}");
}

}  // namespace
}  // namespace zu::test
