/*
 * Keeps the player's account for the Quillcrest network and logs in with it. initPlatform loads
 * the user from the stored record, or takes over a legacy account from the platform's properties;
 * setActiveUser is the place where a change of user is written back. The stored record counts only
 * while kActiveUserPresentKey is true, and its password is kept sealed by PasswordVault, apart
 * from the other fields. A second record, shared through SharedProperties, carries login and
 * email. autoLogin and onLogin work together through the autoLoginPending flag.
 */
#include "sdk/quillcrest/quillcrest.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/shared_properties.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/login_action.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/socialnetwork/password_vault.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DObjectPtr;
using lang::DStringPtr;
using sn::IUserPtr;
using sn::ResultState;

namespace {

// Counted in characters by isValidUser: a password of 3 is refused, one of 4 passes.
constexpr int kLeastPasswordLength = 4;

class QuillcrestType final : public sn::SubNetworkType {
public:
    QMT_CLASS_NAME(Quillcrest::_Type)
    lang::DStringPtr getId() const override { return lang::DStringPtr(u"qc"); }
    lang::DStringPtr getName() const override { return lang::DStringPtr(u"Quillcrest"); }
    // The network needs a GUI as well as its own support check. createSubNetwork asks again and
    // returns null when either is missing.
    bool isSupported() override { return !BKLib::isGuiMissing() && checkSupport(); }
    sn::ISubNetworkPtr createSubNetwork() override {
        return isSupported() ? sn::ISubNetworkPtr(new Quillcrest) : sn::ISubNetworkPtr();
    }
};

bool accountFilled(const DStringPtr& text) { return text && text->length() > 0; }

// A missing key and an empty value both come back as null, so callers have a single case to test.
DStringPtr sharedValue(const qmt::util::DHashtablePtr& record, const char16_t* key) {
    lang::DObject* value = record->get(DObjectPtr(DStringPtr(key)));
    const DStringPtr text = value ? value->toString() : DStringPtr();
    return accountFilled(text) ? text : DStringPtr();
}

// The shared blob separates its pairs with ";" and "=" and escapes neither: a value holding
// one would break the record for every reader, so it is written empty.
DObjectPtr sharedText(const DStringPtr& value) {
    // For example "a;b" and "a=b" are both written as "", and so is null.
    if (!value || value->indexOf(u';') >= 0 || value->indexOf(u'=') >= 0) return DObjectPtr(DStringPtr(u""));
    return DObjectPtr(value);
}

// The bound platform's own properties, where the legacy account lived; null for another platform.
sn::PropertiesManagerPtr legacyProperties(const IQuillcrestPlatformPtr& platform) {
    auto* own = dynamic_cast<QuillcrestPlatform*>(platform.raw());
    return own ? own->getParentProperties() : sn::PropertiesManagerPtr();
}

}  // namespace

sn::ISubNetworkTypePtr Quillcrest::TYPE() {
    // The slot is a static inside the function, so the type is made on first use and does not
    // depend on the order in which other files initialise their globals.
    static sn::KindSlot kind;
    return kind.get([] { return new QuillcrestType; });
}

Quillcrest::Quillcrest() : QuillcrestBasedSubNetwork(TYPE()) {}

Quillcrest::~Quillcrest() { activeUser = nullptr; }

void Quillcrest::autoLogin(const sn::ObserverOf<IUserPtr>& observer, const sn::ActionParams& params, void* userData) {
    // Set before login, because onLogin reads the flag to tell an automatic login from the
    // player's own.
    autoLoginPending = true;
    login(observer, params, userData);
}

void Quillcrest::onLogin(const sn::ObserverOf<IUserPtr>& done) {
    // The flag is taken and cleared in one go, before either way out, so that it marks this login
    // and not a later one.
    const bool automatic = autoLoginPending;
    autoLoginPending = false;
    const IQuillcrestPlatformPtr platform = getPlatform();
    const DStringPtr session = platform ? platform->getSession() : DStringPtr();
    // A user together with a session means the player is logged in already, so success is reported
    // at once and no request is sent. With just one of the two, Login_Action runs and reports to
    // the same observer.
    if (activeUser && session) {
        if (done.isSet())
            done.invoke(activeUser, sn::ResultStatePtr(new ResultState(ResultState::kSuccess, nullptr)), nullptr,
                        sn::ISubNetworkPtr(this));
        return;
    }
    startUntagged(
        new Login_Action(activeUser, automatic, done, sn::ActionParams(false, false), sn::ISubNetworkPtr(this)));
}

void Quillcrest::initPlatform() {
    activeUser = nullptr;
    const sn::PropertiesManagerPtr stored = getProperties();
    // Once the flag is set the stored record decides alone: even if it yields no user, the legacy
    // account is not looked at.
    if (stored->getBool(DStringPtr(kActiveUserPresentKey), false)) {
        activeUser = loadAccountRecord(stored);
        return;
    }
    const IUserPtr legacy = loadLegacyUser(legacyProperties(getPlatform()));
    // Going through setActiveUser moves the legacy account: it is saved in the new record and its
    // old keys are cleared.
    if (isValidUser(legacy)) setActiveUser(legacy);
}

void Quillcrest::setActiveUser(const IUserPtr& user) {
    activeUser = user;
    const sn::PropertiesManagerPtr stored = getProperties();
    if (user) {
        // If the legacy keys stayed, an initPlatform after the user was set to null would find the
        // flag off and bring the old account back.
        if (const sn::PropertiesManagerPtr parent = legacyProperties(getPlatform()))
            for (const char16_t* key : {kLegacyLoginKey, kLegacyPasswordKey, kLegacyUserIdKey})
                parent->setString(DStringPtr(key), nullptr);
        writeSharedCredentials(user);
        saveAccountRecord(stored, user);
    }
    // Written after the record, and one save covers both. With a null user this flag is the only
    // thing changed, which is enough for initPlatform to pass over the record.
    stored->setBool(DStringPtr(kActiveUserPresentKey), static_cast<bool>(user));
    stored->save();
}

void Quillcrest::saveAccountRecord(const sn::PropertiesManagerPtr& stored, const IUserPtr& user) {
    // The record itself never holds the password (User::saveTo leaves it out).
    user->saveTo(stored);
    stored->setString(DStringPtr(kSealedPasswordKey), PasswordVault::seal(user->getPassword()));
}

IUserPtr Quillcrest::loadAccountRecord(const sn::PropertiesManagerPtr& stored) {
    const IUserPtr user = sn::User::loadFrom(stored);
    if (!user) return nullptr;
    // The sealed password takes precedence; the one that came with the record is considered only
    // when unsealing gives nothing.
    if (const DStringPtr password = PasswordVault::unseal(stored->getString(DStringPtr(kSealedPasswordKey)))) {
        user->setPassword(password);
    } else if (accountFilled(user->getPassword())) {
        // A record of an earlier version holds its password in the clear: it is sealed now,
        // unless no key can be had, when the plain record stays as it was.
        if (const DStringPtr sealed = PasswordVault::seal(user->getPassword())) {
            // Sealing has succeeded by now, which is why the record may be rewritten; rewriting it
            // first could lose the password if no key was to be had.
            user->saveTo(stored);
            stored->setString(DStringPtr(kSealedPasswordKey), sealed);
            stored->save();
        }
    }
    return user;
}

bool Quillcrest::isValidUser(const IUserPtr& user) {
    // A user is valid with an id of at least 1, a long enough password, and a login or an email.
    // Id 7 with an email and no login passes; id 0 fails whatever else is filled in.
    if (!user || user->getQcUserId() < 1) return false;
    const DStringPtr password = user->getPassword();
    if (!password || password->length() < kLeastPasswordLength) return false;
    return accountFilled(user->getLogin()) || accountFilled(user->getEmail());
}

IUserPtr Quillcrest::loadLegacyUser(const sn::PropertiesManagerPtr& parent) {
    if (!parent) return nullptr;
    const DStringPtr login = parent->getString(DStringPtr(kLegacyLoginKey));
    const DStringPtr password = parent->getString(DStringPtr(kLegacyPasswordKey));
    // An id that is no number reads as -1 and is turned down below together with 0 and negative
    // ones.
    const int32_t id = Utils::parseInt(parent->getString(DStringPtr(kLegacyUserIdKey)), -1);
    if (!login || !password || id <= 0) return nullptr;
    const IUserPtr user(
        new sn::User(TYPE(), lang::DInteger::toString(id), nullptr, nullptr, login, password, nullptr, nullptr));
    user->setQcUserId(id);
    // The legacy account has no email, so an empty login, which gets past the null test above, is
    // caught by this check.
    return isValidUser(user) ? user : IUserPtr();
}

IUserPtr Quillcrest::readSharedCredentials() {
    const qmt::util::DHashtablePtr record = qmt::util::SharedProperties::load(nullptr);
    if (!record) return nullptr;
    const DStringPtr login = sharedValue(record, u"login");
    const DStringPtr email = sharedValue(record, u"email");
    const DStringPtr password = sharedValue(record, u"password");
    // Either name is enough, but the password is required. A record written by
    // writeSharedCredentials has an empty one, which sharedValue turns into null, so it gives no
    // user here.
    if ((!login && !email) || !password) return nullptr;
    // Player id 1 and id "1" stand in until the service answers with the account's own.
    const IUserPtr user(new sn::User(TYPE(), DStringPtr(u"1"), nullptr, email, login, password, nullptr, nullptr));
    // 1 is the least id isValidUser accepts, so the check below turns on the length of the
    // password.
    user->setQcUserId(1);
    return isValidUser(user) ? user : IUserPtr();
}

void Quillcrest::writeSharedCredentials(const IUserPtr& user) {
    if (!user) return;
    const qmt::util::DHashtablePtr record(new qmt::util::DHashtable(4, 75));
    // Both values pass through sharedText, so neither can add a separator to the record.
    record->put(DObjectPtr(DStringPtr(u"login")), sharedText(user->getLogin()));
    record->put(DObjectPtr(DStringPtr(u"email")), sharedText(user->getEmail()));
    // Readers of the record take an empty password for none.
    record->put(DObjectPtr(DStringPtr(u"password")), DObjectPtr(DStringPtr(u"")));
    qmt::util::SharedProperties::save(nullptr, record);
}

}  // namespace com::brightkeel::sdk::quillcrest
