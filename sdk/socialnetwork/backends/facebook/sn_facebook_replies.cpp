// The callbacks of the Facebook back-end: each reads the extension's result and reply,
// releases the extension's object, reports once and frees its call context.
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"
#include "sdk/socialnetwork/backends/facebook/sn_facebook_context.h"

namespace socialnetworks {

using qmt::util::DHashtablePtr;
using Context = SNFacebook_platform::CallContext;

namespace {

constexpr int32_t kErrorCodeOf9 = 3421;

bool succeeded(const int32_t* result) { return result && *result == 0; }

lang::DObjectPtr replyKey(const char16_t* t) { return lang::DObjectPtr(lang::DStringPtr(t)); }

lang::DStringPtr tableText(const DHashtablePtr& table, const lang::DObjectPtr& name) {
    lang::DObject* v = table->get(name);
    return v && v->instanceOf("DString") ? lang::DStringPtr(static_cast<lang::DString*>(v)) : lang::DStringPtr();
}
lang::DStringPtr tableText(const DHashtablePtr& table, const char16_t* name) { return tableText(table, replyKey(name)); }

// Every named member of an object: name -> member text.
void putMembers(const cJSON* object, const DHashtablePtr& into) {
    if (!cJSON_IsObject(object)) return;
    for (const cJSON* m = object->child; m; m = m->next)
        if (m->string) into->put(lang::DObjectPtr(jsonName(m)), lang::DObjectPtr(jsonMemberText(m)));
}

// An element's "id" as its member text (a number's is its digits) when that is fit for an
// address (letters, digits, "_"), else null: the ids go into lists joined by ",". With
// `textOnly` a number does not count (a picture address takes only a text id).
lang::DStringPtr plainIdOf(const cJSON* element, bool textOnly = false) {
    const cJSON* id = jsonMember(element, "id");
    if (!id || (textOnly && !cJSON_IsString(id))) return nullptr;
    const lang::DStringPtr text = jsonMemberText(id);
    return isPlainId(text) ? text : nullptr;
}

// The ids of the "data" array's elements, joined by "," after what the key holds; with
// `installedOnly` only elements that have an "installed" member. Built in one text: a list
// of many thousands of friends costs its length, not its length squared.
void appendIds(const cJSON* reply, bool installedOnly, const DHashtablePtr& results, const char16_t* name) {
    const cJSON* data = jsonMember(reply, "data");
    if (!cJSON_IsArray(data)) return;
    const lang::DStringPtr old = tableText(results, name);
    std::u16string joined = old ? std::u16string(old->text(), size_t(old->length())) : std::u16string();
    bool any = bool(old);
    for (const cJSON* e = data->child; e; e = e->next) {
        if (installedOnly && !jsonMember(e, "installed")) continue;
        const lang::DStringPtr id = plainIdOf(e);
        if (!id) continue;
        if (any) joined += u',';
        joined.append(id->text(), size_t(id->length()));
        any = true;
    }
    if (any) results->put(replyKey(name), lang::DObjectPtr(lang::DString::fromUnits(joined.data(), int(joined.size()))));
}

// One entry of the app-request listing, or null for an element without "id".
DHashtablePtr readAppRequest(const cJSON* element) {
    const DHashtablePtr entry = newValueTable();
    entry->put(replyKey(u"json_data"), lang::DObjectPtr(jsonPrint(element)));
    for (const cJSON* m = element->child; m; m = m->next) {
        if (!m->string) continue;
        try {
            if (std::strcmp(m->string, "from") == 0) {
                const cJSON* fromId = jsonMember(m, "id");
                if (fromId) entry->put(replyKey(u"from_id"), lang::DObjectPtr(jsonMemberText(fromId)));
                continue;
            }
            entry->put(lang::DObjectPtr(jsonName(m)), lang::DObjectPtr(jsonMemberText(m)));
        } catch (const lang::DExceptionBase&) {
        }
    }
    return tableText(entry, u"id") ? entry : DHashtablePtr();
}

int32_t failureOf(int32_t errorCode) {
    return errorCode == kErrorCodeOf9 ? SNFacebook_platform::kErrorCode3421 : SNFacebook_platform::kFailed;
}

// A graph reply's tree and kOk, else the failure: without a reply 2 (or 9 for error code
// 3421 when `withErrorCode`), not JSON 3, an "error" member 2.
int32_t readGraphReply(void* request, const int32_t* result, bool withErrorCode, JsonTree& tree) {
    const char* reply = succeeded(result) ? zu::k7qFacebookRequestGetResponse(request) : nullptr;
    if (!reply)
        return withErrorCode ? failureOf(zu::k7qFacebookRequestGetErrorCode(request)) : SNFacebook_platform::kFailed;
    tree = parseJson(reply);
    if (!tree) return SNFacebook_platform::kNotJson;
    if (jsonMember(tree.get(), "error")) return SNFacebook_platform::kFailed;
    return SNFacebook_platform::kOk;
}

// The recipients of a request dialog's result address: the values after "&to%5B<i>%5D="
// for i = 0, 1, ..., joined by ","; empty when there are none.
lang::DStringPtr recipientsOf(const lang::DStringPtr& address) {
    const auto pattern = [](int i) { return lang::DStringPtr(u"&to%5B") + i + u"%5D="; };
    std::u16string list;
    int i = 0;
    lang::DStringPtr current = pattern(0);
    int p = address->indexOf(current, 0);
    while (p >= 0) {
        const int start = p + current->length();
        const lang::DStringPtr next = pattern(i + 1);
        const int found = address->indexOf(next, start);
        const int end = found >= 0 ? found : address->length();
        if (!list.empty()) list += u',';
        list.append(address->text() + start, size_t(end - start));
        ++i;
        current = next;
        p = found;
    }
    return lang::DString::fromUnits(list.data(), int(list.size()));
}

// The dialog's status and, on success, its value.
int32_t readDialogResult(void* dialog, const int32_t* result, int32_t kind, const lang::DStringPtr& address,
                         lang::DStringPtr& value) {
    if (!address) return SNFacebook_platform::kNoDialogResult;
    if (!succeeded(result) || zu::k7qFacebookDialogHasError(dialog))
        return failureOf(zu::k7qFacebookDialogGetErrorCode(dialog));
    if (address->indexOf(lang::DStringPtr(u"error_code=4201"), 0) >= 0) return SNFacebook_platform::kNoDialogResult;
    if (address->indexOf(lang::DStringPtr(u"error_code=2&"), 0) >= 0) return SNFacebook_platform::kBadRequest;
    if (address->indexOf(lang::DStringPtr(u"error"), 0) >= 0) return SNFacebook_platform::kFailed;
    if (kind == Context::kPublish) {
        const lang::DStringPtr marker(u"post_id=");
        const int p = address->indexOf(marker, 0);
        if (p < 0) return SNFacebook_platform::kNoDialogResult;
        value = address->substring(p + marker->length());
        return SNFacebook_platform::kOk;
    }
    if (kind == Context::kRequestDialog) {
        const lang::DStringPtr list = recipientsOf(address);
        if (list->length() == 0) return SNFacebook_platform::kNoDialogResult;
        value = list;
        return SNFacebook_platform::kOk;
    }
    return SNFacebook_platform::kFailed;
}

}  // namespace

void SNFacebook_platform::onLoginResult(void*, const int32_t* result, void* context) {
    const std::unique_ptr<Context> c(static_cast<Context*>(context));
    guardedCallback([&] {
        SNFacebook_platform* self = FacebookLive::find(c->owner);
        if (!self) return;
        const lang::DObjectPtr hold(self);
        if (succeeded(result)) {
            // loginBusy stays set until the profile is complete.
            self->requestProfile(c->delegate);
            return;
        }
        self->loginBusy = false;
        c->report(kLoginFailed, nullptr);
    });
}

void SNFacebook_platform::onProfileReply(void* request, const int32_t* result, void* context) {
    auto* c = static_cast<Context*>(context);
    --c->outstanding;
    guardedCallback([&] {
        SNFacebook_platform* self = FacebookLive::find(c->owner);
        if (self) {
            const lang::DObjectPtr hold(self);
            self->profileReply(request, result, c);
            return;
        }
        zu::k7qFacebookRequestDelete(request);
        if (c->outstanding <= 0) delete c;
    });
}

lang::DStringPtr SNFacebook_platform::readProfileReply(void* request, const int32_t* result,
                                                       const lang::DStringPtr& key) {
    const char* reply = succeeded(result) ? zu::k7qFacebookRequestGetResponse(request) : nullptr;
    if (!reply) return lang::DStringPtr(u"2");
    const int32_t kind = com::brightkeel::sdk::Utils::parseInt(tableText(pending, lang::DObjectPtr(key)), 0);
    const JsonTree tree = parseJson(reply);
    if (!tree) return lang::DStringPtr(u"3");
    // A reply whose texts are not UTF-8 counts as one that is not JSON.
    try {
        switch (kind) {
        case 2: appendIds(tree.get(), false, results, u"friends"); break;
        case 3: appendIds(tree.get(), true, results, u"appfriends"); break;
        case 4: {
            const cJSON* url = jsonMember(jsonMember(tree.get(), "data"), "url");
            if (url) results->put(lang::DObjectPtr(lang::DStringPtr(u"avatar")), lang::DObjectPtr(jsonMemberText(url)));
            break;
        }
        default: putMembers(tree.get(), results); break;
        }
    } catch (const lang::DExceptionBase&) {
        return lang::DStringPtr(u"3");
    }
    return nullptr;
}

void SNFacebook_platform::profileReply(void* request, const int32_t* result, CallContext* c) {
    const lang::DStringPtr requestKey = lang::DLong::toString(reinterpret_cast<intptr_t>(request));
    const lang::DStringPtr failure = readProfileReply(request, result, requestKey);
    const lang::DObjectPtr errorKey = replyKey(u"ERROR");
    if (failure) pending->put(errorKey, lang::DObjectPtr(failure));
    pending->remove(lang::DObjectPtr(requestKey));
    zu::k7qFacebookRequestDelete(request);
    const bool complete =
        pending->isEmpty() || (pending->size() == 1 && pending->containsKey(errorKey)) || c->outstanding <= 0;
    if (!complete) return;
    const std::unique_ptr<CallContext> done(c);
    const lang::DStringPtr error = tableText(pending, u"ERROR");
    const int32_t status = error ? com::brightkeel::sdk::Utils::parseInt(error, kFailed) : kOk;
    // The tables are emptied after the report, also when the report raises.
    struct Clear {
        SNFacebook_platform* self;
        ~Clear() {
            self->pending->clear();
            self->results->clear();
            self->loginBusy = false;
        }
    } clear{this};
    c->report(status, lang::DObjectPtr(results));
}

void SNFacebook_platform::onGraphReply(void* request, const int32_t* result, void* context) {
    const std::unique_ptr<Context> c(static_cast<Context*>(context));
    guardedCallback([&] {
        const DHashtablePtr values = newValueTable();
        JsonTree tree;
        int32_t status = readGraphReply(request, result, false, tree);
        if (status == kOk) {
            try {
                putMembers(tree.get(), values);
                // Only a plain text id becomes part of the picture's address.
                if (const lang::DStringPtr id = plainIdOf(tree.get(), true)) {
                    const lang::DStringPtr base = com::brightkeel::sdk::BKLib::getPropertyOr(
                        lang::DStringPtr(kPictureBaseKey), lang::DStringPtr(kDefaultPictureBase));
                    values->put(replyKey(u"avatar"), lang::DObjectPtr(base + id + u"/picture?type=large"));
                }
            } catch (const lang::DExceptionBase&) {
                values->clear();
                status = kNotJson;
            }
        }
        zu::k7qFacebookRequestDelete(request);
        if (!FacebookLive::find(c->owner)) return;
        c->report(status, lang::DObjectPtr(values));
    });
}

void SNFacebook_platform::onAppRequestsReply(void* request, const int32_t* result, void* context) {
    const std::unique_ptr<Context> c(static_cast<Context*>(context));
    guardedCallback([&] {
        const DHashtablePtr requests = newValueTable();
        JsonTree tree;
        const int32_t status = readGraphReply(request, result, true, tree);
        if (const cJSON* data = status == kOk ? jsonMember(tree.get(), "data") : nullptr; cJSON_IsArray(data)) {
            for (const cJSON* e = data->child; e; e = e->next) {
                // An element that cannot be printed as UTF-8 is left out.
                try {
                    const DHashtablePtr entry = readAppRequest(e);
                    if (entry) requests->put(lang::DObjectPtr(tableText(entry, u"id")), lang::DObjectPtr(entry));
                } catch (const lang::DExceptionBase&) {
                }
            }
        }
        zu::k7qFacebookRequestDelete(request);
        if (!FacebookLive::find(c->owner)) return;
        c->report(status, lang::DObjectPtr(requests));
    });
}

void SNFacebook_platform::onDeleteReply(void* request, const int32_t* result, void* context) {
    const std::unique_ptr<Context> c(static_cast<Context*>(context));
    guardedCallback([&] {
        // Any result but 0 is a failure.
        const int32_t status = succeeded(result) ? kOk : failureOf(zu::k7qFacebookRequestGetErrorCode(request));
        zu::k7qFacebookRequestDelete(request);
        if (!FacebookLive::find(c->owner)) return;
        c->reportStatus(status);
    });
}

void SNFacebook_platform::onDialogResult(void* dialog, const int32_t* result, void* context) {
    const std::unique_ptr<Context> c(static_cast<Context*>(context));
    guardedCallback([&] {
        lang::DStringPtr address;
        try {
            address = lang::DString::fromUTF8(zu::k7qFacebookDialogGetResultUrl(dialog));
        } catch (const lang::DExceptionBase&) {
        }
        lang::DStringPtr value;
        const int32_t status = readDialogResult(dialog, result, c->kind, address, value);
        zu::k7qFacebookDialogDelete(dialog);
        if (!FacebookLive::find(c->owner)) return;
        c->report(status, lang::DObjectPtr(status == kOk ? value : address));
    });
}

}  // namespace socialnetworks
