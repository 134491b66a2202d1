/*
 * Answers display texts by key from an XML document that is parsed once and then kept. Each text
 * found is copied into a single answer buffer, where its line break is converted, so the pointer
 * given out before no longer holds.
 */
#include "game/shell/text/localize.h"

#include <pugixml.hpp>

#include <utility>

#include "game/shell/text/game_xml.h"

namespace wymr {

LocalizedTexts::LocalizedTexts(std::string path) : path_(std::move(path)) {}
LocalizedTexts::~LocalizedTexts() = default;

void LocalizedTexts::load() {
    if (tried_) return;
    tried_ = true;
    doc_ = std::make_unique<pugi::xml_document>();
    loaded_ = LoadGameXml(*doc_, path_.c_str());
}

bool LocalizedTexts::loaded() {
    load();
    return loaded_;
}

const char* LocalizedTexts::lookup(const char* key) {
    load();
    if (!key) return nullptr;
    // After a failed load the document is empty; pugixml answers null nodes along the chain, so
    // the key simply counts as absent.
    pugi::xml_node text = doc_->child("LocalizeString").child(key);
    if (!text) return nullptr;
    answer_ = text.text().get();
    // Only the first escaped line break turns into a line feed.
    if (size_t at = answer_.find("\\n"); at != std::string::npos) answer_.replace(at, 2, "\n");
    return answer_.c_str();
}

namespace {
LocalizedTexts* g_texts = nullptr;
}  // namespace

const char* localizeString(const char* key) {
    if (!g_texts) g_texts = new LocalizedTexts(kLocalizedTextFileName);
    return g_texts->lookup(key);
}

void releaseLocalizedStrings() { delete std::exchange(g_texts, nullptr); }

}  // namespace wymr
