// Key/value properties of a network: in memory, or in a player profile's local store.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace com::brightkeel::sdk {
class QCProfile;
}

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class PropertiesManager : public lang::DObject {
public:
    virtual lang::DStringPtr getString(const lang::DStringPtr& key) = 0;
    virtual void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) = 0;
    void putBool(const lang::DStringPtr& key, bool value);
    bool getBool(const lang::DStringPtr& key, bool defaultValue);
};
using PropertiesManagerPtr = lang::DPtr<PropertiesManager>;

class HashtablePropertiesManager final : public PropertiesManager {
public:
    // A null table stands for a new one.
    explicit HashtablePropertiesManager(const qmt::util::DHashtablePtr& table);
    QMT_CLASS_NAME(HashtablePropertiesManager)
    lang::DStringPtr getString(const lang::DStringPtr& key) override;
    void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) override;

private:
    qmt::util::DHashtablePtr table;
};

// Writes local-only entries; once the profile died, reads answer null and writes do nothing.
class QCProfilePropertiesManager final : public PropertiesManager {
public:
    explicit QCProfilePropertiesManager(QCProfile* profile);
    QMT_CLASS_NAME(QCProfilePropertiesManager)
    lang::DStringPtr getString(const lang::DStringPtr& key) override;
    void setString(const lang::DStringPtr& key, const lang::DStringPtr& value) override;

private:
    lang::DWeakPointer profile;
};

}  // namespace com::brightkeel::sdk::socialnetwork
