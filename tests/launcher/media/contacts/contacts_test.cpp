/*
 * Drives the contacts extension through its function table against an address book held in memory,
 * and checks return values, recorded errors and the book's contents. Open points g_book at the
 * fixture's Book, installs an opener that makes MemoryBook objects, starts the subsystems and
 * fetches the table, so a test that needs other entries adds them before calling it. The extension
 * then reaches the same Book through MemoryBook, which lets a test look at the entries directly
 * after a write. TearDown stops the subsystems before it takes the opener and the book away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/k7q_contacts.h"
#include "api/k7q_hash.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/contacts/address_book.h"

using namespace k7q;

namespace {

// The field order is the slot order of the table that k7qExtGetHash fills in, so a field must not
// be moved or left out.
struct ContactsTable {
    const char* (*errorString)();
    int32_t (*error)();
    int32_t (*getInt)(int32_t);
    const char* (*fieldName)(int32_t);
    int32_t (*reload)();
    int32_t (*unavailable)();
    int32_t (*count)();
    int32_t (*uid)(int32_t);
    int32_t (*isFieldSupported)(int32_t);
    int32_t (*valueCount)(int32_t, int32_t);
    int32_t (*spare)();
    int32_t (*getString)(int32_t, int32_t, char*, int32_t, int32_t);
    int32_t (*setString)(int32_t, int32_t, const char*, int32_t);
    int32_t (*create)();
    int32_t (*remove)(int32_t);
};
// Catches a missing or extra slot, but not two slots that changed places.
static_assert(sizeof(ContactsTable) == K7Q_CONTACTS_SLOT_COUNT * sizeof(void*));

// An address book in memory: entries by identifier, each a map of property tag to text.
struct Book {
    std::vector<std::pair<ContactEntryId, std::map<uint32_t, std::string>>> entries;
    // The columns of the latest ListEntries call, kept so that a test can check what the extension
    // asked for.
    std::vector<uint32_t> columns;
    // Added to 0x1000 for the UID of a created entry, so the first one is 0x100A, well away from
    // the UIDs the tests choose.
    uint8_t next = 10;
};
// The opener is a plain function without a context argument, so the books it makes find their data
// here. Null outside the span from Open to TearDown.
Book* g_book = nullptr;

// Builds an 8-byte identifier whose first four bytes are the UID in native byte order. The tail
// lets two entries share a UID and still be different entries, as Id(7, 1) and Id(7, 2) are.
ContactEntryId Id(uint32_t uid, uint32_t tail) {
    ContactEntryId id(8);
    std::memcpy(id.data(), &uid, 4);
    std::memcpy(id.data() + 4, &tail, 4);
    return id;
}

// Holds no data of its own: each instance works on g_book, so changes outlive the object that made
// them.
class MemoryBook final : public AddressBook {
public:
    bool ListEntries(const std::vector<uint32_t>& columns, std::vector<ContactEntryId>* out) override {
        g_book->columns = columns;
        out->clear();
        // Keeps the order of the vector, which the tests rely on when they expect uid(i) to be i +
        // 1.
        for (auto& e : g_book->entries) out->push_back(e.first);
        return true;
    }
    bool GetProp(const ContactEntryId& id, uint32_t tag, std::string* text) override {
        auto* e = Find(id);
        // An unknown entry and a missing property both give false. The count comes first because
        // operator[] on the map would add the tag with an empty text.
        if (!e || !e->count(tag)) return false;
        *text = (*e)[tag];
        return true;
    }
    bool SetProp(const ContactEntryId& id, uint32_t tag, const std::string& text) override {
        auto* e = Find(id);
        if (!e) return false;
        (*e)[tag] = text;
        return true;
    }
    bool CreateEntry(const std::string& name, int32_t type, ContactEntryId* id) override {
        *id = Id(0x1000u + g_book->next++, 0);
        // Appended at the end, so after a reload the new entry has the highest index. The object
        // type is stored as decimal text, as every property here is text.
        g_book->entries.push_back({*id, {{kContactTagDisplayName, name}, {kContactTagObjectType, std::to_string(type)}}});
        return true;
    }
    bool DeleteEntry(const ContactEntryId& id) override {
        for (auto it = g_book->entries.begin(); it != g_book->entries.end(); ++it) {
            if (it->first != id) continue;
            // The erase invalidates the iterator, so the function returns at once instead of going
            // on with the loop.
            g_book->entries.erase(it);
            return true;
        }
        return false;
    }

private:
    // The pointer leads into the entries vector and holds only until an entry is added or erased.
    static std::map<uint32_t, std::string>* Find(const ContactEntryId& id) {
        for (auto& e : g_book->entries)
            if (e.first == id) return &e.second;
        return nullptr;
    }
};

std::unique_ptr<AddressBook> OpenMemoryBook() { return std::make_unique<MemoryBook>(); }

// The tag behind field 1 in these tests: "Al" is stored under it and valueCount(1, 1) finds it.
constexpr uint32_t kFirstName = 0x3A06001E;

class Contacts : public ::testing::Test {
protected:
    // Called by each test rather than by SetUp, so that a test can put its entries in front of the
    // three standard ones. Without a book the opener is null, which stands for a machine that has
    // no address book.
    void Open(bool withBook) {
        if (withBook) {
            book.entries.push_back({Id(1, 0), {{kContactTagDisplayName, "Alice"}, {kFirstName, "Al"}}});
            book.entries.push_back({Id(2, 0), {{kContactTagDisplayName, "Brand"}}});
            book.entries.push_back({Id(3, 0), {{kContactTagDisplayName, "Carol"}}});
        }
        // The book and its opener are in place before the subsystems start, so a book opened at
        // any later moment finds its data.
        g_book = &book;
        ContactsSetAddressBookOpener(withBook ? &OpenMemoryBook : nullptr);
        ThreadRecordCreate();
        ErrorRecordingRaise();
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kSubsystemConfiguration | kSubsystemExtensions), 0);
        ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qContacts"), &t, sizeof(t)), 0);
    }
    void TearDown() override {
        // Stopped first, while g_book and the opener are still set, in case the extension uses its
        // book on the way down.
        SubsystemsStop(0xFFFFFFFFu);
        ErrorRecordingLower();
        ThreadRecordRelease();
        ContactsSetAddressBookOpener(nullptr);
        g_book = nullptr;
    }
    // Copies the text before calling error(), so the copy does not depend on what that call does
    // to the record. Later checks for 0 need an error to be gone once it has been taken.
    int32_t TakeError(const char* detail = nullptr) {
        std::string text = t.errorString();
        if (detail) {
            EXPECT_NE(text.find(detail), std::string::npos) << text;
        }
        return t.error();
    }
    // The buffer starts zeroed and the expectation does not end the test, so a read that fails
    // without writing gives an empty string.
    std::string Read(int32_t uid, int32_t field) {
        char buffer[64] = {};
        EXPECT_EQ(t.getString(uid, field, buffer, sizeof(buffer), 0), 0) << uid << " field " << field;
        return buffer;
    }

    Book book;
    ContactsTable t{};
};

TEST_F(Contacts, FieldNamesAndSupport) {
    Open(true);
    // Field 43 is the last with a name; 44 and -1 lie just outside the range at either end.
    const std::pair<int32_t, const char*> names[] = {{0, "DisplayName"}, {43, "URLType"}, {44, "Invalid"},
                                                     {-1, "Invalid"}, {7, "WorkPhone"}};
    for (auto [field, name] : names) EXPECT_STREQ(t.fieldName(field), name) << field;
    // Here 0 means supported and 1 means not supported, the reverse of a boolean.
    EXPECT_EQ(t.isFieldSupported(14), 0);
    EXPECT_EQ(t.isFieldSupported(15), 1);
    char buffer[16];
    EXPECT_EQ(t.getString(1, 15, buffer, sizeof(buffer), 0), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(t.getInt(1), 1);
    // Both keys return 1, so the return value alone does not tell them apart; the recorded error
    // is checked next.
    EXPECT_EQ(t.getInt(0), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(t.unavailable(), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_UNAVAIL"), K7Q_CONTACTS_ERR_UNAVAIL);
    const std::vector<uint32_t> columns = {0x0FFF0102, 0x3001001E, 0x3A06001E, 0x3A11001E, 0x3A44001E,
                                           0x3A4F001E, 0x3A09001E, 0x3A1C001E, 0x3003001E, 0x3A50001E,
                                           0x3A5D001E, 0x3A59001E, 0x3A5B001E, 0x3A5A001E, 0x3A08001E};
    // Comparing the vectors checks the order of the columns as well as their presence.
    EXPECT_EQ(book.columns, columns);
}

TEST_F(Contacts, ListUidsAndReads) {
    Open(true);
    EXPECT_EQ(t.count(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(t.uid(i), i + 1);
    for (int32_t bad : {3, -1}) {
        EXPECT_EQ(t.uid(bad), -1);
        EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    }
    // Exactly "Brand" and its terminator: 6 bytes succeed and 5 are refused as insufficient, not
    // cut short.
    char buffer[6];
    EXPECT_EQ(t.getString(2, 0, buffer, 6, 0), 0);
    EXPECT_STREQ(buffer, "Brand");
    EXPECT_EQ(t.getString(2, 0, buffer, 5, 0), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_INSUFF"), K7Q_CONTACTS_ERR_INSUFF);
    // The same call succeeded with 0 as its last argument; any change in the result comes from the
    // 1.
    EXPECT_EQ(t.getString(2, 0, buffer, 6, 1), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(t.getString(99, 0, buffer, 6, 0), 1);
    EXPECT_EQ(TakeError(), 0) << "an unknown UID records nothing";
    EXPECT_EQ(t.getString(2, 1, buffer, 6, 0), 1) << "no first name";
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(t.valueCount(1, 1), 1);
    EXPECT_EQ(t.valueCount(2, 1), 0);
    // An unsupported field returns 1 too, the same as one value, so only the error tells the two
    // apart.
    EXPECT_EQ(t.valueCount(1, 20), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
}

TEST_F(Contacts, WritesCreateAndDelete) {
    Open(true);
    // An empty text is stored as a single space, so the field still has a value when read back.
    EXPECT_EQ(t.setString(1, 1, "", 0), 0);
    EXPECT_EQ(Read(1, 1), " ");
    EXPECT_EQ(t.setString(1, 1, "Ally", 0), 0);
    EXPECT_EQ(Read(1, 1), "Ally");
    EXPECT_EQ(t.setString(1, 1, "x", 1), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(t.setString(1, 30, "x", 0), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);

    const int32_t made = t.create();
    ASSERT_NE(made, -1);
    EXPECT_EQ(Read(made, 0), "NewContact");
    EXPECT_EQ(t.count(), 3) << "the old count until a reload";
    EXPECT_EQ(t.reload(), 0);
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.uid(3), made);

    EXPECT_EQ(t.remove(made), 0);
    // Removing an entry leaves the count at 4 until the next reload. Index 3 therefore passes the
    // range check yet finds no entry, which is why the error is UNAVAIL and not the PARAM of an
    // index out of range.
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.uid(3), -1) << "checked against the snapshot, missing from the list";
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_UNAVAIL"), K7Q_CONTACTS_ERR_UNAVAIL);
    EXPECT_EQ(t.remove(made), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_UNAVAIL"), K7Q_CONTACTS_ERR_UNAVAIL);
    EXPECT_EQ(t.reload(), 0);
    EXPECT_EQ(t.count(), 3);
}

TEST_F(Contacts, AUidSharedByTwoEntriesIsNeitherWrittenNorDeleted) {
    // Added before Open, so these two are entries 0 and 1 and the standard three follow, five in
    // all.
    book.entries.push_back({Id(7, 1), {{kContactTagDisplayName, "First"}}});
    book.entries.push_back({Id(7, 2), {{kContactTagDisplayName, "Second"}}});
    Open(true);
    EXPECT_EQ(t.count(), 5);
    EXPECT_EQ(Read(7, 0), "First") << "a read takes the first";
    // A read may settle for the first match, but a write or a removal is refused when the UID does
    // not name a single entry.
    EXPECT_EQ(t.setString(7, 0, "Changed", 0), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(t.remove(7), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    EXPECT_EQ(book.entries[0].second[kContactTagDisplayName], "First");
    EXPECT_EQ(book.entries[1].second[kContactTagDisplayName], "Second");
    EXPECT_EQ(book.entries.size(), 5u);
}

TEST_F(Contacts, WithoutAnAddressBookAvailableAndEmpty) {
    Open(false);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.reload(), 0);
    // Creating fails without recording an error, while count and reload treat the absent book as
    // an empty one.
    EXPECT_EQ(t.create(), -1);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(t.uid(0), -1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    char buffer[8];
    EXPECT_EQ(t.getString(1, 0, buffer, 8, 0), 1);
    EXPECT_EQ(t.setString(1, 0, "x", 0), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_PARAM"), K7Q_CONTACTS_ERR_PARAM);
    // An unknown UID is reported as UNAVAIL by remove, but as PARAM by the setString above.
    EXPECT_EQ(t.remove(1), 1);
    EXPECT_EQ(TakeError("K7Q_CONTACTS_ERR_UNAVAIL"), K7Q_CONTACTS_ERR_UNAVAIL);
}

}  // namespace
