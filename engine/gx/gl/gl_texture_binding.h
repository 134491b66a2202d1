// The 2D texture bound on the active unit as the application named it: GL answers its own
// name, which the object table maps back when names are virtual.
#pragma once

#include "engine/gx/gl/gl_headers.h"

namespace zu {

// GL's binding query mapped to the application's name; its GL error, if any, is left for
// the caller to read.
GLint ZuGLGetTextureBinding2D();

}  // namespace zu
