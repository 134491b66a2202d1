/*
 * Builds the picker panel from its layout, stretches the backdrop over the screen's side margins
 * and joins the person view and the filter found there in a person list controller. A management
 * screen makes the panel with replace, then installs the skill segments, fills the person list and
 * reveals the controls last. The caller's pointer is passed by reference, so it follows the panel
 * when one is replaced or discarded.
 */
#include "game/screens/kit/choose_leader.h"

#include "engine/ui/widget/ui_button.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/kit/management_tables.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_list.h"

namespace wymr {

namespace {

zu::CZuUIElement* pickerPart(zu::CZuUIElement* root, const char* name) { return root ? root->FindChild(name, true) : nullptr; }

}  // namespace

// The side margin is the horizontal offset in layout units: an offset of 60 at scale 1.5 gives
// margin 40 and m 82. The background, m + w wide and moved left by the margin, then covers both
// sides with 2 units to spare.
ChooseLeader::ChooseLeader() {
    layout = cloneTemplate("ChooseLeader");
    AddChild(layout);
    const ScreenMetrics& metrics = ScreenMetrics::instance();
    const float scale = metrics.scale() > 0 ? metrics.scale() : 1.0f;
    const float margin = float(metrics.horizontalOffset()) / scale;
    const int32_t m = int32_t(2 * margin + 2);
    const auto [w, h] = metrics.designSize();
    if (metrics.deviceClass() == kDeviceNormal) {
        if (zu::CZuUIElement* shadow = pickerPart(layout, "LeaderShadow")) {
            shadow->SetSizeMin({m + w, h});
            shadow->SetSizeMax({m + w, h});
            shadow->SetPos({int32_t(-128 - margin), -220}, true);
        }
    } else if (metrics.nonStandardAspect()) {
        if (zu::CZuUIElement* background = pickerPart(layout, "PickleaderBGImg")) {
            background->SetSizeMin({m + w, h});
            background->SetPos({int32_t(-margin), 0}, true);
        }
    }
    personView = pickerPart(layout, "ChPPersonView");
    listFilter = pickerPart(layout, "ChPListFilter");
    questionLabel = pickerPart(layout, "QestionLabel");
    personList = std::make_unique<CPersonListController>(personView, dynamic_cast<ListFilter*>(listFilter));
}

// Defined here because the unique_ptr needs the complete CPersonListController to delete it, and
// the header only declares that class.
ChooseLeader::~ChooseLeader() = default;

void ChooseLeader::showControls() {
    for (const char* name : {"bgPickLeader", "QestionLabel", "ChooseBut"})
        if (zu::CZuUIElement* e = pickerPart(layout, name)) e->SetVisible(true);
}

void ChooseLeader::setSkillSegments(int32_t height) {
    auto* filter = dynamic_cast<ListFilter*>(listFilter);
    if (!filter) return;
    ListFilterSegments* strip;
    {
        zu::CZuUIElementBucketScope bucket;
        strip = new ListFilterSegments(std::vector<std::string>(leaderSkillSegments.begin(), leaderSkillSegments.end()),
                                       filter->GetSizeMax().x, height);
    }
    filter->setSegments(strip);
}

zu::CZuUIButton* ChooseLeader::chooseButton() const {
    return dynamic_cast<zu::CZuUIButton*>(pickerPart(layout, "ChooseBut"));
}

ChooseLeader* ChooseLeader::replace(ChooseLeader*& picker, zu::CZuUIElement* owner) {
    discard(picker);
    {
        zu::CZuUIElementBucketScope bucket;
        picker = new ChooseLeader();
    }
    if (owner) owner->AddChild(picker);
    return picker;
}

void ChooseLeader::discard(ChooseLeader*& picker) {
    if (!picker) return;
    // Detached first, so that the parent does not go on listing a deleted child.
    if (picker->GetParent()) picker->GetParent()->RemoveChild(picker);
    delete picker;
    picker = nullptr;
}

}  // namespace wymr
