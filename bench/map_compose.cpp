// The map view's composition of a 300-zone 2048 x 1536 region map from the map writer, with
// 30 clans in five tribes, trade routes, tribe areas and every label, on Mesa's llvmpipe (a
// surfaceless GL ES 2 context of the benchmark's own), against the same map composed the way
// a plain GL ES 2 program would compose it in the same context: one program (texture times
// colour) drawing into a target texture of its own, kept from one composition to the next
// (two in turn, as the view keeps the last picture while it composes the next one); the
// artwork, the explored overlay and the label font's glyph atlas as uploaded textures; each
// composition's own pictures (every tribe zone's fill, the tribes' outline) made from the
// map's pixels by the map's own pixel work and uploaded as they are, without mip levels; the
// route dashes and each label's nine passes as quads, the quads of one texture in one draw
// from one buffer. Each composition ends with a finish, so that the rasteriser's work is
// inside it.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/mesa_graphics.h"
#include "bench/ratio_reporter.h"
#include "bench/shortest_run.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/people/person.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/screens/map/map_pixels.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/ui_controller.h"
#include "tests/support/engine_host.h"
#include "tests/support/screen_group.h"
#include "tools/mapbuild/mapbuild.h"

namespace {

constexpr int kMapWidth = 2048, kMapHeight = 1536, kColumns = 20, kRows = 15, kClans = 30, kTribes = 5;
wymr::MapView* g_map = nullptr;

// False when it did not start, with what main returns in *exitCode.
bool StartOnMesa(std::string* folder, int* exitCode) {
    // One composition draws every zone's fill and every label's nine passes in one frame.
    *folder = zu::test::EngineHostStartInTemp("wymr_map_bench_", "[K7Q]\nMemSize = 0x8000000\nMemSize6 = 0x400000\n"
                                                                  "[GX]\nDataCacheSizeHW = 0x2000000\n"
                                                                  "VertCacheSizeHW = 65536\n");
    *exitCode = 1;
    if (folder->empty() || !bench::StartMesaGraphics(64, 64, exitCode)) return false;
    zu::ZuUIInit();
    return true;
}

void Write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

// The artwork, the world's names, the map and its clans, tribes and routes.
bool BuildWorld(const std::string& folder) {
    const std::string size = " width " + std::to_string(kMapWidth) + " height " + std::to_string(kMapHeight);
    groupbin::Bytes bytes;
    std::string error;
    if (!zu::test::BuildScreenGroup(wymr::resGroupName(), "element MapBenchNothing size 1 1\n",
                                    "texture unGameMapE format ABGR_8888" + size + " fill 0xff3c7850\n" +
                                        "texture GameMapE format ABGR_8888" + size + " fill 0xff64b478 flags 0x8304\n",
                                    "font Trebuchet17b DejaVuSans-Bold.ttf points 7\n", &bytes, &error)) {
        std::printf("group: %s\n", error.c_str());
        return false;
    }
    const std::string file = std::string(wymr::resGroupName()) + ".group";
    Write(folder + "/rom/" + file + ".bin", bytes.data(), bytes.size());
    if (!zu::ZuResManager()->LoadGroup(file.c_str(), false)) return false;

    std::ifstream world(std::string(K7Q_SOURCE_DIR) + "/data/run/WyMr/world.txt", std::ios::binary);
    std::stringstream text;
    text << world.rdbuf();
    std::filesystem::create_directories(folder + "/rom/WyMr");
    Write(folder + "/rom/WyMr/world.txt", text.str().data(), text.str().size());
    if (!wymr::LoadWorldContent("rom://WyMr/world.txt")) return false;

    mapbuild::Map m;
    const int w = kMapWidth / kColumns, h = kMapHeight / kRows;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            m.zones.push_back(mapbuild::BoxZone("zone" + std::to_string(r * kColumns + c), c * w, r * h, w, h));
            m.zones.back().labelX = c * w + w / 2;
            m.zones.back().labelY = r * h + h / 2;
            m.zones.back().neighbours.emplace();
        }
    const std::string map = mapbuild::Write(m, error);
    if (map.empty() || !wymr::loadMapBytes(reinterpret_cast<const uint8_t*>(map.data()), map.size(), "bench map"))
        return false;

    wymr::FillNamePool(false);
    new wymr::CPlayerClan(true);
    for (int i = 2; i <= kClans; ++i) new wymr::CClan(true);
    for (int z = 0; z < kColumns * kRows; ++z) wymr::ClanByIndex(z % kClans + 1)->AddZone(int16_t(z));
    wymr::CClan* player = wymr::ClanByIndex(1);
    for (int c = 2; c <= kClans; ++c) {
        player->Relation(c).contact = 1;
        player->Relation(c).tradeRoute = c % 3 == 0;
    }
    for (int t = 0; t < kTribes; ++t) {
        auto* tribe = new wymr::CTribe("Tribe " + std::to_string(t));
        for (int c = 2 + t * 5; c < 2 + t * 5 + 4; ++c) {
            tribe->AddClan(int16_t(c));
            wymr::ClanByIndex(c)->tribe = tribe->id;
        }
    }
    for (int r = 0; r < wymr::kExplorationRows; r += 2)
        for (int c = 0; c < wymr::kExplorationColumns; c += 2) wymr::SetExplorationCell(r, c, true);
    return true;
}

void ComposeOnce() {
    g_map->setNeedsDisplay();
    wymr::CRenderToTexture::instance().Render();
    zu::ZuGLFinish();
    // The frame loop starts each frame's buffers afresh.
    zu::ZuGxResetFrame();
}

// The plain program's state, made once.
struct Plain {
    GLuint program = 0, buffer = 0, white = 0, outline = 0;
    GLint ortho = -1;
    GLuint targets[2] = {}, framebuffers[2] = {};
    int next = 0;
    std::vector<GLuint> zoneTextures;  // one for each zone fill of a composition
    GLuint artwork = 0, overlay = 0, atlas = 0;
    // The glyph atlas's metrics of each character, as a text layout keeps them.
    struct Glyph {
        float advance = 0, width = 0, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    std::array<Glyph, 256> glyphs{};
    float lineHeight = 0;
} g_plain;

struct Vertex {
    float x, y, u, v;
    uint8_t rgba[4];
};
struct Draw {
    GLuint texture;
    GLint first;
    GLsizei count;
};

// One composition's quads, in drawing order, a draw for each run of one texture.
struct Quads {
    std::vector<Vertex> vertices;
    std::vector<Draw> draws;

    void Corners(GLuint texture, const float (&x)[4], const float (&y)[4], float u0, float v0, float u1, float v1,
                 const uint8_t (&rgba)[4]) {
        if (draws.empty() || draws.back().texture != texture)
            draws.push_back({texture, GLint(vertices.size()), 0});
        const float u[4] = {u0, u0, u1, u1}, v[4] = {v0, v1, v1, v0};
        for (int k : {0, 1, 2, 0, 2, 3})
            vertices.push_back({x[k], y[k], u[k], v[k], {rgba[0], rgba[1], rgba[2], rgba[3]}});
        draws.back().count += 6;
    }
    void Rect(GLuint texture, float x, float y, float w, float h, const uint8_t (&rgba)[4]) {
        Corners(texture, {x, x, x + w, x + w}, {y, y + h, y + h, y}, 0, 0, 1, 1, rgba);
    }
};

constexpr uint8_t kOpaque[4] = {255, 255, 255, 255};

void UploadRgba(GLuint texture, const uint32_t* pixels, int w, int h) {
    zu::ZuGLBindTexture(GL_TEXTURE_2D, texture);
    zu::ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

GLuint NewTexture() {
    GLuint t = 0;
    zu::ZuGLGenTextures(1, &t);
    zu::ZuGLBindTexture(GL_TEXTURE_2D, t);
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER})
        zu::ZuGLTexParameteri(GL_TEXTURE_2D, p, GL_LINEAR);
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
        zu::ZuGLTexParameteri(GL_TEXTURE_2D, p, GL_CLAMP_TO_EDGE);
    return t;
}

// A label as the view draws it: centred on (x, y), eight shadow passes and the text, or the
// text alone in black when plain.
void PlainLabel(Quads& q, const std::string& text, float x, float y, int colourIndex, bool highlighted, bool plain) {
    using wymr::MapView;
    float width = 0;
    for (unsigned char c : text) width += g_plain.glyphs[c].advance;
    const float left = std::floor(x - width / 2), top = std::floor(y - g_plain.lineHeight / 2);
    auto pass = [&](float dx, float dy, const uint8_t rgb[3], uint8_t alpha) {
        const uint8_t rgba[4] = {rgb[0], rgb[1], rgb[2], alpha};
        float pen = left + dx;
        for (unsigned char c : text) {
            const Plain::Glyph& g = g_plain.glyphs[c];
            const float x0 = pen, x1 = pen + g.width, y0 = top + dy, y1 = y0 + g_plain.lineHeight;
            q.Corners(g_plain.atlas, {x0, x0, x1, x1}, {y0, y1, y1, y0}, g.u0, g.v0, g.u1, g.v1, rgba);
            pen += g.advance;
        }
    };
    static constexpr uint8_t kBlack[3] = {0, 0, 0}, kWhite[3] = {255, 255, 255};
    if (plain) {
        pass(0, 0, kBlack, 255);
        return;
    }
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) pass(float(dx), float(dy), MapView::kShadowColour, highlighted ? 255 : 128);
    const int index = colourIndex >= 0 && colourIndex < MapView::kLabelColours ? colourIndex : MapView::kPlayerLabelColour;
    pass(0, 0, highlighted ? kWhite : MapView::kLabelColour[index], 255);
}

void PlainCompose() {
    using wymr::MapView;
    Quads q;
    q.Rect(g_plain.artwork, 0, 0, kMapWidth, kMapHeight, kOpaque);
    q.Rect(g_plain.overlay, 0, 0, kMapWidth, kMapHeight, kOpaque);
    // The route dashes: quads three pixels thick in black at 153.
    const uint8_t ink[4] = {0, 0, 0, 153};
    for (const wymr::MapSegment& route : wymr::mapRoutes())
        for (const wymr::MapSegment& s : wymr::dashSegments(route.x0, route.y0, route.x1, route.y1, 5, 3)) {
            const float dx = s.x1 - s.x0, dy = s.y1 - s.y0, length = std::sqrt(dx * dx + dy * dy);
            if (length <= 0) continue;
            const float nx = -dy / length * 1.5f, ny = dx / length * 1.5f;
            q.Corners(g_plain.white, {s.x0 + nx, s.x0 - nx, s.x1 - nx, s.x1 + nx},
                      {s.y0 + ny, s.y0 - ny, s.y1 - ny, s.y1 + ny}, 0, 0, 1, 1, ink);
        }
    // The tribes: each zone's fill, the areas' labels, then the outline of every area.
    std::vector<uint32_t> outline(size_t(kMapWidth) * kMapHeight, 0);
    size_t zone = 0;
    for (const wymr::MapTribeArea& area : wymr::mapTribeAreas()) {
        std::vector<wymr::ZoneRun> runs;
        for (int16_t z : area.zones.Items()) {
            const wymr::CMapZone* m = wymr::MapZone(z);
            if (!m || m->width <= 0 || m->height <= 0) continue;
            if (zone == g_plain.zoneTextures.size()) g_plain.zoneTextures.push_back(NewTexture());
            const GLuint t = g_plain.zoneTextures[zone++];
            UploadRgba(t, wymr::zoneFillPixels(*m, area.rgb).data(), m->width, m->height);
            q.Rect(t, float(m->left), float(m->top), float(m->width), float(m->height), kOpaque);
            const std::vector<wymr::ZoneRun>& own = wymr::zoneRuns(z);
            runs.insert(runs.end(), own.begin(), own.end());
        }
        wymr::drawRunOutline(std::move(runs), area.rgb, outline.data(), kMapWidth, kMapHeight);
        if (area.label.empty()) continue;
        int16_t cx = 0, cy = 0;
        wymr::zonesCentre(area.zones, cx, cy);
        PlainLabel(q, area.label, cx, cy, MapView::kTribeLabelColour, false, false);
    }
    UploadRgba(g_plain.outline, outline.data(), kMapWidth, kMapHeight);
    q.Rect(g_plain.outline, 0, 0, kMapWidth, kMapHeight, kOpaque);
    for (const wymr::MapClanLabel& label : wymr::mapClanLabels())
        PlainLabel(q, label.text, label.x, label.y, label.colourIndex, label.highlighted, false);
    for (const wymr::MapPlaceLabel& label : wymr::mapPlaceLabels())
        PlainLabel(q, label.text, label.x, label.y, 0, false, true);

    // (0, width) x (0, height) to clip space, column-major.
    static const GLfloat kOrtho[16] = {2.0f / kMapWidth, 0, 0, 0, 0, 2.0f / kMapHeight, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, g_plain.framebuffers[g_plain.next]);
    g_plain.next ^= 1;
    zu::ZuGLViewport(0, 0, kMapWidth, kMapHeight);
    zu::ZuGLDisable(GL_DEPTH_TEST);
    zu::ZuGLDisable(GL_CULL_FACE);
    zu::ZuGLClearColor(1, 1, 1, 0);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    zu::ZuGLEnable(GL_BLEND);
    zu::ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    zu::ZuGLUseProgram(g_plain.program);
    zu::ZuGLUniformMatrix4fv(g_plain.ortho, 1, GL_FALSE, kOrtho);
    zu::ZuGLActiveTexture(GL_TEXTURE0);
    zu::ZuGLBindBuffer(GL_ARRAY_BUFFER, g_plain.buffer);
    zu::ZuGLBufferData(GL_ARRAY_BUFFER, GLsizeiptr(q.vertices.size() * sizeof(Vertex)), q.vertices.data(),
                       GL_STREAM_DRAW);
    for (GLuint a = 0; a < 3; ++a) zu::ZuGLEnableVertexAttribArray(a);
    zu::ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
    zu::ZuGLVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(8));
    zu::ZuGLVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(16));
    for (const Draw& d : q.draws) {
        zu::ZuGLBindTexture(GL_TEXTURE_2D, d.texture);
        zu::ZuGLDrawArrays(GL_TRIANGLES, d.first, d.count);
    }
    for (GLuint a = 0; a < 3; ++a) zu::ZuGLDisableVertexAttribArray(a);
    zu::ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    zu::ZuGLFinish();
}

GLuint Shader(GLenum type, const char* text) {
    const GLuint s = zu::ZuGLCreateShader(type);
    zu::ZuGLShaderSource(s, 1, &text, nullptr);
    zu::ZuGLCompileShader(s);
    return s;
}

// After the first composition, which made the overlay and filled the glyph cache.
bool BuildPlain() {
    Plain& p = g_plain;
    p.program = zu::ZuGLCreateProgram();
    zu::ZuGLAttachShader(p.program,
                         Shader(GL_VERTEX_SHADER,
                                "attribute vec2 pos; attribute vec2 uv; attribute vec4 rgba; uniform mat4 ortho;"
                                "varying vec2 t; varying vec4 c;"
                                "void main() { gl_Position = ortho * vec4(pos, 0.0, 1.0); t = uv; c = rgba; }"));
    zu::ZuGLAttachShader(p.program, Shader(GL_FRAGMENT_SHADER,
                                           "precision mediump float; uniform sampler2D tex; varying vec2 t;"
                                           "varying vec4 c; void main() { gl_FragColor = texture2D(tex, t) * c; }"));
    zu::ZuGLBindAttribLocation(p.program, 0, "pos");
    zu::ZuGLBindAttribLocation(p.program, 1, "uv");
    zu::ZuGLBindAttribLocation(p.program, 2, "rgba");
    zu::ZuGLLinkProgram(p.program);
    p.ortho = zu::ZuGLGetUniformLocation(p.program, "ortho");
    zu::ZuGLGenBuffers(1, &p.buffer);
    p.white = NewTexture();
    const uint32_t white = 0xffffffffu;
    UploadRgba(p.white, &white, 1, 1);
    p.outline = NewTexture();
    for (int i = 0; i < 2; ++i) {
        p.targets[i] = NewTexture();
        UploadRgba(p.targets[i], nullptr, kMapWidth, kMapHeight);
        zu::ZuGLGenFramebuffers(1, &p.framebuffers[i]);
        zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, p.framebuffers[i]);
        zu::ZuGLFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.targets[i], 0);
        if (zu::ZuGLCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    }
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    zu::CZuTexture* artwork = wymr::mapPicture("unGameMapE");
    zu::CZuTexture* overlay = wymr::MapView::overlayTexture();
    auto* font = static_cast<zu::CZuGxFont*>(
        zu::ZuResManager()->GetResNamed(wymr::MapView::kLabelFont, "CZuGxFont", 0));
    zu::CZuTexture* atlas = font ? (font->glyphCache ? font->cacheTexture : font->pages[0].texture) : nullptr;
    if (!artwork || !overlay || !atlas) return false;
    p.artwork = artwork->glName, p.overlay = overlay->glName, p.atlas = atlas->glName;
    const float texW = float(atlas->image.width);
    const float glyphH = float(font->glyphCache ? font->glyphCache->vStep : font->pages[0].glyphHeight);
    p.lineHeight = float(font->lineHeight);
    for (uint32_t c = 32; c < 256; ++c) {
        const zu::CZuGxFont::GlyphRect r = font->GetGlyphRect(font->GetGlyphIndex(c));
        p.glyphs[c] = {float(r.advance + font->charSpacing), float(r.width) * texW / 4096, float(r.u) / 4096,
                       float(r.v) / 4096, float(r.u + r.width) / 4096, (float(r.v) + glyphH) / 4096};
    }
    return true;
}

void ComposeMap(benchmark::State& state) {
    for (auto _ : state) ComposeOnce();
}
void ComposePlain(benchmark::State& state) {
    for (auto _ : state) PlainCompose();
}

}  // namespace

int main(int argc, char** argv) {
    // A composition takes about a second: a few of them, so that one slow one does not decide.
    benchmark::internal::Benchmark* compose = benchmark::RegisterBenchmark("ComposeMap", ComposeMap);
    compose->Unit(benchmark::kMillisecond);
    if (bench::ShortestRun(argc, argv)) compose->Iterations(1);
    else compose->MinTime(3.0);
    benchmark::RegisterBenchmark("ComposePlain", ComposePlain)->Unit(benchmark::kMillisecond);
    std::string folder;
    int exitCode = 0;
    if (!StartOnMesa(&folder, &exitCode)) return exitCode;
    if (!BuildWorld(folder)) {
        std::printf("the map's world could not be built\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    g_map = new wymr::MapView();
    view->AddElement(g_map);
    g_map->showRoutes = g_map->showTribes = g_map->showClans = true;
    wymr::markMapDirty(1);
    ComposeOnce();  // the first builds the fog overlay and the programs
    if (!BuildPlain()) {
        std::printf("the plain program could not be set up\n");
        return 1;
    }
    PlainCompose();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ComposeMap/min_time:3.000", "ComposePlain");
    view->DestroyElements();
    wymr::MapView::releaseOverlay();
    delete view;
    delete controller;
    zu::ZuUITerminate();
    zu::ZuGxTerminate();
    return 0;
}
