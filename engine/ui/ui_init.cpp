/*
 * Starts and stops the UI around one counter. The first start brings up the libraries below, then
 * the drawable registry and the resource group, and only then expands the three .def lists into
 * class, drawable and property records. Property defines are written straight into the group, so
 * it must exist before they are declared. The last stop destroys the UI's own objects and then
 * ends the libraries in the reverse order of their start.
 */
#include "engine/ui/ui_init.h"

#include "api/k7q_pointer.h"
#include "engine/core/api.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/ui/anim/ui_animation.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/element/element_binding.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/layout/form_layout.h"
#include "engine/ui/layout/grid_layout.h"
#include "engine/ui/picker/ui_picker_view.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/signal/element_signal.h"
#include "engine/ui/softkey/ui_soft_key.h"
#include "engine/ui/softkey/ui_soft_keyboard.h"
#include "engine/ui/style/drawable_registry.h"
#include "engine/ui/style/style_manager.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_alert_dialog.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_checkbox.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_progress_bar.h"
#include "engine/ui/widget/ui_radio_button.h"
#include "engine/ui/widget/ui_slider.h"
#include "engine/ui/widget/ui_tab_bar.h"
#include "engine/ui/widget/ui_table_view.h"
#include "engine/ui/widget/ui_table_view_item.h"
#include "engine/ui/widget/ui_text_field.h"

namespace zu {

namespace {

int32_t g_startCount = 0;
CZuResGroup* g_group = nullptr;
CZuTextLayoutArrays* g_textArrays = nullptr;
bool g_showFocus = false;
int32_t g_dragThreshold = 0;

struct ClassRow {
    const char* name;
    ZuCreateFunction create;
    uint32_t size;
};

template <typename T>
CZuManaged* Create() {
    return new T();
}

// A row of the LATER form carries a null create function and size 0; the start loops test for that
// and leave the name unregistered.
#define ZU_UI_CLASS(NAME, TYPE) {NAME, &Create<TYPE>, uint32_t(sizeof(TYPE))},
#define ZU_UI_CLASS_LATER(NAME) {NAME, nullptr, 0},
const ClassRow kClasses[] = {
#include "engine/ui/ui_classes.def"
};
#undef ZU_UI_CLASS
#undef ZU_UI_CLASS_LATER

struct DrawableRow {
    const char* name;
    ZuUIDrawableCreate create;
};
#define ZU_UI_DRAWABLE(NAME, TYPE) {NAME, &TYPE::Create},
#define ZU_UI_DRAWABLE_LATER(NAME) {NAME, nullptr},
const DrawableRow kDrawables[] = {
#include "engine/ui/ui_drawables.def"
};
#undef ZU_UI_DRAWABLE
#undef ZU_UI_DRAWABLE_LATER

template <typename T>
void ZuUIDefineProperty(const char* typeName, const char* name, const T& value) {
    auto* d = new CZuPropertyDefine(typeName, name);
    d->SetDefault(value);
    g_group->AddRes("CZuPropertyDefine", d);
}

void DeclareDefines() {
// The initializer is variadic because the preprocessor splits on commas inside braces: {1, 2}
// arrives as two arguments, and __VA_ARGS__ joins them again behind TYPE.
#define ZU_UI_DEFINE(TYPE, TYPE_NAME, NAME, ...) ZuUIDefineProperty<TYPE>(TYPE_NAME, NAME, TYPE __VA_ARGS__);
#include "engine/ui/ui_defines.def"
#undef ZU_UI_DEFINE
}

}  // namespace

bool ZuUIInit() {
    // A second call only takes the count from 1 to 2 and answers true. When graphics fail to
    // start, the count goes back to 0, so a later call tries the whole start again.
    if (g_startCount++ > 0) return true;
    if (!ZuGxInit()) {
        g_startCount = 0;
        return false;
    }
    ZuResManagerInit();
    ZuGxFontInit();
    ZuPropertyInit();
    {
        CZuUIElementBucketScope scope;
        ZuUICreateDrawableRegistry();
        g_group = new CZuResGroup();
        g_group->SetName("<zuui>");
        ZuResManager()->AddGroup(g_group);
    }
    for (const ClassRow& c : kClasses)
        if (c.create) ZuClassFactoryAdd(c.name, c.create, c.size);
    for (const DrawableRow& d : kDrawables)
        if (d.create) ZuUIRegisterDrawableType(d.name, d.create);
    ZuUIRegisterPropertyTypes();
    DeclareDefines();
    CZuUIElementRef::Reserve(256);
    {
        CZuUIElementBucketScope scope;
        g_textArrays = new CZuTextLayoutArrays();
        g_textArrays->Reserve(512, 32);
    }
    // Read once per start: a pointer or keyboard that changes later does not alter the answer
    // until the UI is started again.
    g_showFocus = api::k7qPointerGetInt(K7Q_POINTER_AVAILABLE) == 0 || api::k7qKeyboardGetInt(K7Q_KEYBOARD_HAS_DIRECTION) != 0;
    g_dragThreshold = 10;
    CZuUIElementBucketScope scope;
    // The callback looks the view up when it runs, because no view need exist then.
    ZuUICreateStyleManager([] {
        if (CZuUIView* view = CZuUIView::Get()) view->Reactivate();
    });
    return true;
}

void ZuUITerminate() {
    // Stops beyond the starts are ignored, so the count cannot fall below 0; with a count of 2
    // this call only lowers it to 1.
    if (g_startCount == 0 || --g_startCount > 0) return;
    // The group is destroyed through the resource manager, so this must come before that manager
    // is terminated.
    if (CZuResManager* rm = ZuResManager(); rm && g_group) rm->DestroyGroup(g_group);
    g_group = nullptr;
    ZuUIDestroyStyleManager();
    if (g_textArrays) g_textArrays->Free();
    delete g_textArrays;
    g_textArrays = nullptr;
    ZuUIDestroyDrawableRegistry();
    CZuUIElementRef::ClearAll();
    for (const ClassRow& c : kClasses) ZuClassFactoryRemove(ZuStringHash(c.name));
    ZuPropertyTerminate();
    ZuGxFontTerminate();
    ZuResManagerTerminate();
    ZuGxTerminate();
}

int32_t ZuUIInitCount() { return g_startCount; }
bool ZuUIGetShowFocus() { return g_showFocus; }
int32_t ZuUIGetDragThreshold() { return g_dragThreshold; }
CZuTextLayoutArrays* ZuUIGetTextLayoutArrays() { return g_textArrays; }

}  // namespace zu
