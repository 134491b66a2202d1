// The person portrait in both forms: where the face, office and deity icons go, the faded
// face of an away person, Ysmerel's rune, empty seats, and the person list's mark.
#include <gtest/gtest.h>

#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/widgets/person_image.h"
#include "tests/game/shell/advisor_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

class PersonImages : public AdvisorRingOver<WidgetView> {
protected:
    // Builds the form that draws its own pictures, as opposed to the one PersonImage::create makes
    // from child elements. The bucket scope covers just the construction and has closed by the
    // time the person is set.
    std::unique_ptr<PersonImage> Drawn(int16_t id, bool office, bool big, bool name, bool special) {
        std::unique_ptr<PersonImage> image;
        {
            CZuUIElementBucketScope bucket;
            image.reset(new PersonImage());
        }
        image->setPerson(id, office, big, name, special);
        return image;
    }
};

TEST_F(PersonImages, TheChiefsBigFaceCarriesTheTorcAndTheDeity) {
    auto image = Drawn(1, true, true, false, false);
    ASSERT_NE(image->face, nullptr);
    EXPECT_EQ(image->face->GetPos(), (CZuVec2{3, 0}));
    EXPECT_EQ(image->face->GetSize(), (CZuVec2{77, 101}));
    EXPECT_EQ(image->face->GetColour(), (CZuColour{255, 255, 255, 255}));
    ASSERT_NE(image->officeIcon, nullptr);
    EXPECT_EQ(image->officeIcon->texture, pictures_[1]);
    // The office icon sits 2 above the bottom of the face: 101 - 18 - 2 = 81. The deity icon below
    // is worked out from the right edge as well: x is 77 - 14 + 2 = 65 and y is 101 - 15 - 3 = 83.
    EXPECT_EQ(image->officeIcon->GetPos(), (CZuVec2{5, 101 - 18 - 2}));
    ASSERT_NE(image->deityIcon, nullptr);
    EXPECT_EQ(image->deityIcon->GetPos(), (CZuVec2{77 - 14 + 2, 101 - 15 - 3}));
    EXPECT_EQ(image->nameText, nullptr);
}

TEST_F(PersonImages, OfficeIconsByRank) {
    // Makes person 2 the king, so the three cases cover two different office icons and a person
    // with none.
    clan_->kingPerson = 2;
    struct Case {
        int16_t id;
        int picture;  // index into pictures_, -1 none
    } cases[] = {{1, 1}, {2, 2}, {3, -1}};
    for (const Case& c : cases) {
        auto image = Drawn(c.id, true, false, false, false);
        if (c.picture < 0) EXPECT_EQ(image->officeIcon, nullptr) << c.id;
        else {
            ASSERT_NE(image->officeIcon, nullptr) << c.id;
            EXPECT_EQ(image->officeIcon->texture, pictures_[size_t(c.picture)]) << c.id;
        }
        EXPECT_EQ(image->deityIcon, nullptr) << "small faces have no deity";
    }
}

TEST_F(PersonImages, AnAwayPersonIsFaded) {
    // Ring positions count from 1, hence the - 1 to reach the away person's id.
    auto image = Drawn(kRing[kAwayPosition - 1], false, false, false, false);
    ASSERT_NE(image->face, nullptr) << "an away person is drawn even without icons";
    // Only the alpha changes: 0x32 is 50 out of 255, about a fifth of full strength.
    EXPECT_EQ(image->face->GetColour(), (CZuColour{255, 255, 255, 0x32}));
    // A large layout uses the big face size even when the small face is asked for, so the expected
    // size depends on the layout the test runs in.
    const CZuVec2 small = isLargeLayout() ? CZuVec2{77, 101} : CZuVec2{37, 48};
    EXPECT_EQ(image->face->GetSize(), small);
    auto home = Drawn(3, false, false, false, false);
    EXPECT_EQ(home->face, nullptr) << "at home and nothing asked: empty";
}

TEST_F(PersonImages, YsmerelAfterHerReturnWearsTheRuneAndIsNotFaded) {
    CPerson& y = PersonAt(kAwayPosition);
    y.name = "Ysmerel";
    for (int value : {0, 1}) {
        // The same away person is drawn twice, and only this variable differs. At 0 she is faded
        // like anyone else who is away and shows her deity; at 1 she is at full strength, and the
        // rune takes the office icon's place while the deity icon goes.
        ScriptVarSetInt(kVarExplorationLossModifier, value);
        auto image = Drawn(kRing[kAwayPosition - 1], false, true, false, true);
        ASSERT_NE(image->face, nullptr);
        if (value == 0) {
            EXPECT_EQ(image->face->GetColour().a, 0x32);
            EXPECT_EQ(image->officeIcon, nullptr);
            EXPECT_NE(image->deityIcon, nullptr);
        } else {
            EXPECT_EQ(image->face->GetColour().a, 255);
            ASSERT_NE(image->officeIcon, nullptr);
            EXPECT_EQ(image->officeIcon->texture, pictures_[3]);
            EXPECT_EQ(image->deityIcon, nullptr);
        }
    }
}

TEST_F(PersonImages, EmptySeatsHaveNoPortrait) {
    // All the options are switched on, so an empty result is due to the id alone. Zero, a negative
    // id and 40 must each give no portrait in both forms, without an error.
    for (int16_t id : {int16_t(0), int16_t(-1), int16_t(40)}) {
        auto image = Drawn(id, true, true, true, true);
        EXPECT_EQ(image->face, nullptr) << id;
        EXPECT_EQ(image->officeIcon, nullptr) << id;
        std::unique_ptr<PersonImage> element(PersonImage::create(id, true, true, true));
        EXPECT_EQ(element->GetNumChildren(), 0u) << id;
    }
}

TEST_F(PersonImages, TheElementFormPlacesChildrenAndNeverFades) {
    std::unique_ptr<PersonImage> chief(PersonImage::create(1, true, true, true));
    ASSERT_NE(chief->faceElement, nullptr);
    EXPECT_EQ(chief->faceWidth, 77);
    EXPECT_EQ(chief->faceHeight, 101);
    ASSERT_NE(chief->officeElement, nullptr);
    EXPECT_EQ(chief->FindChild("PersonOffice", false), chief->officeElement);
    // The element form has its own offsets: the office icon is at x 2 instead of 5, and the deity
    // icon at 77 - 14 - 1 = 62 instead of 65. The heights are the same as in the drawn form.
    EXPECT_EQ(chief->officeElement->GetPos(), (CZuVec2{2, 101 - 18 - 2}));
    ASSERT_NE(chief->deityElement, nullptr);
    EXPECT_EQ(chief->deityElement->GetPos(), (CZuVec2{77 - 14 - 1, 101 - 15 - 3}));
    ASSERT_NE(chief->nameElement, nullptr);
    EXPECT_STREQ(chief->nameElement->GetCaption(), "Harald");
    // Face, office icon, deity icon and name, with nothing else added.
    EXPECT_EQ(chief->GetNumChildren(), 4u);

    std::unique_ptr<PersonImage> away(PersonImage::create(kRing[kAwayPosition - 1], false, false, false));
    ASSERT_NE(away->faceElement, nullptr) << "an away person's face is shown";
    // Full alpha, where the drawn form would use 0x32 for the same person.
    EXPECT_EQ(away->faceElement->GetColour(), (CZuColour{255, 255, 255, 255}));
    std::unique_ptr<PersonImage> home(PersonImage::create(3, false, false, false));
    EXPECT_EQ(home->faceElement, nullptr);
    EXPECT_EQ(home->faceWidth, 77) << "the face's size is known even when it is not shown";
}

TEST_F(PersonImages, TheMarkIsMadeOnceAndRetextured) {
    std::unique_ptr<PersonImage> image(PersonImage::create(2, false, true, false));
    // The count is taken before the first mark, so the final check shows that two calls added one
    // child between them.
    const size_t before = image->GetNumChildren();
    image->setOfficeIcon(pictures_[1]);
    ASSERT_NE(image->markElement, nullptr);
    CZuUIImage* mark = image->markElement;
    // The negative x puts the mark to the left of the portrait's own origin.
    EXPECT_EQ(mark->GetPos(), (CZuVec2{-36, 75}));
    EXPECT_EQ(mark->GetTexture(), pictures_[1]);
    image->setOfficeIcon(pictures_[2]);
    // The same element is kept and given the new texture, so a pointer to the mark stays valid
    // when the icon changes.
    EXPECT_EQ(image->markElement, mark);
    EXPECT_EQ(mark->GetTexture(), pictures_[2]);
    EXPECT_EQ(image->GetNumChildren(), before + 1);
}

}  // namespace
}  // namespace zu::test
