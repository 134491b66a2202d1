// Shader techniques: the text form, the stored form and its refusals, and what a technique
// sends through the recording table when a batch selects it on a fake GL ES 2 context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/util/text_parser.h"
#include "engine/gx/backend/gx_gl_technique.h"
#include "engine/gx/core/gx_material.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"
#include "tools/groupbin/technique_record.h"

namespace zu::test {
namespace {

// Follows a shader technique from text or stored bytes to the uniform calls it makes on a
// recording GL table. Parse passes each leading word to ParseAttribute, which reads the rest of
// that statement from the same parser, until an empty word ends the text. One sample text feeds
// the parsing, storing, group-writing and drawing tests, so changing it shifts expected values in
// several of them. The stored-form tests use one Serialise for both directions, and the GL tests
// read a shared call list that must be emptied before each selection.
void Parse(CZuGxShaderTechnique& t, const std::string& text) {
    CZuTextParser parser;
    parser.PushMemory(text.c_str());
    char word[256];
    for (;;) {
        parser.ReadString(word, sizeof word);
        if (!word[0]) break;
        t.ParseAttribute(&parser, word);
    }
}

// Takes a parameter of a float type with its data set; neither a null p nor null data is checked.
// The length is elements times values per element, so a mat3 with count 2 gives 2 x 9 = 18.
std::vector<float> Floats(const ZuGxTechniqueParam* p) {
    const auto* f = static_cast<const float*>(p->data);
    return std::vector<float>(f, f + p->count * p->Elements());
}

// Five of the six parameters survive parsing, in this order; bad goes because colour is not a type
// name. Between them they cover float, integer and matrix values, a default of zeros, and an
// instance value with no data.
const char* kText =
    "param tint vec4 1 {0.5, 0.25, 1, 1}\n"
    "param zeros mat3 2 no_default\n"
    "param bad colour 1 {1}\n"
    "instanceParam light vec3 1 no_default\n"
    "param steps ivec2 1 {3, -4}\n"
    "param plain mat 1 {7}\n"
    "shader vertex {attribute vec4 inVert; void main() { gl_Position = inVert; }}\n"
    "shader fragment {void main() { gl_FragColor = vec4(1.0); }}\n";

class Technique : public GxStreamTest {
protected:
    void Write(CZuGxShaderTechnique& t) {
        BeginWrite(0);
        t.Serialise();
        bytes_ = EndWrite();
    }
    bool Read(const std::string& bytes, CZuGxShaderTechnique& t) {
        BeginRead(bytes, 0);
        t.Serialise();
        const bool ok = !ZuSerialiseFailed();
        ZuSerialiseClose();
        return ok;
    }
    std::string bytes_;
};

TEST_F(Technique, TextFormKeepsGoodParametersAndDropsBadOnes) {
    CZuGxShaderTechnique t;
    Parse(t, kText);
    ASSERT_EQ(t.params.Size(), 5u);
    EXPECT_EQ(Floats(t.FindParam("tint")), (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(Floats(t.FindParam("zeros")), std::vector<float>(18, 0.0f)) << "no_default: count x 9 zeros";
    // no_default works differently by kind: zeros above got a block of zeros, while an instance
    // parameter keeps a null pointer until a value is set.
    const ZuGxTechniqueParam* light = t.FindParam("light");
    EXPECT_EQ(light->flags, kZuGxParamDirty | kZuGxParamInstance);
    EXPECT_EQ(light->data, nullptr);
    // ivec2 values are stored as integers, so Floats would misread their bits.
    const auto* steps = static_cast<const int32_t*>(t.FindParam("steps")->data);
    EXPECT_EQ(steps[0], 3);
    EXPECT_EQ(steps[1], -4);
    EXPECT_EQ(t.FindParam("bad"), nullptr);
    // The block ends at the brace that matches the first one, so the inner pair around the body of
    // main stays in the source and the outer pair does not.
    EXPECT_STREQ(t.vertexSource, "attribute vec4 inVert; void main() { gl_Position = inVert; }");
    EXPECT_EQ(t.fragmentLength, int32_t(std::strlen("void main() { gl_FragColor = vec4(1.0); }")));
}

TEST_F(Technique, APlainMatParameterIsKeptAndStored) {
    CZuGxShaderTechnique t;
    Parse(t, "param plain mat 2 {1, 2}\n");
    const ZuGxTechniqueParam* p = t.FindParam("plain");
    ASSERT_NE(p, nullptr) << "\"mat\" names a type, one value an element";
    EXPECT_EQ(p->type, 12u);
    EXPECT_EQ(Floats(p), (std::vector<float>{1, 2}));
}

TEST_F(Technique, ShaderBlockOverTheLimitIsRefusedNotCut) {
    for (size_t length : {size_t(CZuGxShaderTechnique::kMaxBlock), size_t(CZuGxShaderTechnique::kMaxBlock) + 1}) {
        SCOPED_TRACE(length);
        CZuGxShaderTechnique t;
        EngineErrors().clear();
        // The limit counts both braces: with length - 2 characters between them the block is
        // exactly length long, so kMaxBlock passes and one more is refused.
        Parse(t, "shader vertex {" + std::string(length - 2, 'x') + "}\nparam after float 1 {2}\n");
        if (length <= CZuGxShaderTechnique::kMaxBlock) {
            ASSERT_NE(t.vertexSource, nullptr);
            EXPECT_EQ(t.vertexLength, int32_t(length - 2));
        } else {
            EXPECT_EQ(t.vertexSource, nullptr);
            EXPECT_TRUE(ErrorSeen("longer than 10000")) << "a cut source is never compiled";
        }
        // The parser has to run past the whole refused block; stopping at the limit would leave
        // its tail to be read as further words.
        ASSERT_NE(t.FindParam("after"), nullptr) << "the next line still parses";
        EXPECT_EQ(Floats(t.FindParam("after")), std::vector<float>{2});
    }
}

TEST_F(Technique, StoredFormRoundTrips) {
    CZuGxShaderTechnique t;
    t.SetName("glow");
    Parse(t, kText);
    // The text does not set this flag, so it is added by hand to show that flags are stored as
    // they stand.
    t.FindParam("tint")->flags |= kZuGxParamPosition;
    Write(t);
    CZuGxShaderTechnique back;
    ASSERT_TRUE(Read(bytes_, back));
    EXPECT_EQ(back.NameHash(), t.NameHash());
    EXPECT_STREQ(back.vertexSource, t.vertexSource);
    EXPECT_STREQ(back.fragmentSource, t.fragmentSource);
    ASSERT_EQ(back.params.Size(), t.params.Size());
    for (uint32_t i = 0; i < t.params.Size(); ++i) {
        SCOPED_TRACE(t.params[i]->name);
        EXPECT_STREQ(back.params[i]->name, t.params[i]->name);
        EXPECT_EQ(back.params[i]->type, t.params[i]->type);
        EXPECT_EQ(back.params[i]->count, t.params[i]->count);
        EXPECT_EQ(back.params[i]->flags, t.params[i]->flags);
        if (t.params[i]->data) {
            EXPECT_EQ(std::memcmp(back.params[i]->data, t.params[i]->data, t.params[i]->count * t.params[i]->Elements() * 4), 0);
        } else {
            EXPECT_EQ(back.params[i]->data, nullptr);
        }
    }
}

TEST_F(Technique, GroupWriterStoresWhatTheTextFormReads) {
    std::string error;
    EXPECT_TRUE(groupbin::TechniqueBytes(kText, &error).empty()) << "the writer refuses what the engine drops";
    EXPECT_NE(error.find("unknown type 'colour'"), std::string::npos) << error;
    std::string text = kText;
    text.erase(text.find("param bad"), std::strlen("param bad colour 1 {1}\n"));
    CZuGxShaderTechnique parsed;
    Parse(parsed, text);
    groupbin::Bytes bytes = groupbin::TechniqueBytes(text, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    // TechniqueBytes leaves out the leading hash that Serialise reads first, so four bytes are put
    // in front: 0x1234, low byte first.
    bytes.insert(bytes.begin(), {0x34, 0x12, 0, 0});  // the name hash
    CZuGxShaderTechnique stored;
    ASSERT_TRUE(Read(std::string(bytes.begin(), bytes.end()), stored));
    EXPECT_STREQ(stored.vertexSource, parsed.vertexSource);
    EXPECT_STREQ(stored.fragmentSource, parsed.fragmentSource);
    ASSERT_EQ(stored.params.Size(), parsed.params.Size());
    for (uint32_t i = 0; i < parsed.params.Size(); ++i) {
        const ZuGxTechniqueParam &a = *stored.params[i], &b = *parsed.params[i];
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.flags, b.flags);
        if (b.data) {
            EXPECT_EQ(std::memcmp(a.data, b.data, b.count * b.Elements() * 4), 0) << b.name;
        }
    }
}

TEST_F(Technique, GroupStatementReadsTheTechniqueFile) {
    std::string text = kText;
    text.erase(text.find("param bad"), std::strlen("param bad colour 1 {1}\n"));
    const std::string path = ::testing::TempDir() + "glow_technique.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    groupbin::Group group;
    std::string error;
    ASSERT_TRUE(groupbin::ParseGroupText("group fx\ntechnique glow \"" + path + "\"\n", &group, &error)) << error;
    ASSERT_EQ(group.lists.size(), 1u);
    EXPECT_EQ(group.lists[0].className, "CZuGxShaderTechnique");
    EXPECT_EQ(group.lists[0].resources[0].name, "glow");
    EXPECT_EQ(group.lists[0].resources[0].data, groupbin::TechniqueBytes(text, &error));
    EXPECT_FALSE(groupbin::ParseGroupText("group fx\ntechnique glow /no/such/file\n", &group, &error));
    EXPECT_NE(error.find("cannot read technique file"), std::string::npos) << error;
    std::remove(path.c_str());
}

// Little-endian words of a stored technique with one parameter.
std::string Stored(int32_t vertexLength, int32_t nameSize, int32_t count) {
    std::string out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
    };
    put(0x1234);
    put(uint32_t(vertexLength));
    // Sizes from 1 to 99 get their bytes; any other size is written with nothing behind it, which
    // is how the refused cases claim data that is not there. The length leaves out the terminator:
    // 4 is followed by five bytes.
    if (vertexLength > 0 && vertexLength < 100) out += std::string(size_t(vertexLength), 'v') + '\0';
    put(0);  // no fragment source
    put(1);
    put(uint32_t(nameSize));
    // Unlike the source length, the name size includes the terminator: 3 gives two letters and a
    // zero.
    if (nameSize > 0 && nameSize < 100) out += std::string(size_t(nameSize - 1), 'n') + '\0';
    put(4);  // float
    put(uint32_t(count));
    put(0);
    if (count > 0 && count < 100)
        for (int32_t i = 0; i < count; ++i) put(0x3f800000);
    return out;
}

TEST_F(Technique, StoredSizesThatCannotBeAreRefused) {
    CZuGxShaderTechnique good;
    // The well-formed record is read first, so a refusal below comes from the altered size and not
    // from the layout.
    ASSERT_TRUE(Read(Stored(4, 3, 2), good));
    EXPECT_STREQ(good.vertexSource, "vvvv");
    EXPECT_STREQ(good.params[0]->name, "nn");
    const struct {
        const char* what;
        int32_t vertexLength, nameSize, count;
    } cases[] = {
        {"negative source length", -5, 3, 1},
        {"source length beyond the data", 1 << 30, 3, 1},
        {"negative name size", 4, -1, 1},
        {"name size beyond the data", 4, 0x7fffffff, 1},
        {"negative count", 4, 3, -2},
        {"values beyond the data", 4, 3, 1 << 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CZuGxShaderTechnique t;
        EngineErrors().clear();
        EXPECT_FALSE(Read(Stored(c.vertexLength, c.nameSize, c.count), t));
        EXPECT_TRUE(ErrorSeen("does not fit its stored form"));
    }
}

// Uniform calls seen by the recording table.
struct Sent {
    std::string entry;
    GLint location;
    // Integers are converted to float, so one list holds both kinds of call.
    std::vector<float> values;
};
// The recorders are plain functions with no object to write to, so the list is shared and outlives
// each test; SetUp and Select empty it.
std::vector<Sent>& Calls() {
    static std::vector<Sent> calls;
    return calls;
}
template <int N>
void RecordFloats(GLint location, GLsizei count, const GLfloat* v) {
    Calls().push_back({"glUniform" + std::to_string(N) + "fv", location, std::vector<float>(v, v + count * N)});
}
void RecordInts(GLint location, GLsizei count, const GLint* v) {
    Calls().push_back({"glUniform2iv", location, std::vector<float>(v, v + count * 2)});
}

// Holds one technique built from kText and one batch whose material points at it. The answers must
// be in place before BuildProgram, which gets its ids and uniform locations from the table.
class TechniqueGl : public Technique {
protected:
    void SetUp() override {
        Technique::SetUp();
        StartGl();
        Calls().clear();
        Rec().Answer(kApi_glUniform3fv, &RecordFloats<3>);
        Rec().Answer(kApi_glUniform4fv, &RecordFloats<4>);
        Rec().Answer(kApi_glUniform2iv, &RecordInts);
        Rec().Answer(kApi_glCreateProgram, +[]() -> GLuint { return 7; });
        Rec().Answer(kApi_glCreateShader, +[](GLenum type) -> GLuint { return type == GL_VERTEX_SHADER ? 5 : 6; });
        // The location is the code of the name's first letter, so it is never -1 and each uniform
        // counts as found; the five parameters start with different letters and stay apart.
        Rec().Answer(kApi_glGetUniformLocation, +[](GLuint, const GLchar* name) -> GLint { return GLint(name[0]); });
        technique_ = std::make_unique<CZuGxShaderTechnique>();
        Parse(*technique_, kText);
        technique_->BuildProgram();
        material_->technique = technique_.get();
        batch_.material = material_.get();
        batch_.kind = kZuGxModelSpace;
    }
    void TearDown() override {
        // The material holds a plain pointer, so it is cleared before the technique is freed.
        material_->technique = nullptr;
        technique_.reset();
        Technique::TearDown();
    }
    std::vector<std::string> Select() {
        Calls().clear();
        GLuint program = 0;
        ZuGxProgramRecord* record = nullptr;
        EXPECT_TRUE(ZuGxSelectProgram(&batch_, &program, &record));
        usedTechnique_ = record == technique_->record;
        std::vector<std::string> names;
        for (const Sent& s : Calls()) names.push_back(s.entry);
        return names;
    }
    std::unique_ptr<CZuGxShaderTechnique> technique_;
    ZuGxBatch batch_{};
    bool usedTechnique_ = false;
};

TEST_F(TechniqueGl, DirtyParametersAreSentOnceAndInstanceValuesPerBatch) {
    ASSERT_TRUE(technique_->Ready());
    // The instance value in force at submission travels with the batch.
    float light[3] = {1, 2, 3};
    technique_->FindParam("light")->data = light;
    technique_->CaptureInstanceParams(&batch_);
    // With the parameter emptied again, the light values sent can only come from the batch.
    technique_->FindParam("light")->data = nullptr;
    // A plain "mat" parameter has no uniform form: nothing is sent for it.
    EXPECT_EQ(Select(), (std::vector<std::string>{"glUniform4fv", "glUniform3fv", "glUniform2iv"}));
    EXPECT_TRUE(usedTechnique_);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0].values, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(Calls()[1].values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Calls()[2].values, (std::vector<float>{3, -4}));
    EXPECT_EQ(technique_->FindParam("light")->data, nullptr) << "an instance value lasts one batch";
    // The first selection cleared the dirty marks; without the captured values nothing is left to
    // send.
    batch_.instanceParams = nullptr;
    EXPECT_TRUE(Select().empty()) << "clean parameters and no instance value: nothing to send";
}

TEST_F(TechniqueGl, DisabledTechniqueOrDisableCustomShadersDrawsBuiltIn) {
    Select();
    EXPECT_TRUE(usedTechnique_);
    technique_->enabled = 0;
    Select();
    EXPECT_FALSE(usedTechnique_);
    technique_->enabled = 1;
    C().modeFlags |= kZuGxModeDisableCustomShaders;
    Select();
    EXPECT_FALSE(usedTechnique_);
    C().modeFlags &= ~kZuGxModeDisableCustomShaders;
}

TEST_F(TechniqueGl, PositionOfModelSpaceBatchWithUnitRowsIsMovedAndRotatedOnly) {
    ZuGxTechniqueParam* p = technique_->FindParam("light");
    // Replaces the flags whole, which takes the instance mark off, so data is read from the
    // parameter itself and not from the batch.
    p->flags = kZuGxParamPosition | kZuGxParamDirty;  // a default value now
    float position[3] = {11, 22, 33};
    p->data = position;
    // Rows: x' = y, y' = -x, z' = z; the model stands at (10, 20, 30).
    const float model[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
    std::memcpy(batch_.modelMatrix, model, sizeof model);
    Select();
    ASSERT_EQ(Calls().size(), 3u);
    // The offset from the model is (1, 2, 3); its products with the three rows are 2, -1 and 3.
    EXPECT_EQ(Calls()[1].values, (std::vector<float>{2, -1, 3}));
    Select();
    ASSERT_EQ(Calls().size(), 1u) << "positions are sent for every batch";
    // A scaled model divides by the squared scale.
    for (float& m : batch_.modelMatrix) m *= 2;
    Select();
    ASSERT_EQ(Calls().size(), 1u);
    const std::vector<float>& v = Calls()[0].values;
    // The first row (0, 2, 0) times the offset (-9, -18, -27) is -36, which over the squared scale
    // 4 gives -9.
    EXPECT_NEAR(v[0], (22 - 40) * 2 / 4.0f, 1e-4);
    // position is local to the test while the technique lives until TearDown, so the pointer is
    // dropped here.
    p->data = nullptr;
}

}  // namespace
}  // namespace zu::test
