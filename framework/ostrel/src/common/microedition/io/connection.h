// The generic connection framework: a URL opens a connection object chosen by its scheme.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"

namespace qmt::microedition::io {

class DConnection : public lang::DObject {
public:
    QMT_CLASS_NAME(DConnection)
    virtual int32_t getState() = 0;
    virtual void close() = 0;

    // "sms://", "socket://" or "http://" by prefix; null for any other scheme;
    // DNullPointerException for a null URL.
    static lang::DPtr<DConnection> open(const lang::DStringPtr& url, int32_t mode, bool timeouts);
};
using DConnectionPtr = lang::DPtr<DConnection>;

// The local clock, in milliseconds, that the connections' timeouts run on.
int64_t nowMs();

class DStreamConnection : public DConnection {
public:
    QMT_CLASS_NAME(DStreamConnection)
    // Each call makes a new stream (a counted object of count 0: hold it).
    virtual qmt::io::DInputStream* openInputStream() = 0;
    virtual qmt::io::DOutputStream* openOutputStream() = 0;
    virtual qmt::io::DDataInputStream* openDataInputStream();
    virtual qmt::io::DDataOutputStream* openDataOutputStream();
};

}  // namespace qmt::microedition::io
