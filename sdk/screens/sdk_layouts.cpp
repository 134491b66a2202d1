#include "sdk/screens/sdk_layouts.h"

#include "sdk/guilib/gui_action.h"
#include "sdk/screens/gui_controller.h"

#if __has_include("sdk/guilib/gui_loader.h")
#include "sdk/guilib/gui_loader.h"
#define SDK_SCREENS_HAVE_LOADER 1
#endif

namespace com::brightkeel::sdk::gui {

qmt::util::DHashtablePtr newHandlerTable() { return qmt::util::DHashtablePtr(new qmt::util::DHashtable(11, 75)); }

void bindHandler(const qmt::util::DHashtablePtr& handlers, const char16_t* name, int32_t type) {
    handlers->put(lang::DStringPtr(name), lang::DObjectPtr(new qmt::guilib::GUIEventParams(type, 0, nullptr)));
}

#ifdef SDK_SCREENS_HAVE_LOADER
using qmt::guilib::GUILoader;

void setLayoutLocator(const qmt::io::DResourceLocatorPtr& locator) { GUILoader::setResourceLocator(locator); }

void preloadLayout(const char16_t* file) { GUILoader::forFile(lang::DStringPtr(file)); }

LoadedLayout loadSdkLayout(const char16_t* file, const qmt::util::DHashtablePtr& handlers, GUIController& gui) {
    const lang::DPtr<GUILoader> loader = GUILoader::forFile(lang::DStringPtr(file));
    LoadedLayout out;
    out.root = loader->createWidgets(handlers, gui.getFontHash(), gui.getImageManagerHash(), nullptr);
    out.variables = loader->getVariables();
    return out;
}

void releaseLayouts() { GUILoader::releaseAll(); }
#else
// Without the layout loader no screen can be built; the shared resources still load.
void setLayoutLocator(const qmt::io::DResourceLocatorPtr&) {}
void preloadLayout(const char16_t*) {}
LoadedLayout loadSdkLayout(const char16_t*, const qmt::util::DHashtablePtr&, GUIController&) {
    lang::throwException(lang::DUnsupportedOperationException);
}
void releaseLayouts() {}
#endif

}  // namespace com::brightkeel::sdk::gui
