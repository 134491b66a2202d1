// Utils' text and number tools: forgiving number parsing, splitting, replacing,
// percent-encoding and URL templates.
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DString;
using lang::DStringPtr;

namespace {

// The decoder reports unreadable text by throwing, so a framework exception here means "use the
// default". Anything that is not a framework exception is raised again. parseInt and parseLong
// share this rule and differ only in the decoder.
template <class T, class Decode>
T parseOr(const DStringPtr& text, T defaultValue, Decode decode) {
    try {
        return decode(text);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return defaultValue;
    }
}

bool unreserved(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    // A range loop over a string literal also visits its closing zero unit. The test on mark skips
    // it, so a U+0000 in the text is escaped as "%00" and does not pass as unreserved.
    for (char16_t mark : u"-_.!~*'()")
        if (mark && c == mark) return true;
    return false;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

int32_t Utils::parseInt(const DStringPtr& text, int32_t defaultValue) {
    return parseOr(text, defaultValue, [](const DStringPtr& t) { return lang::DInteger::decode(t); });
}

int64_t Utils::parseLong(const DStringPtr& text, int64_t defaultValue) {
    return parseOr(text, defaultValue, [](const DStringPtr& t) { return lang::DLong::decode(t); });
}

lang::DStringArrayPtr Utils::split(const DStringPtr& text, char16_t separator) {
    return qmt::util::DStringManager::splitByChar(text, separator);
}

DStringPtr Utils::replaceAll(const DStringPtr& text, const DStringPtr& target, const DStringPtr& replacement) {
    if (!text || !target || target->length() == 0) return text;
    // A null replacement deletes the target from the text.
    const DStringPtr with = replacement ? replacement : DStringPtr(u"");
    DStringPtr result = text;
    try {
        int from = 0;
        // The search resumes behind the inserted text, so a replacement that contains the target
        // cannot loop for ever: "aaa" with "a" replaced by "aa" moves from through 2, 4 and 6 and
        // ends as "aaaaaa".
        while (from < result->length()) {
            const int at = result->indexOf(target, from);
            if (at < 0) break;
            result = result->substring(0, at) + with + result->substring(at + target->length());
            from = at + with->length();
        }
    } catch (const DExceptionBase& e) {
        // After a framework exception the caller gets the text with the replacements made so far.
        if (!e.isFramework()) throw;
    }
    return result;
}

// Trimming only decides whether the text is blank; other text comes back with its outer spaces
// kept.
DStringPtr Utils::blankToNull(const DStringPtr& s) {
    if (!s || s->trim()->length() == 0) return nullptr;
    return s;
}

lang::DStringArrayPtr Utils::vectorToStringArray(const qmt::util::DVectorPtr& v) {
    if (!v) lang::throwNullPointerException("Utils");
    lang::DStringArrayPtr out(new lang::DStringArray(v->size()));
    // The cast is unchecked, so the vector may hold nothing but strings.
    for (int i = 0; i < v->size(); ++i) out->setElementAt(i, static_cast<DString*>(v->elementAt(i)));
    return out;
}

DStringPtr Utils::urlEncode(const DStringPtr& s) {
    if (!s) return nullptr;
    UtilsPtr u = getInstance();
    // The digits exist only after init; before that, getInstance gives an object without them and
    // this raises.
    if (!u->hexDigits) lang::throwNullPointerException("Utils");
    const char16_t* hex = u->hexDigits->text();
    std::u16string out;
    auto escape = [&](uint32_t byte) {
        out += u'%';
        out += hex[(byte >> 4) & 15];
        out += hex[byte & 15];
    };
    const int n = s->length();
    const char16_t* t = s->text();
    for (int i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (unreserved(c)) {
            out += c;
        } else if (c <= 0x7F) {
            escape(c);
        } else if (c <= 0x7FF) {
            // Two bytes: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, written "%C3%A9".
            escape(0xC0 | (c >> 6));
            escape(0x80 | (c & 0x3F));
        } else if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(t[i + 1])) {
            // A pair is one character: its four UTF-8 bytes, as a server decodes them.
            const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(t[++i]) - 0xDC00);
            // The pair D83D DE00 makes cp 0x1F600 and so "%F0%9F%98%80". Reading the low half has
            // already advanced i, so the loop does not encode it a second time.
            escape(0xF0 | (cp >> 18));
            escape(0x80 | ((cp >> 12) & 0x3F));
            escape(0x80 | ((cp >> 6) & 0x3F));
            escape(0x80 | (cp & 0x3F));
        } else {
            // Three bytes: U+20AC gives "%E2%82%AC". A surrogate without its partner also lands
            // here and is encoded as a unit of its own, D800 as "%ED%A0%80".
            escape(0xE0 | (c >> 12));
            escape(0x80 | ((c >> 6) & 0x3F));
            escape(0x80 | (c & 0x3F));
        }
    }
    return DString::fromUnits(out.data(), static_cast<int>(out.size()));
}

DStringPtr Utils::expandTemplate(const DStringPtr& text, const qmt::util::DHashtablePtr& pairs, bool standardKeys) {
    if (!text) return nullptr;
    DStringPtr result = text;
    if (pairs) {
        for (int i = 0; i < pairs->size(); ++i) {
            lang::DObject* key = pairs->keyAt(i);
            if (!key) continue;
            // Each pair works on the result of the one before, so a key or SDK marker inside an
            // inserted value is expanded by a later step.
            result = result->replace(key->toString(), pairs->valueAt(i)->toString());
        }
    }
    if (!standardKeys) return result;
    struct Marker {
        const char16_t* marker;
        DStringPtr (*value)();
        bool encoded;
    };
    static const Marker kMarkers[] = {
        {u"[game_id]", [] { return lang::DInteger::toString(BKLib::getGameId()); }, false},
        {u"[game_name]", BKLib::getPName, true},
        {u"[game_ver]", BKLib::getAppVersion, true},
        {u"[prov_id]", [] { return lang::DInteger::toString(BKLib::getProvId()); }, false},
        {u"[prod_id]", [] { return lang::DInteger::toString(BKLib::getProdId()); }, false},
        {u"[short_lang]", BKLib::getLanguageCode, true},
        {u"[build_lang]", BKLib::getLangId, true},
        {u"[device_id]", getDeviceId, true},
        {u"[device_name]", getPhoneSysId, true},
    };
    for (const Marker& m : kMarkers) {
        // The value is fetched even when the text lacks the marker, so each standard expansion
        // also asks for the device id, which may store one.
        DStringPtr value = m.value();
        // Encoding turns "[" into "%5B", so an encoded value cannot form another marker for the
        // rest of the loop.
        if (m.encoded) value = urlEncode(value);
        result = result->replace(DStringPtr(m.marker), value);
    }
    return result;
}

DStringPtr Utils::objectToString(const lang::DObject* o) {
    if (!o) return DStringPtr(u"<null>");
    DStringPtr s;
    try {
        s = o->toString();
        // An object without a text is described by its class name, and by its hash code only when
        // that is missing too.
        if (!s) {
            const char* name = o->getClassName();
            if (name) s = DStringPtr(u"Object class:{") + DStringPtr(new DString(name)) + u"}";
        }
        if (!s) s = DStringPtr(u"Object hashCode:{") + o->hashCode() + u"}";
    } catch (const DExceptionBase& e) {
        // A framework exception leaves s null if no text was made yet, and the result is then
        // "<null>".
        if (!e.isFramework()) throw;
    }
    return s ? s : DStringPtr(u"<null>");
}

void Utils::logHashtable(const qmt::util::DHashtablePtr& table, const DStringPtr& prefix) {
    // A hook for debug builds: walks the table and writes nothing.
    const DStringPtr lead = prefix ? prefix : DStringPtr(u"");
    if (!table) return;
    try {
        for (int i = 0; i < table->size(); ++i) (void)table->get(lang::DObjectPtr(table->keyAt(i)));
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    (void)lead;
}

}  // namespace com::brightkeel::sdk
