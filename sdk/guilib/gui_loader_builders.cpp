// The object builders of the loader, one per class of the format, and the skin reader.
// Properties apply in document order as they are read; nested objects are built whole
// before the next sibling is read.
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image.h"
#include "sdk/guilib/gui_font.h"
#include "sdk/guilib/gui_loader.h"

namespace qmt::guilib {

namespace {

// Calls f(child, name) for every child element of the element, in document order.
template <class F>
void forEachChildElement(const DXMLNodePtr& element, F&& f) {
    for (DXMLNodePtr child = element->firstChildElement(); child; child = child->nextSiblingElement())
        f(child, DXMLName(*child));
}

// Fonts and image sets are registered under names with a leading "/".
lang::DStringPtr rootedName(const lang::DStringPtr& name) {
    if (name->length() > 0 && name->charAt(0) == u'/') return name;
    return lang::DStringPtr(u"/") + name;
}

GUITextPtr& labelOf(GUIWidget& widget) {
    if (!widget.label) widget.setLabelText(lang::DStringPtr(u""));
    return widget.label;
}

// Refreshes the skins and keeps the size the widget ended with as its minimum.
void settleBuiltWidget(GUIWidget& widget) {
    widget.refreshSkins();
    const GUIRect r = widget.getRect();
    widget.setMinSize(r.width, r.height);
}

}  // namespace

GUIWidgetPtr GUILoader::buildObject(const DXMLNodePtr& element, const GUIWidgetPtr& target) {
    const lang::DStringPtr kind = element->attribute("class");
    if (!kind) lang::throwNullPointerException("DString");
    if (kind->equals(u"wxPanel")) return buildPanel(element, target);
    if (kind->equals(u"wxSlider")) {
        if (target) lang::throwException(lang::DIllegalArgumentException);
        return buildSlider(element);
    }
    if (kind->equals(u"wxBoxSizer")) return buildBoxSizer(element);
    if (kind->equals(u"wxGridSizer")) return buildGridSizer(element);
    if (kind->equals(u"wxFlexGridSizer")) return buildFlexGridSizer(element);
    if (kind->equals(u"sizeritem") || kind->equals(u"spacer")) return buildSizerItem(element);
    lang::throwException(lang::DIllegalArgumentException);
}

GUIWidgetPtr GUILoader::buildPanel(const DXMLNodePtr& element, const GUIWidgetPtr& target) {
    const GUIWidgetPtr widget = target ? target : GUIWidgetPtr(new GUIWidget(takeId(element)));
    forEachChildElement(element, [&](const DXMLNodePtr& child, const DXMLName& name) {
        if (name.is(u"object")) {
            // A sizer given as the target holds only its items; a plain child there would be
            // taken for one.
            if (widget->instanceOf(u"GUILayout")) lang::throwException(lang::DIllegalArgumentException);
            const GUIWidgetPtr built = buildObject(child, nullptr);
            if (built->instanceOf(u"GUILayout")) GUILayout::attachPanelResizeAction(widget);
            widget->addChild(built);
        } else if (name.is(u"pos")) {
            const GUIPoint p = parsePoint(child);
            widget->setPosition(p.x, p.y);
        } else if (name.is(u"size")) {
            const GUIPoint s = parseSize(child);
            widget->setSize(s.x, s.y);
        } else if (name.is(u"handler")) {
            bindHandler(child, widget);
        } else if (name.is(u"size_flags")) {
            applySizeFlags(child, widget);
        } else if (name.is(u"touch_flags")) {
            applyTouchFlags(child, widget);
        } else if (name.is(u"label")) {
            // Shown as written: no string-table lookup.
            widget->setLabelText(readText(child));
        } else if (name.is(u"label_align")) {
            labelOf(*widget)->setAlign(parseSizerFlags(child));
        } else if (name.is(u"label_font")) {
            GUITextPtr& label = labelOf(*widget);
            lang::DObject* font = fonts->get(rootedName(readText(child)));
            auto* imageFont = dynamic_cast<gamelib::DImageFont*>(font);
            if (!imageFont) lang::throwException(lang::DIllegalArgumentException);
            label->setFont(GUIFontPtr(new GUIFont(gamelib::DImageFontPtr(imageFont))));
        } else if (name.is(u"label_layer")) {
            widget->setLabelLayer(parseLayer(child));
        } else if (name.is(u"widget_binding")) {
            widget->binding = parseSizerFlags(child);
        } else if (name.is(u"widget_alignment")) {
            widget->alignment = parseSizerFlags(child);
        } else if (name.is(u"widget_layer")) {
            widget->setLayer(parseLayer(child));
        } else if (name.is(u"hidden")) {
            widget->setState(GUIStateFlags::GUI_STATE_VISIBLE, readInt(child) != 1);
        }
        const int32_t part = skinPartFor(name);
        if (part >= 0) loadSkin(part, child, widget);
    });
    settleBuiltWidget(*widget);
    return widget;
}

GUISliderPtr GUILoader::buildSlider(const DXMLNodePtr& element) {
    const GUISliderPtr slider(new GUISlider(takeId(element)));
    slider->setMinimum(0);
    slider->setMaximum(100);
    slider->step = 1;
    slider->setValue(0, true);
    buildPanel(element, slider);
    // Read after every panel property, in document order: a minimum above 100 holds only
    // when the maximum came first.
    forEachChildElement(element, [&](const DXMLNodePtr& child, const DXMLName& name) {
        if (name.is(u"min")) slider->setMinimum(readInt(child));
        else if (name.is(u"max")) slider->setMaximum(readInt(child));
        else if (name.is(u"step")) slider->step = readInt(child);
        else if (name.is(u"value")) slider->setValue(readInt(child), true);
        else if (const int32_t part = sliderPartFor(name); part >= 0) loadSkin(part, child, slider);
    });
    settleBuiltWidget(*slider);
    return slider;
}

GUIWidgetPtr GUILoader::buildBoxSizer(const DXMLNodePtr& element) {
    const lang::DPtr<GUIBoxLayout> sizer(new GUIBoxLayout());
    return buildSizer(element, sizer, sizer.raw(), nullptr, nullptr);
}

GUIWidgetPtr GUILoader::buildGridSizer(const DXMLNodePtr& element) {
    const lang::DPtr<GUIGridLayout> sizer(new GUIGridLayout());
    return buildSizer(element, sizer, nullptr, sizer.raw(), nullptr);
}

GUIWidgetPtr GUILoader::buildFlexGridSizer(const DXMLNodePtr& element) {
    const lang::DPtr<GUIFlexGridLayout> sizer(new GUIFlexGridLayout());
    return buildSizer(element, sizer, nullptr, sizer.raw(), sizer.raw());
}

GUIWidgetPtr GUILoader::buildSizer(const DXMLNodePtr& element, const GUILayoutPtr& sizer, GUIBoxLayout* box,
                                   GUIGridShape* grid, GUIFlexGridLayout* flex) {
    sizer->id = takeId(element);
    forEachChildElement(element, [&](const DXMLNodePtr& child, const DXMLName& name) {
        if (name.is(u"object")) {
            sizer->addItem(buildSizerItem(child), true);
        } else if (box && name.is(u"orient")) {
            box->setOrient(readText(child)->equals(u"wxHORIZONTAL") ? 0 : 1);
        } else if (grid && name.is(u"cols")) {
            grid->setCols(readInt(child));
        } else if (grid && name.is(u"rows")) {
            grid->setRows(readInt(child));
        } else if (flex && name.is(u"growablecols")) {
            flex->setGrowableCols(readIntList(child));
        } else if (flex && name.is(u"growablerows")) {
            flex->setGrowableRows(readIntList(child));
        } else if (grid && name.is(u"hgap")) {
            grid->setHGap(readInt(child));
        } else if (grid && name.is(u"vgap")) {
            grid->setVGap(readInt(child));
        } else if (name.is(u"showborder")) {
            sizer->setShowBorder(readInt(child) == 1);
        } else if (name.is(u"parent_fit")) {
            sizer->setParentFit(parseParentFit(child));
        } else if (name.is(u"widget_layer")) {
            sizer->setLayer(parseLayer(child));
        }
    });
    return sizer;
}

GUILayoutItemPtr GUILoader::buildSizerItem(const DXMLNodePtr& element) {
    const GUILayoutItemPtr item(new GUILayoutItem());
    forEachChildElement(element, [&](const DXMLNodePtr& child, const DXMLName& name) {
        if (name.is(u"object")) {
            item->setWidget(buildObject(child, nullptr));
        } else if (name.is(u"flag")) {
            item->setFlags(parseSizerFlags(child));
        } else if (name.is(u"border")) {
            item->setBorder(readInt(child));
        } else if (name.is(u"size")) {
            const GUIWidgetPtr blank(new GUIWidget());
            const GUIPoint s = parseSize(child);
            blank->setSize(s.x, s.y);
            const GUIRect r = blank->getRect();
            blank->setMinSize(r.width, r.height);
            item->setWidget(blank);
        }
    });
    item->refreshSkins();
    return item;
}

void GUILoader::bindHandler(const DXMLNodePtr& element, const GUIWidgetPtr& widget) {
    const lang::DStringPtr function = element->attribute("function");
    const lang::DStringPtr entry = element->attribute("entry");
    if (!function || !entry) lang::throwException(lang::DIllegalStateException);
    auto* params = dynamic_cast<GUIEventParams*>(handlers->get(function));
    if (!params) lang::throwException(lang::DIllegalStateException);
    const int32_t event = spotEventFor(entry);
    if (event < 0) lang::throwException(lang::DIllegalStateException);
    widget->createChainedAction(event, params->type, params->value, params->argument, nullptr);
}

void GUILoader::loadSkin(int32_t part, const DXMLNodePtr& element, const GUIWidgetPtr& widget) {
    forEachChildElement(element, [&](const DXMLNodePtr& state, const DXMLName& stateName) {
        if (!stateName.is(u"state")) return;
        int32_t pattern = -1, mask = -1;
        bool loop = false;
        lang::DStringPtr imageFile, setName, imageName;
        lang::DStringArrayPtr colours;
        forEachChildElement(state, [&](const DXMLNodePtr& child, const DXMLName& name) {
            if (name.is(u"flags")) pattern = parseStateFlags(child);
            else if (name.is(u"mask")) mask = parseStateFlags(child);
            else if (name.is(u"iff")) imageFile = readText(child);
            else if (name.is(u"cfr")) colours = splitText(child, u',');
            else if (name.is(u"ifim_file")) setName = rootedName(readText(child));
            else if (name.is(u"ifim_image")) imageName = readText(child);
            else if (name.is(u"loop")) loop = lang::DBoolean::parseBoolean(readText(child));
        });
        if (mask == -1 || mask == 0) mask = pattern;
        // A negative pattern ("default" or none) matches every state.
        const int32_t p = pattern >= 0 ? pattern : 0, m = pattern >= 0 ? mask : 0;
        if (imageFile) {
            // The locator tries its own picture extensions.
            const int dot = imageFile->lastIndexOf(u'.');
            if (dot >= 1) imageFile = imageFile->substring(0, dot);
            const io::DInputStreamPtr stream = resourceLocator->getImageResourceAsStream(imageFile);
            widget->addImageSkin(part, microedition::lcdui::DImage::createImageFromStream(stream, 0, false), p, m);
        } else if (imageName) {
            if (!setName) lang::throwNullPointerException("DString");
            auto* set = dynamic_cast<gamelib::DImageManager*>(imageSets->get(setName));
            if (!set) lang::throwNullPointerException("DImageManager");
            const int32_t index = set->getAnimationIndex(imageName);
            if (index < 0) lang::throwException(lang::DIllegalStateException);
            widget->addImageSetSkin(part, gamelib::DImageManagerPtr(set), index, loop, p, m);
        } else if (colours && colours->length() == 2) {
            int32_t rgb[2];
            for (int i = 0; i < 2; ++i)
                rgb[i] = lang::DInteger::parseInt(colours->elementAt(i)->substring(1), 16) | int32_t(0xFF000000u);
            widget->addColorSkin(part, rgb[0], rgb[1], p, m);
        }
    });
}

}  // namespace qmt::guilib
