/*
 * Hands out GL textures from a table of uncounted pointers keyed by name, making and recording the
 * ones it does not find. A recorded texture carries a destroy hook that takes its own entry out
 * again, so the table shrinks as textures die. The first insertion makes the table and the last
 * removal drops it, which is why the code here tests it for null. Suspend and resume walk the same
 * table behind one flag, so a repeated call does nothing.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace qmt::microedition::lcdui {
namespace {

Lasting<util::DHashtablePtr> g_cacheHolder;
util::DHashtablePtr& g_cache = *g_cacheHolder;

// Heap 0 for everything a texture allocates, the caller's heap again on the way out.
class TextureHeap {
public:
    // The initializer reads the caller's heap before the body switches it, so nested guards unwind
    // in the right order.
    TextureHeap() : heap_(zu::api::k7qMemoryGetInt(K7Q_MEMORY_PROP_HEAP_ID)) {
        zu::api::k7qMemorySetInt(K7Q_MEMORY_PROP_HEAP_ID, K7Q_MEMORY_HEAP_DEFAULT);
    }
    ~TextureHeap() { zu::api::k7qMemorySetInt(K7Q_MEMORY_PROP_HEAP_ID, heap_); }
    TextureHeap(const TextureHeap&) = delete;
    TextureHeap& operator=(const TextureHeap&) = delete;

private:
    int32_t heap_;
};

void removeFromCache(lang::DObject*, DTextureGL* texture) {
    lang::DStringPtr name = texture->getName();
    if (!g_cache || !name) return;
    auto* item = static_cast<DTextureItem*>(g_cache->get(name));
    // Another texture may have been cached under this name since; its entry must stay.
    if (!item || item->texture != texture) return;
    g_cache->remove(name);
    if (g_cache->isEmpty()) g_cache = nullptr;
}

void cache(const DTextureGLPtr& texture, bool reloadable) {
    // The hook finds the entry by name, so the name must be set before this point and stay the
    // same while the texture is cached.
    texture->destroyHook = {nullptr, &removeFromCache, 0};
    if (!g_cache) g_cache = new util::DHashtable(11, 75);
    g_cache->put(texture->getName(), new DTextureItem(texture.raw(), reloadable));
}

}  // namespace

lang::DStringPtr addressName(const void* object) {
    return lang::DStringPtr(u"tex") + lang::DLong::toHexString(static_cast<int64_t>(reinterpret_cast<intptr_t>(object)));
}

namespace DTextureManager {

DTextureGLPtr getTexture(const qmt::io::DInputStreamPtr& stream, const lang::DObjectPtr& reference) {
    TextureHeap heap;
    lang::DStringPtr name = stream->getName();
    const bool named = name && name->length() > 0;
    // A hit leaves the stream unread and ignores the reference argument.
    if (named && g_cache)
        if (auto* item = static_cast<DTextureItem*>(g_cache->get(name))) return item->texture;
    DTextureGLPtr texture = DTextureGL::createFromStream(stream, reference);
    if (!named) texture->setName(addressName(texture.raw()));
    cache(texture, named);
    return texture;
}

DTextureGLPtr createTexture(int32_t format, int32_t width, int32_t height, const void* pixels) {
    TextureHeap heap;
    DTextureGLPtr texture = DTextureGL::create(format, width, height, pixels);
    texture->setName(addressName(texture.raw()));
    cache(texture, false);
    return texture;
}

void releaseAll() {
    if (!g_cache) return;
    // This second handle keeps the table alive for the whole walk, even if a dying texture's hook
    // empties it and nulls g_cache.
    util::DHashtablePtr table = g_cache;
    for (int i = 0; i < table->size(); ++i) {
        DTextureGL* texture = static_cast<DTextureItem*>(table->valueAt(i))->texture;
        if (texture->getName()) texture->releaseGL();
    }
}

void reloadAll(const qmt::io::DResourceLocatorPtr& locator) {
    TextureHeap heap;
    if (!g_cache) return;
    util::DHashtablePtr table = g_cache;
    for (int i = 0; i < table->size(); ++i) {
        auto* item = static_cast<DTextureItem*>(table->valueAt(i));
        lang::DStringPtr name = item->texture->getName();
        // Only textures from named streams can be read again, because the name is what the locator
        // is asked for.
        if (!name || !item->reloadable) continue;
        // Held while it loads: the cache alone keeps nothing alive.
        DTextureGLPtr texture(item->texture);
        texture->load(locator->getResourceAsStream(name));
    }
}

int32_t cachedCount() { return g_cache ? g_cache->size() : 0; }
bool cacheExists() { return !g_cache.isNull(); }

}  // namespace DTextureManager

namespace {
Lasting<bool> g_suspendedHolder;
bool& g_suspended = *g_suspendedHolder;
}

void suspendManagedTextures() {
    if (g_suspended) return;
    DTextureManager::releaseAll();
    // Set after the release, so a raise there leaves the flag false and the next suspend tries
    // again.
    g_suspended = true;
}

void resumeManagedTextures(qmt::io::DResourceLocatorPtr locator) {
    if (!g_suspended) return;
    DTextureManager::reloadAll(locator);
    g_suspended = false;
}

bool managedTexturesSuspended() { return g_suspended; }

}  // namespace qmt::microedition::lcdui
