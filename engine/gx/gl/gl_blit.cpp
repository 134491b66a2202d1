// The built-in textured-quad program and the quad drawn in surface pixels with it (or, on
// GL ES 1, with the fixed-function pipeline).
#include "api/k7q_surface.h"
#include "engine/gx/gl/gl_state.h"

namespace zu {

using gl::Layer;

namespace {

// The two sources, kept as they were written: the shader cache keys on their text.
constexpr char kBlitVertexSource[] =
    "uniform highp mat4      inPMVMat;attribute highp vec4    inVert;attribute mediump vec2  inUV0;varying mediump "
    "vec2    outUV;void main(void){    gl_Position = inPMVMat * inVert;    outUV = inUV0;}";
constexpr char kBlitFragmentSource[] =
    "uniform sampler2D       inSampler0;uniform lowp vec4       inColour;varying mediump vec2    outUV;void "
    "main(void){    gl_FragColor = texture2D(inSampler0, outUV) * inColour;}";

// The null length array tells GL that the source is null-terminated. The caller owns the returned
// shader.
GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = ZuGLCreateShader(kind);
    ZuGLShaderSource(shader, 1, &source, nullptr);
    ZuGLCompileShader(shader);
    return shader;
}

}  // namespace

// Does nothing on GL ES 1 or while a program exists, so repeated calls keep the same one.
void ZuGLCreateBlitProgram() {
    gl::LayerState& s = Layer();
    if (!s.es2 || s.blitProgram != 0) return;
    GLuint vertex = Compile(GL_VERTEX_SHADER, kBlitVertexSource);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, kBlitFragmentSource);
    GLuint program = ZuGLCreateProgram();
    ZuGLAttachShader(program, vertex);
    ZuGLAttachShader(program, fragment);
    ZuGLLinkProgram(program);
    // Bindings take effect only at a link, so the second ZuGLLinkProgram is what puts inVert at 0
    // and inUV0 at 1, the indices ZuGLDrawQuad feeds.
    ZuGLBindAttribLocation(program, 0, "inVert");
    ZuGLBindAttribLocation(program, 1, "inUV0");
    ZuGLLinkProgram(program);
    // The shaders are still attached, so GL only marks them here and frees them with the program.
    ZuGLDeleteShader(vertex);
    ZuGLDeleteShader(fragment);
    s.blitProgram = program;
    // Kept because ZuGLDestroyBlitProgram goes by the setting as it was at creation, whatever it
    // has become since.
    s.blitCacheShaders = s.settings[kZuGLCacheShaders] != 0;
}

void ZuGLDestroyBlitProgram() {
    gl::LayerState& s = Layer();
    if (!s.es2 || s.blitProgram == 0) return;
    if (s.blitCacheShaders) {
        s.settings[kZuGLCacheShaders] = 1;
        s.settings[kZuGLConsistentHandles] = 1;
    }
    ZuGLDeleteProgram(s.blitProgram);
    // Zero lets ZuGLCreateBlitProgram make a new one; until then ZuGLDrawQuad draws nothing on ES
    // 2.
    s.blitProgram = 0;
}

GLuint ZuGLBlitProgram() { return Layer().blitProgram; }

// Pixel (0, 0) is the bottom left corner and y grows upwards. No texture is bound here, so the
// caller does that first; the depth test, bindings and arrays stay as this leaves them.
void ZuGLDrawQuad(int32_t x, int32_t y, int32_t w, int32_t h, float u, float v, float uw, float vh, uint8_t r,
                  uint8_t g, uint8_t b, uint8_t a) {
    gl::LayerState& s = Layer();
    ZuGLDisable(GL_DEPTH_TEST);
    const GLfloat corners[8] = {static_cast<float>(x),     static_cast<float>(y),     static_cast<float>(x + w),
                                static_cast<float>(y),     static_cast<float>(x + w), static_cast<float>(y + h),
                                static_cast<float>(x),     static_cast<float>(y + h)};
    // The texture's first row lands on the top edge.
    const GLfloat uvs[8] = {u, v + vh, u + uw, v + vh, u + uw, v, u, v};
    static const GLushort kIndices[6] = {0, 1, 2, 0, 2, 3};
    // On ES 2 a width of 800 takes x = 200 to 200 * 2 / 800 - 1 = -0.5 in clip space. A size of
    // zero gives a scale of 0 there instead of a division by zero.
    auto width = static_cast<float>(api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_WIDTH)),
         height = static_cast<float>(api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_HEIGHT));
    if (s.es2) {
        if (s.blitProgram == 0) return;
        // Orthographic (0, width, 0, height, -1, 1), column-major.
        const GLfloat ortho[16] = {width > 0 ? 2.0f / width : 0, 0, 0, 0, 0, height > 0 ? 2.0f / height : 0, 0, 0,
                                   0, 0, -1, 0, -1, -1, 0, 1};
        ZuGLUseProgram(s.blitProgram);
        ZuGLUniformMatrix4fv(ZuGLGetUniformLocation(s.blitProgram, "inPMVMat"), 1, GL_FALSE, ortho);
        ZuGLUniform4f(ZuGLGetUniformLocation(s.blitProgram, "inColour"), r / 255.0f, g / 255.0f, b / 255.0f,
                      a / 255.0f);
        ZuGLUniform1i(ZuGLGetUniformLocation(s.blitProgram, "inSampler0"), 0);
        // The arrays below are in client memory. With a buffer bound their addresses would be read
        // as offsets into it, and ES 3 takes client arrays only in vertex array object 0.
        if (s.es3) ZuGLBindVertexArray(0);
        ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
        ZuGLBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        ZuGLVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs);
        ZuGLEnableVertexAttribArray(0);
        ZuGLEnableVertexAttribArray(1);
        // GL reads the client arrays during this call, so corners and uvs may live on the stack.
        ZuGLDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
        return;
    }
    ZuGLMatrixMode(GL_PROJECTION);
    ZU_DRIVER(glLoadIdentity)();
    ZuGLOrthof(0, width, 0, height, -1, 1);
    ZuGLMatrixMode(GL_MODELVIEW);
    ZU_DRIVER(glLoadIdentity)();
    ZuGLMatrixMode(GL_TEXTURE);
    ZU_DRIVER(glLoadIdentity)();
    ZuGLMatrixMode(GL_MODELVIEW);
    ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    ZuGLEnableClientState(GL_VERTEX_ARRAY);
    ZuGLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // With a colour array enabled, the single colour set below would be ignored.
    ZuGLDisableClientState(GL_COLOR_ARRAY);
    ZuGLVertexPointer(2, GL_FLOAT, 0, corners);
    ZuGLTexCoordPointer(2, GL_FLOAT, 0, uvs);
    ZuGLColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    ZuGLDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
}

}  // namespace zu
