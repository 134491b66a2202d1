/*
 * Implements the player profile: its record in the slot store, the feature flags, the life of its
 * player-service client and the promo code and bonus requests. Requests leave through
 * PlatformCalls, and their results come back through the adapter, which passes them to the profile
 * while it lives. init must run before profiles are used, as it sets the shared achievement count
 * and data version; start then creates the client over the profile's own store. The feature mask,
 * the request queue and the once-only flags are shared by all profiles in ProfileStatics.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_statics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DObjectPtr;
using lang::DStringPtr;

namespace {

QCProfile::PlatformCalls& calls() { return QCProfile::PlatformCalls::installed(); }

// Ties a flag to its two sources: the settings key feeds the shared mask, while the feature number
// is what a running profile asks its networks about.
struct FeatureSetting {
    int64_t flag;
    const char16_t* key;  // null: not read from the settings
    int32_t feature;      // sub-network feature, 0 for none
};
// Reading order: this table's, "BK-info" before "BK-edpass".
constexpr FeatureSetting kFeatures[] = {
    {QCProfile::kAchievements, u"BK-ach", 6},      {QCProfile::kScores, nullptr, 7},
    {QCProfile::kContentDownload, u"BK-ugcd", 8},  {QCProfile::kContentUpload, u"BK-ugcu", 8},
    {QCProfile::kSms, u"BK-sms", 0},               {QCProfile::kOnlineCard, u"BK-olcrd", 0},
    {QCProfile::kInfo, u"BK-info", 0},             {QCProfile::kEditPassword, u"BK-edpass", 0},
    {QCProfile::kProfileInfo, nullptr, 1},         {QCProfile::kDiscussion, nullptr, 2},
    {QCProfile::kPromoEnter, u"BK-pcode_enter", 9}, {QCProfile::kPromoGet, u"BK-pcode_get", 10},
    {QCProfile::kBonuses, u"BK-bonuses", 11},
};

}  // namespace

ProfileStatics& profileStatics() {
    // Built at the first call, so static initialisation in other files can't reach it too early.
    static ProfileStatics s;
    return s;
}

// The client made here works over an in-memory store; initPlatform replaces it with one over this
// profile. The adapter holds a plain pointer back, so the two do not keep each other alive.
QCProfile::QCProfile()
    : adapter(new DelegateAdapter(this)),
      platform(calls().create(nullptr)),
      localProfile(new LocalProfileImpl) {}

QCProfile::~QCProfile() {
    // Pending results hold the adapter: they must not reach a dead profile.
    if (adapter) adapter->profile = nullptr;
}

quillcrest::QuillcrestPlatformPtr QCProfile::getPlatform() { return platform; }

int32_t QCProfile::getUserId() const { return platform ? calls().userId(platform) : -1; }

// Callers get "" both without a client and without an address, never null.
DStringPtr QCProfile::getUserEmail() const {
    const DStringPtr email = platform ? calls().userEmail(platform) : DStringPtr();
    return email ? email : DStringPtr(u"");
}

// By default the server copy carries the same game data as the local one. A game that overrides
// one of this pair must keep the other in step, or the copy can't be read back.
void QCProfile::writeServerData(const DataOutputStreamExPtr& out) { writeGameData(out); }
void QCProfile::readServerData(const DataInputStreamExPtr& in, int32_t version) { readGameData(in, version); }

void QCProfile::init(int32_t achievementCount, int32_t dataVersion) {
    LocalProfileImpl::setShared(achievementCount, dataVersion);
    readFeatureFlags();
    profileStatics().moreGamesAddress = Utils::blankToNull(BKLib::getProperty(DStringPtr(kMoreGamesKey)));
    // The hook is installed only when the setting is on; shutdown removes it in either case.
    if (BKLib::getBoolProperty(DStringPtr(kInstallTimeKey), false))
        calls().setInstallTimeHook(&setInstallTime);
}

// The once-only flags and the feature mask survive this; resetOnceFlags clears them for a fresh
// start.
void QCProfile::shutdown() {
    ProfileStatics& s = profileStatics();
    LocalProfileImpl::dropShared();
    s.moreGamesAddress = nullptr;
    s.requests = nullptr;
    calls().setInstallTimeHook(nullptr);
}

void QCProfile::resetOnceFlags() {
    ProfileStatics& s = profileStatics();
    s.autoLoginTried = false;
    s.installRequested = false;
    s.featureMask = 0;
}

int32_t QCProfile::getSlotIndex() const {
    if (!localProfile) lang::throwNullPointerException("LocalProfileImpl");
    return localProfile->getSlotIndex();
}

void QCProfile::setSlot(const DStringPtr& name, int32_t index) { localProfile->setSlot(name, index); }
DStringPtr QCProfile::getLocalString(const DStringPtr& key) const { return localProfile->getString(key); }
int32_t QCProfile::getLocalInt(const DStringPtr& key, int32_t d) const { return localProfile->getInt(key, d); }
void QCProfile::putLocalString(const DStringPtr& key, const DStringPtr& value, bool serverCopy) {
    localProfile->putString(key, value, serverCopy);
}
void QCProfile::putLocalInt(const DStringPtr& key, int32_t value, bool serverCopy) {
    localProfile->putInt(key, value, serverCopy);
}
lang::DbyteArrayPtr QCProfile::getAchievementFlags() { return localProfile->getAchievementFlags(); }

// The record is the data version, the local values, the flag count, that many flag bytes and then
// the game's data; three flags are written as the int 3 and three bytes. readProfile must follow
// the same order.
bool QCProfile::writeProfile(const DataOutputStreamExPtr& out, bool serverCopy) {
    try {
        out->writeInt(LocalProfileImpl::getDataVersion());
        localProfile->save(out, serverCopy);
        const lang::DbyteArrayPtr flags = localProfile->getAchievementFlags();
        if (!flags) lang::throwNullPointerException("byte[]");
        out->writeInt(flags->length());
        out->write(flags, 0, flags->length());
        if (serverCopy)
            writeServerData(out);
        else
            writeGameData(out);
        return true;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        // Part of the record may already be in the stream, so the caller must discard it, as
        // toProfileBytes does.
        return false;
    }
}

// A null stream is a failure, which is how loadLocal reports a slot without a record.
bool QCProfile::readProfile(const DataInputStreamExPtr& in, bool serverCopy) {
    if (!in) return false;
    try {
        const int32_t version = in->readInt();
        localProfile->load(in);
        const int32_t m = in->readCount(1);
        // With a count of 0 no flag bytes follow, and the flags already held are kept.
        if (m >= 1) {
            lang::DbyteArrayPtr flags(new lang::DbyteArray(m));
            in->readFully(flags);
            // The flags are merged into those already held rather than put in their place.
            mergeAchievementFlags(flags);
        }
        if (serverCopy)
            readServerData(in, version);
        else
            readGameData(in, version);
        return true;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

lang::DbyteArrayPtr QCProfile::toProfileBytes(bool serverCopy) {
    qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream);
    DataOutputStreamExPtr out(new DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
    if (!writeProfile(out, serverCopy)) return nullptr;
    return bytes->toByteArray();
}

bool QCProfile::loadLocal(const DStringPtr& name, int32_t index) {
    // The slot comes first, because the store name asked for next belongs to it.
    localProfile->setSlot(name, index);
    const DataInputStreamExPtr in = Utils::readRecordStore(localProfile->getStoreName());
    const bool ok = readProfile(in, false);
    Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
    return ok;
}

void QCProfile::saveLocal() {
    const lang::DbyteArrayPtr bytes = toProfileBytes(false);
    // If the record could not be built, bytes is null and the stored one stays as it was. The
    // smallest length accepted is that of the leading version int, four bytes.
    if (bytes && bytes->length() >= 4) Utils::writeRecordStore(localProfile->getStoreName(), bytes);
}

// Marks the achievements as not synchronised when the incoming flags differ, then merges. Local
// {1,0} against incoming {1,1} differs at index 1. Incoming flags beyond the local length count as
// a difference, but a shorter array that agrees so far does not.
lang::DbyteArrayPtr QCProfile::mergeAchievementFlags(const lang::DbyteArrayPtr& incoming) {
    // The comparison has to come before the merge, which may change the local flags.
    const lang::DbyteArrayPtr local = localProfile->getAchievementFlags();
    if (incoming && local && local->length() > 0) {
        for (int i = 0; i < incoming->length(); ++i) {
            // The length test keeps the read inside the local array when the incoming one is
            // longer.
            const signed char mine = i < local->length() ? local->data()[i] : 0;
            if (i >= local->length() || mine != incoming->data()[i]) {
                localProfile->putBool(DStringPtr(u"V3_PROFILE_ACH_SYNCD"), false, false);
                break;
            }
        }
    }
    return localProfile->mergeAchievementFlags(incoming);
}

int64_t QCProfile::getFeatureMask() { return profileStatics().featureMask; }

bool QCProfile::hasSubNetworkTypes() {
    const SubNetworkTypeArray types = BKLib::getSupportedSubNetworkTypes();
    return types && types->length() > 0;
}

void QCProfile::readFeatureFlags() {
    // Without supported networks the mask is left as it is, not cleared.
    if (!hasSubNetworkTypes()) return;
    int64_t& mask = profileStatics().featureMask;
    for (const FeatureSetting& f : kFeatures) {
        if (!f.key) continue;
        bool on;
        if (f.flag == kSms) {
            // This setting is a text, not a boolean: anything but blanks turns the flag on.
            const DStringPtr v = BKLib::getProperty(DStringPtr(f.key));
            on = v && v->trim()->length() > 0;
        } else {
            on = BKLib::getBoolProperty(DStringPtr(f.key), false);
        }
        // Only this flag's bit changes: a mask of 0x11 with kSms off becomes 0x01. Flags without a
        // key are skipped above and keep their bits.
        mask = on ? (mask | f.flag) : (mask & ~f.flag);
    }
}

// With a current profile its networks decide, and a flag whose feature number is 0 answers false.
// Without one the settings mask decides.
bool QCProfile::isFeatureEnabled(int64_t flag) {
    if (const QCProfilePtr current = ProfileManager::getCurrentProfile()) {
        const quillcrest::QuillcrestPlatformPtr& platform = current->platform;
        for (const FeatureSetting& f : kFeatures)
            if (f.flag == flag) return f.feature != 0 && platform && calls().supportsFeature(platform, f.feature);
        return false;
    }
    // All the bits asked for must be set: 0x5 needs both 0x1 and 0x4.
    return (profileStatics().featureMask & flag) == flag;
}

// Does nothing until stopPlatform has cleared platformStarted, so repeated starts keep one client.
// The mark is set even when no networks could be attached, and the shared mask is then cleared.
void QCProfile::initPlatform() {
    if (platformStarted) return;
    platform = calls().create(this);
    if (!platform || !calls().attachNetworks(platform)) profileStatics().featureMask = 0;
    platformStarted = true;
}

void QCProfile::start() {
    // The client must be in place before onStarted, where the game may already use it.
    initPlatform();
    onStarted();
    ProfileStatics& s = profileStatics();
    if (!s.installRequested && BKLib::getBoolProperty(DStringPtr(kInstallTimeKey), false)) {
        // Set before the request, so that switching players does not ask again in the same
        // process.
        s.installRequested = true;
        requestInstallTime();
    }
}

// The networks are released only if they were started, but onPlatformStopped runs on every call.
// The client object itself stays until the next start replaces it.
void QCProfile::stopPlatform() {
    if (platformStarted && platform) calls().releaseNetworks(platform);
    platformStarted = false;
    onPlatformStopped();
}

void QCProfile::autoLogin() {
    ProfileStatics& s = profileStatics();
    if (s.autoLoginTried) return;
    // Marked before the conditions are tested, so an attempt they turn down is not repeated in
    // this process either.
    s.autoLoginTried = true;
    if (!BKLib::isWapEnabled() || !hasSubNetworkTypes() ||
        BKLib::getStoredBool(DStringPtr(u"WAS_LOGIN_BY_ANY_PROFILE"), false))
        return;
    if (!platform) lang::throwNullPointerException("QuillcrestPlatform");
    calls().autoLogin(platform, adapter.get());
}

void QCProfile::showDiscussion() {
    if (!platform) lang::throwNullPointerException("QuillcrestPlatform");
    calls().showDiscussion(platform, adapter.get());
}

void QCProfile::DelegateAdapter::onDiscussionResult(int32_t code, const DStringPtr& message) {
    if (profile) profile->onShowDiscussionResult(code, message);
}

// Without a main network the answer comes at once with kNotPermitted; with a negative id or the
// feature off there is no answer at all.
void QCProfile::getBonuses(int32_t id, bool hideErrorDialog, bool hideProgress) {
    if (!platform) lang::throwNullPointerException("QuillcrestPlatform");
    const PlatformCalls::Network main = calls().mainNetwork(platform);
    if (!main) return onBonusResult(nullptr, kNotPermitted);
    if (id < 0 || !isFeatureEnabled(kBonuses)) return;
    // The hide flags are inverted here, and their order changes: progress comes before the error
    // dialog.
    calls().requestBonuses(main, adapter.get(), id, !hideProgress, !hideErrorDialog);
}

void QCProfile::DelegateAdapter::onBonusesResult(const lang::DArrayOfPtr<qmt::util::DHashtable>& bonuses,
                                                 int32_t code) {
    if (!profile) return;
    if (!bonuses || bonuses->length() == 0) return profile->onBonusResult(nullptr, code);
    // Each table is reported by itself, so two bonuses with code 0 lead to two onBonuses calls.
    for (int i = 0; i < bonuses->length(); ++i) profile->onBonusResult(bonuses->elementAt(i), code);
}

// Failures and empty tables end here; the game's hook hears only of bonuses that hold data.
void QCProfile::onBonusResult(const qmt::util::DHashtablePtr& bonus, int32_t code) {
    if (code == 0 && bonus && bonus->size() > 0) onBonuses(bonus);
}

// ownCodeCheck travels with the request and comes back with its result, where it selects the
// listener to call.
void QCProfile::activatePromocode(const DStringPtr& code, bool ownCodeCheck, bool hideErrorDialog,
                                  bool hideProgress) {
    if (!platform) lang::throwNullPointerException("QuillcrestPlatform");
    const PlatformCalls::Network main = calls().mainNetwork(platform);
    if (!main) return onPromoResult(nullptr, ownCodeCheck, kNotPermitted);
    calls().requestPromocode(main, adapter.get(), code, ownCodeCheck, !hideProgress, !hideErrorDialog);
}

void QCProfile::DelegateAdapter::onPromoResult(const qmt::util::DHashtablePtr& data, bool ownCodeCheck, int32_t code) {
    if (profile) profile->onPromoResult(data, ownCodeCheck, code);
}

void QCProfile::onPromoResult(const qmt::util::DHashtablePtr& data, bool ownCodeCheck, int32_t code) {
    // Code 18 also counts as success, but hands out no bonus, since onBonuses needs code 0 and
    // data.
    bool success = code == 18;
    if (code == 0 && data && data->size() > 0) {
        success = true;
        onBonuses(data);
    }
    // A code that is not the own-code check reports the raw result code and leaves the stored
    // activation mark alone.
    if (!ownCodeCheck) {
        if (promocodeResultListener) promocodeResultListener(code);
        return;
    }
    // Only success is stored, so after a failure the next check asks the service again.
    if (success) {
        BKLib::putStoredBool(DStringPtr(u"_PROMOC-ACTTD_"), true);
        BKLib::saveStoredProperties();
    }
    if (promocodeActivatedListener) promocodeActivatedListener(success);
}

// A stored code is delivered before this method returns, otherwise the listener waits for the
// service. There is one listener, so a newer call replaces the one still waiting.
void QCProfile::getOwnPromocode(bool hideErrorDialog, bool hideProgress, TextListener listener) {
    ownPromocodeListener = std::move(listener);
    const DStringPtr stored = BKLib::getStoredProperty(DStringPtr(u"_PROMOC_OWN_"));
    if (stored) {
        if (ownPromocodeListener) ownPromocodeListener(stored);
        return;
    }
    if (!platform) lang::throwNullPointerException("QuillcrestPlatform");
    const PlatformCalls::Network main = calls().mainNetwork(platform);
    if (!main) return onOwnPromocode(nullptr, kNotPermitted);
    calls().requestOwnPromocode(main, adapter.get(), !hideProgress, !hideErrorDialog);
}

void QCProfile::DelegateAdapter::onOwnPromocodeResult(const DStringPtr& text, int32_t code) {
    if (profile) profile->onOwnPromocode(text, code);
}

void QCProfile::onOwnPromocode(const DStringPtr& text, int32_t code) {
    const bool ok = code == 0 && text && text->length() > 0;
    if (ok) {
        BKLib::putStoredProperty(DStringPtr(u"_PROMOC_OWN_"), text);
        BKLib::saveStoredProperties();
    }
    // The listener hears null for every failure, including an empty code sent with result code 0.
    if (ownPromocodeListener) ownPromocodeListener(ok ? text : DStringPtr());
}

// Goes in up to three steps: the stored mark, then the own code, stored or requested, then its
// activation. The listener may be null, as it is when ProfileManager calls, so it is tested before
// each use.
void QCProfile::checkOwnPromocodeActivated(bool hideErrorDialog, bool hideProgress, BoolListener listener) {
    promocodeActivatedListener = std::move(listener);
    promoHideErrorDialog = hideErrorDialog;
    promoHideProgress = hideProgress;
    if (BKLib::getStoredBool(DStringPtr(u"_PROMOC-ACTTD_"), false)) {
        if (promocodeActivatedListener) promocodeActivatedListener(true);
        return;
    }
    // The listener below may run after the profile is gone. It therefore holds the adapter, whose
    // pointer the destructor clears, and reads the hide flags through that pointer.
    lang::DPtr<DelegateAdapter> target = adapter;
    getOwnPromocode(hideErrorDialog, hideProgress, [target](const DStringPtr& code) {
        QCProfile* p = target->profile;
        if (!p) return;
        if (code) p->activatePromocode(code, true, p->promoHideErrorDialog, p->promoHideProgress);
        // Without an own code there is nothing to activate: the caller hears "not activated".
        else if (p->promocodeActivatedListener) p->promocodeActivatedListener(false);
    });
}

}  // namespace com::brightkeel::sdk
