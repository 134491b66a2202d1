// A built game group as the game takes it up: the template classes its elements need
// registered first, then its stylesheet, fonts and colours in use. Null when the group does not
// load (ZuResLastLoadError says why); the caller removes the template classes when it ends.
#pragma once

#include "engine/core/resources/res_group.h"
#include "engine/ui/style/style_manager.h"
#include "game/shell/frame/screen_metrics.h"
#include "tests/game/screens/template_classes.h"

namespace zu::test {

inline CZuResGroup* LoadGameGroup(const char* path) {
    RegisterTemplateClasses();
    CZuResGroup* group = ZuResManager()->LoadGroup(path, false);
    if (!group) return nullptr;
    if (auto* sheet = static_cast<CZuUIStylesheet*>(group->GetResNamed("zuui", "CZuUIStylesheet", 0)))
        ZuUIStyleManager()->SetStylesheet(sheet);
    wymr::initFonts();
    wymr::initColours();
    return group;
}

}  // namespace zu::test
