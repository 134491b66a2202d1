// The map screens' group and world for their tests: the map artwork, cursor and label font in
// the screens' group, and three clans on a drawn map (the player's, a known neighbour and a
// known trade partner, the two others in one tribe) with an unowned special place.
#pragma once

#include <string>

#include "engine/gx/font/gx_font.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/text/measure_text.h"
#include "tests/support/screen_kit.h"

namespace zu::test {

inline constexpr int32_t kArtWidth = 160, kArtHeight = 120;

// The artwork in two greens, the explored one keeping its pixels for the fog.
inline std::string MapTextures() {
    return "texture unGameMapE format ABGR_8888 width 160 height 120 fill 0xff3c7850\n"
           "texture GameMapE format ABGR_8888 width 160 height 120 fill 0xff64b478 flags 0x8304\n"
           "texture ExplorationCursor format ABGR_8888 width 31 height 31 fill 0xff0000ff\n";
}
inline std::string MapFonts() { return "font Trebuchet17b DejaVuSans-Bold.ttf points 7\n"; }

// Zones 0..2 are clans 1..3's homes; zone 3 is the special place "Frost Fells". Clan 2 is an
// ally, clan 3 a trade partner; both are known.
inline void BuildThreeClanWorld(ScreenGame& game) {
    game.World(3);
    mapbuild::Map m;
    auto zone = [&](const char* name, int l, int t, int w, int h) {
        m.zones.push_back(mapbuild::BoxZone(name, l, t, w, h));
        m.zones.back().labelX = l + w / 2;
        m.zones.back().labelY = t + h / 2;
    };
    zone("Stonehollow", 10, 10, 40, 30);
    zone("Haldrun Mead", 60, 10, 40, 30);
    zone("Birchwick", 10, 60, 90, 40);
    zone("Frost Fells", 110, 60, 40, 40);
    game.Map(m, {1, 2, 3, 0});
    wymr::CClan* player = wymr::ClanByIndex(1);
    player->Relation(2).contact = 1;
    player->Relation(3).contact = 1;
    player->Relation(3).tradeRoute = true;
    player->Relation(2).alliance = 1;
}

class MapScreenKit : public ScreenKit {
protected:
    void TearDown() override {
        view_->DestroyElements();
        wymr::MapView::releaseOverlay();
        wymr::ClearTribes();
        ScreenKit::TearDown();
    }
    CZuResGroup* LoadMapGroup(const std::string& layouts = "") {
        return LoadScreenGroup("element MapKitNothing size 1 1\n" + layouts, MapTextures(), MapFonts());
    }
    void BuildThreeClanWorld() { zu::test::BuildThreeClanWorld(game); }
    static void RunRenderRequests() {
        for (int i = 0; i < 16 && wymr::CRenderToTexture::instance().hasPending(); ++i)
            wymr::CRenderToTexture::instance().Render();
    }
    int32_t NameWidth(const std::string& name) {
        auto* font = static_cast<CZuGxFont*>(group_->GetResNamed("Trebuchet17b", "CZuGxFont", 0));
        return wymr::measureText(name.c_str(), font, 0x7FFF, 0x7FFF, 0, 0).x;
    }
};

}  // namespace zu::test
