// The SDK's static runtime state: descriptor identifiers and texts, flags, the GUI, the
// resource locator, the masking integer, the pause listeners and the constant texts of
// initConstants. Start-up and stop fill and release it; until then everything is null.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "framework/ostrel/gamelib/src/gamelib/image_locator.h"
#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/xint.h"

namespace qmt::microedition::midlet {
class DMIDlet;
}

namespace com::brightkeel::sdk {

class DataInputStreamEx;
class DataOutputStreamEx;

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
    // Once a run of the module's C layer (see lasting.h).
    static inline qmt::microedition::lcdui::Lasting<bool> initializedOnceHolder;
    static inline bool& initializedOnce = *initializedOnceHolder;
    static inline bool postStartDone = false;
    static inline bool wapEnabled = false;
    static inline int32_t gameId = 0, portId = 0, prodId = 0, provId = 0, platformId = 0;
    static inline lang::DStringPtr pname, langId;
    static inline int32_t screenWidth = 0, screenHeight = 0;
    static inline lang::DStringPtr appVersion;
    static inline gui::GUIPtr gui;
    static inline lang::DPtr<qmt::util::DHashtable> appProperties;
    // The game library's image locator: image sets and fonts read through the same one.
    static inline qmt::io::DResourceLocatorPtr& resourceLocator = qmt::gamelib::imageResourceLocator();
    static inline XIntPtr maskingInteger;
    static inline bool firstRun = true;
    static inline bool settingFlagsDisabled = true;
    // Settings: the unit that getTextProperty turns into a line feed (0: none).
    static inline char16_t lineBreak = 0;
    // Stored properties: false after a change until the next load or successful save.
    static inline bool storeSaved = false;

    // initConstants' stored-properties table, first-run seed and constant texts.
    static inline lang::DPtr<qmt::util::DHashtable> storedProperties;
    static inline XIntPtr firstRunSeed;
    // The two texts that read as true in the stored properties ("1" is one of them).
    static inline lang::DStringPtr truthWordA, truthWordB, propertiesStorePrefix;
    static inline lang::DStringArrayPtr settingNames;
    // Settings keys of the no-reply text and of the label in front of a result code.
    static inline lang::DStringPtr noReplyTextKey, errorLabelKey;
    // Settings keys of the network selection box's title and its two buttons.
    static inline lang::DStringPtr selectNetworkTitleKey, selectNetworkOkKey, selectNetworkCancelKey;

    // The network kinds of this platform, fixed at start (sub_networks.cpp).
    static inline qmt::util::DVectorPtr registeredTypes;
    static void initSubNetworks();
    // The registered kinds that answer supported, in order; a kind that raises is left out.
    static SubNetworkTypeArray getSupportedSubNetworkTypes();
    static void releaseSubNetworks();

    static bool isInitialized() { return initialized; }
    static bool isWapEnabled() { return wapEnabled; }
    // The application's start step has run.
    static bool isStarted() { return postStartDone; }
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
    static gui::GUIPtr getGUI() { return gui; }
    static bool isGuiMissing() { return gui.isNull(); }
    static qmt::io::DResourceLocatorPtr getResourceLocator() { return resourceLocator; }

    // Start-up in its fixed order; a failing step ends it there and keeps what was done.
    // DIllegalStateException for a second start (also after stop) or without properties.
    static void init(const lang::DPtr<qmt::microedition::midlet::DMIDlet>& midlet,
                     const qmt::io::DResourceLocatorPtr& locator,
                     const lang::DPtr<qmt::util::DHashtable>& properties, int32_t width, int32_t height,
                     const lang::DStringPtr& stringsBaseName, bool perLanguageFiles, int32_t achievementCount,
                     int32_t dataVersion, int32_t maskingParameter, const gui::GUIPtr& gui);
    static void checkNotInitialized();
    // DIllegalArgumentException unless the settings declare kApiLevel.
    static void checkApiLevel();
    // Once; DIllegalStateException before a language is loaded.
    static void postStart();
    static void notifyPause();
    static void notifyResume();
    // DNullPointerException when start-up ended before the cache manager existed.
    static void stop();
    // "type/name;subtype/name" of the connection, "not_connected", or "" without one; "="
    // and "," spelt out so that it can stand as a value of an event's item list.
    static lang::DStringPtr getConnectionDescription();

    // The MIDlet's and the canvas's doors to the SDK hooks.
    static bool tick(int32_t elapsedMs);
    static void paint(qmt::microedition::lcdui::DGraphics* g);
    static bool pointerEvent(int32_t type, int32_t x, int32_t y);
    static bool containsPoint(int32_t x, int32_t y);
    static bool keyEvent(int32_t type, int32_t key);
    static bool acceptsKey(int32_t type, int32_t key);

    // Appends unless an equal one (same target and function) is listed.
    static void addPauseListener(const PauseListener& listener);
    // Removes every equal one.
    static void removePauseListener(const PauseListener& listener);
    static const std::vector<PauseListener>& pauseListeners() { return listeners_; }
    static void clearPauseListeners() { listeners_.clear(); }

    // Settings (settings.cpp). Every getter but getSettings, setProperty and
    // hasLanguageChoice raises DNullPointerException while there is no settings table.
    static lang::DStringPtr getProperty(const lang::DStringPtr& key);
    static lang::DStringPtr getPropertyOr(const lang::DStringPtr& key, const lang::DStringPtr& defaultValue);
    static int32_t getIntProperty(const lang::DStringPtr& key, int32_t defaultValue);
    // True for exactly "1" or "true".
    static bool getBoolProperty(const lang::DStringPtr& key, bool defaultValue);
    // Line-break units turned into line feeds.
    static lang::DStringPtr getTextProperty(const lang::DStringPtr& key);
    static lang::DObjectPtr getObjectProperty(const lang::DStringPtr& key);
    static lang::DPtr<qmt::util::DHashtable> getSettings();
    static void setProperty(const lang::DStringPtr& key, const lang::DObjectPtr& value);
    // Null before the language table exists; DIndexOutOfBoundsException for a current index
    // outside the codes.
    static lang::DStringPtr getLanguageCode();
    static bool hasLanguageChoice();
    static bool isLanguageLoaded();
    // The current language index as one big-endian int; a stored index outside the codes
    // reads as 0.
    static void readLanguage(const lang::DPtr<DataInputStreamEx>& in);
    static void writeLanguage(const lang::DPtr<DataOutputStreamEx>& out);

    // Stored properties and the runtime store (stored_properties.cpp). The table operations
    // raise DNullPointerException while there is no table; loads and saves never raise.
    static lang::DStringPtr getStoredProperty(const lang::DStringPtr& key);
    static int32_t getStoredInt(const lang::DStringPtr& key, int32_t defaultValue);
    static bool getStoredBool(const lang::DStringPtr& key, bool defaultValue);
    // Null removes the key.
    static void putStoredProperty(const lang::DStringPtr& key, const lang::DStringPtr& value);
    static void putStoredInt(const lang::DStringPtr& key, int32_t value);
    static void putStoredBool(const lang::DStringPtr& key, bool value);
    static void saveStoredProperties();
    static void loadStoredProperties();
    // The table from the store's record (null: none); keeps what reads before a fault.
    static void readStoredProperties(const lang::DPtr<DataInputStreamEx>& in);
    static bool isStoreSaved() { return storeSaved; }
    static void saveRuntimeStore();
    static void loadRuntimeStore();
    // "bk" and the game id; the properties store's name has our prefix before it.
    static lang::DStringPtr getStoreName();
    static lang::DStringPtr getPropertiesStoreName();

    // A text built into the program as a masked byte list (at most 32 units).
    static lang::DStringPtr builtInText(std::initializer_list<uint8_t> bytes);

    // Resets the descriptor texts and builds the masking integer, the stored-properties table
    // and the constant texts.
    static void initConstants();
    // Releases everything initConstants and start-up made.
    static void releaseStatics();

private:
    static inline std::vector<PauseListener> listeners_;
};

}  // namespace com::brightkeel::sdk
