// The texture cache: one texture per named stream, textures made from pixels under "tex"
// and their object's address. The cache holds no reference: a texture leaves it when it
// dies. Textures live in platform heap 0; pause drops every GL texture and resume reloads
// the ones that came from named streams. Game thread only.
#pragma once

#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_gl.h"

namespace qmt::microedition::lcdui {

class DTextureItem final : public lang::DObject {
public:
    DTextureItem(DTextureGL* texture, bool reloadable) : texture(texture), reloadable(reloadable) {}
    QMT_CLASS_NAME(DTextureItem)
    DTextureGL* texture;  // not counted
    bool reloadable;
};

namespace DTextureManager {

DTextureGLPtr getTexture(const qmt::io::DInputStreamPtr& stream, const lang::DObjectPtr& reference);
DTextureGLPtr createTexture(int32_t format, int32_t width, int32_t height, const void* pixels);
void releaseAll();
// A resource the locator cannot open stops the reload at that texture.
void reloadAll(const qmt::io::DResourceLocatorPtr& locator);
// Entries cached now (0 when the cache does not exist).
int32_t cachedCount();
bool cacheExists();

}  // namespace DTextureManager

// The application's pause and resume: the first releases every GL texture once, the second
// reloads them once; a reload that raises keeps the textures suspended, so the next resume
// tries again.
void suspendManagedTextures();
void resumeManagedTextures(qmt::io::DResourceLocatorPtr locator);
bool managedTexturesSuspended();

// "tex" and the object's address in lower-case hexadecimal.
lang::DStringPtr addressName(const void* object);

}  // namespace qmt::microedition::lcdui
