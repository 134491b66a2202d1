/*
 * Reads counts, texts and byte blocks from a reply stream and raises before allocating when the
 * announced size cannot be there. need() is the check shared by readText() and readBytes(),
 * readEnciphered() builds on readBytes(), and readCount() leaves the bound to the stream's own
 * method. Each read moves the stream on, so callers must read fields in the order they were
 * written.
 */
#include "sdk/quillcrest/reply_reader.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/quillcrest_action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;

void ReplyReader::need(const qmt::io::DDataInputStreamPtr& in, int64_t count) {
    if (!in) lang::throwNullPointerException();
    // A length read as -1 stops here, before it can size an array.
    if (count < 0 || count > in->available()) lang::throwException(lang::DEOFException);
}

int32_t ReplyReader::readCount(const qmt::io::DDataInputStreamPtr& in, int32_t leastBytesEach) {
    if (!in) lang::throwNullPointerException();
    const int32_t n = in->readCount(leastBytesEach);
    if (n < 0) lang::throwException(lang::DEOFException);
    return n;
}

lang::DStringPtr ReplyReader::readText(const qmt::io::DDataInputStreamPtr& in) {
    const int32_t n = in->readUnsignedShort();
    // The length is unsigned, 0 to 65535, so only zero needs a case of its own.
    if (n == 0) return lang::DStringPtr(u"");
    need(in, n);
    const lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
    in->readFully(bytes);
    return lang::DString::fromUTF8(bytes);
}

lang::DbyteArrayPtr ReplyReader::readBytes(const qmt::io::DDataInputStreamPtr& in) {
    const int32_t n = in->readInt();
    need(in, n);
    const lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
    if (n > 0) in->readFully(bytes);
    return bytes;
}

lang::DStringPtr ReplyReader::readEnciphered(const qmt::io::DDataInputStreamPtr& in, const lang::DStringPtr& keyText) {
    static constexpr int32_t kMaxUtfBytes = 65535;
    const lang::DbyteArrayPtr bytes = readBytes(in);
    // The decoder would keep only the low 16 bits of a longer length.
    if (bytes->length() > kMaxUtfBytes) lang::throwException(lang::DIOException);
    const lang::DStringPtr text = Utils::xorStringWithKey(bytes, md5Hex(keyText));
    if (!text) lang::throwException(lang::DIOException);
    return text;
}

}  // namespace com::brightkeel::sdk::quillcrest
