/*
 * Keeps one shared language index in memory and mirrors it to a small file. The static calls go
 * through getInstance, which reads the file when the instance is new; release drops that instance,
 * so a later call builds another from the file. A change is stored in the instance, then written,
 * then announced to the listeners. Framework exceptions from file access are absorbed here: a
 * failed read gives index 0, a failed write leaves the new index in memory only.
 */
#include "framework/ostrel/gamelib/src/gamelib/lang_info.h"

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/io/file.h"

namespace qmt::gamelib {

namespace {
// For the run (see lasting.h): a start that never reaches the SDK's stop leaves it behind.
microedition::lcdui::Lasting<DLangInfoPtr> g_instanceHolder;
DLangInfoPtr& g_instance = *g_instanceHolder;
constexpr char16_t kFile[] = u"/langid";
}  // namespace

DLangInfoPtr DLangInfo::getInstance() {
    if (!g_instance) {
        g_instance = new DLangInfo();
        if (g_instance->language < 0) g_instance->language = loadLanguageId();
    }
    return g_instance;
}

int32_t DLangInfo::getLanguage() {
    DLangInfoPtr info = getInstance();
    // Reached with a negative index only when the file itself held one, since a failed read gives
    // 0; the file is then read again on each call.
    if (info->language < 0) info->language = loadLanguageId();
    return info->language;
}

void DLangInfo::setLanguage(int32_t index) {
    DLangInfoPtr info = getInstance();
    if (index < 0) return;
    // With 2 stored from an earlier run, the first setLanguage(2) writes the file and a second one
    // returns without writing; neither calls the listeners.
    if (index == info->language) {
        // Written at least once per run even when the language stays.
        if (!info->saved) info->saveLanguageId(index);
        return;
    }
    info->language = index;
    info->saveLanguageId(index);
    if (!info->listeners) return;
    // The local pointers keep the instance and its table alive even if a callback calls release.
    // The size is read anew each round because a callback may also add listeners.
    util::DHashtablePtr listeners = info->listeners;
    for (int i = 0; i < listeners->size(); ++i) {
        auto* callback = static_cast<util::DCallBack*>(listeners->valueAt(i));
        if (callback && callback->function) callback->call();
    }
}

void DLangInfo::addListener(const util::DCallBackPtr& callback) {
    DLangInfoPtr info = getInstance();
    if (!info->listeners) info->listeners = new util::DHashtable(11, 75);
    info->listeners->put(lang::DObjectPtr(callback), lang::DObjectPtr(callback));
}

void DLangInfo::setTables(const lang::DObjectPtr& codes, const lang::DObjectPtr& names) {
    DLangInfoPtr info = getInstance();
    info->languageCodes = codes;
    info->languageNames = names;
}

void DLangInfo::release() {
    g_instance = nullptr;
    languageLocator = nullptr;
}

int32_t DLangInfo::loadLanguageId() {
    io::DFileInputStreamPtr file;
    try {
        file = io::DFileInputStream::open(lang::DStringPtr(kFile), false, true);
        io::DDataInputStreamPtr in(new io::DDataInputStream(io::DInputStreamPtr(file)));
        int32_t index = in->readInt();
        in->close();
        return index;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        if (file) {
            try {
                file->close();
            } catch (const lang::DExceptionBase&) {
            }
        }
        return 0;
    }
}

void DLangInfo::saveLanguageId(int32_t index) {
    io::DFileOutputStreamPtr file;
    try {
        file = io::DFileOutputStream::open(lang::DStringPtr(kFile), false);
        io::DDataOutputStreamPtr out(new io::DDataOutputStream(io::DOutputStreamPtr(file)));
        out->writeInt(index);
        out->flush();
        out->close();
        // Set only once the close has succeeded, so after a failed first write the next call with
        // the same index tries again.
        saved = true;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        if (file) {
            try {
                file->close();
            } catch (const lang::DExceptionBase&) {
            }
        }
    }
}

}  // namespace qmt::gamelib
