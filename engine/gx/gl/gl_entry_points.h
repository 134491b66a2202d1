// The engine GL layer's entry points: ZuGL followed by the GL ES name without its "gl",
// with the GL function's arguments and result, one per GL ES function of the system API
// (gl_entries.def). Everything in the module that draws calls these, never the platform.
// OWN entries are functions of the layer; the others are forwarders to the platform, so
// either form is called and taken as a function pointer the same way (ZuGLClear(...)).
#pragma once

#include "engine/gx/gl/gl_driver.h"
#include "engine/gx/gl/gl_objects.h"

namespace zu {

#define ZU_GL_DECLARE_OWN(name) decltype(::gl##name) ZuGL##name;
#define ZU_GL_DECLARE_PASS(name) inline constexpr auto* ZuGL##name = ZU_DRIVER(gl##name);
#define ZU_GL_DECLARE_OBJECT(name) ZU_GL_DECLARE_PASS(name)
#define ZU_GL_DECLARE_MAPPED(name, kind) \
    inline constexpr auto* ZuGL##name =  \
        &gl::MapFirst<gl::kind, decltype(::gl##name), ZU_DRIVER(gl##name)>::Call;
#define ZU_GL_DECLARE_PROGRAM(name) ZU_GL_DECLARE_MAPPED(name, kProgramTable)
#define ZU_GL_DECLARE_SHADER(name) ZU_GL_DECLARE_MAPPED(name, kShaderTable)
#define ZU_GL_ENTRY(name, kind) ZU_GL_DECLARE_##kind(name)
#include "engine/gx/gl/gl_entries.def"
#undef ZU_GL_DECLARE_OWN
#undef ZU_GL_DECLARE_PASS
#undef ZU_GL_DECLARE_OBJECT
#undef ZU_GL_DECLARE_PROGRAM
#undef ZU_GL_DECLARE_SHADER
#undef ZU_GL_DECLARE_MAPPED

namespace gl {
inline constexpr uint32_t kEntryCount = 0
#define ZU_GL_ENTRY(name, kind) +1
#include "engine/gx/gl/gl_entries.def"
    ;
static_assert(kEntryCount == k7q::kSystemApiGles.count, "one layer entry per GL ES entry of the system API");
inline constexpr uint32_t kEntryApiIndex[] = {
#define ZU_GL_ENTRY(name, kind) kApi_gl##name,
#include "engine/gx/gl/gl_entries.def"
};
constexpr bool EntriesInApiOrder() {
    for (uint32_t i = 0; i < kEntryCount; ++i)
        if (kEntryApiIndex[i] != k7q::kSystemApiGles.first + i) return false;
    return true;
}
static_assert(EntriesInApiOrder(), "the entry list follows the system API's GL ES names");
}  // namespace gl

}  // namespace zu
