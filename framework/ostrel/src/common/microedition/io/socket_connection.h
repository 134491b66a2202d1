// socket://host:port, the TCP client connection over the module's C library sockets.
// Nothing blocks: open only starts connecting; a scheduler task (the pump) finishes the
// connect and sends buffered output every frame, also while the scheduler is paused; input
// is pulled whenever a reader asks what is available. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/microedition/io/connection.h"
#include "framework/ostrel/src/common/net/inet_address.h"
#include "framework/ostrel/src/common/util/cyclic_buf.h"

namespace zu {
struct SockAddr;
}

namespace qmt::microedition::io {

class DSocketConnection : public DStreamConnection {
public:
    QMT_CLASS_NAME(DSocketConnection)
    enum State : int32_t { kClosed = 0, kOpening = 1, kConnected = 2 };
    static constexpr int64_t kSendStallMs = 10000;
    static constexpr int32_t kOutBufSize = 4096;

    DSocketConnection(int32_t mode, bool timeouts);
    ~DSocketConnection() override;

    // DIllegalArgumentException for a bad URL, DIOException when the port is no number or
    // the connection cannot be set up.
    static lang::DPtr<DSocketConnection> open(const lang::DStringPtr& url, int32_t mode, bool timeouts);

    // How DConnection::open opens "socket://" URLs: open above, unless a test puts a
    // scripted connection in its place.
    using Opener = lang::DPtr<DSocketConnection> (*)(const lang::DStringPtr& url, int32_t mode, bool timeouts);
    static void setOpener(Opener opener);
    static Opener opener();

    int32_t getState() override { return state_; }
    void close() override;
    qmt::io::DInputStream* openInputStream() override;
    qmt::io::DOutputStream* openOutputStream() override;
    // Options 0-4 through the socket layer, 5 connected, 6 readStatus, 7 writeStatus.
    int32_t getSocketOption(int32_t option);

    int32_t socketFd() const { return socketFd_; }
    int32_t outCapacity() const { return outBuf_ ? outBuf_->getCapacity() : 0; }
    int32_t outPending() const { return outBuf_ ? outBuf_->getCount() : 0; }
    bool lookupRunning() const { return lookup_ != nullptr; }

    // The pump's body (public for the scheduler's binding).
    void pump();

private:
    friend class DSocketInputStream;
    friend class DSocketOutputStream;
    bool connect();
    void onResolved(const net::DInetAddressPtr& address, bool cancelled);
    void connectTo(const zu::SockAddr& address);
    void setState(int32_t state);
    void closeDescriptor();
    int32_t available();
    int32_t read(signed char* buffer, int32_t n);
    int32_t write(const signed char* buffer, int32_t n);

    int32_t mode_;
    int32_t timeouts_;
    int32_t state_ = kClosed;
    int32_t socketFd_ = -1;
    uint16_t port_ = 0;
    int32_t readStatus_ = 0;
    int32_t writeStatus_ = 0;
    int32_t defaultReceiveSize_ = 4096;
    int64_t sendStalledSince_ = -1;
    bool sendStalled_ = false;
    util::DCyclicBufPtr inBuf_;
    util::DCyclicBufPtr outBuf_;
    lang::DStringPtr host_;
    lang::DStringPtr portText_;
    lang::WeakDelegate pumpTask_;
    net::DResolveAdressRequestStatusPtr lookup_;
    bool connecting_ = false;
};
using DSocketConnectionPtr = lang::DPtr<DSocketConnection>;

class DSocketInputStream final : public qmt::io::DInputStream {
public:
    QMT_CLASS_NAME(DSocketInputStream)
    explicit DSocketInputStream(DSocketConnection* connection) : connection_(connection) {}
    using qmt::io::DInputStream::read;
    int32_t available() override;
    int32_t read(void* buffer, int32_t n) override;
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t n) override;
    int32_t read() override;
    void close() override { connection_ = nullptr; }
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return 0; }

private:
    DSocketConnectionPtr connection_;
};

class DSocketOutputStream final : public qmt::io::DOutputStream {
public:
    QMT_CLASS_NAME(DSocketOutputStream)
    explicit DSocketOutputStream(DSocketConnection* connection) : connection_(connection) {}
    using qmt::io::DOutputStream::write;
    void write(const lang::DbyteArrayPtr& array, int32_t offset, int32_t n) override;
    void write(int32_t byte) override;
    void flush() override {}
    void close() override {}
    // The count queued; the pump sends it on its next run.
    int32_t write(const void* buffer, int32_t n);

private:
    DSocketConnectionPtr connection_;
};

}  // namespace qmt::microedition::io
