/*
 * Runs the command URL parser and the script quoting of DWebView without a browser. handleUrl
 * splits a URL into a command and its parameters and passes them to the bound handler, here a
 * Recorder that keeps plain copies to compare. PageView gives the display calls empty bodies so
 * that the view can be created at all.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/webview/web_view.h"

namespace qmt::webview {
namespace {

using lang::DStringPtr;

std::string narrow(const DStringPtr& s) {
    std::string out;
    // The pointer is tested before the length, so null narrows to an empty string.
    for (int i = 0; s && i < s->length(); ++i) out += static_cast<char>(s->charAt(i));
    return out;
}
DStringPtr text(const char* t) { return DStringPtr(new lang::DString(t)); }

// Records each handled command with its parameters.
class Recorder : public lang::DObject {
public:
    struct Call {
        std::string command;
        std::map<std::string, std::string> parameters;
    };
    void handle(const DStringPtr& command, const util::DHashtablePtr& parameters) {
        Call c{narrow(command), {}};
        // Only these keys are looked up; a case with a new parameter name needs it added here to
        // be recorded.
        for (const char* key : {"text", "a", ""})
            if (auto* v = parameters->get(lang::DObjectPtr(text(key))))
                c.parameters[key] = narrow(DStringPtr(static_cast<lang::DString*>(v)));
        calls.push_back(c);
    }
    std::vector<Call> calls;
};

class PageView final : public DWebView {
public:
    using DWebView::DWebView;
    void show(int32_t, int32_t, int32_t, int32_t) override {}
    void hide() override {}
    void navigate(const DStringPtr&) override {}
    void sendJavaScript(const DStringPtr&) override {}
};

TEST(WebView, CommandUrlGrammar) {
    // A value ends at a second "=", so text=a=b gives a. A repeated name keeps its last value, an
    // empty value is kept, and percent codes stay undecoded. The bare scheme calls the handler
    // with an empty command, while another scheme does not call it.
    struct Case {
        const char* url;
        const char* command;  // null: the handler is not called
        std::map<std::string, std::string> parameters;
    } cases[] = {
        {"k7q://submit&text=abc", "submit", {{"text", "abc"}}},
        {"k7q://submit&text=a=b", "submit", {{"text", "a"}}},
        {"k7q://submit&text=", "submit", {{"text", ""}}},
        {"k7q://submit&text=x&text=y", "submit", {{"text", "y"}}},
        {"k7q://submit&text=x&y", "submit", {{"text", "x"}}},
        {"k7q://submit&text=%41", "submit", {{"text", "%41"}}},
        {"k7q://finished.loading", "finished.loading", {}},
        {"k7q://", "", {}},
        {"http://example.org/?a=b", nullptr, {}},
    };
    for (const Case& c : cases) {
        // A fresh recorder per case keeps the call count at one. It is declared before the view,
        // so it is destroyed after the view that is bound to its raw pointer.
        lang::DPtr<Recorder> r(new Recorder());
        lang::DPtr<PageView> view(new PageView(DWebView::Handler::bind<&Recorder::handle>(r.raw())));
        view->handleUrl(text(c.url));
        if (!c.command) {
            EXPECT_TRUE(r->calls.empty()) << c.url;
            continue;
        }
        // Stops the test here if no call came, since the lines below index the first one.
        ASSERT_EQ(r->calls.size(), 1u) << c.url;
        EXPECT_EQ(r->calls[0].command, c.command) << c.url;
        EXPECT_EQ(r->calls[0].parameters, c.parameters) << c.url;
    }
}

TEST(WebView, ScriptQuotingEscapesApostropheBackslashAndLineBreaks) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Bob's", "Bob\\'s"}, {"a\\b", "a\\\\b"}, {"one\ntwo\r", "one\\ntwo\\r"}, {"", ""}, {"plain", "plain"},
    };
    // A line break turns into two characters, a backslash and a letter, so the 8 characters of the
    // third case become 10.
    for (const Case& c : cases) EXPECT_EQ(narrow(DWebView::quoteForScript(text(c.in))), c.out) << c.in;
    EXPECT_EQ(narrow(DWebView::quoteForScript(nullptr)), "");
}

}  // namespace
}  // namespace qmt::webview
