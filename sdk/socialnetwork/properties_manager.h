// Key/value text properties of the networks, their sets and the player-service platform:
// in memory, under a key prefix over another manager, in a player profile's local store, and
// the adapter through which the social back-ends reach one. Every value is text; booleans
// are stored as "1" or "0" and read as true for "1" and "true" only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace com::brightkeel::sdk {
class QCProfile;
}

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

// The conversions that both property interfaces share, over their own setString and
// getString. Family only keeps the two interfaces apart as types.
template <int Family>
class TextProperties : public lang::DObject {
public:
    virtual void setBool(const lang::DStringPtr& key, bool value);
    virtual void setInt(const lang::DStringPtr& key, int32_t value);
    // A null value removes the key; any other is stored as its toString text.
    virtual void setObject(const lang::DStringPtr& key, const lang::DObjectPtr& value);
    // A null value removes the key.
    virtual void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) = 0;
    // Case-sensitive: "1" and "true" read true, any other text false.
    virtual bool getBool(const lang::DStringPtr& key, bool defaultValue);
    // The default also for text that is not a number.
    virtual int32_t getInt(const lang::DStringPtr& key, int32_t defaultValue);
    virtual lang::DStringPtr getStringOr(const lang::DStringPtr& key, const lang::DStringPtr& defaultValue);
    // Null when absent.
    virtual lang::DStringPtr getString(const lang::DStringPtr& key) = 0;
    virtual void save() = 0;
};
extern template class TextProperties<0>;
extern template class TextProperties<1>;

class PropertiesManager : public TextProperties<0> {};
using PropertiesManagerPtr = lang::DPtr<PropertiesManager>;

// Several managers may share one table.
class HashtablePropertiesManager final : public PropertiesManager {
public:
    // A null table stands for a new one.
    explicit HashtablePropertiesManager(const qmt::util::DHashtablePtr& table);
    QMT_CLASS_NAME(HashtablePropertiesManager)
    void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) override;
    lang::DStringPtr getString(const lang::DStringPtr& key) override;
    void save() override {}

private:
    qmt::util::DHashtablePtr table;
};

// Stacked managers compose keys inside out: the outermost prefix ends up innermost.
class PrefixedPropertiesManager final : public PropertiesManager {
public:
    // DIllegalArgumentException for a null target or prefix.
    PrefixedPropertiesManager(const PropertiesManagerPtr& target, const lang::DStringPtr& prefix);
    QMT_CLASS_NAME(PrefixedPropertiesManager)
    void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) override;
    lang::DStringPtr getString(const lang::DStringPtr& key) override;
    void save() override;

private:
    PropertiesManagerPtr target;
    lang::DStringPtr prefix;
};

// Local-only entries of the profile's current slot, held by weak reference: once the profile
// died, reads answer null and writes and saves do nothing.
class QCProfilePropertiesManager final : public PropertiesManager {
public:
    // DIllegalArgumentException for a null profile or one no weak reference can be made to.
    // Taken as a plain pointer: the profile passes itself, possibly before anyone holds it.
    explicit QCProfilePropertiesManager(QCProfile* profile);
    QMT_CLASS_NAME(QCProfilePropertiesManager)
    void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) override;
    lang::DStringPtr getString(const lang::DStringPtr& key) override;
    void save() override;

private:
    lang::DWeakPointer profile;
};

// Removes the player service's stored login, password and user id; DNullPointerException
// for a null manager.
void clearStoredLogin(const PropertiesManagerPtr& manager);

}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk::socialnetworks {

// The social back-ends' own properties interface: the same operations and conversions.
class SNPropertiesManager : public socialnetwork::TextProperties<1> {};
using SNPropertiesManagerPtr = qmt::lang::DPtr<SNPropertiesManager>;

}  // namespace com::brightkeel::sdk::socialnetworks

namespace com::brightkeel::sdk::socialnetwork {

// Lets a back-end use a network's properties.
class SNPropertiesManagerAdapter final : public socialnetworks::SNPropertiesManager {
public:
    // DIllegalArgumentException for a null target.
    explicit SNPropertiesManagerAdapter(const PropertiesManagerPtr& target);
    QMT_CLASS_NAME(SNPropertiesManagerAdapter)
    void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) override;
    lang::DStringPtr getString(const lang::DStringPtr& key) override;
    void save() override;

private:
    PropertiesManagerPtr target;
};

}  // namespace com::brightkeel::sdk::socialnetwork
