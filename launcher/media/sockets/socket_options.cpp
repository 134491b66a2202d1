// The "k7qSocketOpt" extension: five socket options by number, handed to the OS as given.
#include "launcher/core/errors/errors.h"
#include "launcher/media/sockets/sockets.h"
#include "launcher/media/sockets/sockets_internal.h"

namespace k7q {
namespace {

// Sets and reads socket options for the extension. Both calls turn the descriptor into its OS
// handle, check the arguments, translate the option number through one table and pass the caller's
// bytes to the host layer. The extension gets the two calls as a table of function pointers.
struct OptionRow {
    int32_t option;
    host::NetOption os;
};
constexpr OptionRow kOptions[] = {
    {K7Q_SOCKET_OPT_NODELAY, host::NetOption::kNoDelay},
    {K7Q_SOCKET_OPT_KEEPALIVE, host::NetOption::kKeepAlive},
    {K7Q_SOCKET_OPT_BROADCAST, host::NetOption::kBroadcast},
    {K7Q_SOCKET_OPT_ADD_MEMBERSHIP, host::NetOption::kAddMembership},
    {K7Q_SOCKET_OPT_DROP_MEMBERSHIP, host::NetOption::kDropMembership},
};

bool SocketOptionMap(int32_t option, host::NetOption* os) {
    for (const OptionRow& row : kOptions) {
        if (row.option != option) continue;
        *os = row.os;
        return true;
    }
    // Reached by a number without a row, including one that passed the range check in
    // k7qSocketSetOpt.
    ErrorSetDetail("Unhandled socket option: %d", option);
    ErrorSet(K7Q_DEVICE_SOCKET, K7Q_SOCKET_ERR_PARAM, 1);
    return false;
}

// The position is the slot number: setting is slot 0 and reading slot 1, so the order must stay.
const void* const kSocketOptTable[] = {
    reinterpret_cast<const void*>(&k7qSocketSetOpt),
    reinterpret_cast<const void*>(&k7qSocketGetOpt),
};

}  // namespace

const void* const* SocketOptTable(size_t* slots) {
    *slots = sizeof(kSocketOptTable) / sizeof(kSocketOptTable[0]);
    return kSocketOptTable;
}

int k7qSocketSetOpt(k7qSocket socket, int32_t option, const void* value, uint32_t length) {
    host::SocketHandle os;
    if (!SocketOsOf(socket, &os)) return 1;
    if (!value || length == 0 || option < 0 || option > 6) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    host::NetOption which;
    if (!SocketOptionMap(option, &which)) return 1;
    return host::SocketSetOption(os, which, value, length) ? 0 : 1;
}

// There is no range check here; SocketOptionMap refuses an unknown number with the same error
// code. The length must come in non-zero, as the room behind value.
int k7qSocketGetOpt(k7qSocket socket, int32_t option, void* value, uint32_t* length) {
    host::SocketHandle os;
    if (!SocketOsOf(socket, &os)) return 1;
    if (!value || !length || *length == 0) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    host::NetOption which;
    if (!SocketOptionMap(option, &which)) return 1;
    return host::SocketGetOption(os, which, value, length) ? 0 : 1;
}

}  // namespace k7q
