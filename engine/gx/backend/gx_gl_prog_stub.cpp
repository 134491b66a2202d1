// Placeholders for the programmable side until it lands.
#include "engine/gx/backend/gx_gl_drawers.h"

namespace zu {

void ZuGxGLDrawListProg(ZuGxListNode*) {}
void ZuGxGLShaderInit() {}
void ZuGxGLShaderTerminate() {}
void ZuGxGLResetAttribCache() {}

}  // namespace zu
