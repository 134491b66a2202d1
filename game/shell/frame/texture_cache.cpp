/*
 * Shares loaded pictures between their holders through one map from path to texture, while the use
 * count on each texture says how many takes are outstanding. A manager's loadTexture finds or
 * loads the picture, counts the take and notes it in the manager's own list. releaseTexture or the
 * manager's destructor gives the takes back, and the last one removes the picture from the map and
 * deletes it.
 */
#include "game/shell/frame/texture_cache.h"

#include <algorithm>
#include <utility>

#include "engine/core/api.h"
#include "engine/gx/core/gx_texture.h"

namespace wymr {

bool dataFileExists(const char* path) {
    if (!path) return false;
    return zu::api::k7qFileCheckExists(GameDataPath(path, false).c_str()) != 0;
}

namespace {
CTextureCache* g_cache = nullptr;
}  // namespace

CTextureCache& CTextureCache::instance() {
    if (!g_cache) g_cache = new CTextureCache();
    return *g_cache;
}

CTextureCache* CTextureCache::existing() { return g_cache; }

// The pointer is cleared before the destructor runs, so existing() already answers null while the
// pictures are being deleted.
void CTextureCache::release() { delete std::exchange(g_cache, nullptr); }

CTextureCache::~CTextureCache() {
    for (auto& [path, texture] : textures_) delete texture;
}

zu::CZuTexture* CTextureCache::find(const std::string& path) const {
    auto it = textures_.find(path);
    return it == textures_.end() ? nullptr : it->second;
}

void CTextureCache::release(zu::CZuTexture* texture) {
    if (!texture || --texture->useCount > 0) return;
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second != texture) continue;
        textures_.erase(it);
        break;
    }
    delete texture;
}

CTextureMngr::~CTextureMngr() {
    // After the cache's release its pictures are gone already; a new cache is not made here.
    if (CTextureCache* cache = CTextureCache::existing())
        for (zu::CZuTexture* t : textures_) cache->release(t);
}

zu::CZuTexture* CTextureMngr::loadTexture(const char* path, bool modifiable, bool localOnly) {
    CTextureCache& cache = CTextureCache::instance();
    const std::string key = path ? path : "";
    zu::CZuTexture* texture = cache.find(key);
    // Only the take that loads a path uses modifiable and localOnly; a later take gets the cached
    // texture as it is.
    if (!texture) {
        texture = new zu::CZuTexture();
        texture->LoadFromFile(GameDataPath(key, localOnly).c_str());
        if (modifiable) texture->SetModifiable(true);
        texture->Upload();
        cache.insert(key, texture);
    }
    textures_.push_back(texture);
    ++texture->useCount;
    return texture;
}

void CTextureMngr::releaseTexture(zu::CZuTexture* texture) {
    // The list has one entry per take: a texture this owner loaded three times is counted as 3 and
    // lowered three times.
    const auto n = std::count(textures_.begin(), textures_.end(), texture);
    textures_.erase(std::remove(textures_.begin(), textures_.end(), texture), textures_.end());
    for (auto i = n; i > 0; --i) CTextureCache::instance().release(texture);
}

}  // namespace wymr
