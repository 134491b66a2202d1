// The current language: an index into the SDK's language list, kept in "/langid" (a signed
// 32-bit big-endian integer) across runs, the code and name lists the SDK hands over, and
// callbacks told of a change.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace qmt::gamelib {

class DLangInfo;
using DLangInfoPtr = lang::DPtr<DLangInfo>;

class DLangInfo final : public lang::DObject {
public:
    QMT_CLASS_NAME(DLangInfo)

    // The one instance, made on first use with the stored index (0 when none).
    static DLangInfoPtr getInstance();
    static int32_t getLanguage();
    static void setLanguage(int32_t index);
    // Keyed by itself: an equal callback takes the place of the one present.
    static void addListener(const util::DCallBackPtr& callback);
    static void setTables(const lang::DObjectPtr& codes, const lang::DObjectPtr& names);
    // The last step of the SDK's stop: drops the instance, then the language locator; a
    // second call finds both empty.
    static void release();

    static int32_t loadLanguageId();
    void saveLanguageId(int32_t index);

    int32_t language = -1;
    lang::DObjectPtr languageCodes;
    lang::DObjectPtr languageNames;
    util::DHashtablePtr listeners;
    bool saved = false;

    // Through which language resources are opened; for the run, like the instance.
    static inline microedition::lcdui::Lasting<io::DResourceLocatorPtr> languageLocatorHolder;
    static inline io::DResourceLocatorPtr& languageLocator = *languageLocatorHolder;
};

}  // namespace qmt::gamelib
