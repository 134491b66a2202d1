// The Khronos GL ES and EGL headers, for their types, constants and the signatures that the
// layer's entry points copy. Nothing in the module calls the functions they declare: every
// call goes through the system API table (gl_driver.h), and the module links no GL library.
#pragma once

#ifndef EGL_NO_X11
#define EGL_NO_X11 1
#endif
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
// GL ES 2's extension header first: GL ES 1's only marks some extensions without their
// functions, and would hide GL ES 2's declarations of them.
#include <GLES3/gl31.h>
#include <GLES2/gl2ext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
