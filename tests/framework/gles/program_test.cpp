// Materials and programs on the fake GL: material defaults and index checks, uniform tables
// sorted with arrays expanded, sampler units, registry and name tables emptied again, build
// failures, the binary path where no compiler is, and the GL_VERSION parse.
#include "framework/ostrel/src/gles/microedition/lcdui/material.h"
#include "framework/ostrel/src/gles/microedition/lcdui/program.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/gles/gles_fixture.h"

namespace qmt::test {
namespace {

using microedition::lcdui::DMaterial;
using microedition::lcdui::DMaterialPtr;
using microedition::lcdui::DProgram;
using microedition::lcdui::DProgramParam;
using microedition::lcdui::DProgramPtr;
using microedition::lcdui::DTextureGLPtr;
namespace DProgramManager = microedition::lcdui::DProgramManager;

using ProgramTest = GlesTest;

// Builds programs and materials through DProgramManager on the fake GL. A test first sets what the
// fake will answer (uniforms, locations, compile and link status, pending errors), because a build
// reads these at once. It then checks the tables, the counts of live names, or the code from
// raisedCode, which is 0 when nothing was raised. Registry and name counts are shared by the whole
// process, so a program has to be dropped before its counts can return to zero.
DProgramPtr BuiltIn() {
    return DProgramManager::createFromSources(DProgramManager::getVertexSource(), DProgramManager::getFragmentSource());
}

TEST_F(ProgramTest, MaterialDefaultsAndIndexChecks) {
    DMaterialPtr m(new DMaterial());
    EXPECT_FALSE(m->depthTest);
    EXPECT_TRUE(m->depthWrite);
    EXPECT_FALSE(m->scissorTest);
    EXPECT_TRUE(m->blend);
    EXPECT_EQ(m->primitive, 4);
    EXPECT_EQ(m->depthFunc, 0);
    EXPECT_EQ(m->srcBlend, 6);
    EXPECT_EQ(m->dstBlend, 7);
    EXPECT_EQ(m->units[0].samplerLocation, 0);
    // The loop goes one step past both ends, so -1 and 11 must be refused by both setters. The
    // ranges differ: 10 is a source factor only, 4 and 5 are destination factors only, and 2 and 3
    // are source factors only.
    for (int32_t i = -1; i <= 11; ++i) {
        const bool source = i >= 0 && i <= 10 && i != 4 && i != 5;
        const bool dest = i >= 0 && i <= 9 && i != 2 && i != 3;
        EXPECT_EQ(raisedCode([&] { m->setSourceBlend(i); }), source ? 0u : lang::DIllegalArgumentException) << i;
        EXPECT_EQ(raisedCode([&] { m->setDestBlend(i); }), dest ? 0u : lang::DIllegalArgumentException) << i;
    }
    // Index 2 is refused even with a null texture, so clearing a unit is bound by the index check
    // too.
    EXPECT_EQ(raisedCode([&] { m->setTexture(2, nullptr); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { m->getParam(u"proj"); }), lang::DNullPointerException) << "no program yet";
}

TEST_F(ProgramTest, UniformTablesSortedWithArraysExpanded) {
    // Each entry gives name, element count, type and location. The locations come as 5, 0, 2, 9,
    // so the table can only pass if it is really sorted.
    Gl().uniforms = {{"lights[0]", 3, GL_FLOAT_VEC4, 5},
                     {"proj", 1, GL_FLOAT_MAT4, 0},
                     {"offs", 2, GL_FLOAT, 2},
                     {"textures0", 1, GL_SAMPLER_2D, 9}};
    // Later array elements are looked up by a name of their own. "lights[0]" and plain "offs" both
    // count as element 0, and their next elements are "lights[1]" and "offs[1]".
    Gl().locations = {{"lights[1]", 6}, {"lights[2]", 7}, {"offs[1]", 3}};
    DProgramPtr p = BuiltIn();
    const DProgram::Table& u = p->uniforms();
    // The order is by location and not by name, so "offs" at 2 comes before "lights[0]" at 5. The
    // count is 3 + 1 + 2 + 1 = 7.
    const std::pair<const char*, int32_t> expected[] = {{"proj", 0},      {"offs", 2},      {"offs[1]", 3},
                                                        {"lights[0]", 5}, {"lights[1]", 6}, {"lights[2]", 7},
                                                        {"textures0", 9}};
    ASSERT_EQ(u.count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(u.at(i).name, expected[i].first);
        EXPECT_EQ(u.at(i).location, expected[i].second) << expected[i].first;
    }
    // Entry 2 is the expanded "offs[1]", which takes its type from the array it came from.
    EXPECT_EQ(u.at(2).glType, GL_FLOAT);
    // GL applies attribute bindings at the next link, so they belong before it; this count alone
    // does not show the order.
    EXPECT_EQ(Rec().Count("glBindAttribLocation"), 5);

    DMaterialPtr m(new DMaterial());
    m->setProgram(p);
    ASSERT_EQ(m->paramCount(), 7);
    DProgramParam* proj = m->getParam(u"proj");
    ASSERT_NE(proj, nullptr);
    EXPECT_TRUE(proj->isProj);
    EXPECT_EQ(proj->kind, 14);
    EXPECT_FALSE(m->getParam(u"offs[1]")->isProj);
    EXPECT_EQ(m->units[0].samplerLocation, 9);
    EXPECT_EQ(m->units[1].samplerLocation, -1) << "no textures1 uniform";
    // Parameters are compared by address, because callers keep the pointers: proj was fetched
    // before the second setProgram and is used again after it.
    DProgramParam* first = m->paramAt(0);
    m->setProgram(p);
    EXPECT_EQ(m->paramAt(0), first) << "the same program keeps its parameters";
    EXPECT_EQ(raisedCode([&] { proj->valueEquals(proj->value); }), 0u);
    // The sampler parameter refuses the comparison by its own kind; the pointer passed is the same
    // valid one that proj accepted.
    EXPECT_EQ(raisedCode([&] { m->getParam(u"textures0")->valueEquals(proj->value); }),
              lang::DIllegalArgumentException);
}

TEST_F(ProgramTest, ArrayElementWithoutALocationRaises) {
    // Two elements are declared but "offs[1]" is given no location. The build fails only after
    // linking, when shaders and program already have GL names, so the counts below show that a
    // late failure gives them back.
    Gl().uniforms = {{"offs", 2, GL_FLOAT, 2}};
    EXPECT_EQ(raisedCode([] { BuiltIn(); }), lang::DIllegalStateException);
    EXPECT_EQ(DProgramManager::registeredCount(), 0);
    EXPECT_EQ(DProgram::liveShaderNames(), 0);
    EXPECT_EQ(DProgram::liveProgramNames(), 0);
}

TEST_F(ProgramTest, RegistryAndNameTablesEmptyAgain) {
    {
        DProgramPtr a = BuiltIn();
        // The same sources give a second program with two shaders of its own: nothing is shared,
        // and equals tells the two apart.
        DProgramPtr b = BuiltIn();
        EXPECT_EQ(DProgramManager::registeredCount(), 2);
        EXPECT_EQ(DProgram::liveShaderNames(), 4);
        EXPECT_EQ(DProgram::liveProgramNames(), 2);
        EXPECT_FALSE(a->equals(b.raw()));
        EXPECT_TRUE(a->equals(a.raw()));
        // Dropping the last reference takes the program out of the registry at once, so the
        // registry does not keep programs alive.
        a = nullptr;
        EXPECT_EQ(DProgramManager::registeredCount(), 1);
    }
    EXPECT_EQ(DProgramManager::registeredCount(), 0);
    EXPECT_EQ(DProgram::liveShaderNames(), 0);
    EXPECT_EQ(DProgram::liveProgramNames(), 0);
    // Two shaders are detached for each of the two programs.
    EXPECT_EQ(Rec().Count("glDetachShader"), 4);
}

TEST_F(ProgramTest, CompileAndLinkFailuresRaiseAndLeaveNothing) {
    Gl().compileStatus = GL_FALSE;
    EXPECT_EQ(raisedCode([] { BuiltIn(); }), lang::DIllegalArgumentException);
    // The compile status must be good again before the link is made to fail. Both failures raise
    // the same code, so a build that still stopped at compiling would pass without reaching the
    // link.
    Gl().compileStatus = GL_TRUE;
    Gl().linkStatus = GL_FALSE;
    EXPECT_EQ(raisedCode([] { BuiltIn(); }), lang::DIllegalArgumentException);
    EXPECT_EQ(DProgramManager::registeredCount(), 0);
    EXPECT_EQ(DProgram::liveShaderNames(), 0);
    EXPECT_EQ(DProgram::liveProgramNames(), 0);
    // A shader source that GL refuses outright; GL_INVALID_ENUM alone is let through.
    Gl().linkStatus = GL_TRUE;
    Gl().errors = {GL_INVALID_VALUE};
    EXPECT_EQ(raisedCode([] { BuiltIn(); }), lang::DIllegalStateException);
    Gl().errors = {GL_INVALID_ENUM};
    EXPECT_EQ(raisedCode([] { BuiltIn(); }), 0u);
    // The program that was built is a temporary in the lambda and is gone by now, so a successful
    // build leaves no names either.
    EXPECT_EQ(DProgram::liveShaderNames(), 0);
}

TEST_F(ProgramTest, BuiltInSourcesAreTheFrameworksOwn) {
    lang::DStringPtr v = DProgramManager::getVertexSource();
    EXPECT_TRUE(v->startsWith(u"attribute highp vec4 pos;\nattribute lowp vec4 color;\n"));
    EXPECT_TRUE(v->endsWith(u" vColor = color;\n}"));
    EXPECT_TRUE(DProgramManager::getFragmentSource()->endsWith(
        u" gl_FragColor = texture2D(textures0, vTexCoord) * vColor;\n}"));
    EXPECT_EQ(DProgramManager::getVertexBinary()->length(), 0);
    EXPECT_EQ(DProgramManager::getBinaryFormat(), 37808);
}

TEST(ProgramVersion, GlVersionTexts) {
    // The number right after the profile text counts, with or without "-CM"; the driver's 22.3.6
    // further on must not be picked up.
    EXPECT_EQ(DProgram::parseVersionMajor("OpenGL ES-CM 1.1"), 1);
    EXPECT_EQ(DProgram::parseVersionMajor("OpenGL ES 2.0 Mesa 22.3.6"), 2);
    EXPECT_EQ(DProgram::parseVersionMajor("OpenGL ES 3.2 Mesa 22.3.6"), 3);
    // The refused texts lack "ES", lack a number after "ES" or "ES-CM", lack the "Open" at the
    // front, or are empty.
    for (const char* bad : {"OpenGL 4.6", "OpenGL ES", "OpenGL ES-CM", "GL ES 2.0", ""})
        EXPECT_EQ(raisedCode([&] { DProgram::parseVersionMajor(bad); }), lang::DIllegalStateException) << bad;
    EXPECT_EQ(raisedCode([] { DProgram::parseVersionMajor(nullptr); }), lang::DIllegalStateException);
}

// Runs the same fixture with a setting that makes isCompilerAvailable answer false, which closes
// the source path and leaves the binary one.
class ProgramNoCompiler : public GlesTest {
protected:
    std::string Settings() const override { return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nSimulateNoShaderCompiler = 1\n"; }
};

TEST_F(ProgramNoCompiler, SourcesRefusedBinariesLoaded) {
    EXPECT_FALSE(DProgram::isCompilerAvailable());
    EXPECT_EQ(raisedCode([] { BuiltIn(); }), lang::DIllegalStateException);
    DProgramPtr p = DProgramManager::createFromBinaries(DProgramManager::getVertexBinary(),
                                                        DProgramManager::getFragmentBinary(), 37808);
    // One entry each for the vertex and the fragment shader, both with the format passed in.
    EXPECT_EQ(Gl().binaryFormats, (std::vector<GLenum>{37808, 37808}));
    EXPECT_EQ(Rec().Count("glShaderSource"), 0);
    // The error that a source build lets through is fatal here: with a binary it raises, as a
    // format GL does not take.
    Gl().errors = {GL_INVALID_ENUM};
    EXPECT_EQ(raisedCode([] {
                  DProgramManager::createFromBinaries(DProgramManager::getVertexBinary(),
                                                      DProgramManager::getFragmentBinary(), 1234);
              }),
              lang::DUnsupportedOperationException);
}

TEST_F(ProgramTest, PlatformTwentyFiveBuildsTheRendererFromBinaries) {
    // The function table is shared by all tests, so the entry is put back at the end. Keep to
    // EXPECT in between: a failed ASSERT returns early and would leave the replacement in place.
    void (*saved)() = zu::g_api[zu::kApi_k7qDeviceGetInt].function;
    // The plus sign turns the captureless lambda into a plain function pointer that can be cast to
    // the table's type. Property 0 answers 25 and the others 0.
    zu::g_api[zu::kApi_k7qDeviceGetInt].function =
        reinterpret_cast<void (*)()>(+[](int32_t property) -> int32_t { return property == 0 ? 25 : 0; });
    EXPECT_FALSE(DProgram::isCompilerAvailable()) << "platform type 13";
    // The renderer builds its default program while being created, so the replaced entry has to be
    // in place before this call.
    microedition::lcdui::DRender::create(0, true);
    EXPECT_EQ(Gl().binaryFormats, (std::vector<GLenum>{37808, 37808}));
    EXPECT_EQ(Rec().Count("glShaderSource"), 0);
    microedition::lcdui::DRender::shutdown();
    zu::g_api[zu::kApi_k7qDeviceGetInt].function = saved;
}

}  // namespace
}  // namespace qmt::test
