/*
 * Hands the screens' layout work to GUILoader: a screen fills a handler table, loads a layout file
 * against it and gets back the root widget together with the file's variable table, which it needs
 * to find widgets by name.
 */
#include "sdk/screens/sdk_layouts.h"

#include "sdk/guilib/gui_action.h"
#include "sdk/screens/gui_controller.h"

#include "sdk/guilib/gui_loader.h"

namespace com::brightkeel::sdk::gui {

qmt::util::DHashtablePtr newHandlerTable() { return qmt::util::DHashtablePtr(new qmt::util::DHashtable(11, 75)); }

void bindHandler(const qmt::util::DHashtablePtr& handlers, const char16_t* name, int32_t type, int32_t value) {
    // The type and value stored here come back in the fired action, where handleAction reads them.
    handlers->put(lang::DStringPtr(name), lang::DObjectPtr(new qmt::guilib::GUIEventParams(type, value, nullptr)));
}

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

}  // namespace com::brightkeel::sdk::gui
