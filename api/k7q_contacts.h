// The k7qContacts extension: slots and error codes.
#pragma once

#include <cstdint>

enum K7qContactsSlot : int32_t {
    K7Q_CONTACTS_SLOT_GET_ERROR_STRING = 0,  // const char* ()
    K7Q_CONTACTS_SLOT_GET_ERROR = 1,         // int32_t (), cleared
    K7Q_CONTACTS_SLOT_GET_INT = 2,           // int32_t (int32_t property)
    K7Q_CONTACTS_SLOT_GET_FIELD_NAME = 3,    // const char* (int32_t field)
    K7Q_CONTACTS_SLOT_RELOAD = 4,            // int32_t ()
    K7Q_CONTACTS_SLOT_UNAVAILABLE = 5,       // int32_t (): 1
    K7Q_CONTACTS_SLOT_GET_RECORD_COUNT = 6,  // int32_t ()
    K7Q_CONTACTS_SLOT_GET_RECORD_UID = 7,    // int32_t (int32_t index)
    K7Q_CONTACTS_SLOT_IS_FIELD_SUPPORTED = 8,  // int32_t (int32_t field)
    K7Q_CONTACTS_SLOT_GET_VALUE_COUNT = 9,   // int32_t (int32_t uid, int32_t field)
    K7Q_CONTACTS_SLOT_SPARE = 10,            // int32_t (): 1
    K7Q_CONTACTS_SLOT_GET_STRING = 11,  // int32_t (int32_t uid, int32_t field, char*, int32_t size, int32_t entry)
    K7Q_CONTACTS_SLOT_SET_STRING = 12,  // int32_t (int32_t uid, int32_t field, const char*, int32_t entry)
    K7Q_CONTACTS_SLOT_CREATE = 13,      // int32_t (): the new UID or -1
    K7Q_CONTACTS_SLOT_DELETE = 14,      // int32_t (int32_t uid)
    K7Q_CONTACTS_SLOT_COUNT = 15,
};

constexpr int32_t K7Q_CONTACTS_FIELD_COUNT = 44;

// k7qContactsGetInt properties; every property answers 1, the others with a parameter error.
enum K7qContactsProperty : int32_t {
    K7Q_CONTACTS_RESERVED_1 = 1,
};

enum K7qContactsError : int32_t {
    K7Q_CONTACTS_ERR_PARAM = 1,
    K7Q_CONTACTS_ERR_UNAVAIL = 5,
    K7Q_CONTACTS_ERR_DEVICE = 6,
    K7Q_CONTACTS_ERR_INSUFF = 1000,
    K7Q_CONTACTS_ERR_ACCESS_DENIED = 1002,
};
