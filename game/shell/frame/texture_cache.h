// The game's pictures: one process-wide cache keyed by file path, shared by use count, and the
// per-owner managers that take pictures from it and give them back when they go.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/clan/world/zone_model.h"

namespace zu {
class CZuTexture;
}

namespace wymr {

// Whether a game data file exists, under the downloaded data root when one is set.
bool dataFileExists(const char* path);

class CTextureCache {
public:
    static CTextureCache& instance();
    // Null until instance() makes the cache, and after release().
    static CTextureCache* existing();
    // Deletes the cache with the pictures still in it: after the last holder, before the
    // graphics stop. The next instance() starts an empty one.
    static void release();
    CTextureCache() = default;
    ~CTextureCache();
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;
    zu::CZuTexture* find(const std::string& path) const;
    void insert(const std::string& path, zu::CZuTexture* texture) { textures_[path] = texture; }
    // Lowers the texture's use count; at 0 it leaves the cache and is deleted.
    void release(zu::CZuTexture* texture);
    size_t size() const { return textures_.size(); }

private:
    std::map<std::string, zu::CZuTexture*> textures_;
};

class CTextureMngr {
public:
    CTextureMngr() = default;
    ~CTextureMngr();
    CTextureMngr(const CTextureMngr&) = delete;
    CTextureMngr& operator=(const CTextureMngr&) = delete;

    zu::CZuTexture* loadTexture(const char* path, bool modifiable, bool localOnly);
    void releaseTexture(zu::CZuTexture* texture);
    const std::vector<zu::CZuTexture*>& textures() const { return textures_; }

private:
    std::vector<zu::CZuTexture*> textures_;  // once per take
};

}  // namespace wymr
