// Server constants: settings records that the porter's service sends for the game and
// provider, applied at once and cached whole in their record store, so that the next start
// applies them right after the settings resource.
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DObjectPtr;
using lang::DStringPtr;
using qmt::microedition::io::DAsyncHttpBufferedRequest;

namespace {

// Strings has no instance to call, so the request carries a null target and this function passes
// on the body alone.
void constantsArrived(lang::DObject*, const lang::DbyteArrayPtr& body, const DObjectPtr&) {
    Strings::onConstantsReply(body);
}

}  // namespace

// The host property overrides the built-in host. Game 12 with provider 3 ends the address in
// game_id=12&prov_id=3.
DStringPtr Strings::constantsUrl() {
    const DStringPtr host = BKLib::getPropertyOr(DStringPtr(kServiceHostKey), DStringPtr(kDefaultServiceHost));
    DStringPtr url = u"http://" + host + u"/external/api/game/get_constants?game_id=[gid]&prov_id=[pid]";
    url = url->replace(DStringPtr(u"[gid]"), lang::DInteger::toString(BKLib::getGameId()));
    return url->replace(DStringPtr(u"[pid]"), lang::DInteger::toString(BKLib::getProvId()));
}

// Only queues the request; the reply comes back through constantsArrived. The queue must already
// exist.
void Strings::requestConstants() {
    const DAsyncHttpBufferedRequest::Callback done{nullptr, &constantsArrived, 0};
    requestQueue->add(qmt::util::AsyncRequestPtr(new DAsyncHttpBufferedRequest(constantsUrl(), done, nullptr, nullptr)));
}

// A null body counts as failure. The current profile hears of both outcomes; without a profile the
// constants are still applied, but nobody is told.
void Strings::onConstantsReply(const lang::DbyteArrayPtr& body) {
    const bool success = body && readConstantsBody(body);
    if (const QCProfilePtr profile = ProfileManager::getCurrentProfile()) profile->onConstantsReceived(success);
}

bool Strings::readConstantsBody(const lang::DbyteArrayPtr& body) {
    // The raw body is stored before it is parsed, so the cache holds exactly what arrived,
    // whatever the parser makes of it.
    Utils::writeRecordStore(DStringPtr(kConstantsStore), body);
    const DStringPtr separator(u": ");
    try {
        qmt::io::DDataInputStreamPtr in(
            new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(body))));
        // Each record is applied as soon as it is read, so those before a broken one stay in force
        // even though the method then returns false.
        while (in->available() > 0) {
            const DStringPtr record = in->readUTF();
            // The name must not be empty. "speed: 5" finds the separator at 5 and sets speed to
            // "5"; ": 5" finds it at 0 and a text without it gives -1, and both are skipped.
            if (record->indexOf(separator) <= 0) continue;
            // The value ends at the next ": "; the cache reader keeps the rest of the record.
            const lang::DStringArrayPtr parts = qmt::util::DStringManager::split(record, separator);
            BKLib::setProperty(DStringPtr(parts->elementAt(0)), DObjectPtr(parts->elementAt(1)));
        }
        return true;
    } catch (const DExceptionBase& e) {
        // Framework exceptions, such as the end of data inside a record, become a failed reply;
        // others go on to the caller.
        if (!e.isFramework()) throw;
        return false;
    }
}

// Before any reply has been stored there is no cache, and the properties stay as they are.
void Strings::loadCachedConstants() {
    DataInputStreamExPtr cache = Utils::readRecordStore(DStringPtr(kConstantsStore));
    if (!cache) return;
    readRecords(qmt::io::DInputStreamPtr(cache), nullptr, nullptr, nullptr, false);
    Utils::closeQuietly(qmt::io::DInputStreamPtr(cache));
}

}  // namespace com::brightkeel::sdk
