// Text entry through a generated page in the platform's web view: the page asks for its
// title and text with "k7q://update", and hands the entry back with "k7q://submit&text=...".
// One entry at a time; game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/webview/web_view.h"

namespace qmt::microedition::lcdui {

class DReadStringPage {
public:
    static constexpr const char16_t* kPageName = u"ReadString.html";

    // Opens the page for the entry; nothing while an entry is open. DNullPointerException
    // without a display.
    static void start(const lang::DStringPtr& title, const lang::DStringPtr& text, int32_t flags,
                      std::unique_ptr<DReadStringDialog::Completion> record);
    static bool isActive() { return static_cast<bool>(view_); }
    // Writes the page unless it can be read already; answers its path under "app.respath".
    static lang::DStringPtr preparePage();
    // The page's requests.
    static void onCommand(lang::DObject*, const lang::DStringPtr& command, const util::DHashtablePtr& parameters);
    // Hides and drops the view, forgets the entry.
    static void close();
    static webview::DWebViewPtr view() { return view_; }

private:
    static inline webview::DWebViewPtr view_;
    static inline lang::DStringPtr title_, text_;
    static inline int32_t flags_ = 0;
    static inline std::unique_ptr<DReadStringDialog::Completion> record_;
};

}  // namespace qmt::microedition::lcdui
