// Shader techniques: user-written vertex and fragment sources with named uniform parameters,
// read from resource text or group binaries, built into a program on GL ES 2 and applied
// per batch in place of the built-in programs.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/gx/backend/gx_gl_shaders.h"

namespace zu {

// A uniform location of a technique's program; the setters go through the GL layer.
struct ZuGxUniform {
    GLint location = -1;
    void Set1fv(GLsizei count, const GLfloat* v) const;
    void Set2fv(GLsizei count, const GLfloat* v) const;
    void Set3fv(GLsizei count, const GLfloat* v) const;
    void Set4fv(GLsizei count, const GLfloat* v) const;
    void Set1iv(GLsizei count, const GLint* v) const;
    void Set2iv(GLsizei count, const GLint* v) const;
    void Set3iv(GLsizei count, const GLint* v) const;
    void Set4iv(GLsizei count, const GLint* v) const;
    void SetMatrix2fv(GLsizei count, GLboolean transpose, const GLfloat* v) const;
    void SetMatrix3fv(GLsizei count, GLboolean transpose, const GLfloat* v) const;
    void SetMatrix4fv(GLsizei count, GLboolean transpose, const GLfloat* v) const;
};

enum : uint32_t {
    kZuGxParamDirty = 0x1,
    kZuGxParamPosition = 0x2,   // vec3 positions moved into model space per batch
    kZuGxParamDirection = 0x4,  // vec3 directions rotated into model space per batch
    kZuGxParamInstance = 0x8,   // no default data; each batch supplies its own
};

struct ZuGxTechniqueParam {
    char* name = nullptr;
    uint32_t type = 0;  // index into the type-name table: components (type & 3) + 1, kind type >> 2
    int32_t count = 0;
    void* data = nullptr;
    ZuGxUniform* uniform = nullptr;
    uint32_t flags = 0;

    uint32_t Kind() const { return type >> 2; }
    // Values per array element: components, squared for matrices.
    uint32_t Elements() const {
        const uint32_t c = (type & 3) + 1;
        return Kind() == 3 ? c * c : c;
    }
};

// The type code of a type name; -1 when it names none.
int32_t ZuGxTechniqueTypeCode(const char* name);

struct ZuGxProgramObject {
    GLuint vertex = 0, fragment = 0, program = 0;
};

// A batch's instance value of one parameter, taken from the per-frame buffer.
struct ZuGxInstanceNode {
    ZuGxListNode links;
    ZuGxTechniqueParam* param;
    void* data;
};

class CZuGxShaderTechnique : public CZuResource {
public:
    static constexpr uint32_t kMaxBlock = 10000;

    CZuGxShaderTechnique() = default;
    CZuGxShaderTechnique(const CZuGxShaderTechnique&) = delete;
    CZuGxShaderTechnique& operator=(const CZuGxShaderTechnique&) = delete;
    ~CZuGxShaderTechnique() override;

    void ParseOpen(CZuTextParser*) override {}
    void ParseClose(CZuTextParser* parser) override;
    bool ParseAttribute(CZuTextParser* parser, const char* attribute) override;
    void Serialise() override;
    bool HandleEvent(void*) override { return false; }
    const char* GetClassName() const override { return "CZuGxShaderTechnique"; }
    void AddMenuItems(CZuMenu*) override {}

    // Compiles and links the sources on back-end kind 3 (nothing elsewhere).
    void BuildProgram();
    // Deletes the GL objects; the sources and parameters stay for a rebuild.
    void ReleaseProgram();
    void Use(const ZuGxBatch* batch, GLuint* program, ZuGxProgramRecord** record);
    void CaptureInstanceParams(ZuGxBatch* batch);

    // Sources as the text form or a caller gives them (copied; the braces already off).
    void SetSource(bool fragment, const char* text, uint32_t length);
    ZuGxTechniqueParam* FindParam(const char* name) const;
    // The program is there to draw with.
    bool Ready() const { return programObject && record && enabled; }

    char* vertexSource = nullptr;
    char* fragmentSource = nullptr;
    int32_t vertexLength = 0, fragmentLength = 0;
    CZuArray<ZuGxTechniqueParam*> params;
    ZuGxProgramObject* programObject = nullptr;
    ZuGxProgramRecord* record = nullptr;
    int32_t enabled = 1;

private:
    bool ParseParam(CZuTextParser* parser, bool instance);
    bool SerialiseSource(char** text, int32_t* length);
    bool SerialiseParam(ZuGxTechniqueParam* p);
    void DestroyParams();
};

// The technique a batch draws with, or null for the built-in program.
CZuGxShaderTechnique* ZuGxBatchTechnique(const ZuGxBatch* batch);

}  // namespace zu
