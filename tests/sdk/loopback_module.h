// Helpers of the SDK's test modules that run inside the real launcher: settings of the
// test's own configuration section, text conversion, and the SDK statics as start-up
// leaves them (masking key 32).
#pragma once

#include <string>

#include "engine/core/api.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/support/framework_end.h"

namespace qmt::test {

inline std::string ModuleSetting(const char* section, const char* key) {
    char text[1024] = "";
    if (zu::api::k7qConfigGetString(section, key, text) != 0) return "";
    return text;
}

inline lang::DStringPtr Text(const std::string& s) { return lang::DStringPtr(new lang::DString(s.c_str())); }

inline std::string Narrow(const lang::DStringPtr& s) {
    if (!s) return "(null)";
    lang::DbyteArrayPtr b = s->getBytesUTF8(false);
    return std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length()));
}

struct SdkStatics {
    // Destroyed after the body below: the framework's run ends last.
    FrameworkEnd end;
    SdkStatics() {
        namespace bk = com::brightkeel::sdk;
        bk::BKLib::initConstants();
        bk::CRC32::initTables();
        bk::DataOutputStreamEx::initNullMarker();
        bk::Utils::init();
        bk::BKLib::maskingInteger->set(32);
        bk::Strings::init();
    }
    ~SdkStatics() {
        namespace bk = com::brightkeel::sdk;
        bk::BKLib::resourceLocator = nullptr;
        bk::Strings::release();
        bk::Utils::releaseStatics();
        bk::DataOutputStreamEx::releaseNullMarker();
        bk::CRC32::releaseTables();
        bk::BKLib::releaseStatics();
    }
};

}  // namespace qmt::test
