// The game's element classes that the sample data's layouts hold, registered for the life of
// a holder: a group with such layouts loads only after them, as the game registers them
// before it loads its groups.
#pragma once

#include "tests/game/screens/template_classes.h"

namespace wymr::test {

class LayoutClasses {
public:
    LayoutClasses() { zu::test::RegisterTemplateClasses(); }
    ~LayoutClasses() { zu::test::RemoveTemplateClasses(); }
    LayoutClasses(const LayoutClasses&) = delete;
    LayoutClasses& operator=(const LayoutClasses&) = delete;
};

}  // namespace wymr::test
