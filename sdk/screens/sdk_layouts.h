// The SDK screens' door to the layout loader: one place that builds a screen's widget tree
// from its layout file with the GUI controller's font and image-set tables.
#pragma once

#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/guilib/gui_widget.h"

namespace com::brightkeel::sdk::gui {

class GUIController;

struct LoadedLayout {
    qmt::guilib::GUIWidgetPtr root;
    // Variable name -> widget id.
    qmt::util::DHashtablePtr variables;
};

// A handler table of the loader's size (11 buckets, load factor 75).
qmt::util::DHashtablePtr newHandlerTable();
// Binds a handler name of a layout file to a screen's action type; value tells the rows of a
// list apart.
void bindHandler(const qmt::util::DHashtablePtr& handlers, const char16_t* name, int32_t type, int32_t value = 0);
void setLayoutLocator(const qmt::io::DResourceLocatorPtr& locator);
// Parses the file into the loader's cache.
void preloadLayout(const char16_t* file);
LoadedLayout loadSdkLayout(const char16_t* file, const qmt::util::DHashtablePtr& handlers, GUIController& gui);
void releaseLayouts();

}  // namespace com::brightkeel::sdk::gui
