// Placeholders for the programmable side until it lands.
#include "engine/gx/backend/gx_gl_drawers.h"

namespace zu {

ZuGxGLBackEnd g_zuGxGL;  // until the back end's own lands


}  // namespace zu
