// One queued statistics event: its stored record (version 2 written, version 1 read) and
// its one-line JSON object for the upload body.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace analytics {

namespace lang = qmt::lang;

// Rows of [name, value] string arrays.
using DStringArray2d = lang::DTypedObjectArray2d;
using DStringArray2dPtr = lang::DPtr<DStringArray2d>;

class StatisticEvent;
using StatisticEventPtr = lang::DPtr<StatisticEvent>;

class StatisticEvent final : public lang::DObject {
public:
    QMT_CLASS_NAME(StatisticEvent)

    // A null type becomes ""; time is now.
    static StatisticEventPtr create(const lang::DStringPtr& type, const DStringArray2dPtr& pairs);
    static StatisticEventPtr readFrom(const qmt::io::DDataInputStreamPtr& in);

    // DIOException for a record version above 2.
    void read(const qmt::io::DDataInputStreamPtr& in);
    void write(const qmt::io::DDataOutputStreamPtr& out) const;
    lang::DStringPtr toJson() const;

    lang::DStringPtr type;
    DStringArray2dPtr params;
    int64_t time = 0;
    bool sent = false;
};

}  // namespace analytics
