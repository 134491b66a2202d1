// The advisor ring of advisor_ring.h in a fixture, and the pictures the advisor faces take,
// made in the test at known sizes under the paths the widgets load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "game/shell/frame/texture_cache.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/shell/advisor_ring.h"

namespace zu::test {

template <typename Base>
class AdvisorRingOver : public Base {
protected:
    static constexpr const int16_t (&kRing)[7] = kAdvisorRing;

    void SetUp() override {
        Base::SetUp();
        clan_ = MakeAdvisorRing();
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
