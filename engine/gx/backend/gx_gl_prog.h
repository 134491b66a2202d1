// The programmable drawer's pieces: the projection it keeps, the model-view of a batch, the
// uniform values of a program record, the attribute bindings and the flat-shading expansion.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/gx/backend/gx_gl_shaders.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

// A 3x4 transform for row vectors: p maps to p x a + t; the rows of a are the images of the
// x, y and z axes.
struct ZuGxAffine {
    float a[3][3];
    float t[3];
};

// The back end's projection, rebuilt by the drawer when the batch's projection inputs change.
ZuGxAffine& ZuGxGLProgProjection();
// The screen projection of a screen-space batch under the hardware transform.
void ZuGxGLSetScreenProjection(const ZuGxBatch* batch);
void ZuGxGLSetProjectionProg(const ZuGxBatch* batch, float zFactor);
// The batch's model-view for the uniforms (before any per-product line shift).
ZuGxAffine ZuGxGLModelView(const ZuGxBatch* batch);
// Column j of inPMVMat's sixteen floats is group j (row i of the row-vector form).
void ZuGxGLComputePMV(const ZuGxBatch* batch, float out[16]);

void ZuGxUniformColour(CZuColour colour, float out[4]);
// Sends the record's uniforms for the batch; a value equal to its shadow is not sent.
void ZuGxGLSendUniforms(const ZuGxBatch* batch, const ZuGxProgramRecord& record);
// Binds the record's attributes from the batch's streams and disables the rest.
void ZuGxGLBindAttributes(const ZuGxBatch* batch, const ZuGxProgramRecord& record);

// Gives each triangle of an indexed, coloured batch its own three vertices in the colour of
// its last one; false (the batch as it was) when nothing needs it or the frame has no room.
bool ZuGxExpandFlatShaded(ZuGxBatch* batch);

// The vertex attributes the back end found at start-up.
int32_t ZuGxGLMaxVertexAttribs();

}  // namespace zu
