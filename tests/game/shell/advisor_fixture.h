// A player clan whose ring of seven holds six persons: the chief at position 1, an away
// person at position 5 and an empty seat at position 6; and the pictures the advisor faces
// take, made in the test at known sizes under the paths the widgets load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/texture_cache.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {

template <typename Base>
class AdvisorRingOver : public Base {
protected:
    static constexpr int kAwayPosition = 5, kEmptyPosition = 6;
    static constexpr int16_t kRing[7] = {1, 2, 3, 4, 5, 0, 6};

    void SetUp() override {
        Base::SetUp();
        wymr::ScriptResetAllVars();
        wymr::ResetClans();
        clan_ = new wymr::CPlayerClan(false);
        const char* names[6] = {"Harald", "Ingrid", "Orm", "Sigrid", "Ulf", "Vigdis"};
        const double skills[7] = {2, 2, 2, 2, 2, 2, 2};
        for (const char* name : names)
            clan_->persons.emplace_back(int16_t(1), name, 'm', int16_t(30), "noble2", int16_t(7), 0u, 0u, skills);
        for (int k = 0; k < 7; ++k) clan_->ring[k] = kRing[k];
        clan_->persons[4].absentSeasons = 2;
        // Sizes that tell the pictures apart.
        Picture("WyMr/textures/Faces/noble2m.png", 77, 101);
        Picture("WyMr/textures/Common/ChiefTorc.png", 20, 18);
        Picture("WyMr/textures/Common/KingRune.png", 22, 22);
        Picture("WyMr/textures/Common/OressaA.png", 24, 16);
        Picture("WyMr/textures/Common/noneA.png", 14, 15);
    }
    void TearDown() override {
        wymr::ResetClans();
        wymr::ScriptResetAllVars();
        // Engine heaps end with the base fixture.
        for (CZuTexture* t : pictures_) wymr::CTextureCache::instance().release(t);
        pictures_.clear();
        Base::TearDown();
    }
    // A picture the cache holds for the test's length (one use of its own).
    CZuTexture* Picture(const std::string& path, int w, int h) {
        auto* t = new CZuTexture();
        t->image.width = uint16_t(w);
        t->image.height = uint16_t(h);
        t->flags |= kTexUploaded;
        t->useCount = 1;
        wymr::CTextureCache::instance().insert(path, t);
        pictures_.push_back(t);
        return t;
    }
    wymr::CPerson& PersonAt(int position) { return *clan_->Person(kRing[position - 1]); }

    wymr::CPlayerClan* clan_ = nullptr;
    std::vector<CZuTexture*> pictures_;
};

}  // namespace zu::test
