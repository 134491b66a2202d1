// What the SDK asks of the device: an id kept stable across runs in the stored properties,
// the language, the phone system id, resource names by screen size, and the connection.
#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/platform_utils.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DSystem;
using lang::DStringPtr;

namespace {

constexpr int32_t kPlatformWithRawData = 6;

struct GraphicsSet {
    int32_t maxSide;  // the smaller screen side, at most
    const char16_t* folder;
};
// Bounds must ascend, since the lookup takes the first row whose bound is not below the side; the
// INT32_MAX row makes the search end for any side.
constexpr GraphicsSet kGraphicsSets[] = {{479, u"graphics/240"}, {900, u"graphics/480"}, {INT32_MAX, u"graphics/1920"}};

}  // namespace

// A stored id of two or more characters wins. Otherwise the system property is read, stored and
// saved at once, so that later runs find it in the store.
DStringPtr Utils::getDeviceId() {
    const DStringPtr key(u"device.id");
    const DStringPtr stored = BKLib::getStoredProperty(key);
    if (stored && stored->length() >= 2) return stored;
    const DStringPtr id = DSystem::getProperty(key);
    BKLib::putStoredProperty(key, id);
    BKLib::saveStoredProperties();
    return id;
}

DStringPtr Utils::getSystemLanguage() {
    try {
        return DSystem::getProperty(DStringPtr(u"system.language"));
    } catch (const DExceptionBase& e) {
        // A framework exception counts as an unknown language and gives null; any other kind goes
        // on to the caller.
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

DStringPtr Utils::getPhoneSysId() { return DSystem::getProperty(DStringPtr(u"device.phone.sys.id")); }

// Puts the plain name first, the raw-data name second when there is one, and the screen-size name
// last. An 800 by 480 screen has side 480, above 479 but not above 900, so "/a.png" gives "a.png"
// and "graphics/480/a.png".
lang::DStringArrayPtr Utils::getResourceCandidates(const DStringPtr& name) {
    const DStringPtr plain = name->startsWith(u"/") ? name->substring(1) : name;
    const DStringPtr devsdk = BKLib::getPropertyOr(DStringPtr(u"devsdk"), DStringPtr(u""));
    const DStringPtr raw = devsdk && devsdk->equals(u"unity") ? rawDataName(plain) : DStringPtr();
    lang::DStringArrayPtr out(new lang::DStringArray(raw ? 3 : 2));
    out->setElementAt(0, plain.raw());
    if (raw) out->setElementAt(1, raw.raw());
    const int32_t side = std::min(BKLib::screenWidth, BKLib::screenHeight);
    const GraphicsSet* set = kGraphicsSets;
    while (side > set->maxSide) ++set;
    out->setElementAt(out->length() - 1, (set->folder + (u"/" + plain)).raw());
    return out;
}

DStringPtr Utils::rawDataName(const DStringPtr& name) {
    return DSystem::getPlatformType() == kPlatformWithRawData ? u"Data/Raw/" + name : DStringPtr();
}

qmt::util::DVectorPtr Utils::getSubNetworkTypes() { return PlatformUtils::getInstance()->getSubNetworkTypes(); }

// Takes five fields parted by semicolons: "1;7;a;3;b" gives connected, type 2, type name a,
// subtype 3 and subtype name b. An empty text or fewer than five fields gives null.
lang::DPtr<Utils::NetworkConnectionInfo> Utils::getNetworkConnectionInfo() {
    const DStringPtr text = DSystem::getProperty(DStringPtr(u"connection.info"));
    if (!text || text->length() == 0) return nullptr;
    const lang::DStringArrayPtr parts = split(text, u';');
    if (parts->length() <= 4) return nullptr;
    const int32_t type = parseInt(DStringPtr(parts->elementAt(1)), -1);
    lang::DPtr<NetworkConnectionInfo> info(new NetworkConnectionInfo());
    info->connected = DStringPtr(parts->elementAt(0)).equals(u"1");
    // The unsigned cast turns the fallback -1 into a huge number, so one comparison keeps 0 and 1
    // and sends everything else to 2.
    info->type = static_cast<uint32_t>(type) <= 1 ? type : 2;
    info->typeName = parts->elementAt(2);
    info->subtype = parseInt(DStringPtr(parts->elementAt(3)), -1);
    info->subtypeName = parts->elementAt(4);
    return info;
}

}  // namespace com::brightkeel::sdk
