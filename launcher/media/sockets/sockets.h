// The socket device: the k7qSocket functions over a table of 32 non-blocking OS sockets
// (descriptors 3000-3031), the readiness poll of every yield, the "k7qSocketOpt" extension,
// and the k7qInet functions: host-name lookup, address texts and byte order.
// Calls the callbacks (notifications of device 12), the errors, the configuration, the
// thread core (wakes) and the host's sockets; runs on application threads under the system
// lock, except the lookup worker, which only posts through the callback queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_socket.h"

namespace k7q {

// Device start and stop (subsystem bit 0x40000) and the per-yield poll.
int SocketDeviceStart();
void SocketDeviceStop();
void SocketPoll();

k7qSocket k7qSocketCreate(int32_t type, int32_t family);
int k7qSocketClose(k7qSocket socket);
int k7qSocketConnect(k7qSocket socket, const K7qInetAddress* address, k7qSocketCallback callback, void* userData);
int k7qSocketBind(k7qSocket socket, const K7qInetAddress* address, uint8_t reuseAddress);
int k7qSocketListen(k7qSocket socket, int32_t backlog);
k7qSocket k7qSocketAccept(k7qSocket socket, K7qInetAddress* address, k7qSocketCallback callback, void* userData);
int32_t k7qSocketSend(k7qSocket socket, const void* data, int32_t length, int32_t flags);
int32_t k7qSocketRecv(k7qSocket socket, void* buffer, int32_t size, int32_t flags);
int32_t k7qSocketSendTo(k7qSocket socket, const void* data, int32_t length, int32_t flags,
                        const K7qInetAddress* address);
int32_t k7qSocketRecvFrom(k7qSocket socket, void* buffer, int32_t size, int32_t flags, K7qInetAddress* address);
int k7qSocketReadable(k7qSocket socket, k7qSocketCallback callback, void* userData);
int k7qSocketWritable(k7qSocket socket, k7qSocketCallback callback, void* userData);
int k7qSocketGetPeerName(k7qSocket socket, K7qInetAddress* address);
int k7qSocketGetLocalName(k7qSocket socket, K7qInetAddress* address);
int32_t k7qSocketGetInt(int32_t property);
const char* k7qSocketGetString(int32_t property);
int32_t k7qSocketGetError();
const char* k7qSocketGetErrorString();

// The "k7qSocketOpt" extension: its table of two functions (k7qSocketSetOpt, k7qSocketGetOpt).
const void* const* SocketOptTable(size_t* slots);
int k7qSocketSetOpt(k7qSocket socket, int32_t option, const void* value, uint32_t length);
int k7qSocketGetOpt(k7qSocket socket, int32_t option, void* value, uint32_t* length);

int k7qInetLookup(const char* host, K7qInetAddress* address, k7qInetLookupCallback callback, void* userData,
                  int32_t type, int32_t most);
void k7qInetLookupCancel();
void k7qInetAddrFree(K7qInetAddress* address);
const char* k7qInetToString(K7qInetAddress* address);
char* k7qInetNtoa(uint32_t address, char* buffer, int32_t size);
int k7qInetNtop(int32_t kind, const void* address, char* buffer, int32_t size);
int k7qInetAton(uint32_t* result, const char* text);
int k7qInetPton(const char* text, void* address, int32_t* size);
uint32_t k7qInetHtonl(uint32_t value);
uint32_t k7qInetNtohl(uint32_t value);
uint16_t k7qInetHtons(uint16_t value);
uint16_t k7qInetNtohs(uint16_t value);

}  // namespace k7q
