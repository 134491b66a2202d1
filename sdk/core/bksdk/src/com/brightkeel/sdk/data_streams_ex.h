// Data streams with masked integers and masked strings: a string's modified-UTF-8 bytes
// XORed with the low 8 bits of the SDK's masking key, written as one UTF record of
// upper-case hex digits (either case is read). Null is written as the null marker.
#pragma once

#include "framework/ostrel/src/common/io/streams.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/xint.h"

namespace com::brightkeel::sdk {

class DataOutputStreamEx final : public qmt::io::DDataOutputStream {
public:
    explicit DataOutputStreamEx(const qmt::io::DOutputStreamPtr& out) : DDataOutputStream(out) {}
    QMT_CLASS_NAME(DataOutputStreamEx)

    void writeXInt(const XIntPtr& v);
    void writeMaskedString(const lang::DStringPtr& s);

    // The null marker lives from SDK start to stop.
    static void initNullMarker();
    static void releaseNullMarker();
    static const lang::DStringPtr& nullMarker();
};

class DataInputStreamEx final : public qmt::io::DDataInputStream {
public:
    explicit DataInputStreamEx(const qmt::io::DInputStreamPtr& in) : DDataInputStream(in) {}
    QMT_CLASS_NAME(DataInputStreamEx)

    XIntPtr readXInt();
    lang::DStringPtr readMaskedString();
};

using DataOutputStreamExPtr = lang::DPtr<DataOutputStreamEx>;
using DataInputStreamExPtr = lang::DPtr<DataInputStreamEx>;

}  // namespace com::brightkeel::sdk
