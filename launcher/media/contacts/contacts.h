// The k7qContacts extension: contacts of the address book by 32-bit UID, 44 numbered field
// names, text fields read and written, contacts created and deleted. Without an address
// book it is available with no contacts.
// Calls the extension kit and the address book of address_book.h.
#pragma once

#include <cstdint>

#include "launcher/core/extensions/extensions.h"

namespace k7q {

BuiltinExtension ContactsExtension();

struct ContactsBackend;
// Frees the back-end kept in the first word of the extension's globals.
void ContactsBackendDestroy(ContactsBackend* backend);

}  // namespace k7q
