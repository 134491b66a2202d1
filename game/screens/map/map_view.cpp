/*
 * Composes the region map into an off-screen surface and shows that as the view's image. A request
 * through setNeedsDisplay hides the old picture and queues composeMap, which paints artwork,
 * explored land, routes, tribe areas and names in that order; OnUpdate then fades the result in
 * over the bare artwork that RenderContents draws meanwhile. The map functions outside the class
 * work out what to show from the player's relations, and both the painting and paintedLabels use
 * them. Positions are in artwork pixels, and mapLeft_ and mapTop_ shift them onto the surface.
 */
#include "game/screens/map/map_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/render/ui_render.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/map/map_pixels.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/text/measure_text.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr uint32_t kSurfaceFlags = zu::kZuSurfAlpha | zu::kZuSurf8888;
constexpr int32_t kUnbounded = 0x7FFF;
// Script variables the composition reads.
constexpr int kVarLabelsShifted = 386, kVarTribeSetName = 383, kVarTribeSet = 384;
constexpr float kDashLength = 5, kDashGap = 3, kDashThickness = 3;
constexpr uint32_t kRouteColour = 0x000000, kRouteAlpha = 153;

zu::CZuResGroup* screenGroup() {
    zu::CZuResManager* res = zu::ZuResManager();
    return res ? res->GetGroupNamed(resGroupName()) : nullptr;
}

// The screens' group first, then any loaded group (the game's groups carry the map's pictures).
template <typename T>
T* groupRes(const char* name, const char* kind) {
    // The cast is unchecked, so T and the type name in kind must agree.
    zu::CZuResGroup* group = screenGroup();
    if (zu::CZuResource* r = group ? group->GetResNamed(name, kind, 0) : nullptr) return static_cast<T*>(r);
    zu::CZuResManager* res = zu::ZuResManager();
    return res ? static_cast<T*>(res->GetResNamed(name, kind, 0)) : nullptr;
}

// One overlay of explored land serves all map views, whichever of them built it. The slot is
// returned by reference so that callers can replace or clear it.
zu::CZuTexture*& overlaySlot() {
    static zu::CZuTexture* overlay = nullptr;
    return overlay;
}

bool varTrue(int n) { return ScriptVars[n].IsTrue(); }

// Clan indexes start at 1; 0 and negative values are invalid.
bool validClan(int clan) { return clan >= 1 && clan <= ClanCount(); }

zu::CZuTexture* textureFromPixels(const uint32_t* pixels, int32_t w, int32_t h) {
    // The result holds its own copy of the pixels, so the caller's buffer may go at once. An empty
    // size or a failed allocation gives null, which keep and drawTextureAt both accept.
    if (w <= 0 || h <= 0) return nullptr;
    // The image takes the buffer and frees it with the texture.
    void* copy = zu::malloc(size_t(w) * size_t(h) * 4);
    if (!copy) return nullptr;
    std::memcpy(copy, pixels, size_t(w) * size_t(h) * 4);
    auto* t = new zu::CZuTexture();
    t->CreateImage(uint32_t(w), uint32_t(h), zu::ABGR_8888, uint32_t(w) * 4, copy, nullptr);
    t->Upload();
    return t;
}

// The clans of a script value: a set's clan members, or the one clan it names.
std::vector<int16_t> clansOf(CScriptValue value) {
    std::vector<int16_t> out;
    if (value.IsSet()) {
        // Set members are counted from 1. A member word carries its kind in the upper 16 bits and
        // the clan index in the lower 16; members of another kind are passed over.
        const int n = value.CountMembers();
        for (int i = 1; i <= n; ++i) {
            const int32_t word = value.Member(i);
            if ((word >> 16 & 0xFFFF) == kScriptClanTag) out.push_back(int16_t(word & 0xFFFF));
        }
    } else if (value.ClanIndex() > 0) {
        out.push_back(int16_t(value.ClanIndex()));
    }
    return out;
}

bool playerKnows(int16_t clan) {
    CClan* player = PlayerClan();
    if (!player) return false;
    // Looks in the player's relations, so callers that also want the player's own clan test for it
    // separately.
    auto it = player->relations.find(clan);
    return it != player->relations.end() && it->second.contact > 0;
}

bool scenePlayed(int16_t scene) {
    const int16_t* counts = ScenePlayCounts();
    // Scene numbers start at 1 while the counts start at 0, hence the range test and the scene -
    // 1.
    return counts && scene >= 1 && scene <= SceneCount() && counts[scene - 1] > 0;
}

zu::CZuMaterial* blendedMaterial(zu::CZuTexture* t, uint32_t ambient);

// A quad of the thickness around the segment in the ink picture's colour (the unlit path takes
// no vertex colours), blended and never culled (the corners turn with the direction).
void drawThickSegment(const MapSegment& s, float thickness, zu::CZuTexture* ink) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0, length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0) return;
    // The normal to the segment, half the thickness long. From (0, 0) to (5, 0) at thickness 3 it
    // is (0, 1.5), so the quad spans y -1.5 to 1.5.
    const float nx = -dy / length * thickness / 2, ny = dx / length * thickness / 2;
    auto* v = static_cast<zu::CZuSVec2*>(zu::ZuGxDrawAlloc(4 * sizeof(zu::CZuSVec2)));
    auto* uv = static_cast<zu::CZuSVec2*>(zu::ZuGxDrawAlloc(4 * sizeof(zu::CZuSVec2)));
    auto* c = static_cast<zu::CZuColour*>(zu::ZuGxDrawAlloc(4 * sizeof(zu::CZuColour)));
    if (!v || !uv || !c || !blendedMaterial(ink, 0xffffffffu)) return;
    // Eighths of a pixel, around the quad.
    auto at = [](float x, float y) { return zu::CZuSVec2{int16_t(std::lround(x * 8)), int16_t(std::lround(y * 8))}; };
    // In eighths, that example has its corners at x 0 and 40 and y -12 and 12. The 16-bit fields
    // hold positions up to about 4095 pixels.
    v[0] = at(s.x0 + nx, s.y0 + ny), v[1] = at(s.x0 - nx, s.y0 - ny);
    v[2] = at(s.x1 - nx, s.y1 - ny), v[3] = at(s.x1 + nx, s.y1 + ny);
    static const zu::CZuSVec2 kUVs[4] = {{0, 0}, {0, 4096}, {4096, 4096}, {4096, 0}};
    for (int i = 0; i < 4; ++i) uv[i] = kUVs[i], c[i] = {255, 255, 255, 255};
    static const uint16_t kTriangles[6] = {0, 1, 2, 0, 2, 3};
    zu::ZuGxSetVertStreamScreenSpace(v, 4, 0);
    zu::ZuGxSetUVStream(uv, 0);
    zu::ZuGxSetColStream(c, 4);
    zu::ZuGxDrawPrims(zu::kZuGxTriangleList, kTriangles, 6);
}

// Pictures of the composition blend by their alpha, with no alpha test: the tribe fills are
// half transparent.
zu::CZuMaterial* blendedMaterial(zu::CZuTexture* t, uint32_t ambient) {
    // The material is made current as well as returned, so the callers just test the result for
    // null and then draw.
    zu::CZuMaterial* m = zu::ZuGxAllocFrameMaterial();
    if (!m) return nullptr;
    m->flags |= zu::kMatUnlit;
    m->ambient = ambient;
    m->textures[0] = t;
    m->SetAlphaBlend(4);
    m->SetAlphaTest(0);
    m->SetCullMode(2);
    zu::ZuGxSetMaterial(m);
    return m;
}

void drawTextureAt(zu::CZuTexture* t, int32_t x, int32_t y) {
    if (!t || !zu::g_zuGx || !blendedMaterial(t, 0xffffffffu)) return;
    zu::ZuGxDrawRect({int16_t(x), int16_t(y)}, {int16_t(t->image.width), int16_t(t->image.height)});
}

}  // namespace

zu::CZuTexture* mapPicture(const char* name) { return groupRes<zu::CZuTexture>(name, "CZuTexture"); }

bool mapShowsClan(int16_t clan) {
    // The index is checked before the lookup. Labels and taps both ask this function, so a clan
    // whose name is not drawn cannot be picked; the player's own clan is handled apart in both
    // places.
    CClan* c = validClan(clan) ? ClanByIndex(clan) : nullptr;
    if (!c || !playerKnows(clan)) return false;
    return c->kind != kFactionClanKind || CClan::IsHerdlessFactionIndex(clan);
}

zu::CZuTexture* MapView::overlayTexture() { return overlaySlot(); }

void MapView::releaseOverlay() {
    // With the slot empty, compositions draw no explored land until one finds the map marked dirty
    // and builds the overlay again.
    delete overlaySlot();
    overlaySlot() = nullptr;
}

// Without a placement the surface is exactly as large as the artwork, with no offset.
MapView::MapView() { build(false, 0, 0, 0, 0); }

MapView::MapView(int32_t mapLeft, int32_t mapTop, int32_t surfaceWidth, int32_t surfaceHeight) {
    build(true, mapLeft, mapTop, surfaceWidth, surfaceHeight);
}

void MapView::build(bool placed, int32_t mapLeft, int32_t mapTop, int32_t surfaceWidth, int32_t surfaceHeight) {
    unexplored_ = groupRes<zu::CZuTexture>("unGameMapE", "CZuTexture");
    clear_ = groupRes<zu::CZuTexture>("Clear64x64", "CZuTexture");
    const int32_t w = unexplored_ ? int32_t(unexplored_->image.width) : 0;
    const int32_t h = unexplored_ ? int32_t(unexplored_->image.height) : 0;
    // The view takes the artwork's size even when the surface is larger; a missing artwork leaves
    // it at 0 by 0.
    SetSize({w, h}, false);
    mapLeft_ = placed ? mapLeft : 0;
    mapTop_ = placed ? mapTop : 0;
    surfaceWidth_ = placed ? surfaceWidth : w;
    surfaceHeight_ = placed ? surfaceHeight : h;
    // The image starts out clear, so until the first composition the artwork from RenderContents
    // is what can be seen.
    SetTexture(clear_);
    baseImage_ = unexplored_ != nullptr;
    // The composed picture fades in through the element's update: without it the picture
    // stays transparent over the bare artwork, no names and no explored land.
    SetUpdatable(true);
    {
        zu::CZuUIElementBucketScope bucket;
        cursor = new zu::CZuUIImage();
    }
    cursor->SetName("ExplorationCursor");
    cursor->SetTexture(groupRes<zu::CZuTexture>("ExplorationCursor", "CZuTexture"));
    cursor->SetSize({kCursorSize, kCursorSize}, false);
    cursor->SetVisible(false);
    AddChild(cursor);
}

MapView::~MapView() {
    // The queued composition points at this view, so it is withdrawn before anything is torn down.
    CRenderToTexture::instance().cancelTarget(dynamic_cast<const void*>(this));
    // The image goes before the surface whose texture it shows.
    SetTexture(nullptr);
    surface_.reset();
    scratch_.clear();
}

void MapView::setImageAlpha(uint8_t alpha) { SetProperty("imageColour", zu::CZuColour{255, 255, 255, alpha}); }

void MapView::setNeedsDisplay() {
    // Several requests before the next composition collapse into one; composeMap clears the flag.
    if (renderPending_) return;
    renderPending_ = true;
    // The outdated picture disappears at once. With fadeActive_ at 0, OnUpdate leaves the alpha
    // alone until composeMap has finished, and baseImage_ keeps the bare artwork on screen.
    setImageAlpha(0);
    fade_ = 0;
    fadeActive_ = 0;
    if (!explored_) explored_ = groupRes<zu::CZuTexture>("GameMapE", "CZuTexture");
    baseImage_ = unexplored_ != nullptr;
    CRenderToTexture::instance().add(new MethodPtrHolder<MapView>(this, &MapView::composeMap), this);
}

void MapView::renderToTexture() {
    // Marking the map dirty makes the composition rebuild the explored overlay too;
    // setNeedsDisplay alone reuses the existing one.
    markMapDirty(1);
    setNeedsDisplay();
}

void MapView::composeMap() {
    // Cleared before anything can fail, so that a composition without a surface does not block
    // later requests.
    renderPending_ = false;
    // The old picture stays until the new one exists: without a surface the view keeps what
    // it showed (at first the clear image over the artwork) and the next request tries again.
    auto next = std::make_unique<zu::CZuGxSurface>();
    if (!zu::g_zuGx || surfaceWidth_ <= 0 || surfaceHeight_ <= 0 ||
        !next->Create(nullptr, surfaceWidth_, surfaceHeight_, kSurfaceFlags)) {
        zu::printf("map: no render surface; the artwork stays\n");
        // setNeedsDisplay made the image transparent, so the previous picture has to be made
        // opaque again here.
        setImageAlpha(255);
        fade_ = 1;
        fadeActive_ = 0;
        return;
    }
    // The last composition's pictures have been drawn by now.
    scratch_.clear();
    next->MakeCurrent();
    // The surface starts fully transparent, so parts outside the artwork stay see-through.
    zu::ZuGxSetColClear(255, 255, 255, 0);
    zu::ZuGxClear(zu::kZuGxClearAll);
    // Fetched before the label steps, since drawLabel does nothing without font_.
    font_ = groupRes<zu::CZuGxFont>(kLabelFont, "CZuGxFont");
    drawTextureAt(unexplored_, mapLeft_, mapTop_);
    drawExploredOverlay();
    if (showRoutes) drawRoutes();
    if (showTribes) drawTribes();
    if (showClans) drawLabels();
    // Pending draws must reach this surface before the default one comes back.
    zu::ZuGxFlush();
    zu::ZuGxSurfaceRestoreDefault();
    // The element switches to the new texture first; the move on the next line then frees the old
    // surface, whose texture is no longer shown.
    SetTexture(next->texture);
    surface_ = std::move(next);
    setImageAlpha(0);
    // This marker makes OnUpdate spend one update without advancing the fade.
    fade_ = kJustComposed;
    fadeActive_ = 1;
}

void MapView::drawExploredOverlay() {
    zu::CZuTexture*& overlay = overlaySlot();
    if (takeMapDirty() && explored_) {
        const int32_t w = int32_t(explored_->image.width), h = int32_t(explored_->image.height);
        if (!explored_->image.texels) {
            zu::printf("map: the explored artwork keeps no pixels\n");
        } else {
            // The mask has the size of the explored artwork, so one index serves both arrays.
            // Where it is non-zero the land is unexplored: the pixel turns transparent and the
            // unexplored artwork painted before shows through.
            std::vector<uint8_t> mask = exploredMask(w, h);
            std::vector<uint32_t> pixels(size_t(w) * size_t(h));
            explored_->CopyTexelsTo(pixels.data(), zu::ABGR_8888);
            for (size_t i = 0; i < pixels.size(); ++i)
                if (mask[i]) pixels[i] = 0;
            // The overlay slot owns its texture, so the old one is deleted before the pointer is
            // replaced.
            delete overlay;
            overlay = textureFromPixels(pixels.data(), w, h);
        }
    }
    drawTextureAt(overlay, mapLeft_, mapTop_);
}

std::vector<MapSegment> mapRoutes() {
    std::vector<MapSegment> out;
    CClan* player = PlayerClan();
    if (!player) return out;
    int16_t px = 0, py = 0;
    player->MapPosition(px, py);
    const bool shifted = varTrue(kVarLabelsShifted);
    for (const auto& [clan, relation] : player->relations) {
        // Only clans with a trade route count, and the faction test is the one mapShowsClan makes.
        if (!relation.tradeRoute || !validClan(clan)) continue;
        CClan* other = ClanByIndex(clan);
        if (other->kind == kFactionClanKind && !CClan::IsHerdlessFactionIndex(clan)) continue;
        int16_t cx = 0, cy = 0;
        zonesCentre(other->zones, cx, cy);
        float sx = cx, sy = cy;
        // With the labels shifted, clan 10 has its end of the route moved 60 pixels left and 50
        // up.
        if (shifted) sx -= 6.0f * float(clan), sy -= 5.0f * float(clan);
        out.push_back({sx, sy, float(px), float(py)});
    }
    return out;
}

void MapView::drawRoutes() {
    // The ink is a 2 x 2 picture of black at alpha 153, or 60 percent; all dashes of the
    // composition share it.
    const uint32_t inkPixels[4] = {rgbWord(kRouteColour, kRouteAlpha), rgbWord(kRouteColour, kRouteAlpha),
                                   rgbWord(kRouteColour, kRouteAlpha), rgbWord(kRouteColour, kRouteAlpha)};
    zu::CZuTexture* ink = keep(textureFromPixels(inkPixels, 2, 2));
    const float l = float(mapLeft_), t = float(mapTop_);
    for (const MapSegment& route : mapRoutes())
        for (const MapSegment& s :
             dashSegments(route.x0 + l, route.y0 + t, route.x1 + l, route.y1 + t, kDashLength, kDashGap))
            drawThickSegment(s, kDashThickness, ink);
}

zu::CZuTexture* MapView::keep(zu::CZuTexture* t) {
    // Textures made for one composition are owned here and live until the next one or the view's
    // end, as draws may still refer to them after the calling function returns. A null is passed
    // through and not stored.
    if (t) scratch_.emplace_back(t);
    return t;
}

void MapView::fillZone(int16_t zone, uint32_t rgb) {
    const CMapZone* z = MapZone(zone);
    // An unknown zone or one with an empty rectangle is skipped; the others are filled with a
    // picture just the size of their rectangle.
    if (!z || z->width <= 0 || z->height <= 0) return;
    const std::vector<uint32_t> pixels = zoneFillPixels(*z, rgb);
    zu::CZuTexture* t = keep(textureFromPixels(pixels.data(), z->width, z->height));
    drawTextureAt(t, mapLeft_ + z->left, mapTop_ + z->top);
}

void MapView::drawZones(const CShortList& zones, uint32_t rgb, std::vector<uint32_t>& pixels) {
    std::vector<ZoneRun> runs;
    for (int16_t zone : zones.Items()) {
        fillZone(zone, rgb);
        const std::vector<ZoneRun>& own = zoneRuns(zone);
        // The runs of the whole area are collected before outlining, so borders between two of its
        // own zones get no line. The fills go straight to the surface, while the outline goes into
        // the caller's buffer, which must have the artwork's size.
        runs.insert(runs.end(), own.begin(), own.end());
    }
    const int32_t w = unexplored_ ? int32_t(unexplored_->image.width) : 0;
    const int32_t h = unexplored_ ? int32_t(unexplored_->image.height) : 0;
    if (w > 0 && h > 0) drawRunOutline(std::move(runs), rgb, pixels.data(), w, h);
}

std::vector<MapTribeArea> mapTribeAreas() {
    std::vector<MapTribeArea> out;
    CClan* player = PlayerClan();
    if (!player) return out;
    // Tribe ids, 0 for the clans of the set in variable 384.
    std::vector<int16_t> entries;
    // A player without a tribe can still have an area of their own: the clans of this set then
    // stand in for the tribe, under id 0.
    const std::vector<int16_t> setClans = clansOf(ScriptVars[kVarTribeSet]);
    if (player->tribe > 0) entries.push_back(player->tribe);
    else if (!setClans.empty()) entries.push_back(0);
    for (const auto& [clan, relation] : player->relations)
        if (relation.contact > 0 && validClan(clan) && ClanByIndex(clan)->tribe > 0)
            entries.push_back(ClanByIndex(clan)->tribe);
    // Several known clans can belong to one tribe; sorting and removing duplicates leaves one
    // entry per tribe, in rising order of id.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    for (size_t k = 0; k < entries.size(); ++k) {
        const int16_t id = entries[k];
        CTribe* tribe = id > 0 ? TribeById(id) : nullptr;
        if (id > 0 && !tribe) continue;
        MapTribeArea area;
        // Colours go by place in the sorted list. With the player in tribe 2 and entries 2, 5 and
        // 9, tribe 2 takes the own colour, 5 takes entry 1 and 9 entry 2, each modulo the number
        // of colours. Meeting a new tribe can therefore change the colours of others.
        area.rgb = id == 0 || id == player->tribe ? MapView::kOwnTribeColour
                                                  : MapView::kTribeColour[k % MapView::kTribeColours];
        size_t members = 0;
        if (!tribe) {
            for (int16_t clan : setClans)
                if (validClan(clan)) area.zones.AppendList(ClanByIndex(clan)->zones);
            members = setClans.size();
        } else {
            for (const TribeMember& m : tribe->members) {
                if (!validClan(m.clan)) continue;
                for (int16_t z : ClanByIndex(m.clan)->zones.Items()) {
                    // Land of a tribe member counts only if its owner is the player or a clan the
                    // player has contact with, so unknown clans do not give away their place.
                    const int16_t owner = zoneOwner(z);
                    if (owner == player->index || playerKnows(owner)) area.zones.Add(z);
                }
            }
            // Counts all members, known or not: a tribe of three with one known clan still shows
            // its name.
            members = tribe->members.size();
        }
        if (area.zones.Empty()) continue;
        if (members > 1) {
            area.label = tribe ? tribe->name : ScriptVars[kVarTribeSetName].Text();
            // Plain ASCII letters become capitals; other bytes stay as they are.
            for (char& ch : area.label)
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        }
        out.push_back(std::move(area));
    }
    return out;
}

void MapView::drawTribes() {
    if (!PlayerClan() || !unexplored_) return;
    const int32_t w = int32_t(unexplored_->image.width), h = int32_t(unexplored_->image.height);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0);
    for (const MapTribeArea& area : mapTribeAreas()) {
        drawZones(area.zones, area.rgb, pixels);
        if (area.label.empty()) continue;
        int16_t cx = 0, cy = 0;
        zonesCentre(area.zones, cx, cy);
        drawLabel(area.label, cx, cy, kTribeLabelColour, false, false);
    }
    // The outlines of all areas share one picture, drawn last, and so lie over the fills and the
    // tribe names.
    drawTextureAt(keep(textureFromPixels(pixels.data(), w, h)), mapLeft_, mapTop_);
}

std::vector<MapClanLabel> mapClanLabels() {
    std::vector<MapClanLabel> out;
    CClan* player = PlayerClan();
    if (!player) return out;
    const bool shifted = varTrue(kVarLabelsShifted);
    int16_t x = 0, y = 0;
    zonesCentre(player->zones, x, y);
    // The player's name comes first in the list, so the other names are painted over it where they
    // overlap.
    out.push_back({player->name, float(x - (shifted ? 100 : 0)), float(y - (shifted ? 100 : 0)),
                   MapView::kPlayerLabelColour, true});
    for (const auto& [clan, relation] : player->relations) {
        if (!mapShowsClan(clan)) continue;
        CClan* other = ClanByIndex(clan);
        zonesCentre(other->zones, x, y);
        float lx = x, ly = y;
        // The shift depends on the index: clan 7 moves 7 right and 35 up, clan 8 moves 48 left and
        // 40 up.
        if (shifted) {
            lx += clan % 2 ? float(clan) : -6.0f * float(clan);
            ly -= 5.0f * float(clan);
        }
        out.push_back({other->name, lx, ly, CClan::RelationClass(relation), false});
    }
    return out;
}

void MapView::drawLabels() {
    for (const MapClanLabel& label : mapClanLabels())
        drawLabel(label.text, label.x, label.y, label.colourIndex, label.highlighted, false);
    drawPlaceLabels();
}

std::vector<MapPlaceLabel> mapPlaceLabels() {
    std::vector<MapPlaceLabel> out;
    for (const WorldMapPlace& place : World().mapPlaces) {
        // Both conditions must hold where they are given: a true variable, and at least one of the
        // listed scenes already played. A place without either is shown as soon as its zone is
        // found.
        if (place.variable > 0 && !ScriptVars[place.variable].IsTrue()) continue;
        if (!place.scenes.empty() && std::none_of(place.scenes.begin(), place.scenes.end(), scenePlayed)) continue;
        const CMapZone* z = MapZone(zonesNamed(place.name, false));
        if (!z) continue;
        const float x = float(z->labelX);
        // A nudged label at 100 goes to 97, as 97.5 is cut to a whole pixel.
        out.push_back({place.alternative.empty() ? place.name : place.alternative,
                       place.nudgeLeft ? std::trunc(x - 2.5f) : x, float(z->labelY)});
    }
    return out;
}

void MapView::drawPlaceLabels() {
    for (const MapPlaceLabel& label : mapPlaceLabels()) drawLabel(label.text, label.x, label.y, 0, false, true);
}

zu::CZuUIRect MapView::layOutLabel(const std::string& text, float x, float y, zu::CZuGxFontPreparedData* laidOut) const {
    // Before the first composition font_ is not set yet, so paintedLabels needs the lookup.
    zu::CZuGxFont* font = font_ ? font_ : groupRes<zu::CZuGxFont>(kLabelFont, "CZuGxFont");
    if (!font || text.empty()) return zu::CZuUIRect(0, 0, 0, 0);
    // The shared font state stays set on return because drawLabel draws with it. Callers free
    // laidOut and reset the state when they are done.
    zu::ZuGxFontResetState();
    zu::ZuGxFontState& st = zu::ZuGxFontGetState();
    st.font = font;
    st.charSpacing = font->charSpacing;
    st.lineSpacing = font->lineSpacing;
    st.x = st.y = 0;
    st.width = st.height = kUnbounded;
    zu::ZuGxFontPrepareText(laidOut, text.c_str(), -1);
    // The point is the middle of the text: at x 200 with no map offset, a text 51 wide starts at
    // 200 - 25 = 175.
    const int32_t left = int32_t(float(mapLeft_) + x) - laidOut->width / 2;
    const int32_t top = int32_t(float(mapTop_) + y) - laidOut->height / 2;
    return zu::CZuUIRect(left, top, int32_t(laidOut->width), int32_t(laidOut->height));
}

std::vector<MapPaintedLabel> MapView::paintedLabels() const {
    std::vector<MapPaintedLabel> out;
    auto add = [&](const std::string& text, float x, float y) {
        zu::CZuGxFontPreparedData laidOut;
        const zu::CZuUIRect box = layOutLabel(text, x, y, &laidOut);
        // Just the box is wanted here, so the prepared text and the font state are given up
        // without drawing.
        laidOut.Free();
        zu::ZuGxFontResetState();
        // The shadow reaches a pixel out on every side.
        if (!box.IsEmpty()) out.push_back({text, zu::CZuUIRect(box.x - 1, box.y - 1, box.w + 2, box.h + 2)});
    };
    if (showTribes)
        for (const MapTribeArea& area : mapTribeAreas()) {
            if (area.label.empty()) continue;
            int16_t cx = 0, cy = 0;
            zonesCentre(area.zones, cx, cy);
            add(area.label, cx, cy);
        }
    if (showClans) {
        for (const MapClanLabel& label : mapClanLabels()) add(label.text, label.x, label.y);
        for (const MapPlaceLabel& label : mapPlaceLabels()) add(label.text, label.x, label.y);
    }
    return out;
}

void MapView::drawLabel(const std::string& text, float x, float y, int colourIndex, bool highlighted, bool plain) {
    if (!font_ || text.empty()) return;
    zu::CZuGxFontPreparedData laidOut;
    const zu::CZuUIRect box = layOutLabel(text, x, y, &laidOut);
    // This is the state layOutLabel has just filled, font included; draw changes its position and
    // colour and nothing else.
    zu::ZuGxFontState& st = zu::ZuGxFontGetState();
    const int32_t left = box.x, top = box.y;
    auto draw = [&](int32_t dx, int32_t dy, const uint8_t rgb[3], uint8_t alpha) {
        st.x = int16_t(left + dx);
        st.y = int16_t(top + dy);
        st.colour = uint32_t(alpha) << 24 | uint32_t(rgb[2]) << 16 | uint32_t(rgb[1]) << 8 | rgb[0];
        zu::ZuGxFontDrawPrepared(&laidOut, 0, -1);
    };
    static constexpr uint8_t kBlack[3] = {0, 0, 0}, kWhite[3] = {255, 255, 255};
    if (plain) {
        draw(0, 0, kBlack, 255);
    } else {
        const uint8_t shadowAlpha = highlighted ? 255 : 128;
        // Eight copies, one pixel off in each direction, form the shadow; the centre is left to
        // the text itself.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) draw(dx, dy, kShadowColour, shadowAlpha);
        // An index outside the table falls back to the player's label colour. A highlighted label
        // is white whatever its index.
        const int index = colourIndex >= 0 && colourIndex < kLabelColours ? colourIndex : kPlayerLabelColour;
        draw(0, 0, highlighted ? kWhite : kLabelColour[index], 255);
    }
    // Drawn before the prepared text goes.
    zu::ZuGxFlush();
    laidOut.Free();
    zu::ZuGxFontResetState();
}

void MapView::OnUpdate(int32_t delta) {
    if (fadeActive_ == 0) return;
    // The first update after a composition just resets the marker, so its delta does not count
    // towards the fade.
    if (fade_ == kJustComposed) {
        fade_ = 0;
        return;
    }
    // A delta of half kFadeUnits adds 0.5, for an alpha of 127. The sum is held at 1 below so that
    // the product still fits the byte.
    fade_ += float(delta) / kFadeUnits;
    if (fade_ >= 1) {
        fade_ = 1;
        fadeActive_ = 0;
        // Once opaque, the composed picture contains the artwork itself, and the separate copy
        // beneath it is no longer drawn.
        baseImage_ = false;
    }
    setImageAlpha(uint8_t(fade_ * 255));
}

void MapView::RenderContents(zu::ZuUIRenderContext* context) {
    // Added before the element's own image, so that the artwork lies underneath while that image
    // fades in.
    if (baseImage_ && unexplored_ && context) {
        const zu::CZuUIRect r(mapLeft_, mapTop_, int32_t(unexplored_->image.width), int32_t(unexplored_->image.height));
        context->AddImage(nullptr, unexplored_, r, {0, 0}, {4096, 4096}, {255, 255, 255, 255}, true);
    }
    CZuUIImage::RenderContents(context);
}

void MapView::setExploring(bool on) {
    exploring = on;
    if (cursor) cursor->SetVisible(on);
}

void MapView::placeCursorAt(int32_t x, int32_t y) {
    // The position is the cursor's top-left corner, so half its size is taken off to centre it on
    // the point.
    if (cursor) cursor->SetPos({x - kCursorSize / 2, y - kCursorSize / 2}, true);
}

void MapView::tapAt(int32_t x, int32_t y) {
    // While exploring, a tap moves the target and never picks a clan; the zone lookup feeds the
    // trace alone.
    if (exploring) {
        if (controller) controller->moveExplorationTarget(x, y);
        placeCursorAt(x, y);
        const int16_t zone = zoneAt(x, y);
        if (const CMapZone* z = MapZone(zone)) zu::trace("zone %d %s\n", int(zone), z->name.c_str());
        else zu::trace("not in a zone\n");
        return;
    }
    // Sent for each tap outside exploring, whether or not a name is hit.
    postHideDescriptions();
    const int16_t clan = clanLabelAt(x, y);
    if (clan >= 1 && controller) controller->clanPicked(clan);
}

int16_t MapView::clanLabelAt(int32_t x, int32_t y) const {
    CClan* player = PlayerClan();
    if (!player) return -1;
    auto hit = [&](const CClan& clan) {
        int16_t cx = 0, cy = 0;
        zonesCentre(clan.zones, cx, cy);
        zu::CZuGxFont* font = font_ ? font_ : groupRes<zu::CZuGxFont>(kLabelFont, "CZuGxFont");
        const float half = font ? float(measureText(clan.name.c_str(), font, kUnbounded, kUnbounded, 0, 0).x) / 2 : 0;
        // The target is as wide as the name and reaches 5 pixels up and down: a name 60 wide
        // centred at (100, 80) takes x 70 to 130 and y 75 to 85.
        return float(cx) - half <= float(x) && float(x) <= float(cx) + half && cy - 5 <= y && y <= cy + 5;
    };
    // Goes backwards through the order of painting, so where names overlap the one on top wins;
    // the player's, painted first, is tried last.
    for (auto it = player->relations.rbegin(); it != player->relations.rend(); ++it)
        if (mapShowsClan(it->first) && hit(*ClanByIndex(it->first))) return it->first;
    return hit(*player) ? player->index : int16_t(-1);
}

}  // namespace wymr
