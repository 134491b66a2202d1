#include "sdk/quillcrest/quillcrest_platform.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk::quillcrest {

void QuillcrestPlatform::setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s) {
    set = s ? s : ExclusiveSubNetworkSetPtr(new socialnetwork::ExclusiveSubNetworkSet);
    set->setPlatform(weakPointer());
}

void QuillcrestPlatform::shutdown() {
    if (!set) return;
    set->detachPlatform(weakPointer());
    set->removeAll();
    set = nullptr;
}

namespace {
bool linkUsers() { return BKLib::getBoolProperty(lang::DStringPtr(u"V3_SN_LINK_USERS"), true); }
}  // namespace

QuillcrestPlatform::QuillcrestPlatform(const socialnetwork::PropertiesManagerPtr& p) : properties(p) {
    if (!p) lang::throwException(lang::DIllegalArgumentException);
    store = new socialnetwork::PrefixedPropertiesManager(p, lang::DStringPtr(u"_QCPLTFRM_"));
    sessionProperties = new socialnetwork::HashtablePropertiesManager(nullptr);
}

void QuillcrestPlatform::setSession(const lang::DStringPtr& session) {
    if (!linkUsers()) return;
    sessionProperties->setString(lang::DStringPtr(u"sess"),
                                 session && session->trim()->length() > 0 ? session : lang::DStringPtr());
}

lang::DStringPtr QuillcrestPlatform::getSession() {
    if (!linkUsers()) return nullptr;
    const lang::DStringPtr session = sessionProperties->getString(lang::DStringPtr(u"sess"));
    return session && session->length() > 0 ? session : lang::DStringPtr();
}

void QuillcrestPlatform::clearSession() {
    if (linkUsers()) sessionProperties->setString(lang::DStringPtr(u"sess"), nullptr);
}

}  // namespace com::brightkeel::sdk::quillcrest
