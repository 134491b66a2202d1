// SDK settings tests: the SDK fixture plus the Strings module set up as start-up does, a
// resource locator serving byte arrays by name, and a fake device (language, ids,
// connection) patched into the module's bound system API for the test's length.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/gamelib/src/gamelib/lang_info.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/core/sdk_fixture.h"
#include "tools/bksettings/settings_writer.h"

namespace qmt::test {

class SettingsTest : public SdkTest {
protected:
    static constexpr int kMaskKey = 32;

    struct Locator final : lang::DObject, io::DResourceLocator {
        Locator() : io::DResourceLocator(this) {}
        io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override {
            auto it = files.find(utf8(name));
            if (it == files.end()) lang::throwException(lang::DIOException);
            return io::DInputStreamPtr(new io::DByteArrayInputStream(arrayOf(it->second)));
        }
        std::map<std::string, Bytes> files;
    };

    void SetUp() override {
        SdkTest::SetUp();
        FakePlatform::reset();
        FakePlatform::install(patch_);
        zu::ExtStubsReset();
        bk::BKLib::maskingInteger->set(kMaskKey);
        bk::BKLib::gameId = bk::BKLib::provId = bk::BKLib::prodId = 0;
        bk::BKLib::lineBreak = 0;
        bk::BKLib::firstRun = true;
        bk::BKLib::storeSaved = false;
        bk::Strings::currentLanguage = 0;
        bk::Strings::languageLoaded = false;
        bk::Strings::init();
        locator_ = new Locator;
        bk::BKLib::resourceLocator = io::DResourceLocatorPtr(locator_.raw());
    }
    void TearDown() override {
        bk::BKLib::resourceLocator = nullptr;
        locator_ = nullptr;
        bk::Strings::release();
        gamelib::DLangInfo::release();
        SdkTest::TearDown();
    }

    // Compiles a text source of the settings writer into a resource.
    void resource(const std::string& name, const std::string& source) {
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(bksettings::Compile(source, &bytes, &error)) << error;
        locator_->files[name] = bytes;
    }
    void settingsResource(const std::string& source) {
        resource(utf8(bk::Strings::settingsResourceName()), "@mask 32\n" + source);
    }
    static std::string setting(const char* key) {
        lang::DStringPtr v = bk::BKLib::getProperty(str(key));
        return v ? utf8(v) : "<null>";
    }

    ApiPatch patch_;
    lang::DPtr<Locator> locator_;
};

}  // namespace qmt::test
