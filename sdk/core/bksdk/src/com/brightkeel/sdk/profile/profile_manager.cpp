/*
 * Keeps the list of local players and switches the one current profile. init reads the stored list
 * into rows of id text and name, and selectPlayer then builds a profile through the installed
 * factory, loads its slot and makes it current. Adding or selecting a player goes through
 * setCurrentProfile and then writes the list back, so the record names the new current player. The
 * factory must be set before a profile is created, and init must run before the list is used,
 * since access without a list throws.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"

#include <algorithm>
#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringArrayPtr;
using lang::DStringPtr;

QCProfilePtr ProfileManager::currentProfile;
qmt::util::DVectorPtr ProfileManager::players;
bool ProfileManager::promoChecked = false;
bool ProfileManager::bonusesQueried = false;
ProfileManager::Factory ProfileManager::factory = nullptr;

namespace {

// The bare throw passes on the exception being handled, so this may be called only from inside a
// catch block.
void rethrowUnlessFramework(const DExceptionBase& e) {
    if (!e.isFramework()) throw;
}

}  // namespace

DStringArrayPtr ProfileManager::row(int32_t index) {
    if (!players) lang::throwNullPointerException("DVector");
    return DStringArrayPtr(static_cast<lang::DStringArray*>(players->elementAt(index)));
}

int32_t ProfileManager::getPlayerCount() {
    if (!players) lang::throwNullPointerException("DVector");
    return players->size();
}

DStringPtr ProfileManager::getPlayerName(int32_t index) {
    if (index < 0 || index >= getPlayerCount()) return nullptr;
    return DStringPtr(row(index)->elementAt(1));
}

// The position is looked up from the profile's slot id each time, not remembered. It is -1 without
// a current profile or when its id is in no row.
int32_t ProfileManager::getCurrentPlayerIndex() {
    if (!currentProfile) return -1;
    return indexOf(lang::DInteger::toString(currentProfile->getSlotIndex()), true);
}

// A null text matches a row whose element is null. A row that raises a framework exception is
// skipped and the search goes on.
int32_t ProfileManager::indexOf(const DStringPtr& text, bool byId) {
    const int32_t n = getPlayerCount();
    for (int32_t i = 0; i < n; ++i) {
        try {
            lang::DString* element = row(i)->elementAt(byId ? 0 : 1);
            if (text ? text->equals(element) : !element) return i;
        } catch (const DExceptionBase& e) {
            rethrowUnlessFramework(e);
        }
    }
    return -1;
}

bool ProfileManager::containsName(const DStringPtr& name) { return indexOf(name, false) >= 0; }

// One more than the largest id, so ids 0 and 3 give 4 and the gap stays unused. An id that falls
// back to -1 can't raise the result above 0.
int32_t ProfileManager::nextPlayerId() {
    const int32_t n = getPlayerCount();
    if (n == 0) return 0;
    int32_t largest = INT32_MIN;
    for (int32_t i = 0; i < n; ++i)
        largest = std::max(largest, Utils::parseInt(DStringPtr(row(i)->elementAt(0)), -1));
    return largest + 1;
}

// A framework exception from the factory reaches the caller as DRuntimeException; others pass
// unchanged. The factory's result may be null, which the callers check.
QCProfilePtr ProfileManager::createProfile() {
    if (!factory) lang::throwException(lang::DRuntimeException);
    try {
        return factory();
    } catch (const DExceptionBase& e) {
        rethrowUnlessFramework(e);
        lang::throwException(lang::DRuntimeException);
    }
}

// Loads a profile without making it current. An index of -1 gives null, which the lookups by id
// and by name rely on when nothing matches.
QCProfilePtr ProfileManager::loadProfile(int32_t index) {
    if (index < 0 || index >= getPlayerCount()) return nullptr;
    // The live object is returned, not a second copy of the same slot that would miss its unsaved
    // changes.
    if (index == getCurrentPlayerIndex()) return currentProfile;
    QCProfilePtr profile = createProfile();
    if (!profile) lang::throwNullPointerException("QCProfile");
    const DStringArrayPtr r = row(index);
    const int32_t id = lang::DInteger::decode(DStringPtr(r->elementAt(0)));
    return profile->loadLocal(DStringPtr(r->elementAt(1)), id) ? profile : nullptr;
}

QCProfilePtr ProfileManager::loadProfileById(int32_t id) {
    return loadProfile(indexOf(lang::DInteger::toString(id), true));
}
QCProfilePtr ProfileManager::loadProfileByName(const DStringPtr& name) { return loadProfile(indexOf(name, false)); }

bool ProfileManager::setCurrentProfile(const QCProfilePtr& profile) {
    if (!profile) return false;
    const int32_t oldIndex = getCurrentPlayerIndex();
    const int32_t newIndex = indexOf(lang::DInteger::toString(profile->getSlotIndex()), true);
    // Another object for the slot already current is refused. The test against -1 keeps two
    // unlisted profiles from being taken for the same one.
    if (oldIndex != -1 && oldIndex == newIndex) return false;
    if (currentProfile) {
        // The old profile is saved and releases its networks before the new one starts.
        currentProfile->saveLocal();
        currentProfile->stopPlatform();
    }
    // This must precede the feature checks below, because isFeatureEnabled asks the current
    // profile's client, which start() sets up.
    currentProfile = profile;
    profile->start();
    if (!promoChecked && QCProfile::isFeatureEnabled(QCProfile::kPromoGet)) {
        // The flag is set only once the feature is supported, so a later profile can still make
        // the check if this one can't.
        promoChecked = true;
        profile->checkOwnPromocodeActivated(true, true, nullptr);
    }
    if (!bonusesQueried && QCProfile::isFeatureEnabled(QCProfile::kBonuses)) {
        bonusesQueried = true;
        profile->getBonuses(0, true, true);
    }
    return true;
}

int32_t ProfileManager::addPlayer(const DStringPtr& name) {
    if (getPlayerCount() >= kMaxPlayers || !name || containsName(name)) return -1;
    const int32_t id = nextPlayerId();
    QCProfilePtr profile = createProfile();
    if (!profile) lang::throwNullPointerException("QCProfile");
    profile->setSlot(name, id);
    profile->saveLocal();
    DStringArrayPtr r(new lang::DStringArray(2));
    // The row must be in the list before setCurrentProfile, which finds the new profile's index by
    // this id.
    r->at(0) = lang::DInteger::toString(id);
    r->at(1) = name;
    players->addElement(lang::DObjectPtr(r));
    setCurrentProfile(profile);
    // Only the addition that makes the list one player long triggers the automatic login.
    if (players->size() == 1) {
        currentProfile->autoLogin();
        Strings::requestConstants();
    }
    // Written after the switch, so that the stored current index is the new player's.
    savePlayerList();
    return players->size() - 1;
}

// With no current profile an index of -1 equals the current index, so init on an empty store ends
// here with no player selected.
bool ProfileManager::selectPlayer(int32_t index) {
    if (index == getCurrentPlayerIndex() || index < 0 || index >= getPlayerCount()) return false;
    QCProfilePtr profile = createProfile();
    if (!profile) lang::throwNullPointerException("QCProfile");
    const DStringArrayPtr r = row(index);
    const DStringPtr name(r->elementAt(1));
    bool loaded = false;
    try {
        const int32_t id = lang::DInteger::decode(DStringPtr(r->elementAt(0)));
        loaded = profile->loadLocal(name, id);
    } catch (const DExceptionBase& e) {
        // An id that is no number counts as a slot that can't be loaded; other exceptions go to
        // the caller.
        if (!e.is(lang::DNumberFormatException)) throw;
    }
    if (loaded) {
        setCurrentProfile(profile);
        savePlayerList();
        return true;
    }
    addPlayer(name && name->length() > 0 ? name : DStringPtr(u"PLAYER"));
    return false;
}

void ProfileManager::savePlayerList() {
    try {
        // The record is built in memory first, so a failure while building it leaves the stored
        // list untouched.
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream);
        DataOutputStreamExPtr out(new DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
        const int32_t n = getPlayerCount();
        out->writeInt(n);
        for (int32_t i = 0; i < n; ++i) {
            const DStringArrayPtr r = row(i);
            out->writeMaskedString(DStringPtr(r->elementAt(0)));
            out->writeMaskedString(DStringPtr(r->elementAt(1)));
        }
        out->writeInt(getCurrentPlayerIndex());
        Utils::writeRecordStore(LocalProfileImpl::playerListStoreName(), bytes->toByteArray());
    } catch (const DExceptionBase& e) {
        rethrowUnlessFramework(e);
    }
}

// Returns the stored current index without selecting it, or -1 when there is no record or it can't
// be read.
int32_t ProfileManager::loadPlayerList() {
    if (!players) lang::throwNullPointerException("DVector");
    players->removeAllElements();
    const DataInputStreamExPtr in = Utils::readRecordStore(LocalProfileImpl::playerListStoreName());
    if (!in) return -1;
    int32_t current = -1;
    try {
        const int32_t n = in->readCount(4);
        for (int32_t i = 0; i < n; ++i) {
            DStringArrayPtr r(new lang::DStringArray(2));
            r->at(0) = in->readMaskedString();
            r->at(1) = in->readMaskedString();
            players->addElement(lang::DObjectPtr(r));
        }
        current = in->readInt();
    } catch (const DExceptionBase& e) {
        rethrowUnlessFramework(e);
        // A list read only in part is dropped whole, so that it can't be used or saved as if
        // complete.
        players->removeAllElements();
        current = -1;
    }
    Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
    return current;
}

void ProfileManager::init() {
    players = new qmt::util::DVector;
    selectPlayer(loadPlayerList());
}

void ProfileManager::shutdown() {
    if (currentProfile) {
        try {
            currentProfile->saveLocal();
            currentProfile->stopPlatform();
        } catch (const DExceptionBase& e) {
            // A framework exception while saving or stopping does not keep the list and the
            // profile from being released below.
            rethrowUnlessFramework(e);
        }
    }
    players = nullptr;
    currentProfile = nullptr;
}

}  // namespace com::brightkeel::sdk
