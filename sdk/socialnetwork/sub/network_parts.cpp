/*
 * Small helpers that build setting keys and result states and read typed values out of tables,
 * where a dynamic cast turns a value of the wrong type into null.
 */
#include "sdk/socialnetwork/sub/network_parts.h"

namespace com::brightkeel::sdk::socialnetwork {

lang::DStringPtr kindSettingKey(const char16_t* prefix, ISubNetwork& network) {
    return lang::DStringPtr(prefix) + network.getType()->getId();
}

ResultStatePtr codeState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

qmt::util::DHashtablePtr reportedTable(const lang::DObjectPtr& value) {
    return qmt::util::DHashtablePtr(dynamic_cast<qmt::util::DHashtable*>(value.raw()));
}

// The table is dereferenced unchecked, so a caller that got it from reportedTable must first rule
// out null.
lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const lang::DStringPtr& key) {
    return lang::DStringPtr(dynamic_cast<lang::DString*>(table->get(lang::DObjectPtr(key))));
}

lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const char16_t* key) {
    return tableText(table, lang::DStringPtr(key));
}

}  // namespace com::brightkeel::sdk::socialnetwork
