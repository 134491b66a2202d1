/*
 * Turns a resource name into a size or a stream. Both getSize and open go through locate, which
 * normalises the name and builds the candidate paths, and tryPath, which looks each one up in the
 * plain files and then in the archives. The first match ends the search, so the order of sources,
 * of extensions and of added archives decides which of several equal names wins.
 */
#include "framework/ostrel/gamelib/src/gamelib/resource_manager.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/io/file.h"

namespace qmt::gamelib {

ResourceManager::ResourceManager()
    : io::DResourceLocator(this),
      imageExtensions(new lang::DStringArray(2)),
      archives(new util::DVector),
      pathBuffer(new lang::DStringBuffer) {
    imageExtensions->setElementAt(0, lang::DStringPtr(u"png").raw());
    imageExtensions->setElementAt(1, lang::DStringPtr(u"jpg").raw());
}

ResourceManager::~ResourceManager() {
    // Whoever set it: the archive streams must not outlive the manager's search.
    io::DArchive::setDefaultArchive(nullptr);
    pathBuffer = nullptr;
    archives = nullptr;
    imageExtensions = nullptr;
}

int32_t ResourceManager::getSize(const lang::DStringPtr& name, int32_t flags) {
    // The size in Found starts at -1 and is changed only by a match, so a miss needs no case of
    // its own.
    return locate(name, flags, false).size;
}

io::DInputStreamPtr ResourceManager::open(const lang::DStringPtr& name, int32_t flags) {
    Found found = locate(name, flags, true);
    if (!found.stream) lang::throwException(lang::DIOException);
    return found.stream;
}

void ResourceManager::addArchive(const lang::DStringPtr& name, const lang::DStringPtr& password) {
    addArchive(io::DArchive::open(getResourceAsStream(name), password));
}

void ResourceManager::addArchive(const io::DArchivePtr& archive) {
    archives->addElement(lang::DObjectPtr(archive.raw()));
    // A default archive that is already set stays, whoever set it; later archives are only added
    // to the search list.
    if (!io::DArchive::getDefaultArchive()) io::DArchive::setDefaultArchive(archive);
}

ResourceManager::Found ResourceManager::locate(const lang::DStringPtr& name, int32_t flags, bool wantStream) {
    if (!name) lang::throwNullPointerException("ResourceManager");
    lang::DStringPtr bare = name;
    // Only one leading separator is removed: "/a/b" becomes "a/b", while "//a" becomes "/a".
    if (bare->startsWith(u"/") || bare->startsWith(u"\\"))
        bare = bare->substring(1);
    Found found;
    if (!(flags & TRY_IMAGE_EXTENSIONS)) {
        tryPath(bare, flags, wantStream, found);
        return found;
    }
    for (int i = 0; i < imageExtensions->length(); ++i) {
        // The buffer is shared by all lookups of this manager, so it is emptied before each
        // candidate. For "logo" the paths are "logo.png", then "logo.jpg", and each goes through
        // all enabled sources: a "logo.png" in an archive wins over a plain file "logo.jpg".
        pathBuffer->setLength(0);
        pathBuffer->append(bare)->append(u'.')->append(lang::DStringPtr(imageExtensions->elementAt(i)));
        if (tryPath(pathBuffer->toString(), flags, wantStream, found)) break;
    }
    return found;
}

bool ResourceManager::tryPath(const lang::DStringPtr& path, int32_t flags, bool wantStream, Found& found) {
    if (flags & SEARCH_FILES) {
        // Most names live in the archives: a missing file is no exception here.
        io::DInputStreamPtr file(io::DFileInputStream::tryOpen(path, false).raw());
        if (file) {
            // Taken before the stream is handed out, while nothing has been read from it yet.
            found.size = file->available();
            if (wantStream) found.stream = file;
            else file->close();
            return true;
        }
    }
    if (flags & SEARCH_ARCHIVES) {
        for (int i = 0; i < archives->size(); ++i) {
            io::DArchive* archive = static_cast<io::DArchive*>(archives->elementAt(i));
            const int32_t size = archive->getEntrySize(path);
            // Only -1 means that the entry is absent; an empty entry has size 0 and ends the
            // search as a match.
            if (size == -1) continue;
            found.size = size;
            if (wantStream) found.stream = archive->getEntryStream(path);
            return true;
        }
    }
    return false;
}

}  // namespace qmt::gamelib
