// Shared by the socket device's files: its enabled test, its error recording and the
// conversions between the address record and the host's socket addresses.
#pragma once

#include "api/k7q_socket.h"
#include "launcher/host/net/host_sockets.h"

namespace k7q {

bool SocketDeviceEnabled();
// The OS socket of a descriptor in use; false (bad descriptor recorded) otherwise.
bool SocketOsOf(k7qSocket socket, host::SocketHandle* os);

// The errors of device 12: a plain code with priority 1 and no detail; the calling thread's
// last OS error, translated (priority 0 for would-block, else 1, unless given).
void SocketError(int32_t code);
int32_t SocketErrorFromOs(host::NetError error);
void SocketOsError(int32_t priority = -1);
void SocketDisabled();

// The record as an OS address (AP_CLIENT_PORT fills an IPv4 record's missing port).
host::NetAddress InetAddressToOs(const K7qInetAddress& address);
// Zeroes the record and fills kind, address and port; a null record is left alone.
void InetAddressFromOs(const host::NetAddress& os, K7qInetAddress* address);

}  // namespace k7q
