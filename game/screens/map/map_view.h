// The region map as one image: the artwork, the explored areas, trade routes, tribe areas and
// the clan and place labels composed off screen into a render surface at the start of a frame,
// shown with a fade-in over the plain artwork. It carries the exploration cursor and turns taps
// into clan picks or cursor moves for the screen that owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/short_list.h"
#include "game/screens/map/map_pixels.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuGxFont;
class CZuGxFontPreparedData;
class CZuGxSurface;
class CZuTexture;
}  // namespace zu

namespace wymr {

// A label as the composition paints it: its text and its box (the shadow's pixel included)
// in the view's pixels.
struct MapPaintedLabel {
    std::string text;
    zu::CZuUIRect box;
};

// What the map view tells the screen that owns it.
class MapViewController {
public:
    virtual ~MapViewController() = default;
    // A tap in exploration mode, in map pixels.
    virtual void moveExplorationTarget(int32_t x, int32_t y) = 0;
    virtual void clanPicked(int16_t clan) = 0;
};

class MapView : public zu::CZuUIImage, public CRenderToTextureInterface, public CTextureMngr {
public:
    static constexpr int32_t kCursorSize = 31;
    // The fade-in takes this many update units; fade 10 marks a composition just finished.
    static constexpr float kFadeUnits = 10000.0f;
    static constexpr float kJustComposed = 10.0f;
    static constexpr int kTribeColours = 6;
    static constexpr uint32_t kTribeColour[kTribeColours] = {0xFFFFE6, 0xCCFFFF, 0xFFCCFF, 0xFFCCCC, 0xCCFFCC, 0xBBBBBB};
    static constexpr uint32_t kOwnTribeColour = 0xFFFFFF;
    static constexpr int kLabelColours = 6;
    static constexpr int kPlayerLabelColour = 2, kTribeLabelColour = 5;
    static constexpr uint8_t kLabelColour[kLabelColours][3] = {{255, 0, 0},   {255, 0, 143}, {127, 0, 127},
                                                               {143, 0, 255}, {15, 31, 255}, {0, 0, 0}};
    static constexpr uint8_t kShadowColour[3] = {222, 206, 164};
    static constexpr const char* kLabelFont = "Trebuchet17b";

    MapView();
    MapView(int32_t mapLeft, int32_t mapTop, int32_t surfaceWidth, int32_t surfaceHeight);
    ~MapView() override;
    const char* GetClassName() const override { return "MapView"; }

    void setNeedsDisplay();
    void renderToTexture() override;
    const char* resumeTraceName() const override { return "MapView"; }
    void OnUpdate(int32_t delta) override;
    void RenderContents(zu::ZuUIRenderContext* context) override;
    void setExploring(bool on);
    void tapAt(int32_t x, int32_t y);
    int16_t clanLabelAt(int32_t x, int32_t y) const;
    // Centres the cursor on a map point.
    void placeCursorAt(int32_t x, int32_t y);

    // The composition, as the render-to-texture queue runs it.
    void composeMap();

    MapViewController* controller = nullptr;
    bool showRoutes = false;
    bool showTribes = false;
    bool showClans = true;
    bool exploring = false;
    zu::CZuUIImage* cursor = nullptr;

    bool renderPending() const { return renderPending_; }
    float fade() const { return fade_; }
    bool fadeActive() const { return fadeActive_ != 0; }
    bool hasBaseImage() const { return baseImage_; }
    zu::CZuGxSurface* surface() const { return surface_.get(); }
    zu::CZuTexture* unexploredTexture() const { return unexplored_; }
    int32_t mapLeft() const { return mapLeft_; }
    int32_t mapTop() const { return mapTop_; }
    int32_t surfaceWidth() const { return surfaceWidth_; }
    int32_t surfaceHeight() const { return surfaceHeight_; }
    // The labels the next composition paints: the tribes' while the tribes are shown, the
    // clans' and the special places' while the clans are.
    std::vector<MapPaintedLabel> paintedLabels() const;

    // The overlay of the explored areas, shared by every map view of the process.
    static zu::CZuTexture* overlayTexture();
    static void releaseOverlay();

private:
    void build(bool placed, int32_t mapLeft, int32_t mapTop, int32_t surfaceWidth, int32_t surfaceHeight);
    void setImageAlpha(uint8_t alpha);
    void drawExploredOverlay();
    void drawRoutes();
    void drawTribes();
    void drawZones(const CShortList& zones, uint32_t rgb, std::vector<uint32_t>& pixels);
    void fillZone(int16_t zone, uint32_t rgb);
    void drawLabels();
    void drawLabel(const std::string& text, float x, float y, int colourIndex, bool highlighted, bool plain);
    void drawPlaceLabels();
    // Lays the label out in the label font centred on (x, y) of the artwork: its box in the
    // view's pixels; laidOut keeps the glyphs for drawing (the caller frees it).
    zu::CZuUIRect layOutLabel(const std::string& text, float x, float y, zu::CZuGxFontPreparedData* laidOut) const;
    // The composition's own pictures live until the next one: the frame draws them later.
    zu::CZuTexture* keep(zu::CZuTexture* t);

    std::unique_ptr<zu::CZuGxSurface> surface_;
    std::vector<std::unique_ptr<zu::CZuTexture>> scratch_;
    zu::CZuTexture* unexplored_ = nullptr;
    zu::CZuTexture* explored_ = nullptr;
    zu::CZuTexture* clear_ = nullptr;
    zu::CZuGxFont* font_ = nullptr;
    bool baseImage_ = false;
    bool renderPending_ = false;
    float fade_ = 0.0f;
    float fadeActive_ = 0.0f;
    int32_t mapLeft_ = 0, mapTop_ = 0;
    int32_t surfaceWidth_ = 0, surfaceHeight_ = 0;
};

// A picture of the map screens by name: from the screens' group, else from any loaded group.
zu::CZuTexture* mapPicture(const char* name);

// The trade routes, each from the partner's zones' centre to the player's map position.
std::vector<MapSegment> mapRoutes();

// A clan's label: the player's first (highlighted), then the clans the map shows.
struct MapClanLabel {
    std::string text;
    float x, y;
    int colourIndex;
    bool highlighted;
};
std::vector<MapClanLabel> mapClanLabels();

// A tribe's area as the map draws it: its zones, colour and label (none for one member clan).
struct MapTribeArea {
    CShortList zones;
    uint32_t rgb = 0;
    std::string label;
};
// The player's tribe (or the clan set of variable 384 in its place) and the tribes of the
// clans the player knows, by tribe number; zones of clans the player does not know are left out.
std::vector<MapTribeArea> mapTribeAreas();

// A special place's label at a zone's label point.
struct MapPlaceLabel {
    std::string text;
    float x, y;
};
// The world's special places that are shown now and lie on the map.
std::vector<MapPlaceLabel> mapPlaceLabels();

// Whether the map shows a clan of the player's relation map: known, a valid index, and no
// special faction but the two wandering clans.
bool mapShowsClan(int16_t clan);

}  // namespace wymr
