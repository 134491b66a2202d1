#include "game/scene/saga/saga_log.h"

namespace {
std::vector<SagaEntry> g_entries;
bool g_entryOpen = false;  // something was written since the entry was last closed
}  // namespace

void SagaAppend(int year, const std::string& text) {
    g_entries.push_back({year, text});
    g_entryOpen = true;
}

void SagaCloseEntry() {
    if (!g_entryOpen) return;
    g_entries.push_back({0, "\n\n"});
    g_entryOpen = false;
}

const std::vector<SagaEntry>& SagaEntries() { return g_entries; }
void SagaClear() {
    g_entries.clear();
    g_entryOpen = false;
}
