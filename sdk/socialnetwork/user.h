// A social user: one person as a network knows them, a bag of text properties with typed
// accessors for the well-known keys, written into a properties manager as one text of
// pairs. The known-user registry lets network code find the record already made for a
// person of a kind and id.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/socialnetwork/properties_manager.h"

namespace com::brightkeel::sdk::socialnetwork {

class IUser : public lang::DObject {
public:
    virtual lang::DStringPtr getId() = 0;
    virtual lang::DStringPtr getName() = 0;
    virtual lang::DStringPtr getEmail() = 0;
    virtual lang::DStringPtr getLogin() = 0;
    virtual lang::DStringPtr getAvatar() = 0;
    virtual lang::DStringPtr getPhoneNumber() = 0;
    // 1 male, 2 female, 0 anything else.
    virtual int32_t getGender() = 0;
    virtual lang::DStringPtr getBirthday() = 0;
    // Never null: name, login, e-mail, kind id + id, or "*Unknown*".
    virtual lang::DStringPtr getDisplayName() = 0;
    // -1 when absent or not a number.
    virtual int32_t getQcUserId() = 0;
    virtual lang::DStringPtr getSubNetworkTypeId() = 0;
    virtual lang::DStringPtr getScore(int32_t table) = 0;
    virtual lang::DStringPtr getProperty(const lang::DStringPtr& key) = 0;
    // DNullPointerException for a null type id, before anything changes.
    virtual void resetProperties(const lang::DStringPtr& typeId, const qmt::util::DHashtablePtr& pairs) = 0;
    virtual void saveTo(const PropertiesManagerPtr& manager) = 0;
    virtual lang::DStringPtr getFriends() = 0;
    virtual lang::DStringPtr getPassword() = 0;
    virtual void setId(const lang::DStringPtr& v) = 0;
    virtual void setName(const lang::DStringPtr& v) = 0;
    virtual void setEmail(const lang::DStringPtr& v) = 0;
    virtual void setLogin(const lang::DStringPtr& v) = 0;
    virtual void setPassword(const lang::DStringPtr& v) = 0;
    virtual void setAvatar(const lang::DStringPtr& v) = 0;
    virtual void setPhoneNumber(const lang::DStringPtr& v) = 0;
    // Other values than 1 and 2 remove the gender.
    virtual void setGender(int32_t gender) = 0;
    virtual void setBirthday(const lang::DStringPtr& v) = 0;
    virtual void setQcUserId(int32_t id) = 0;
    virtual void setSubNetworkTypeId(const lang::DStringPtr& v) = 0;
    virtual void setScore(int32_t table, const lang::DStringPtr& v) = 0;
    virtual void setFriends(const lang::DStringPtr& v) = 0;
    // A null value removes the key; a null key is ignored.
    virtual void setProperty(const lang::DStringPtr& key, const lang::DStringPtr& value) = 0;
};
using IUserArray = lang::DArrayOf<IUser>;

class User final : public IUser {
public:
    static constexpr int kRegistryCapacity = 1000;

    // A copy of every property; DNullPointerException for null.
    explicit User(const IUserPtr& other);
    // DNullPointerException for a null kind; the pairs are copied.
    User(const ISubNetworkTypePtr& kind, const qmt::util::DHashtablePtr& pairs);
    // DNullPointerException for a null kind; null fields stay absent.
    User(const ISubNetworkTypePtr& kind, const lang::DStringPtr& id, const lang::DStringPtr& name,
         const lang::DStringPtr& email, const lang::DStringPtr& login, const lang::DStringPtr& password,
         const lang::DStringPtr& avatar, const lang::DStringPtr& phoneNumber);
    QMT_CLASS_NAME(User)

    // The pairs but the password, values of 100 units or more left out.
    lang::DStringPtr toString() const override;
    // Same kind and id, or one non-negative player-service id with the player service's kind
    // owning one side.
    bool equals(const lang::DObject* other) const override;

    lang::DStringPtr getId() override { return getProperty(u"id"); }
    lang::DStringPtr getName() override { return getProperty(u"name"); }
    lang::DStringPtr getEmail() override { return getProperty(u"email"); }
    lang::DStringPtr getLogin() override { return getProperty(u"login"); }
    lang::DStringPtr getAvatar() override { return getProperty(u"avatar"); }
    lang::DStringPtr getPhoneNumber() override { return getProperty(u"phoneNumber"); }
    int32_t getGender() override;
    lang::DStringPtr getBirthday() override { return getProperty(u"birthday"); }
    lang::DStringPtr getDisplayName() override;
    int32_t getQcUserId() override;
    lang::DStringPtr getSubNetworkTypeId() override { return getProperty(u"sub_net_type_id"); }
    lang::DStringPtr getScore(int32_t table) override;
    lang::DStringPtr getProperty(const lang::DStringPtr& key) override;
    void resetProperties(const lang::DStringPtr& typeId, const qmt::util::DHashtablePtr& pairs) override;
    // Pairs whose key or value holds a separator and the password are not written.
    void saveTo(const PropertiesManagerPtr& manager) override;
    lang::DStringPtr getFriends() override { return getProperty(u"friends"); }
    lang::DStringPtr getPassword() override { return getProperty(u"password"); }
    void setId(const lang::DStringPtr& v) override { setProperty(u"id", v); }
    void setName(const lang::DStringPtr& v) override { setProperty(u"name", v); }
    void setEmail(const lang::DStringPtr& v) override { setProperty(u"email", v); }
    void setLogin(const lang::DStringPtr& v) override { setProperty(u"login", v); }
    void setPassword(const lang::DStringPtr& v) override { setProperty(u"password", v); }
    void setAvatar(const lang::DStringPtr& v) override { setProperty(u"avatar", v); }
    void setPhoneNumber(const lang::DStringPtr& v) override { setProperty(u"phoneNumber", v); }
    void setGender(int32_t gender) override;
    void setBirthday(const lang::DStringPtr& v) override { setProperty(u"birthday", v); }
    void setQcUserId(int32_t id) override;
    void setSubNetworkTypeId(const lang::DStringPtr& v) override { setProperty(u"sub_net_type_id", v); }
    void setScore(int32_t table, const lang::DStringPtr& v) override;
    void setFriends(const lang::DStringPtr& v) override { setProperty(u"friends", v); }
    void setProperty(const lang::DStringPtr& key, const lang::DStringPtr& value) override;

    const qmt::util::DHashtablePtr& getPropertyTable() const { return properties; }

    // A user saved by saveTo; null for a null manager, an absent, empty or malformed text, or
    // a kind id that names no supported kind.
    static IUserPtr loadFrom(const PropertiesManagerPtr& manager);

    // A new empty registry, dropping the previous one.
    static void createRegistry();
    // Removes every entry, then drops the registry.
    static void clearRegistry();
    static const qmt::util::DVectorPtr& registry() { return registry_; }
    static bool canRegister(const IUserPtr& user);
    static IUserPtr findKnownUser(const ISubNetworkTypePtr& kind, const lang::DStringPtr& id);
    static IUserPtr findKnownUser(const lang::DStringPtr& kindId, const lang::DStringPtr& id);
    // The newest record of a person replaces an equal older one and moves to the end.
    static void registerKnownUser(const IUserPtr& user);

private:
    lang::DStringPtr getProperty(const char16_t* key) { return getProperty(lang::DStringPtr(key)); }
    void setProperty(const char16_t* key, const lang::DStringPtr& value) { setProperty(lang::DStringPtr(key), value); }

    qmt::util::DHashtablePtr properties;
    static inline qmt::util::DVectorPtr registry_;
};

// Blank: null, or nothing left after trimming units up to U+0020 at both ends.
bool isBlankText(const lang::DStringPtr& text);
// SubNetworkType::ownsUser over plain pointers, for callers that hold no count.
bool kindOwnsUser(ISubNetworkType* kind, IUser* user);

}  // namespace com::brightkeel::sdk::socialnetwork
