// GUILoader: one per layout file name (".wxs"), kept in a static cache: the file is read and
// parsed once, and every createWidgets builds a fresh widget tree from the parsed document
// with the caller's handler, font and image-set tables. Objects that carry a "variable" are
// numbered in document order from 0 and listed in the variables table of that call. Main
// thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/guilib/gui_grid_layout.h"
#include "sdk/guilib/gui_layout.h"
#include "sdk/guilib/gui_object_hash.h"
#include "sdk/guilib/gui_slider.h"
#include "sdk/guilib/xml_node.h"

namespace qmt::guilib {

class GUILoader;
using GUILoaderPtr = lang::DPtr<GUILoader>;
using GUIFontHashPtr = lang::DPtr<GUIFontHash>;
using GUIImageManagerHashPtr = lang::DPtr<GUIImageManagerHash>;

class GUILoader final : public lang::DObject {
public:
    QMT_CLASS_NAME(GUILoader)

    // Opens layout files and the pictures of image skins.
    static void setResourceLocator(const io::DResourceLocatorPtr& locator);
    // The cached loader of the name (exact, case included), made and loaded on first use.
    // DNullPointerException without a locator; the locator's DIOException for a missing file,
    // which leaves nothing cached. A malformed file is cached with a null root.
    static GUILoaderPtr forFile(const lang::DStringPtr& fileName);
    // Builds the top-level objects in document order, each given the one before as its target
    // (the first the caller's); answers the last one built, or the target. Every fault of the
    // file is a framework exception (tables are in the format's README).
    GUIWidgetPtr createWidgets(const util::DHashtablePtr& handlerTable, const GUIFontHashPtr& fontTable,
                               const GUIImageManagerHashPtr& imageSetTable, const GUIWidgetPtr& target);
    // Variable name (DString) to widget id (DInteger) of the last createWidgets.
    const util::DHashtablePtr& getVariables() const { return variables; }
    // Drops the cache and the locator.
    static void releaseAll();

    // The value readers of the format, over one property element.
    static lang::DStringPtr readText(const DXMLNodePtr& element);
    static int32_t readInt(const DXMLNodePtr& element);
    static lang::DStringArrayPtr splitText(const DXMLNodePtr& element, char16_t separator);
    static lang::DintArrayPtr readIntList(const DXMLNodePtr& element);
    static GUIPoint parsePoint(const DXMLNodePtr& element);
    // Pixels, or "w,hs": percentages of the engine's screen.
    static GUIPoint parseSize(const DXMLNodePtr& element);
    static int32_t parseLayer(const DXMLNodePtr& element);
    static int32_t parseParentFit(const DXMLNodePtr& element);
    // -1 for "default", 0 for "GUI_STATE_NONE", else the OR of the listed state bits.
    static int32_t parseStateFlags(const DXMLNodePtr& element);
    static int32_t parseSizerFlags(const DXMLNodePtr& element);
    static void applySizeFlags(const DXMLNodePtr& element, const GUIWidgetPtr& widget);
    static void applyTouchFlags(const DXMLNodePtr& element, const GUIWidgetPtr& widget);
    // The words of single-word values and of element names; -1 for a word not listed.
    static int32_t spotEventFor(const lang::DStringPtr& word);
    static int32_t skinPartFor(const lang::DStringPtr& word);
    static int32_t sliderPartFor(const lang::DStringPtr& word);
    // The same for an element's name.
    static int32_t skinPartFor(const DXMLName& name);
    static int32_t sliderPartFor(const DXMLName& name);

    DXMLNodePtr root;
    util::DHashtablePtr variables;
    int32_t nextId = 0;
    GUIFontHashPtr fonts;
    GUIImageManagerHashPtr imageSets;
    util::DHashtablePtr handlers;

    static inline util::DHashtablePtr loaderCache;
    static inline io::DResourceLocatorPtr resourceLocator;

private:
    void load(const lang::DStringPtr& fileName);
    GUIWidgetPtr buildObject(const DXMLNodePtr& element, const GUIWidgetPtr& target);
    GUIWidgetPtr buildPanel(const DXMLNodePtr& element, const GUIWidgetPtr& target);
    GUISliderPtr buildSlider(const DXMLNodePtr& element);
    GUIWidgetPtr buildBoxSizer(const DXMLNodePtr& element);
    GUIWidgetPtr buildGridSizer(const DXMLNodePtr& element);
    GUIWidgetPtr buildFlexGridSizer(const DXMLNodePtr& element);
    GUILayoutItemPtr buildSizerItem(const DXMLNodePtr& element);
    void bindHandler(const DXMLNodePtr& element, const GUIWidgetPtr& widget);
    void loadSkin(int32_t part, const DXMLNodePtr& element, const GUIWidgetPtr& widget);
    // The id for a new panel, slider or sizer: nextId, advanced and registered when the
    // element has a variable; -1 without one, so that no variable's id finds it.
    int32_t takeId(const DXMLNodePtr& element);
    // What the three sizer builders share. The class's own properties apply through box, grid
    // and flex, which are null where the class lacks them.
    GUIWidgetPtr buildSizer(const DXMLNodePtr& element, const GUILayoutPtr& sizer, GUIBoxLayout* box,
                            GUIGridShape* grid, GUIFlexGridLayout* flex);
};

}  // namespace qmt::guilib
