#include "game/scene/saga/saga_log.h"

namespace {
std::vector<SagaEntry> g_entries;
}

void SagaAppend(int year, const std::string& text) { g_entries.push_back({year, text}); }
const std::vector<SagaEntry>& SagaEntries() { return g_entries; }
void SagaClear() { g_entries.clear(); }
