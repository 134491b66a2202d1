// The sample data set as the game reads it: its texts and property lists through the game's
// own readers, its groups through the resource manager, with the keys, entries and
// resources that the screens ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/style/style.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_checkbox.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_slider.h"
#include "game/clan/people/person.h"
#include "game/clan/world/world_content.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/kit/other_side_controller.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/base_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/localize.h"
#include "game/shell/text/plist.h"
#include "game/shell/widgets/deity_list.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/segment_holder.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/screens/layout_classes.h"

using namespace wymr;

namespace zu::test {
namespace {

namespace fs = std::filesystem;

// Over Base, the built data folder as the game's rom:// folder (the module's link left out),
// with the game's layout classes registered.
// The heap settings of the sample data's k7q.ekv, after the base's: the groups load in the
// memory that ./play gives them.
inline std::string SampleMemorySettings() {
    std::ifstream in(fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "k7q.ekv");
    std::string settings = "[K7Q]\n";
    for (std::string line; std::getline(in, line);)
        if (line.rfind("MemSize", 0) == 0) settings += line + "\n";
    return settings;
}

template <typename Base>
class SampleDataOver : public Base {
protected:
    using Base::base_;
    std::string Settings() const override { return Base::Settings() + SampleMemorySettings(); }
    void SetUp() override {
        Base::SetUp();
        classes_.emplace();
        const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
        if (!fs::exists(data / "WyMR.group.bin")) GTEST_SKIP() << "no game groups in this build (DejaVu missing)";
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            const fs::path rel = fs::relative(entry.path(), data);
            if (entry.is_regular_file() && !entry.is_symlink()) {
                fs::create_directories((base_ / "rom" / rel).parent_path());
                fs::copy_file(entry.path(), base_ / "rom" / rel, fs::copy_options::overwrite_existing);
            }
        }
    }
    void TearDown() override {
        classes_.reset();
        Base::TearDown();
    }
    std::optional<wymr::test::LayoutClasses> classes_;
};
using SampleData = SampleDataOver<UITest>;

TEST_F(SampleData, TextsHoldEveryKeyTheScreensShow) {
    LocalizedTexts texts(kLocalizedTextFileName);
    ASSERT_TRUE(texts.loaded());
    for (const char* key : {"Credits", "ShortGame", "LongGame", "HintButton", "BuildPossible", "BuildImpossible",
                            "CantAfford", "CantWorship", "CantRitual", "WyMRLossTweet", "TenYearLossTweet", "TribalMood"}) {
        const char* text = texts.lookup(key);
        ASSERT_NE(text, nullptr) << key;
        EXPECT_STRNE(text, "") << key;
    }
}

TEST_F(SampleData, IntroHasFifteenPagesWithPictureTextAndAnswers) {
    PlistDocument doc("WyMr/Intro.plist");
    const CArray* pages = asArray(asDict(doc.root()) ? asDict(doc.root())->get("pages") : nullptr);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 15);
    for (int32_t n = 0; n < pages->count(); ++n) {
        const CDict* page = asDict(pages->at(n));
        ASSERT_NE(page, nullptr) << n;
        EXPECT_NE(asString(page->get("image")), nullptr) << n;
        EXPECT_NE(asString(page->get("text")), nullptr) << n;
        const CArray* responses = asArray(page->get("responses"));
        ASSERT_NE(responses, nullptr) << n;
        EXPECT_GT(responses->count(), 0) << n;
        for (int32_t r = 0; r < responses->count(); ++r) EXPECT_NE(asString(responses->at(r)), nullptr) << n << " " << r;
    }
}

TEST_F(SampleData, TutorialsHaveSeventyTwoSteps) {
    for (const char* file : {"WyMr/tutorial.plist", "WyMr/tutorial_ipad.plist"}) {
        PlistDocument doc(file);
        const CArray* steps = asArray(doc.root());
        ASSERT_NE(steps, nullptr) << file;
        ASSERT_EQ(steps->count(), 72) << file;
        for (int32_t n = 0; n < steps->count(); ++n) {
            const CDict* step = asDict(steps->at(n));
            ASSERT_NE(step, nullptr) << file << " " << n;
            const CString* text = asString(step->get("text"));
            ASSERT_NE(text, nullptr) << file << " " << n;
            EXPECT_FALSE(text->text().empty()) << file << " " << n;
            if (step->contains("corner")) {
                EXPECT_NE(asString(step->get("corner")), nullptr) << file << " " << n;
            }
        }
    }
}

TEST_F(SampleData, TutorialListsHoldATextForEveryStep) {
    for (const char* name : {"WyMr/tutorial.plist", "WyMr/tutorial_ipad.plist"}) {
        std::set<std::string> texts;
        PlistDocument doc(name);
        const CArray* steps = asArray(doc.root());
        ASSERT_NE(steps, nullptr) << name;
        for (int32_t n = 0; n <= 69; ++n) {
            const CDict* step = asDict(steps->at(n));
            ASSERT_NE(step, nullptr) << name << " " << n;
            const CString* text = asString(step->get("text"));
            ASSERT_NE(text, nullptr) << name << " " << n;
            EXPECT_FALSE(text->text().empty()) << name << " " << n;
            // Each step teaches something of its own.
            EXPECT_TRUE(texts.insert(text->text()).second) << name << " " << n << " repeats " << text->text();
        }
    }
}

TEST_F(SampleData, GroupsHoldTheKeyboardStylesheetFontsAndPlainTextures) {
    CZuResGroup* res = ZuResManager()->LoadGroup("WyMR_res.group", false);
    ASSERT_NE(res, nullptr) << ZuResLastLoadError();
    EXPECT_NE(res->GetResNamed("soft_keyboard", "CZuUIElement", 0), nullptr);
    for (const char* name : {"WyMR.group", "WyMR1024.group"}) {
        CZuResGroup* g = ZuResManager()->LoadGroup(name, false);
        ASSERT_NE(g, nullptr) << name << ": " << ZuResLastLoadError();
        EXPECT_NE(g->GetResNamed("zuui", "CZuUIStylesheet", 0), nullptr) << name;
        for (const char* texture : {"White64x64", "Clear64x64", "g_left_top", "g_top", "g_right_top", "g_right",
                                    "g_right_bottom", "g_bottom", "g_left_bottom", "g_left", "g_center"})
            EXPECT_NE(g->GetResNamed(texture, "CZuTexture", 0), nullptr) << name << " " << texture;
        for (const char* font : {"Trebuchet17", "Trebuchet19", "Trebuchet27", "Lorenzo19pt", "Lorenzo22", "DutchMediaeval21",
                                 "DutchMediaevalBookBold18", "DutchMediaevalBookBold20", "DutchMediaevalBook24"})
            EXPECT_NE(g->GetResNamed(font, "CZuGxFont", 0), nullptr) << name << " " << font;
        // The map's artwork through the shared child group: both pictures of the map
        // writer's size, the explored one with its texels for the overlay.
        auto* unexplored = static_cast<CZuTexture*>(g->GetResNamed("unGameMapE", "CZuTexture", 0));
        auto* explored = static_cast<CZuTexture*>(g->GetResNamed("GameMapE", "CZuTexture", 0));
        ASSERT_NE(unexplored, nullptr) << name;
        ASSERT_NE(explored, nullptr) << name;
        EXPECT_EQ(unexplored->image.width, 810u) << name;
        EXPECT_EQ(unexplored->image.height, 834u) << name;
        EXPECT_EQ(explored->image.width, unexplored->image.width) << name;
        EXPECT_EQ(explored->image.height, unexplored->image.height) << name;
        EXPECT_NE(explored->image.texels, nullptr) << name;
    }
    EXPECT_NE(ZuResManager()->GetGroupNamed("WyMRMap"), nullptr);
    // A desktop at 96 dpi never takes the small screen class.
    EXPECT_FALSE(fs::exists(base_ / "rom" / "WyMR480.group.bin"));
}

// Smooth fonts come with an alpha test that drops text dimmed under its reference (a disabled
// row's caption): the game takes it off in both screen groups.
TEST_F(SampleData, TheGameTakesTheAlphaTestOffBothGroupsFonts) {
    for (const char* name : {"WyMR.group", "WyMR1024.group"}) {
        CZuResGroup* g = ZuResManager()->LoadGroup(name, false);
        ASSERT_NE(g, nullptr) << name << ": " << ZuResLastLoadError();
        auto* font = static_cast<CZuGxFont*>(g->GetResNamed("Trebuchet19", "CZuGxFont", 0));
        ASSERT_NE(font, nullptr) << name;
        ASSERT_NE(font->GetMaterial(0), nullptr) << name;
        EXPECT_NE(font->GetMaterial(0)->GetAlphaTest(), 0u) << name << ": nothing to take off";
    }
    wymr::adjustFontMaterials();
    for (const char* name : {"WyMR", "WyMR1024"}) {
        CZuResList* list = ZuResManager()->GetGroupNamed(name)->GetListNamed("CZuGxFont");
        ASSERT_NE(list, nullptr) << name;
        for (uint32_t i = 0; i < list->resources.Size(); ++i) {
            auto* font = static_cast<CZuGxFont*>(
                ZuResManager()->GetResHashed(list->Res(i)->NameHash(), "CZuGxFont", 0));
            ASSERT_NE(font, nullptr) << name << " " << i;
            for (int32_t m = 0; m < font->GetNumMaterials(); ++m)
                EXPECT_EQ(font->GetMaterial(m)->GetAlphaTest(), 0u) << name << " " << i << " page " << m;
        }
    }
}

// The layouts of both groups are designed in the pixels the font names give (the root's scale
// maps text and layout together onto the screen): a font's line is about as high as its name
// says, in the large group as in the normal one.
TEST_F(SampleData, FontsAreAsHighAsTheirNamesInBothGroups) {
    for (const char* name : {"WyMR.group", "WyMR1024.group"}) {
        CZuResGroup* g = ZuResManager()->LoadGroup(name, false);
        ASSERT_NE(g, nullptr) << name << ": " << ZuResLastLoadError();
        for (const char* font : {"Trebuchet17", "Trebuchet19", "Trebuchet27", "Lorenzo17", "Lorenzo19pt", "Lorenzo22",
                                 "DutchMediaeval21", "DutchMediaevalBookBold18", "DutchMediaevalBookBold20",
                                 "DutchMediaevalBook24"}) {
            auto* f = static_cast<CZuGxFont*>(g->GetResNamed(font, "CZuGxFont", 0));
            ASSERT_NE(f, nullptr) << name << " " << font;
            const std::string digits = std::string(font).substr(std::string(font).find_first_of("0123456789"));
            const int named = std::stoi(digits);
            EXPECT_GE(f->lineHeight, named) << name << " " << font;
            EXPECT_LE(f->lineHeight, named * 4 / 3) << name << " " << font;
        }
    }
}

// What a template shows is drawn: every static caption has a font, its element's own or its
// style's (the stylesheet's entries named after classes reach no element), and every check
// box its box and tick.
TEST_F(SampleData, EveryTemplateCaptionHasAFontAndEveryCheckBoxItsLooks) {
    ASSERT_NE(ZuResManager()->LoadGroup("WyMR_res.group", false), nullptr) << ZuResLastLoadError();
    for (const char* name : {"WyMR.group", "WyMR1024.group"}) {
        CZuResGroup* g = ZuResManager()->LoadGroup(name, false);
        ASSERT_NE(g, nullptr) << name << ": " << ZuResLastLoadError();
        std::vector<CZuUIElement*> todo;
        for (uint32_t l = 0; l < g->lists.Size(); ++l)
            for (uint32_t i = 0; i < g->lists[l].resources.Size(); ++i)
                if (auto* e = dynamic_cast<CZuUIElement*>(g->lists[l].Res(i))) todo.push_back(e);
        int captions = 0, boxes = 0;
        while (!todo.empty()) {
            CZuUIElement* e = todo.back();
            todo.pop_back();
            for (uint32_t i = 0; i < e->GetNumChildren(); ++i) todo.push_back(e->GetChild(i));
            const bool box = dynamic_cast<CZuUICheckbox*>(e) != nullptr;
            if (!box && !dynamic_cast<CZuUILabel*>(e) && !dynamic_cast<CZuUIButton*>(e)) continue;
            CZuPropertySet& set = e->Properties();
            if (box) {
                ++boxes;
                CZuUIStyle face, tick;
                EXPECT_TRUE(set.GetProperty("boxStyle", &face, true, true) && face.IsSet()) << name;
                EXPECT_TRUE(set.GetProperty("crossStyle", &tick, true, true) && tick.IsSet()) << name;
            }
            CZuPropertyString caption;
            if (!set.GetPropertyString("caption", &caption, true, false) || !*caption.Text()) continue;
            ++captions;
            CZuPropertyPtr<CZuGxFont> font;
            EXPECT_TRUE(set.GetProperty("font", &font, true, true) && font.object)
                << name << ": \"" << caption.Text() << "\"";
        }
        EXPECT_GT(captions, 100) << name;
        EXPECT_GT(boxes, 20) << name;
    }
}

TEST_F(SampleData, TheWidgetsFindTheirPiecesTemplatesAndPictures) {
    CZuResGroup* res = ZuResManager()->LoadGroup("WyMR_res.group", false);
    ASSERT_NE(res, nullptr) << ZuResLastLoadError();
    for (int i = 0; i < DescriptionBox::kPieceCount; ++i) {
        const auto piece = DescriptionBox::Piece(i);
        for (int style : {DescriptionBox::kLightStyle, 80}) {
            const std::string name = DescriptionBox::pieceName(style, piece);
            EXPECT_NE(res->GetResNamed(name.c_str(), "CZuTexture", 0), nullptr) << name;
        }
        // The tutorial's frame has no tail.
        const std::string tutorial = "g_" + DescriptionBox::pieceName(80, piece).substr(2);
        EXPECT_EQ(res->GetResNamed(tutorial.c_str(), "CZuTexture", 0) != nullptr, piece != DescriptionBox::kAnchor)
            << tutorial;
    }
    for (const char* texture :
         {"Checkbox", "CheckboxSelected", "CheckboxSacrifice", "Radio-Off", "Radio-On", "Clear64x64", "Btn_37x105"})
        EXPECT_NE(res->GetResNamed(texture, "CZuTexture", 0), nullptr) << texture;
    for (const char* name : {"WyMR.group", "WyMR1024.group"}) {
        CZuResGroup* g = ZuResManager()->LoadGroup(name, false);
        ASSERT_NE(g, nullptr) << name << ": " << ZuResLastLoadError();
        for (const char* layout : {"ExpSpeedSeg", "MenuHolder", "SacredGridLabels", "CCBottomView", "CCBlessing",
                                   "RingSlider", "ClanController", "FoodController", "SagaView", "SagaController",
                                   "SeceneController", "SceneInfo", "MagicController", "BuildController",
                                   "FarmerController", "FeastController", "GiftsController", "HunterController"})
            EXPECT_NE(g->GetResNamed(layout, "CZuUIElement", 0), nullptr) << name << " " << layout;
    }
    SegmentHolder holder;
    EXPECT_NE(holder.background, nullptr);
    for (CZuUIElement* segment : {holder.left, holder.middle, holder.right}) {
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->GetColour().a, segment == holder.left ? 255 : 0);
    }
    CTextureMngr textures;
    const struct {
        const char* path;
        uint32_t width, height;
    } pictures[] = {{BaseController::kLargeProceedTexture, 122, 45}, {BaseController::kSmallProceedTexture, 105, 37},
                    {"WyMr/textures/M/SeaSeason.png", 64, 64},      {"WyMr/textures/M/FireSeason.png", 64, 64},
                    {"WyMr/textures/M/EarthSeason.png", 64, 64},    {"WyMr/textures/M/DarknessSeason.png", 64, 64},
                    {"WyMr/textures/M/StormSeason.png", 64, 64},    {"WyMr/textures/M/DialogBackground1.png", 320, 200},
                    {"WyMr/textures/M/DialogBackground1_ipad.png", 256, 192},
                    {"WyMr/textures/Common/DialogBackground.png", 32, 32},
                    {"WyMr/textures/M/MagicResults~ipad.png", 128, 64},
                    {"WyMr/textures/M/SacrificeResults.png", 64, 32}};
    for (const auto& p : pictures) {
        EXPECT_TRUE(dataFileExists(p.path)) << p.path;
        CZuTexture* t = textures.loadTexture(p.path, false, false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->image.width, p.width) << p.path;
        EXPECT_EQ(t->image.height, p.height) << p.path;
    }
}

TEST_F(SampleData, TheListsFindTheirHighlightRunesAndHolyPlaceIcons) {
    std::vector<std::string> paths = {"WyMr/textures/white_row.png", DeityListItm::kSacrificePath};
    for (const char* icon : {"ShrineIcon", "TempleIcon", "GreatTempleIcon"})
        paths.push_back(formatString(DeityListItm::kHolyPlacePath, icon));
    // A rune for every deity of the world.
    const std::string world = clan_test::SampleWorldText();
    const size_t from = world.find("[deity_names]\n");
    ASSERT_NE(from, std::string::npos);
    std::istringstream names(world.substr(from + 14));
    int deities = 0;
    for (std::string name; std::getline(names, name) && !name.empty(); ++deities)
        paths.push_back(formatString(DeityListItm::kRunePath, name.c_str()));
    EXPECT_EQ(deities, 20);
    CTextureMngr textures;
    for (const std::string& path : paths) {
        EXPECT_TRUE(dataFileExists(path.c_str())) << path;
        CZuTexture* t = textures.loadTexture(path.c_str(), false, false);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(t->image.width, 0u) << path;
    }
}

// The pictures that a played year's screens ask for on a desktop (its large layouts): the menu,
// the intro, the clan and management screens and their dialogs, the Holdmark and Sacred Time,
// the story, scene, news and battle screens. Each loads from the data folder; a size is given
// where the screen lays it out by the picture's own size.
TEST_F(SampleData, ThePlayedYearsScreensFindTheirPictures) {
    const struct {
        std::string path;
        uint32_t width = 0, height = 0;
    } table[] = {
        {"WyMr/textures/Menu/MenuBackground1336_640.jpg"},
        {"WyMr/MenuBackground1336_640.jpg"},  // the root's while it waits for the data pack
        {"WyMR/textures/Menu/Logo@2x.png"},
        {"WyMr/textures/Menu/Home_Btn@2x.png"},
        {"WyMr/textures/plashki/tutorial_background.jpg"},
        {BaseController::kLargeProceedTexture, 122, 45},
        {"WyMr/textures/white_row.png"},
        {"WyMr/textures/bar.png", 199, 2},
        {"WyMr/textures/M/SeaSeason.png"},
        {"WyMr/textures/M/DarknessSeason.png"},
        {dialogBackgroundPath(0, kDeviceLarge)},
        {dialogBackgroundPath(1, kDeviceLarge)},
        {dialogBackgroundPath(2, kDeviceLarge)},
        {dialogBackgroundPath(0, kDeviceNormal)},
        {"WyMr/textures/M/LoreBackground.png"},
        {"WyMr/textures/M/PlainBackground-big.png"},
        {"WyMr/textures/M/PlainBackground-big_ipad.jpg"},
        {"WyMr/textures/Holdmark/clanType_War.png", 300, 260},
        {"WyMr/textures/Holdmark/clanType_Peace.png", 300, 260},
        {"WyMr/textures/Holdmark/ReputationIndicator.png"},
        {"WyMr/textures/M/OtherSideBackground.png"},
        {"WyMr/textures/M/ReorganizeBackground~ipad.png"},
        {"WyMr/textures/border37x48.png", 37, 48},
        {"WyMr/textures/M/ExplorationBackground~iPad.png"},
        {"WyMr/textures/M/SacrificeExtra.png"},
        {"WyMr/textures/M/SacrificeIcon.png"},
        {"WyMr/textures/M/MagicResults~ipad.png"},
        {"WyMr/textures/Common/SagaBackground.png"},
        {"WyMr/textures/Common/Saga_bg.png"},
        {"WyMr/textures/Common/SagaYearCircle.png"},
        {"WyMr/textures/Common/ChosenYear_Saga.png"},
        {"WyMr/textures/Common/LoreFull.png"},
        {"WyMr/textures/Common/LoreSecret.png"},
        {"WyMr/textures/Common/LoreMini.png"},
        {"WyMr/textures/Lore/LorePortrait.png"},
        {"WyMr/textures/InfoBackground.png"},
        {"WyMr/textures/TextBackground.png"},
        {"WyMr/textures/Common/Parchment768.jpg"},
        {"WyMr/textures/Controls/Btn_24x80.png", 80, 24},
        {"WyMr/textures/Scenes~ipad/scene042s.jpg"},
        {"WyMr/textures/NewsShort.png", 600, 380},
        {"WyMr/textures/NewsMedium.png", 600, 510},
        {"WyMr/textures/Battle/BattleBackground.png"},
    };
    std::vector<std::string> paths;
    for (const auto& p : table) paths.push_back(p.path);
    for (int page = 0; page < 15; ++page) paths.push_back(formatString("WyMR/textures/Intro_ipad/Intro%d.jpg", page));
    // The Other Side's explanation pages: each kind's icon and arch.
    for (int kind = 1; kind <= 10; ++kind) {
        const OtherSideRow row = otherSideRow(kind);
        paths.push_back(formatString("WyMr/textures/M/Icon_%s.png", row.icon));
        paths.push_back(formatString("WyMr/textures/M/%s.png", row.arch));
    }
    CTextureMngr textures;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        CZuTexture* t = dataFileExists(path.c_str()) ? textures.loadTexture(path.c_str(), false, false) : nullptr;
        ASSERT_NE(t, nullptr) << "missing: " << path;
        EXPECT_GT(t->image.width, 0u) << path;
        if (i < std::size(table) && table[i].width) {
            EXPECT_EQ(t->image.width, table[i].width) << path;
            EXPECT_EQ(t->image.height, table[i].height) << path;
        }
    }
    // The pictures looked up by name, through the lookups of the screens that show them.
    // (The test's screen is a small one: the top group's lookup is the one a desktop's
    // screenGroupTexture makes.)
    CZuResGroup* top = ZuResManager()->LoadGroup("WyMR_res.group", false);
    ASSERT_NE(top, nullptr) << ZuResLastLoadError();
    ASSERT_NE(ZuResManager()->LoadGroup("WyMR1024.group", false), nullptr) << ZuResLastLoadError();
    const struct {
        const char* name;
        CZuTexture* texture;
        uint32_t width, height;
    } named[] = {
        {"clanType_Balanced", mapPicture("clanType_Balanced"), 300, 260},
        {"NewsBig", static_cast<CZuTexture*>(top->GetResNamed("NewsBig", "CZuTexture", 0)), 600, 560},
        {"Button45x91", static_cast<CZuTexture*>(ZuResManager()->GetResNamed("Button45x91", "CZuTexture", 0)), 91, 45},
    };
    for (const auto& n : named) {
        ASSERT_NE(n.texture, nullptr) << "missing: " << n.name;
        EXPECT_EQ(n.texture->image.width, n.width) << n.name;
        EXPECT_EQ(n.texture->image.height, n.height) << n.name;
    }
}

// The ring slider's layout in a view, whose slider signal reaches the controllers.
class SampleDataView : public SampleDataOver<WidgetView> {
protected:
    void TearDown() override {
        RingSliderController::setPrototype(nullptr);
        delete prototype_;
        SampleDataOver<WidgetView>::TearDown();
    }
    CZuUIElement* prototype_ = nullptr;
};

TEST_F(SampleDataView, TheRingSliderLayoutHasItsSixPartsAndItsSignal) {
    for (const char* name : {"WyMR.group", "WyMR1024.group"}) {
        CZuResGroup* g = ZuResManager()->LoadGroup(name, false);
        ASSERT_NE(g, nullptr) << name << ": " << ZuResLastLoadError();
        auto* slider = static_cast<CZuUIElement*>(g->GetResNamed("RingSlider", "CZuUIElement", 0));
        ASSERT_NE(slider, nullptr) << name;
        EXPECT_STREQ(slider->GetClassName(), "RingSlider");
        ZuResManager()->DestroyGroup(g);
    }
    ASSERT_NE(ZuResManager()->LoadGroup("WyMR.group", false), nullptr) << ZuResLastLoadError();
    {
        CZuUIElementBucketScope bucket;
        prototype_ = ZuUICloneElementResource("RingSlider", nullptr);
    }
    ASSERT_NE(prototype_, nullptr);
    RingSliderController::setPrototype(prototype_);
    // The run's receiver may belong to an earlier view: one of this view's own.
    RingSliderReceiver receiver;
    CZuUIElement* holder;
    RingSliderController* s;
    {
        CZuUIElementBucketScope bucket;
        holder = new CZuUIElement();
        view_->GetRoot()->AddChild(holder);
        s = new RingSliderController(holder);
    }
    EXPECT_NE(s->body, nullptr);
    EXPECT_NE(s->captionLabel, nullptr);
    EXPECT_NE(s->valueLabel, nullptr);
    EXPECT_NE(s->limitLabel, nullptr);
    EXPECT_NE(s->minusButton, nullptr);
    EXPECT_NE(s->plusButton, nullptr);
    if (HasFailure()) return;
    s->bindVariable(0);
    s->setMinimum(0);
    s->setMaximum(10);
    // A drag sets the body's value, which goes out through the layout's binding.
    s->body->SetValue(6);
    EXPECT_STREQ(s->valueLabel->GetCaption(), "6");
    holder->RemoveChild(s);
    delete s;
}

// Every portrait key a person of the world content can have (each stem of the portrait table
// at each age, the fallen legend), every deity's rune and the panel's dressing.
TEST_F(SampleData, TheAdvisorFacesFindTheirPictures) {
    ASSERT_TRUE(LoadWorldContent("rom://WyMr/world.txt")) << WorldContentError();
    const fs::path textures = base_ / "rom" / "WyMr" / "textures";
    CPerson person;
    for (int row = 0; row < kPortraitRows; ++row)
        for (int16_t age : {10, 20, 40, 60}) {
            std::snprintf(person.portraitStem, sizeof person.portraitStem, "%s", PortraitRowStem(row));
            person.age = age;
            EXPECT_TRUE(fs::exists(base_ / "rom" / portraitPath(person))) << portraitPath(person);
        }
    person.name = "Ysmerel";
    person.status = kPersonAwayForGood;
    EXPECT_EQ(person.PortraitKey(), "war5k");
    EXPECT_TRUE(fs::exists(base_ / "rom" / portraitPath(person)));
    for (int deity = 0; deity <= 20; ++deity) {
        const std::string rune = std::string("WyMr/textures/Common/") + WorldDeityName(deity) + "A.png";
        EXPECT_TRUE(fs::exists(base_ / "rom" / rune)) << rune;
    }
    for (const char* name : {"Advisor_background", "AdviserMenu_background", "AdvisorMenu_backgroundRight",
                             "AdvisorClose", "Adviser_BigFace", "Adviser_SmallFace", "Adviser_Button", "KingRune",
                             "ChiefTorc", "OressaA"})
        EXPECT_TRUE(fs::exists(textures / "Common" / (std::string(name) + ".png"))) << name;
    SetWorldContent(WorldContent());
}

// Every sound that the game's code names (the dialogs' effects, the battle, year-end and menu
// music, the victory's track, the seasons' table) and every track that a sample scene asks for
// with short_text is an MP3 of the built data folder. The code is read line by line: a line
// that plays a sound names it in its quoted words.
TEST(SampleSound, EverySoundTheGameNamesIsInTheSampleSet) {
    const fs::path source = fs::path(K7Q_TEST_SOURCE_DIR);
    const fs::path sound = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "WyMr" / "sound";
    std::set<std::string> names(seasonTrackNames.begin(), seasonTrackNames.end());
    const std::regex plays(R"(playSoundEffect|playAdventureMusic|playAdventureJingle|playYearEndSound|openDialog\(|MusicNewTrack|"WyMr/sound/)");
    const std::regex quoted(R"re("(?:WyMr/sound/)?([A-Za-z0-9]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(source / "game")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, plays)) continue;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted); it != std::sregex_iterator(); ++it)
                names.insert((*it)[1].str());
        }
    }
    std::ifstream scenes(source / "data" / "scenes" / "scenes.txt");
    const std::regex track(R"re(short_text\s+"([A-Za-z0-9]+)")re");
    for (std::string line; std::getline(scenes, line);)
        for (auto it = std::sregex_iterator(line.begin(), line.end(), track); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1].str());
    for (const char* expected : {"IntroTheme", "IntroOverture", "FeastUp", "Sacrifice", "WeGoRaiding", "WinGameMusic"})
        EXPECT_EQ(names.count(expected), 1u) << expected << " not found in the code";
    for (const std::string& name : names) {
        std::error_code e;
        EXPECT_GT(fs::file_size(sound / (name + ".mp3"), e), 1000u) << "no sound " << name << ".mp3";
    }
}

// Every picture that the results page can show after a battle is painted: the outcome and
// result pictures of every win by each objective, every loss and every undecided fight, against
// each of the peoples with pictures of their own and any other clan.
TEST(SampleBattlePictures, EveryResultAndOutcomePictureIsPainted) {
    const fs::path battle = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "WyMr" / "textures" / "Battle";
    constexpr int kWon[] = {1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25};
    constexpr int kLostOrHeld[] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 46, 47, 50};
    constexpr int kEnemies[] = {22, 26, 27, 28, 29, 32, 48};
    std::vector<int> all(std::begin(kWon), std::end(kWon));
    all.insert(all.end(), std::begin(kLostOrHeld), std::end(kLostOrHeld));
    all.insert(all.end(), std::begin(kEnemies), std::end(kEnemies));
    for (int n : all)
        EXPECT_TRUE(fs::exists(battle / ("outcome" + std::to_string(n) + ".jpg"))) << "no picture outcome" << n;
}

// Every picture that a sample scene names is painted for both layouts: a story picture
// (textures/Scenes and Scenes~ipad), a Mythwalk's (textures/Mythwalks and Mythwalks~ipad) or
// a myth's lore picture (textures/Lore), which the Mythwalk screen shows on both.
TEST(SampleScenes, EveryScenePictureIsPaintedForBothLayouts) {
    const fs::path textures = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "WyMr" / "textures";
    std::ifstream scenes(fs::path(K7Q_TEST_SOURCE_DIR) / "data" / "scenes" / "scenes.txt");
    const std::regex picture(R"re(^\s*picture\s+"([A-Za-z0-9_]+)")re");
    size_t named = 0;
    for (std::string line; std::getline(scenes, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, picture)) continue;
        ++named;
        const std::string file = m[1].str() + ".jpg";
        const bool story = fs::exists(textures / "Scenes" / file) && fs::exists(textures / "Scenes~ipad" / file);
        const bool myth = fs::exists(textures / "Mythwalks" / file) && fs::exists(textures / "Mythwalks~ipad" / file);
        const bool lore = fs::exists(textures / "Lore" / file);
        EXPECT_TRUE(story || myth || lore) << "no picture " << file;
    }
    EXPECT_GT(named, 300u);
}

// The myth reader shows a picture beside each page of the myths and the history.
TEST(SampleReader, EveryMythAndHistoryPageHasItsPicture) {
    const fs::path lore = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "WyMr" / "textures" / "Lore";
    for (int chapter = 1; chapter < 29; ++chapter) {
        const std::string& page = wymr::readerPageNames[size_t(chapter - 1)];
        EXPECT_TRUE(fs::exists(lore / (page + ".jpg"))) << "chapter " << chapter << ": no picture " << page << ".jpg";
    }
}

}  // namespace
}  // namespace zu::test
