// The video overlay of GL mode: the latest decoded frame, drawn over the game's picture at
// each buffer swap into the video rectangle with the frame's aspect ratio kept. Frames arrive
// on the video sink's thread; drawing and release run on the thread that calls GL.
#pragma once

#include <cstdint>
#include <mutex>

namespace k7q {

class GlSurfaceBlit {
public:
    struct Vertex {
        float x, y, z, u, v;
    };
    static_assert(sizeof(Vertex) == 20);

    static GlSurfaceBlit& Instance();

    // pixels: width x height 4-byte pixels, blue, green, red, alpha.
    void SetVideoFrame(const void* pixels, uint32_t width, uint32_t height);
    // In surface pixels, y growing downwards.
    void SetVideoRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Draw();
    void Release();
    // The video player's status, asked at each draw: a stopped player's frame is released
    // instead of drawn. Installed by the player.
    static void SetStatusSource(int32_t (*status)());

    // For tests.
    const Vertex* Vertices() const { return vertices_; }
    const uint8_t* PixelCopy() const { return pixels_; }
    // The first pixel of the copy under the lock, while frames arrive; false when none.
    bool FirstPixel(uint8_t out[4]);
    uint32_t Texture() const { return texture_; }
    uint32_t Program() const { return program_; }

    ~GlSurfaceBlit();

private:
    GlSurfaceBlit() = default;
    void UpdateQuad();
    void CreateProgram();
    void FreePixels();
    void ReleaseLocked();

    uint32_t texture_ = 0;
    uint32_t program_ = 0;
    int32_t positionLocation_ = 0;
    int32_t texCoordLocation_ = 0;
    int32_t samplerLocation_ = 0;
    std::mutex lock_;
    uint8_t* pixels_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    Vertex vertices_[4] = {};
    int32_t rect_[4] = {};
};

// Compiles and links a program from two sources; 0 when either fails.
uint32_t GlLinkProgram(const char* vertexSource, const char* fragmentSource);
uint32_t GlCompileShader(uint32_t type, const char* source);

}  // namespace k7q
