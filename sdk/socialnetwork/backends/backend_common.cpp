/*
 * Parses and prints JSON through cJSON, turns the pieces into framework strings, and tests ids
 * before they become paths. The tree from parseJson owns its nodes, so a pointer from jsonMember
 * is valid only while that tree lives.
 */
#include "sdk/socialnetwork/backends/backend_common.h"

#include <cstring>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/char_class.h"

namespace socialnetworks {

namespace {

// cJSON_Print allocates with cJSON's own allocator, so its text must go back through cJSON_free.
struct PrintFree {
    void operator()(char* text) const { cJSON_free(text); }
};
using Printed = std::unique_ptr<char, PrintFree>;

Printed print(const cJSON* value) { return Printed(cJSON_Print(value)); }

}  // namespace

JsonTree parseJson(const char* text) { return JsonTree(text ? cJSON_Parse(text) : nullptr); }

const cJSON* jsonMember(const cJSON* object, const char* name) {
    if (!cJSON_IsObject(object)) return nullptr;
    return cJSON_GetObjectItem(object, name);
}

lang::DStringPtr jsonPrint(const cJSON* value) {
    const Printed text = print(value);
    return lang::DString::fromUTF8(text ? text.get() : "");
}

lang::DStringPtr jsonMemberText(const cJSON* value) {
    const Printed text = print(value);
    // A null value has no print, so this return also keeps valuestring from being read through
    // null.
    if (!text) return lang::DStringPtr(u"");
    const size_t n = std::strlen(text.get());
    // A quoted print means a string: "abc" yields abc with escapes resolved, while 12 stays as
    // printed.
    if (n >= 2 && text.get()[0] == '"' && text.get()[n - 1] == '"' && value->valuestring)
        return lang::DString::fromUTF8(value->valuestring);
    return lang::DString::fromUTF8(text.get());
}

lang::DStringPtr jsonName(const cJSON* member) { return lang::DString::fromUTF8(member->string); }

bool isPlainId(const lang::DStringPtr& id) {
    if (!id || id->length() == 0) return false;
    for (int i = 0; i < id->length(); ++i) {
        const char16_t c = id->charAt(i);
        namespace cc = com::brightkeel::sdk::socialnetwork;
        if (!cc::isAsciiLower(c) && !cc::isAsciiUpper(c) && !cc::isAsciiDigit(c) && c != u'_') return false;
    }
    return true;
}

}  // namespace socialnetworks
