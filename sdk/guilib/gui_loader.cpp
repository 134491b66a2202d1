#include "sdk/guilib/gui_loader.h"

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/lang/number.h"

namespace qmt::guilib {

void GUILoader::setResourceLocator(const io::DResourceLocatorPtr& locator) { resourceLocator = locator; }

GUILoaderPtr GUILoader::forFile(const lang::DStringPtr& fileName) {
    if (!loaderCache) loaderCache = new util::DHashtable(11, 75);
    const lang::DObjectPtr key(fileName);
    if (lang::DObject* cached = loaderCache->get(key)) return GUILoaderPtr(static_cast<GUILoader*>(cached));
    GUILoaderPtr loader(new GUILoader());
    loader->load(fileName);
    loaderCache->put(key, loader);
    return loader;
}

void GUILoader::load(const lang::DStringPtr& fileName) {
    if (!resourceLocator) lang::throwNullPointerException("DResourceLocator");
    const io::DInputStreamPtr stream = resourceLocator->getResourceAsStream(fileName);
    DXMLParseError error;
    root = DXMLNode::parse(stream, &error);
    if (root) return;
    // Cached without a document: the report is all that says why the screen stays empty.
    const lang::DbyteArrayPtr name = fileName->getBytesUTF8(true);
    zu::printf("[GUI] %s: %s (row %d, column %d)\n", reinterpret_cast<const char*>(name->data()),
               error.text.c_str(), int(error.row), int(error.column));
}

GUIWidgetPtr GUILoader::createWidgets(const util::DHashtablePtr& handlerTable, const GUIFontHashPtr& fontTable,
                                      const GUIImageManagerHashPtr& imageSetTable, const GUIWidgetPtr& target) {
    handlers = handlerTable;
    fonts = fontTable;
    imageSets = imageSetTable;
    nextId = 0;
    variables = new util::DHashtable(11, 75);
    GUIWidgetPtr built = target;
    if (root) {
        for (DXMLNodePtr child = root->firstChildElement(); child; child = child->nextSiblingElement())
            if (DXMLName(*child).is(u"object")) built = buildObject(child, built);
    }
    handlers = nullptr;
    fonts = nullptr;
    imageSets = nullptr;
    return built;
}

void GUILoader::releaseAll() {
    loaderCache = nullptr;
    resourceLocator = nullptr;
}

int32_t GUILoader::takeId(const DXMLNodePtr& element) {
    const lang::DStringPtr name = element->attribute("variable");
    if (!name) return -1;
    const int32_t id = nextId++;
    variables->put(name, lang::DObjectPtr(new lang::DInteger(id)));
    return id;
}

}  // namespace qmt::guilib
