// The deity rows' rune names per mode, the holy-place icons, where a row's description goes,
// and the rows' grids over the player clan of the sample world.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ui/layout/grid_layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/deity_list.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// Two modes name the rune after the row itself and ignore the description. The description mode
// takes what follows the first opening bracket and runs to the end of the text without its closing
// bracket, so "Lord (of) storms (Air)" gives "of) storms (Air". Without a bracket nothing is
// found. A lone "(" and the mode without runes count as found, but with an empty name.
TEST(DeityRows, RuneNamePerMode) {
    struct Case {
        int mode;
        const char* row;
        const char* description;
        const char* rune;
        bool found;
    } cases[] = {
        {kDeityMagic, "Orlanth", "", "Orlanth", true},
        {kDeityRuneFromText, "Ernalda", "Earth (Earth)", "Ernalda", true},
        {kDeityRuneFromDescription, "Orlanth", "The storm god (Air)", "Air", true},
        {kDeityRuneFromDescription, "Orlanth", "Lord (of) storms (Air)", "of) storms (Air", true},
        {kDeityRuneFromDescription, "Orlanth", "The storm god", "", false},
        {kDeityRuneFromDescription, "Orlanth", "", "", false},
        {kDeityRuneFromDescription, "Orlanth", "(", "", true},
        {kDeityNoRune, "Orlanth", "(Air)", "", true},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(deityRuneName(c.mode, c.row, c.description, &found), c.rune) << c.mode << " " << c.description;
        EXPECT_EQ(found, c.found) << c.mode << " " << c.description;
    }
}

// Only levels 1 to 3 have an icon. Callers must expect null for the others, such as 0 and 4.
TEST(DeityRows, HolyPlaceIcons) {
    EXPECT_EQ(holyPlaceIconName(0), nullptr);
    EXPECT_STREQ(holyPlaceIconName(1), "ShrineIcon");
    EXPECT_STREQ(holyPlaceIconName(2), "TempleIcon");
    EXPECT_STREQ(holyPlaceIconName(3), "GreatTempleIcon");
    EXPECT_EQ(holyPlaceIconName(4), nullptr);
}

// On large layouts rows down to 144 get the box below, and from 145 on above; on small ones the
// limit lies at 244. The box sits 15 from the row's point: 144 + 15 = 159 below, 145 - 15 = 130
// above. For a width of 180, x is 90 + 100 - 10 = 180. At tx -100 this formula gives -20, which
// the box below keeps, while the one above is held at 94.
TEST(DeityRows, TheDescriptionGoesBelowRowsNearTheTopElseAbove) {
    struct Case {
        float tx, ty;
        bool large;
        DeityBoxPlace want;
    } cases[] = {
        {100, 144, true, {180, 159, 3}},
        {100, 145, true, {180, 130, 2}},
        {100, 244, false, {180, 259, 3}},
        {100, 245, false, {180, 230, 2}},
        {-100, 400, true, {94, 385, 2}},
        {-100, 100, true, {-20, 115, 3}},
    };
    for (const Case& c : cases) {
        const DeityBoxPlace p = deityDescriptionPlace(c.tx, c.ty, 180, 1.0f, 0, c.large);
        EXPECT_EQ(p.x, c.want.x) << c.tx << " " << c.ty;
        EXPECT_EQ(p.y, c.want.y) << c.tx << " " << c.ty;
        EXPECT_EQ(p.side, c.want.side) << c.tx << " " << c.ty;
    }
    // With a scale of 2 and an offset of 10, the division comes after the row's position is added:
    // x is (180 + 100 - 10) / 2 - 10 = 125. The 15 of spacing is scaled too, so y is (400 - 15) /
    // 2, cut to 192.
    const DeityBoxPlace scaled = deityDescriptionPlace(100, 400, 180, 2.0f, 10, true);
    EXPECT_EQ(scaled.x, (90 * 2 + 100 - 10) / 2 - 10);
    EXPECT_EQ(scaled.y, 192);
}

// The screen giving the deity lists their width and descriptions.
class DeityScreen : public CZuUIElement, public DescriptionGiver {
public:
    // Rows are numbered from 1. A row without an entry gets an empty string, which in the
    // description mode means no rune is found.
    std::string descriptionForItem(const void*, int n) override {
        auto it = texts.find(n);
        return it == texts.end() ? std::string() : it->second;
    }
    // The width of 300 is what the rows lay themselves out in. The column widths expected below
    // all add up to it.
    DescriptionRect descriptionSize(const void*) override { return {0, 0, 300, 200}; }
    std::map<int, std::string> texts;
};

// Deity rows over the player clan of the sample world, its pictures of known widths.
class DeityLists : public WidgetView {
protected:
    // A rune's column is expected 2 wider than its picture, 24 + 2 = 26, while the sacrifice mark
    // and the icons get columns of exactly their own width.
    static constexpr int32_t kRuneWidth = 24, kMarkWidth = 16;
    void SetUp() override {
        WidgetView::SetUp();
        clan_test::StartSampleClanWorld(base_ / "rom", &dice_);
        clan_test::MakeSampleWorld(3);
        CPlayerClan* p = ThePlayerClan();
        ASSERT_NE(p, nullptr);
        // Rows 1..4: deities 1, 2, 5 and 6.
        p->deityList = DeityBit(1) | DeityBit(2) | DeityBit(5) | DeityBit(6);
        // Temple levels go by deity number, not by row: deities 2, 5 and 6 are rows 2, 3 and 4.
        // Level 4 has no icon, which makes row 4 the case of a holy place that shows nothing.
        p->SetTempleLevel(2, 2);
        p->SetTempleLevel(5, 3);
        p->SetTempleLevel(6, 4);
        // This array starts at 0 while deities are numbered from 1, hence the subtraction. The
        // entry gives row 3 its sacrifice mark.
        p->recentSacrifice[5 - 1] = 11;
        // The pictures have to be in the cache under the paths the rows build, before any row is
        // filled. "Earth" is no deity of this clan; it serves the case whose rune comes from a
        // description.
        for (const char* rune : {"Storm Father", "Earth Mother", "Warrior", "Grain Wife", "Earth"})
            Picture(formatString(DeityListItm::kRunePath, rune), kRuneWidth);
        Picture(DeityListItm::kSacrificePath, kMarkWidth);
        for (const char* icon : {"ShrineIcon", "TempleIcon", "GreatTempleIcon"})
            Picture(formatString(DeityListItm::kHolyPlacePath, icon), IconWidth(icon));
        CZuUIElementBucketScope bucket;
        screen_ = new DeityScreen();
    }
    void TearDown() override {
        delete screen_;
        // Gives back the hold that Picture() took on each texture, while the cache entries are
        // still there under the test's pointers.
        for (const auto& entry : pictures_) CTextureCache::instance().release(entry.second);
        clan_test::EndSampleClanWorld();
        WidgetView::TearDown();
    }
    // Each icon has its own width, so the last column alone tells which icon a row was given.
    static int32_t IconWidth(const std::string& icon) {
        return icon == "ShrineIcon" ? 18 : icon == "TempleIcon" ? 20 : 22;
    }
    void Picture(const std::string& path, int32_t width) {
        auto* t = new CZuTexture();
        t->image.width = uint32_t(width);
        t->image.height = 20;
        t->useCount = 1;  // the test's own hold, so that rows going do not end it
        CTextureCache::instance().insert(path, t);
        pictures_[path] = t;
    }
    // The row's pictures by path and its label, in child order.
    std::vector<std::string> Parts(PickListItm* row) {
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < row->GetNumChildren(); ++i) {
            CZuUIElement* child = row->GetChild(i);
            if (auto* image = dynamic_cast<CZuUIImage*>(child)) {
                // Stays "?" for an image whose texture the test did not register, so a wrong
                // picture shows up as a mismatch instead of being skipped.
                std::string path = "?";
                for (const auto& [p, t] : pictures_)
                    if (t == image->GetTexture()) path = p;
                parts.push_back(path);
            } else if (auto* l = dynamic_cast<CZuUILabel*>(child)) {
                // The caption may be null, and building a std::string from a null pointer is
                // undefined, so an empty text stands in.
                parts.push_back(std::string("label:") + (l->GetCaption() ? l->GetCaption() : ""));
            }
        }
        return parts;
    }
    clan_test::ScriptedRandom dice_;
    DeityScreen* screen_ = nullptr;
    std::map<std::string, CZuTexture*> pictures_;
};

// The label gets what the pictures leave of 300: 300 - 26 = 274 beside a rune, 274 - 20 = 254 with
// a temple as well, and 300 - 26 - 16 - 22 = 236 with a mark and a great temple. Marks and holy
// places appear only in the kDeityMagic cases: row 2 loses its temple in the other modes.
TEST_F(DeityLists, RowsPerModeOnThePlayersDeities) {
    const std::string rune = "WyMr/textures/T/", icons = "WyMr/textures/M/";
    struct Case {
        int mode;
        int row;  // from 1
        const char* text;
        const char* description;
        std::vector<std::string> parts;
        int32_t textWidth;  // the label's widest; -1 without a label
        std::vector<int32_t> columns;  // the columns' minimum widths
    } cases[] = {
        {kDeityMagic, 1, "Storm Father", "", {rune + "Storm Father-rune.png", "label:Storm Father"}, 274, {26, 274}},
        // A temple narrows the text by its icon.
        {kDeityMagic, 2, "Earth Mother", "",
         {rune + "Earth Mother-rune.png", "label:Earth Mother", icons + "TempleIcon.png"}, 254, {26, 254, 20}},
        {kDeityMagic, 3, "Warrior", "",
         {rune + "Warrior-rune.png", "label:Warrior", icons + "SacrificeIcon.png", icons + "GreatTempleIcon.png"},
         236, {26, 236, 16, 22}},
        // Another kind of holy place shows no icon.
        {kDeityMagic, 4, "Grain Wife", "", {rune + "Grain Wife-rune.png", "label:Grain Wife"}, 274, {26, 274}},
        {kDeityRuneFromText, 2, "Earth Mother", "", {rune + "Earth Mother-rune.png", "label:Earth Mother"}, 274,
         {26, 274}},
        {kDeityRuneFromDescription, 2, "Earth Mother", "Mother of all (Earth)",
         {rune + "Earth-rune.png", "label:Earth Mother"}, 274, {26, 274}},
        {kDeityRuneFromDescription, 2, "Earth Mother", "Mother of all", {}, -1, {}},
        {kDeityNoRune, 3, "Warrior", "", {"label:Warrior"}, 300, {300}},
    };
    for (const Case& c : cases) {
        DeityListItem list;
        // The mode comes before the items because a row takes it over when its text is set.
        list.set(c.mode);
        // Only the row under test has a description; the filler rows before it get an empty one.
        screen_->texts = {{c.row, c.description}};
        // Rows before the one of the case fill the index.
        std::string text;
        // Rows are separated by a carriage return, so for row 3 the whole text becomes
        // "x\rx\rWarrior" and the last of the three rows is the one checked.
        for (int i = 1; i < c.row; ++i) text += "x\r";
        list.setItems((text + c.text).c_str(), screen_);
        ASSERT_EQ(list.rows.size(), size_t(c.row));
        auto* row = dynamic_cast<DeityListItm*>(list.rows.back());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mode, c.mode);
        EXPECT_EQ(Parts(row), c.parts) << c.mode << " " << c.text;
        auto* grid = dynamic_cast<CZuUILayoutGrid*>(row->GetLayout());
        // A grid is expected even for the row whose description names no rune. That grid has no
        // columns, and the row has no pictures and no label.
        ASSERT_NE(grid, nullptr);
        std::vector<int32_t> columns;
        for (uint32_t i = 0; i < grid->GetNumColumns(); ++i) columns.push_back(grid->GetColumn(i)->min);
        EXPECT_EQ(columns, c.columns) << c.mode << " " << c.text;
        // The -1 marks the case without a label, where label() must not be used.
        if (c.textWidth >= 0) {
            ASSERT_NE(row->label(), nullptr);
            EXPECT_EQ(row->label()->GetSizeMax(), (CZuVec2{c.textWidth, 30})) << c.mode << " " << c.text;
            EXPECT_EQ(row->GetSizeMax(), (CZuVec2{300, 30}));
            EXPECT_EQ(row->GetSizeMin(), (CZuVec2{300, 20}));
        }
    }
}

// A leading "-" marks the deity as unavailable and is not part of the caption. The row itself
// turns grey while the label's text colour stays black. No rune is shown, so the label has the
// whole 300 to itself.
TEST_F(DeityLists, AnUnavailableDeityIsGreyAndStaysSelectable) {
    DeityListItem list;
    list.setItems("-Storm Father", screen_);
    ASSERT_EQ(list.rows.size(), 1u);
    PickListItm* row = list.rows[0];
    EXPECT_EQ(Parts(row), std::vector<std::string>{"label:Storm Father"});
    EXPECT_EQ(row->GetColour(), (CZuColour{0x80, 0x80, 0x80, 0xFF}));
    CZuColour c{};
    CZuUILabel::GetTextColour(row->label(), &c);
    EXPECT_EQ(c, (CZuColour{0, 0, 0, 255}));
    // The grey is only a look: code that asks whether a row can be picked must not take it from
    // the colour.
    EXPECT_TRUE(row->selectable);
    auto* grid = dynamic_cast<CZuUILayoutGrid*>(row->GetLayout());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumColumns(), 1u);
    EXPECT_EQ(grid->GetColumn(0)->min, 300);
    // Minimum and maximum are equal, so the single column can neither shrink nor grow with its
    // text.
    EXPECT_EQ(grid->GetColumn(0)->max, 300);
}

TEST_F(DeityLists, RowsTakeTheListsModeWhenTheirTextIsSet) {
    DeityListItem list;
    list.set(kDeityRuneFromDescription);
    screen_->texts = {{1, "Storm (Storm Father)"}, {2, "Earth (Earth)"}};
    list.setItems("Storm Father\rEarth Mother", screen_);
    ASSERT_EQ(list.rows.size(), 2u);
    for (PickListItm* row : list.rows) {
        auto* deity = dynamic_cast<DeityListItm*>(row);
        ASSERT_NE(deity, nullptr);
        EXPECT_EQ(deity->mode, kDeityRuneFromDescription);
        // Each row points back to its list, which therefore has to outlive the rows.
        EXPECT_EQ(deity->owner, &list);
    }
    EXPECT_TRUE(list.filled);
    // Without a screen a row stays empty, in mode 0.
    DeityListItem bare;
    // The list does have a mode, but without a screen the row never takes it over and gets no
    // parts. This is why the mode expected below is kDeityMagic and not the one set here.
    bare.set(kDeityRuneFromText);
    bare.setItems("Storm Father", nullptr);
    ASSERT_EQ(bare.rows.size(), 1u);
    EXPECT_EQ(static_cast<DeityListItm*>(bare.rows[0])->mode, kDeityMagic);
    EXPECT_TRUE(Parts(bare.rows[0]).empty());
}

}  // namespace
}  // namespace zu::test
