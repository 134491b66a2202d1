#include "sdk/socialnetwork/properties_manager.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

void PropertiesManager::putBool(const DStringPtr& key, bool value) {
    setString(key, DStringPtr(value ? u"true" : u"false"));
}

bool PropertiesManager::getBool(const DStringPtr& key, bool defaultValue) {
    const DStringPtr v = getString(key);
    return v ? v->equals(u"true") : defaultValue;
}

HashtablePropertiesManager::HashtablePropertiesManager(const qmt::util::DHashtablePtr& t)
    : table(t ? t : qmt::util::DHashtablePtr(new qmt::util::DHashtable(11, 75))) {}

DStringPtr HashtablePropertiesManager::getString(const DStringPtr& key) {
    lang::DObject* v = table->get(key);
    return v ? v->toString() : DStringPtr();
}

void HashtablePropertiesManager::setString(const DStringPtr& key, const DStringPtr& value) {
    if (value)
        table->put(key, value);
    else
        table->remove(key);
}

QCProfilePropertiesManager::QCProfilePropertiesManager(QCProfile* p) : profile(p->weakPointer()) {}

DStringPtr QCProfilePropertiesManager::getString(const DStringPtr& key) {
    const lang::DObjectPtr p = profile.get();
    return p ? static_cast<QCProfile*>(p.raw())->getLocalString(key) : DStringPtr();
}

void QCProfilePropertiesManager::setString(const DStringPtr& key, const DStringPtr& value) {
    if (const lang::DObjectPtr p = profile.get()) static_cast<QCProfile*>(p.raw())->putLocalString(key, value, false);
}

}  // namespace com::brightkeel::sdk::socialnetwork
