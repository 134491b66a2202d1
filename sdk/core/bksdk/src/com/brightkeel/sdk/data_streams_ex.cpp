/*
 * Writes and reads masked values on top of the plain data streams. Both directions take the key
 * from BKLib::maskingInteger on each string, so it must be set first and be the same for writing
 * and reading. A shared marker text stands for null between initNullMarker and releaseNullMarker.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

namespace {
lang::DStringPtr g_nullMarker;

// Only the low byte is used, so 0x1234 and 0x34 mask alike.
int maskingKey() {
    if (!BKLib::maskingInteger) lang::throwNullPointerException("DataStreamEx");
    return BKLib::maskingInteger->get() & 0xFF;
}
}  // namespace

void DataOutputStreamEx::initNullMarker() { g_nullMarker = lang::DStringPtr(u"_1dRe3seTv3_"); }
void DataOutputStreamEx::releaseNullMarker() { g_nullMarker = nullptr; }
const lang::DStringPtr& DataOutputStreamEx::nullMarker() { return g_nullMarker; }

void DataOutputStreamEx::writeXInt(const XIntPtr& v) {
    if (!v) lang::throwNullPointerException("DataOutputStreamEx");
    v->writeTo(qmt::io::DDataOutputStreamPtr(this));
}

void DataOutputStreamEx::writeMaskedString(const lang::DStringPtr& s) {
    int key = maskingKey();
    // Null is replaced by the marker here, and raises an exception when the marker is not there.
    lang::DStringPtr text = s ? s : g_nullMarker;
    if (!text) lang::throwNullPointerException("DataOutputStreamEx");
    writeUTF(Utils::bytesToHex(Utils::stringToBytes(text, false), key));
}

XIntPtr DataInputStreamEx::readXInt() {
    XIntPtr v(new XInt(0));
    v->readFrom(qmt::io::DDataInputStreamPtr(this));
    return v;
}

lang::DStringPtr DataInputStreamEx::readMaskedString() {
    int key = maskingKey();
    lang::DStringPtr digits = readUTF();
    lang::DStringPtr text = Utils::bytesToString(Utils::hexToBytes(digits, key, true), true);
    // The comparison comes after unmasking, so a real string equal to the marker also reads back
    // as null.
    if (text && g_nullMarker && text->equals(g_nullMarker)) return nullptr;
    return text;
}

}  // namespace com::brightkeel::sdk
