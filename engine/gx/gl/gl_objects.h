// The layer's object tables: with virtual names on, every texture, shader and program name
// above the layer is an index into its kind's table, whose entry holds the GL name and the
// record the layer replays after the context is lost.
#pragma once

#include <cstdint>

#include "engine/gx/gl/gl_headers.h"

namespace zu::gl {

enum ObjectKind : int32_t {
    kTextureTable = 0,
    kSamplerTable,
    kVboTable,
    kFboTable,
    kRboTable,
    kQueryTable,
    kVaoTable,
    kFeedbackTable,
    kShaderTable,
    kProgramTable,
    kPipelineTable,
    kObjectTableCount
};

bool VirtualNames();
// The GL name of an application name: 0 for 0 and for names the table does not hold.
GLuint MapName(int32_t kind, GLuint name);
// The application name of a GL name (0 when none).
GLuint UnmapName(int32_t kind, GLuint glName);
// The GL name a framebuffer name binds: name 0 is the default framebuffer, whose GL name
// is read at start-up and at every resume (ReadDefaultFramebuffer).
GLuint FramebufferGLName(GLuint framebuffer);
void ReadDefaultFramebuffer();

void ObjectTablesInit();
void ObjectTablesTerminate();
// Suspend: textures are read back or dropped; then shaders and programs lose their GL
// objects (the recorded ones keep their records).
void ObjectTablesSuspend();
void ShaderTablesSuspend();
void ObjectTablesResume();

// Entries whose first argument is an object name: forwarded with it mapped.
template <int32_t Kind, typename F, F* Driver>
struct MapFirst;
template <int32_t Kind, typename R, typename... A, R (*Driver)(GLuint, A...)>
struct MapFirst<Kind, R(GLuint, A...), Driver> {
    static R Call(GLuint name, A... arguments) { return Driver(MapName(Kind, name), arguments...); }
};

}  // namespace zu::gl
