// What the networks over the social back-ends share: settings keys named after their kind,
// the texts and tables of a back-end's report, and starting one of their own actions.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/result_state.h"

namespace com::brightkeel::sdk::socialnetwork {

// The prefix followed by the network's kind id ("V3_SN_ACH_MAP_" and "gp").
lang::DStringPtr kindSettingKey(const char16_t* prefix, ISubNetwork& network);
// A new state of the code with the code's own text.
ResultStatePtr codeState(int32_t code);
// The value as a table; null when it is none.
qmt::util::DHashtablePtr reportedTable(const lang::DObjectPtr& value);
// The text under the key; null when absent or not a text.
lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const char16_t* key);
lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const lang::DStringPtr& key);

// Starts a new action of the network; the action keeps its own sync tag.
template <class A, class... Args>
void startNetworkAction(Args&&... args) {
    quillcrest::startUntagged(new A(static_cast<Args&&>(args)...));
}

}  // namespace com::brightkeel::sdk::socialnetwork
