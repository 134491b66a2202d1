// The advert service's reply: a "slideshow" root (width, height) of "slide" elements
// (banner_id, game_id, link, src, timestamp), each with optional "region" children (x, y,
// width, height, link, id) that replace the slide's whole-banner link. Numbers are decimal, or
// hexadecimal after "0x".
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/guilib/xml_node.h"

namespace com::brightkeel::sdk {

using lang::DStringPtr;
using qmt::guilib::DXMLNode;
using qmt::guilib::DXMLNodePtr;

namespace {

// DNumberFormatException for a missing or malformed number.
int32_t slideNumber(const DXMLNode& node, const char16_t* name) {
    const DStringPtr text = node.getAttribute(DStringPtr(name));
    if (!text) lang::throwException(lang::DNumberFormatException);
    if (text->startsWith(DStringPtr(u"0x"))) return lang::DInteger::parseInt(text->substring(2), 16);
    return lang::DInteger::parseInt(text, 10);
}

DStringPtr slideAttribute(const DXMLNode& node, const char16_t* name) { return node.getAttribute(DStringPtr(name)); }

// Element children of that name, in document order.
template <class Visit>
void forEachNamedChild(DXMLNode& parent, const char16_t* name, Visit visit) {
    for (qmt::util::DEnumerationPtr children = parent.getChildren(); children->hasMoreElements();) {
        auto* child = static_cast<DXMLNode*>(children->nextElement());
        if (child->isElement() && child->getName()->equals(name)) visit(*child);
    }
}

}  // namespace

void ServerAd::readSlideshow(const lang::DbyteArrayPtr& bytes) {
    // Not UTF-8: DUTFDataFormatException, before the parser sees it.
    lang::DString::fromUTF8(bytes);
    const DXMLNodePtr root = DXMLNode::parse(reinterpret_cast<const char*>(bytes->data()), bytes->length());
    if (!root || !root->getName()->equals(u"slideshow")) return;
    slideshowWidth = slideNumber(*root, u"width");
    slideshowHeight = slideNumber(*root, u"height");
    forEachNamedChild(*root, u"slide", [&](DXMLNode& slide) {
        const DStringPtr gameId = slideAttribute(slide, u"game_id");
        ServerAdBannerPtr banner(new ServerAdBanner(slideAttribute(slide, u"banner_id"), gameId ? gameId : DStringPtr(u""),
                                                    slideAttribute(slide, u"src"), slideAttribute(slide, u"timestamp")));
        banner->loadImage();
        banners->addElement(lang::DObjectPtr(banner));
        if (const DStringPtr link = slideAttribute(slide, u"link"))
            banner->regions->addElement(lang::DObjectPtr(
                new ServerAdBannerRegion(0, 0, slideshowWidth, slideshowHeight, link, DStringPtr(u""))));
        bool own = false;
        forEachNamedChild(slide, u"region", [&](DXMLNode& r) {
            if (!own) banner->regions->removeAllElements();
            own = true;
            banner->regions->addElement(lang::DObjectPtr(
                new ServerAdBannerRegion(slideNumber(r, u"x"), slideNumber(r, u"y"), slideNumber(r, u"width"), slideNumber(r, u"height"),
                                         slideAttribute(r, u"link"), slideAttribute(r, u"id"))));
        });
    });
}

}  // namespace com::brightkeel::sdk
