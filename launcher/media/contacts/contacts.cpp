/*
 * Answers the game's contact calls through a table of function pointers, working on a list of
 * entry identifiers read from the address book. Start-up opens the book and puts the back-end into
 * the extension's globals, where Backend() finds it for the calls that need it. A UID is cut from
 * an identifier's first bytes, so a call that takes one searches the list again, and field texts
 * are fetched from the book on demand. Creating or deleting a contact reads the list anew, while
 * the count shown to the game moves only with a reload.
 */
#include "launcher/media/contacts/contacts.h"

#include <cstring>
#include <new>

#include "api/k7q_contacts.h"
#include "api/k7q_hash.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/media/contacts/address_book.h"

namespace k7q {

// Defined outside the unnamed namespace because contacts.h declares it for ContactsBackendDestroy.
struct ContactsBackend {
    std::unique_ptr<AddressBook> book;  // null: no address book on this machine
    bool opened = false;
    std::vector<ContactEntryId> list;  // entries of at least four bytes, in the book's order
    int32_t listCount = 0;
    int32_t snapshot = 0;  // the count the game sees, taken at each reload
};

namespace {

constexpr uint32_t kContactsHash = Djb2Folded("k7qContacts");

AddressBookOpenFn g_open = nullptr;  // no address book exists for this desktop

// The whole globals block of the extension; ContactsExtension hands over its size. ContactsInit
// fills the pointer and ContactsTerminate sets it back to null, which the calls that need the
// back-end answer with an error.
struct ContactsGlobals {
    ContactsBackend* backend;
};

// Indexed by field number, so the order must not change: 0 is DisplayName, 14 is PhotoURL, 43 is
// URLType.
const char* const kFieldNames[K7Q_CONTACTS_FIELD_COUNT] = {
    "DisplayName", "FirstName", "LastName", "MiddleName", "NickName", "HomePhone", "MobilePhone",
    "WorkPhone", "EMailAddr", "URL", "Address", "City", "PostalCode", "Country", "PhotoURL",
    "FormattedName", "HonorificPrefix", "HonorificSuffix", "PhoneNumber", "AddressFormatted", "Region",
    "PhoneNumberType", "PhoneNumberPref", "EMailAddrType", "EMailAddrPref", "IMID", "IMType", "IMPref",
    "AddressPref", "AddressType", "OrganizationPref", "OrganizationType", "Organization", "Department",
    "Title", "Birthday", "Note", "PhotoURLPref", "PhotoURLType", "UserDataPref", "UserDataType", "UserData",
    "URLPref", "URLType",
};

// Fields 0 to 13 live in the book under these properties; the others have none.
constexpr uint32_t kFieldTags[14] = {
    0x3001001E, 0x3A06001E, 0x3A11001E, 0x3A44001E, 0x3A4F001E, 0x3A09001E, 0x3A1C001E,
    0x3A08001E, 0x3003001E, 0x3A50001E, 0x3A5D001E, 0x3A59001E, 0x3A5B001E, 0x3A5A001E,
};
constexpr int32_t kPhotoUrlField = 14;

// 0 marks a field without a property, which works because no entry of kFieldTags is 0. Field 7
// gives 0x3A08001E; fields 14 and -1 give 0.
uint32_t FieldTag(int32_t field) { return field >= 0 && field < 14 ? kFieldTags[field] : 0; }

// The entry identifier first, then fields 0 to 6, 8 to 13 and the business number last.
std::vector<uint32_t> ListingColumns() {
    // Fifteen columns in all: the identifier, thirteen fields from the loop and field 7 at the
    // end.
    std::vector<uint32_t> columns = {kContactTagEntryId};
    for (int32_t f = 0; f <= 13; ++f)
        if (f != 7) columns.push_back(kFieldTags[f]);
    columns.push_back(kFieldTags[7]);
    return columns;
}

ContactsBackend* Backend() {
    auto* g = static_cast<ContactsGlobals*>(k7qEdkGlobalsGet(kContactsHash));
    return g ? g->backend : nullptr;
}

void ContactsFail(const char* detail, int32_t code) {
    k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(static_cast<int32_t>(kContactsHash), code, 1);
}
void ContactsParamError() { ContactsFail("K7Q_CONTACTS_ERR_PARAM", K7Q_CONTACTS_ERR_PARAM); }
void ContactsUnavailError() { ContactsFail("K7Q_CONTACTS_ERR_UNAVAIL", K7Q_CONTACTS_ERR_UNAVAIL); }
void ContactsDeviceError() { ContactsFail("K7Q_CONTACTS_ERR_DEVICE", K7Q_CONTACTS_ERR_DEVICE); }

// The entry must hold at least four bytes; ReadList and ContactsCreate see to that before calling.
// On a little-endian machine the leading bytes 05 01 00 00 give UID 261.
int32_t UidOf(const ContactEntryId& entry) {
    int32_t uid;
    std::memcpy(&uid, entry.data(), sizeof(uid));
    return uid;
}

// The first entry with the UID, or null; `matches` counts every entry that has it.
const ContactEntryId* FindUid(const ContactsBackend& b, int32_t uid, int* matches = nullptr) {
    // The result points into b.list, so it is good only until the next ReadList. The loop goes on
    // after the first hit because the writing calls need the full number of matches.
    const ContactEntryId* first = nullptr;
    int count = 0;
    for (const ContactEntryId& e : b.list) {
        if (UidOf(e) != uid) continue;
        if (!first) first = &e;
        ++count;
    }
    if (matches) *matches = count;
    return first;
}

// Rebuilds the list from the book. The old entries are dropped only once the book has answered, so
// a failed listing leaves them in place with listCount at 0. The snapshot is not touched here.
bool ReadList(ContactsBackend& b) {
    b.listCount = 0;
    if (!b.book) return false;
    std::vector<ContactEntryId> rows;
    if (!b.book->ListEntries(ListingColumns(), &rows)) return false;
    b.list.clear();
    // A row whose identifier is too short to hold a UID is left out.
    for (ContactEntryId& row : rows)
        if (row.size() >= sizeof(int32_t)) b.list.push_back(std::move(row));
    b.listCount = static_cast<int32_t>(b.list.size());
    return true;
}

// When several entries share the UID, the text comes from the first in the book's order. Callers
// check the field beforehand, so FieldTag gives a real property here.
bool ReadField(const ContactsBackend& b, int32_t uid, int32_t field, std::string* text) {
    if (!b.book) return false;
    const ContactEntryId* entry = FindUid(b, uid);
    return entry && b.book->GetProp(*entry, FieldTag(field), text);
}

const char* ContactsGetErrorString() { return k7qEdkErrorGetString(static_cast<int32_t>(kContactsHash)); }
int32_t ContactsGetError() { return k7qEdkErrorGet(static_cast<int32_t>(kContactsHash)); }

// The result is 1 either way; an unknown property shows only in the error that is set.
int32_t ContactsGetInt(int32_t property) {
    if (property != K7Q_CONTACTS_RESERVED_1) ContactsParamError();
    return 1;
}

const char* ContactsGetFieldName(int32_t field) {
    return field >= 0 && field < K7Q_CONTACTS_FIELD_COUNT ? kFieldNames[field] : "Invalid";
}

int32_t ContactsReload() {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsDeviceError();
        return 1;
    }
    // A missing book or a failed listing counts as no contacts, not as an error: the call still
    // returns 0.
    b->snapshot = ReadList(*b) ? b->listCount : 0;
    return 0;
}

int32_t ContactsUnavailable() {
    ContactsUnavailError();
    return 1;
}

int32_t ContactsGetRecordCount() {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsUnavailError();
        return -1;
    }
    if (b->snapshot < 0) {
        ContactsFail("K7Q_CONTACTS_ERR_ACCESS_DENIED", K7Q_CONTACTS_ERR_ACCESS_DENIED);
        return -1;
    }
    return b->snapshot;
}

int32_t ContactsGetRecordUid(int32_t index) {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsUnavailError();
        return -1;
    }
    // Checked against the snapshot, so the valid indices agree with the count that
    // ContactsGetRecordCount returned.
    if (index < 0 || index >= b->snapshot) {
        ContactsParamError();
        return -1;
    }
    // A deletion shortens the list but not the snapshot. With three contacts, one deleted and no
    // reload since, index 2 passes the check above although the list holds only two entries.
    if (static_cast<size_t>(index) >= b->list.size()) {
        ContactsUnavailError();
        return -1;
    }
    return UidOf(b->list[static_cast<size_t>(index)]);
}

int32_t ContactsIsFieldSupported(int32_t field) { return field != kPhotoUrlField ? 1 : 0; }

int32_t ContactsGetValueCount(int32_t uid, int32_t field) {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsUnavailError();
        return 1;
    }
    if (!FieldTag(field)) {
        ContactsParamError();
        return 1;
    }
    std::string text;
    // The text is fetched only to learn whether the field has a value, so the count is never above
    // 1.
    return ReadField(*b, uid, field, &text) ? 1 : 0;
}

int32_t ContactsSpare() { return 1; }

int32_t ContactsGetString(int32_t uid, int32_t field, char* buffer, int32_t size, int32_t entryIndex) {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsUnavailError();
        return 1;
    }
    // An unknown UID returns 1 without setting an error, before the other arguments are looked at.
    if (!FindUid(*b, uid)) return 1;
    if (entryIndex != 0 || !FieldTag(field) || !buffer) {
        ContactsParamError();
        return 1;
    }
    std::string text;
    if (!ReadField(*b, uid, field, &text)) {
        ContactsParamError();
        return 1;
    }
    // The closing zero needs room too: a text of five characters takes a size of at least 6. When
    // the size is too small the buffer stays untouched; no shortened text is written.
    if (size <= 0 || static_cast<size_t>(size) <= text.size()) {
        ContactsFail("K7Q_CONTACTS_ERR_INSUFF", K7Q_CONTACTS_ERR_INSUFF);
        return 1;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

// Writes one field to the book. The list holds identifiers only, so it is not read again
// afterwards. Null or empty text is stored as a single space. The order of the long condition
// matters: SetProp comes last, so nothing is written unless the arguments, the book and a single
// match are in order.
int32_t ContactsSetString(int32_t uid, int32_t field, const char* text, int32_t entryIndex) {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsUnavailError();
        return 1;
    }
    int matches = 0;
    const ContactEntryId* entry = FindUid(*b, uid, &matches);
    // A UID is only the identifier's first four bytes: a write must not land on another contact.
    if (entryIndex != 0 || !FieldTag(field) || !b->book || !entry || matches > 1 ||
        !b->book->SetProp(*entry, FieldTag(field), text && *text ? std::string(text) : std::string(" "))) {
        ContactsParamError();
        return 1;
    }
    return 0;
}

int32_t ContactsCreate() {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsUnavailError();
        return -1;
    }
    ContactEntryId entry;
    // The size test keeps UidOf from reading past the end of a short identifier.
    if (!b->book || !b->book->CreateEntry("NewContact", kContactObjectMailUser, &entry) ||
        entry.size() < sizeof(int32_t))
        return -1;
    // Reading the list again lets later calls find the new UID. The game's count stays as it was
    // until ContactsReload.
    ReadList(*b);
    return UidOf(entry);
}

int32_t ContactsDelete(int32_t uid) {
    ContactsBackend* b = Backend();
    if (!b) {
        ContactsDeviceError();
        return 1;
    }
    int matches = 0;
    const ContactEntryId* entry = FindUid(*b, uid, &matches);
    if (matches > 1) {  // which contact the UID means is unknown: delete none
        ContactsParamError();
        return 1;
    }
    // The entry pointer leads into the list, so the deletion has to come before the ReadList
    // below.
    if (!b->book || !entry || !b->book->DeleteEntry(*entry)) {
        ContactsUnavailError();
        return 1;
    }
    ReadList(*b);
    return 0;
}

int ContactsInit() {
    auto* g = static_cast<ContactsGlobals*>(k7qEdkGlobalsGet(kContactsHash));
    auto* b = new (std::nothrow) ContactsBackend();
    if (!b) return 1;
    // Without an opener the book stays null and the extension still starts, with no contacts.
    if (g_open) {
        b->book = g_open();
        b->opened = b->book != nullptr;
        ReadList(*b);
    }
    // Must come before ContactsReload, which finds the back-end through the globals and fails when
    // the pointer is null.
    g->backend = b;
    return ContactsReload() == 0 ? 0 : 1;
}

void ContactsTerminate() {
    auto* g = static_cast<ContactsGlobals*>(k7qEdkGlobalsGet(kContactsHash));
    if (!g || !g->backend) return;
    ContactsBackendDestroy(g->backend);
    g->backend = nullptr;
}

// The position in this table is the slot number of the call, so entries must keep their order;
// calls with nothing to do still fill their slot.
const void* const kContactsTable[K7Q_CONTACTS_SLOT_COUNT] = {
    reinterpret_cast<const void*>(&ContactsGetErrorString), reinterpret_cast<const void*>(&ContactsGetError),
    reinterpret_cast<const void*>(&ContactsGetInt),         reinterpret_cast<const void*>(&ContactsGetFieldName),
    reinterpret_cast<const void*>(&ContactsReload),         reinterpret_cast<const void*>(&ContactsUnavailable),
    reinterpret_cast<const void*>(&ContactsGetRecordCount), reinterpret_cast<const void*>(&ContactsGetRecordUid),
    reinterpret_cast<const void*>(&ContactsIsFieldSupported), reinterpret_cast<const void*>(&ContactsGetValueCount),
    reinterpret_cast<const void*>(&ContactsSpare),          reinterpret_cast<const void*>(&ContactsGetString),
    reinterpret_cast<const void*>(&ContactsSetString),      reinterpret_cast<const void*>(&ContactsCreate),
    reinterpret_cast<const void*>(&ContactsDelete),
};
constexpr uint32_t kContactsFlags[K7Q_CONTACTS_SLOT_COUNT] = {};

}  // namespace

// Read only in ContactsInit, so a new opener takes effect at the next start and leaves a running
// back-end with its book.
void ContactsSetAddressBookOpener(AddressBookOpenFn open) { g_open = open; }

void ContactsBackendDestroy(ContactsBackend* backend) {
    if (!backend) return;
    backend->list.clear();
    backend->book.reset();
    backend->opened = false;
    delete backend;
}

BuiltinExtension ContactsExtension() {
    return {"k7qContacts", kContactsTable, static_cast<uint32_t>(sizeof(kContactsTable)), kContactsFlags,
            &ContactsInit, &ContactsTerminate, static_cast<uint32_t>(sizeof(ContactsGlobals))};
}

}  // namespace k7q
