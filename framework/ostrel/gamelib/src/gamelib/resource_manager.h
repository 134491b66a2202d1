// Resource names to streams: a plain file of the data folder, or an entry of one of the
// archives added (ZIP or 7z), searched in a fixed order. The owner chooses the sources with
// the search flags and adds the archives; the manager never picks one by itself. The first
// archive added becomes the framework's default archive, and destruction clears that.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/string_buffer.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::gamelib {

class ResourceManager;
using ResourceManagerPtr = lang::DPtr<ResourceManager>;

class ResourceManager : public lang::DObject, public io::DResourceLocator {
public:
    static constexpr int32_t SEARCH_ARCHIVES = 1;
    static constexpr int32_t SEARCH_FILES = 2;
    // Part of the default; looks nowhere of its own.
    static constexpr int32_t SEARCH_FOLDERS = 4;
    // The name followed by ".png", then ".jpg", in place of the bare name.
    static constexpr int32_t TRY_IMAGE_EXTENSIONS = 8;

    ResourceManager();
    ~ResourceManager() override;
    QMT_CLASS_NAME(ResourceManager)

    // -1 when nothing matches; a plain file is opened and closed, an archive entry is not.
    virtual int32_t getSize(const lang::DStringPtr& name, int32_t flags);
    bool exists(const lang::DStringPtr& name, int32_t flags) { return getSize(name, flags) >= 0; }
    // DIOException (no message) when nothing matches.
    io::DInputStreamPtr open(const lang::DStringPtr& name, int32_t flags);
    // Opens the archive through this manager with the current flags (so from a plain file or
    // from an earlier archive); the readers' exceptions reach the caller and nothing is added.
    void addArchive(const lang::DStringPtr& name, const lang::DStringPtr& password);
    void addArchive(const io::DArchivePtr& archive);
    int32_t archiveCount() const { return archives->size(); }

    bool resourceExists(const lang::DStringPtr& name) override { return exists(name, searchFlags); }
    int32_t getResourceSize(const lang::DStringPtr& name) override { return getSize(name, searchFlags); }
    io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override {
        return open(name, searchFlags);
    }
    io::DInputStreamPtr getImageResourceAsStream(const lang::DStringPtr& name) override {
        return open(name, searchFlags | TRY_IMAGE_EXTENSIONS);
    }

    lang::DStringArrayPtr imageExtensions;
    util::DVectorPtr archives;
    lang::DPtr<lang::DStringBuffer> pathBuffer;
    int32_t searchFlags = SEARCH_ARCHIVES | SEARCH_FILES | SEARCH_FOLDERS;

private:
    struct Found {
        io::DInputStreamPtr stream;
        int32_t size = -1;
    };
    Found locate(const lang::DStringPtr& name, int32_t flags, bool wantStream);
    bool tryPath(const lang::DStringPtr& path, int32_t flags, bool wantStream, Found& found);
};

}  // namespace qmt::gamelib
