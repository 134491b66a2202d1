/*
 * Turns kind ids into live kind objects and decides which user belongs to which kind, comparing
 * kinds by address. A lookup by id walks the supported kinds, so an unsupported kind is not found
 * and owns no user. The kind objects sit in slots chained from one global head, which lets them be
 * dropped together.
 */
#include "sdk/socialnetwork/sub_network_type.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/socialnetwork/sub_network.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

namespace {
KindSlot* g_kindSlots = nullptr;

DStringPtr orNullText(const DStringPtr& s) { return s ? s : DStringPtr(u"<null>"); }
}  // namespace

// Links the slot in at the head. Nothing unlinks it, so a slot must outlive the last releaseAll.
KindSlot::KindSlot() : next_(g_kindSlots) { g_kindSlots = this; }

void KindSlot::releaseAll() {
    // Only the kinds go; the slots stay chained, and the next get makes a fresh object.
    for (KindSlot* s = g_kindSlots; s; s = s->next_) *s->kind_ = nullptr;
}

DStringPtr SubNetworkType::toString() const {
    const bool supported = const_cast<SubNetworkType*>(this)->isSupported();
    return DStringPtr(u"SubNetworkType{ id=") + orNullText(getId()) + u", name=" + orNullText(getName()) +
           u", sprt=" + (supported ? u"true" : u"false") + u" }";
}

bool SubNetworkType::checkSupport() const {
    if (!BKLib::isWapEnabled()) return false;
    return BKLib::getBoolProperty(DStringPtr(u"V3_SN_SPRT_") + getId(), false);
}

SubNetworkTypeArray SubNetworkType::getSupportedTypes() { return BKLib::getSupportedSubNetworkTypes(); }

ISubNetworkType* SubNetworkType::findById(const DStringPtr& id) {
    if (!id) return nullptr;
    const SubNetworkTypeArray kinds = getSupportedTypes();
    for (int i = 0; i < kinds->length(); ++i)
        if (kinds->elementAt(i)->getId()->equals(id)) return kinds->elementAt(i);
    return nullptr;
}

bool kindOwnsUser(ISubNetworkType* kind, IUser* user) {
    // Without the null test on kind, an unknown kind id, for which findById gives null, would
    // match a null kind.
    if (!kind || !user || isBlankText(user->getId())) return false;
    return SubNetworkType::findById(user->getSubNetworkTypeId()) == kind;
}

bool SubNetworkType::ownsUser(const ISubNetworkTypePtr& kind, const IUserPtr& user) {
    return kindOwnsUser(kind.raw(), user.raw());
}

IUserArrayPtr SubNetworkType::userVectorToArray(const qmt::util::DVectorPtr& users) {
    if (!users) return nullptr;
    IUserArrayPtr out(new IUserArray(users->size()));
    for (int i = 0; i < users->size(); ++i) {
        // Caught per element, so a failure leaves one gap and later users keep their indexes.
        try {
            out->setElementAt(i, dynamic_cast<IUser*>(users->elementAt(i)));
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    return out;
}

ISubNetworkPtr UnavailableSubNetworkType::createSubNetwork() { return nullptr; }

}  // namespace com::brightkeel::sdk::socialnetwork
