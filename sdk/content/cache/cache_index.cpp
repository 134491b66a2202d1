/*
 * Turns the index payload of a content set into an object and keeps the raw payload on disk
 * between runs. save wraps the payload with its length and source address; load unwraps it and
 * hands the payload to parse, so a downloaded index and a stored one pass the same checks. A
 * framework exception inside parse, save or load's reading ends as null or false, while other
 * exceptions pass through. The file name depends on set and type alone, so save, load and
 * deleteFile meet at the same file.
 */
#include "sdk/content/cache/cache_index.h"

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/content/cache/cache_loader.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;

DStringPtr CacheIndex::getFileName(const DStringPtr& set, const DStringPtr& type) {
    return set + u"." + type + u".cache.index";
}

CacheIndexPtr CacheIndex::parse(const lang::DbyteArrayPtr& payload, const DStringPtr& set, const DStringPtr& type,
                                const DStringPtr& url) {
    if (!payload || payload->length() == 0) return nullptr;
    try {
        qmt::io::DDataInputStreamPtr stream(new qmt::io::DDataInputStream(new qmt::io::DByteArrayInputStream(payload)));
        qmt::io::DDataInputStream& in = *stream;
        CacheIndexPtr index(new CacheIndex);
        // A name, then four numbers of eight bytes.
        index->archiveCount = in.readCount(34);
        if (index->archiveCount < 0) return nullptr;
        index->totalSize = static_cast<int32_t>(in.readLong());
        index->reserved = static_cast<uint32_t>(in.readLong());
        index->unpackedSize = static_cast<int32_t>(in.readLong());
        for (int32_t i = 0; i < index->archiveCount; ++i) {
            CacheArchiveInfoPtr info(new CacheArchiveInfo);
            info->name = in.readUTF();
            // The name is joined to the cache folder for writes and deletes.
            if (!CacheLoader::isContainedName(info->name)) return nullptr;
            info->size = in.readLong();
            info->crc = static_cast<uint32_t>(in.readLong());
            info->fileCount = static_cast<int32_t>(in.readLong());
            info->extra = in.readLong();
            index->archives->addElement(lang::DObjectPtr(info));
        }
        // The loader treats an index without an address as missing and downloads it again, so the
        // address has to travel with the object.
        index->url = url;
        index->set = set;
        index->type = type;
        return index;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

bool CacheIndex::save(const lang::DbyteArrayPtr& payload, const DStringPtr& set, const DStringPtr& type,
                      const DStringPtr& url) {
    if (!payload) return false;
    try {
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream);
        qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(bytes)));
        // The length comes first so that load can tell where the payload ends and the address
        // begins. An empty payload is still written, as length 0, and load then gets null from
        // parse.
        out->writeInt(payload->length());
        if (payload->length() > 0) out->write(payload);
        out->writeUTF(url);
        return CacheLoader::writeCacheFile(getFileName(set, type), bytes->toByteArray());
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

CacheIndexPtr CacheIndex::load(const DStringPtr& set, const DStringPtr& type) {
    qmt::io::DDataInputStreamPtr in = CacheLoader::openCacheInput(getFileName(set, type));
    if (!in) return nullptr;
    try {
        const int32_t length = in->readInt();
        // A stated length beyond the file is damage, not a reason to take that memory.
        if (length < 0 || length > in->available()) {
            in->close();
            return nullptr;
        }
        lang::DbyteArrayPtr payload(new lang::DbyteArray(length));
        // The whole payload or nothing: zeros from a short read would parse as an index.
        in->readFully(payload);
        DStringPtr url = in->readUTF();
        in->close();
        // Reached only after the address was read as well: a file cut off behind the payload ends
        // in the catch below.
        return parse(payload, set, type, url);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        in->close();
        return nullptr;
    }
}

void CacheIndex::deleteFile() const { CacheLoader::deleteCacheFile(getFileName(set, type)); }

}  // namespace com::brightkeel::sdk
