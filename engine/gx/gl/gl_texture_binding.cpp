/*
 * Queries the bound 2D texture and maps a positive name back through the texture table, passing 0
 * through unchanged.
 */
#include "engine/gx/gl/gl_texture_binding.h"

#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/gl/gl_objects.h"

namespace zu {

GLint ZuGLGetTextureBinding2D() {
    GLint name = 0;
    ZuGLGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    if (name <= 0 || !gl::VirtualNames()) return name;
    return static_cast<GLint>(gl::UnmapName(gl::kTextureTable, static_cast<GLuint>(name)));
}

}  // namespace zu
