// What the social back-ends share: the (status, value) report delegate, the table through
// which an extension's callback finds its back-end, the guard at the top of every callback,
// and the reading of the JSON texts that the extensions hand over.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace socialnetworks {

namespace lang = qmt::lang;

// (status, value); a report to a target that died raises DNullWeakPointerException.
using ResultDelegate = lang::WeakDelegate2<int32_t, const lang::DObjectPtr&>;

// A report to a delegate that is set; an unset one receives nothing.
inline void reportResult(const ResultDelegate& delegate, int32_t status, const lang::DObjectPtr& value) {
    if (delegate.isSet()) delegate.invoke(status, value);
}
inline void reportStatus(const lang::WeakDelegate1<int32_t>& delegate, int32_t status) {
    if (delegate.target || delegate.function) delegate.invoke(status);
}

// Back-ends that an extension may still call back. A callback carries the serial its
// back-end got at construction instead of its address, so that an answer arriving after
// the back-end was released (or a new one took its address) finds nothing.
template <class T>
class LiveBackends {
public:
    static uintptr_t add(T* backend) {
        entries().emplace_back(++lastSerial(), backend);
        return lastSerial();
    }
    static void remove(uintptr_t serial) {
        auto& e = entries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i].first == serial) {
                e[i] = e.back();
                e.pop_back();
                return;
            }
    }
    static T* find(uintptr_t serial) {
        for (const auto& [s, b] : entries())
            if (s == serial) return b;
        return nullptr;
    }
    static void* userData(uintptr_t serial) { return reinterpret_cast<void*>(serial); }
    static T* find(void* userData) { return find(reinterpret_cast<uintptr_t>(userData)); }

private:
    static std::vector<std::pair<uintptr_t, T*>>& entries() {
        static std::vector<std::pair<uintptr_t, T*>> e;
        return e;
    }
    static uintptr_t& lastSerial() {
        static uintptr_t s = 0;
        return s;
    }
};

// Extension callbacks return into the extension's C code, which no exception may cross: a
// framework exception (a report to a target that died, a text that is not UTF-8) ends the
// callback there.
template <class F>
void guardedCallback(F&& body) noexcept {
    try {
        body();
    } catch (const lang::DExceptionBase&) {
    }
}

// A text handed to an extension: the modified UTF-8 bytes with their terminator.
class Utf8Arg {
public:
    // DNullPointerException for null.
    explicit Utf8Arg(const lang::DStringPtr& text) : bytes_(text->getBytesUTF8(true)) {}
    const char* get() const { return reinterpret_cast<const char*>(bytes_->data()); }

private:
    lang::DbyteArrayPtr bytes_;
};

struct JsonFree {
    void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
using JsonTree = std::unique_ptr<cJSON, JsonFree>;
// Null when the text is not JSON.
JsonTree parseJson(const char* text);
// A named member of an object; null for anything else. Names compare without regard to case.
const cJSON* jsonMember(const cJSON* object, const char* name);
// The value's formatted JSON print, or its plain string when the print is quoted.
// DUTFDataFormatException when the text is not UTF-8.
lang::DStringPtr jsonMemberText(const cJSON* value);
// The value's formatted JSON print.
lang::DStringPtr jsonPrint(const cJSON* value);
// A member name as a text.
lang::DStringPtr jsonName(const cJSON* member);

// A text as a table key or value.
inline lang::DObjectPtr textObject(const char16_t* text) { return lang::DObjectPtr(lang::DStringPtr(text)); }

// The back-ends' value tables: 11 buckets, load factor 75.
inline qmt::util::DHashtablePtr newValueTable() { return qmt::util::DHashtablePtr(new qmt::util::DHashtable(11, 75)); }

// Ids that become graph paths: one or more letters, digits and "_", nothing that could reach
// another object or add a query.
bool isPlainId(const lang::DStringPtr& id);

}  // namespace socialnetworks
