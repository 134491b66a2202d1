// The SDK's static runtime state: descriptor identifiers and texts, flags, the GUI, the
// resource locator, the masking integer, the pause listeners and the constant texts of
// initConstants. Start-up and stop fill and release it; until then everything is null.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/xint.h"

namespace com::brightkeel::sdk {

// One-argument weak delegate: true on pause, false on resume.
using PauseListener = lang::WeakDelegate1<bool>;

class BKLib {
public:
    static constexpr int32_t kApiLevel = 12;
    static constexpr const char16_t* kSdkVersion = u"1.3.0";
    static constexpr const char16_t* kSdkBuild = u"96";
    // Slots of the setting-name list that Utils' start-up fills.
    static constexpr int kSettingNameCount = 12;

    // Class state; start-up writes it, tests may set it directly.
    static inline bool initialized = false;
    static inline bool initializedOnce = false;
    static inline bool postStartDone = false;
    static inline bool wapEnabled = false;
    static inline int32_t gameId = 0, portId = 0, prodId = 0, provId = 0, platformId = 0;
    static inline lang::DStringPtr pname, langId;
    static inline int32_t screenWidth = 0, screenHeight = 0;
    static inline lang::DStringPtr appVersion;
    static inline lang::DObjectPtr gui;
    static inline lang::DPtr<qmt::util::DHashtable> appProperties;
    static inline qmt::io::DResourceLocatorPtr resourceLocator;
    static inline XIntPtr maskingInteger;
    static inline bool firstRun = true;
    static inline bool settingFlagsDisabled = true;

    // initConstants' stored-properties table, first-run seed and constant texts.
    static inline lang::DPtr<qmt::util::DHashtable> storedProperties;
    static inline XIntPtr firstRunSeed;
    static inline lang::DStringPtr trueWord, falseWord, propertiesStorePrefix;
    static inline lang::DStringArrayPtr settingNames;

    static bool isInitialized() { return initialized; }
    static bool isWapEnabled() { return wapEnabled; }
    static bool isFirstRun() { return firstRun; }
    static int32_t getGameId() { return gameId; }
    static int32_t getPortId() { return portId; }
    static int32_t getProdId() { return prodId; }
    static int32_t getProvId() { return provId; }
    static int32_t getPlatformId() { return platformId; }
    static lang::DStringPtr getPName() { return pname; }
    static lang::DStringPtr getLangId() { return langId; }
    static lang::DStringPtr getAppVersion() { return appVersion; }
    static lang::DStringPtr getSdkVersion() { return lang::DStringPtr(kSdkVersion); }
    static lang::DObjectPtr getGUI() { return gui; }
    static bool isGuiMissing() { return gui.isNull(); }
    static qmt::io::DResourceLocatorPtr getResourceLocator() { return resourceLocator; }

    // Appends unless an equal one (same target and function) is listed.
    static void addPauseListener(const PauseListener& listener);
    // Removes every equal one.
    static void removePauseListener(const PauseListener& listener);
    static const std::vector<PauseListener>& pauseListeners() { return listeners_; }
    static void clearPauseListeners() { listeners_.clear(); }

    // Resets the descriptor texts and builds the masking integer, the stored-properties table
    // and the constant texts.
    static void initConstants();
    // Releases everything initConstants and start-up made.
    static void releaseStatics();

private:
    static inline std::vector<PauseListener> listeners_;
};

}  // namespace com::brightkeel::sdk
