// The address book behind k7qContacts: the operations the extension asks of it, each one
// whole (open the personal book or contact, act, save, release). This desktop has no address
// book, so the product's opener finds none; tests open a book of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace k7q {

using ContactEntryId = std::vector<uint8_t>;

// Property tags of the fields kept in the book (8-bit strings) and of the entry itself.
constexpr uint32_t kContactTagEntryId = 0x0FFF0102;
constexpr uint32_t kContactTagObjectType = 0x0FFE0003;
constexpr uint32_t kContactTagDisplayName = 0x3001001E;
constexpr int32_t kContactObjectMailUser = 6;

class AddressBook {
public:
    virtual ~AddressBook() = default;
    // The personal book's contents with the listed columns, in the book's order; false when
    // any step fails.
    virtual bool ListEntries(const std::vector<uint32_t>& columns, std::vector<ContactEntryId>* entries) = 0;
    // True with the text when exactly one value with the tag came back.
    virtual bool GetProp(const ContactEntryId& entry, uint32_t tag, std::string* text) = 0;
    // Opens the contact for modification, sets one text and saves with force.
    virtual bool SetProp(const ContactEntryId& entry, uint32_t tag, const std::string& text) = 0;
    // A new mail user with this display name, saved and kept open read-only; its identifier.
    virtual bool CreateEntry(const std::string& displayName, int32_t objectType, ContactEntryId* entry) = 0;
    virtual bool DeleteEntry(const ContactEntryId& entry) = 0;
};

using AddressBookOpenFn = std::unique_ptr<AddressBook> (*)();

// Where the back-end finds its book; null restores the product's (none on this platform).
void ContactsSetAddressBookOpener(AddressBookOpenFn open);

}  // namespace k7q
