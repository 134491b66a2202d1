// DConnection::open: the connection for a URL by its scheme.
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/io/http_connection.h"
#include "framework/ostrel/src/common/microedition/io/socket_connection.h"
#include "framework/ostrel/src/common/wireless/messaging/message_connection.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::microedition::io {

using lang::DString;
using lang::DStringPtr;

DConnectionPtr DConnection::open(const DStringPtr& url, int32_t mode, bool timeouts) {
    if (!url) lang::throwException(lang::DNullPointerException);
    if (url->startsWith(DStringPtr(new DString(u"sms://"))))
        return wireless::messaging::DMessageConnection::open(url, mode, timeouts);
    if (url->startsWith(DStringPtr(new DString(u"socket://"))))
        return DSocketConnection::opener()(url, mode, timeouts);
    if (url->startsWith(DStringPtr(new DString(u"http://"))))
        return DConnectionPtr(new DHttpConnection(url, mode, timeouts));
    // An unknown scheme is not an exception at this level; callers must test for null, as
    // DAsyncHttpRequestBase::run does.
    return nullptr;
}

// DHttpConnection takes both ends of its idle time from this one clock, so the difference is
// meaningful.
int64_t nowMs() { return lang::DSystem::currentTimeMillis(false); }

// Each call opens a new underlying stream through the virtual openInputStream; the smart pointer
// holds it while the wrapper is built around it.
qmt::io::DDataInputStream* DStreamConnection::openDataInputStream() {
    return new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(openInputStream()));
}

qmt::io::DDataOutputStream* DStreamConnection::openDataOutputStream() {
    return new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(openOutputStream()));
}

}  // namespace qmt::microedition::io
