// News screen tests: a started SDK GUI on 480 x 320 with the fake platform (its recording
// OS-execution and web-view extensions), URL requests through the test's MIDlet, an
// analytics agent that notes every event, a listener that notes the news windows' calls,
// and articles made from a line of marks.
#pragma once

#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {

namespace bk = com::brightkeel::sdk;

inline std::vector<std::string> g_newsEvents;

class NewsEventAgent final : public analytics::AnalyticsAgent {
public:
    using AnalyticsAgent::AnalyticsAgent;
    using AnalyticsAgent::logEvent;
    void init(const util::DHashtablePtr&) override { enabled = true; }
    void stop() override {}
    void flush() override {}
    void logEvent(const lang::DStringPtr& event, const analytics::DStringArray2dPtr& pairs) override {
        std::string text = utf8(event);
        for (int i = 0; pairs && i < pairs->length(); ++i)
            if (auto* row = static_cast<lang::DStringArray*>(pairs->at(i).raw()))
                text += " " + utf8(lang::DStringPtr(row->elementAt(0))) + "=" + utf8(lang::DStringPtr(row->elementAt(1)));
        g_newsEvents.push_back(text);
    }
};

// The news windows' listener: "open" or "closed" per call.
class NewsListener final : public lang::DObject {
public:
    void onNews(const lang::DObjectPtr& window, const lang::DObjectPtr& articles, bool closed) {
        calls += closed ? "closed " : "open ";
        lastWindow = window.raw();
        lastArticles = articles.raw();
    }
    std::string calls;
    lang::DObject* lastWindow = nullptr;
    lang::DObject* lastArticles = nullptr;
};

class NewsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        FakePlatform::reset();
        FakePlatform::install(patch_);
        FakePlatform::osExecPresent = true;
        Start();
        g_newsEvents.clear();
        com::brightkeel::sdk::Analytics::setAgentFactory([] {
            util::DVectorPtr out(new util::DVector);
            out->addElement(analytics::AnalyticsAgentPtr(new NewsEventAgent(u"BK")));
            return out;
        });
        com::brightkeel::sdk::BKLib::setProperty(Str("ANALYTICS_AGENTS"), Str("BK"));
        com::brightkeel::sdk::Analytics::init();
        com::brightkeel::sdk::BKLib::wapEnabled = true;
        com::brightkeel::sdk::Utils::setMidlet(lang::DPtr<microedition::midlet::DMIDlet>(midlet_.raw()));
        listener_ = new NewsListener;
        sg::ArticleWidgetAnimator::lastAnimatedIndex = -1;
    }
    void TearDown() override {
        listener_ = nullptr;
        articles_ = nullptr;
        com::brightkeel::sdk::Utils::releaseMidlet();
        com::brightkeel::sdk::BKLib::wapEnabled = false;
        com::brightkeel::sdk::Analytics::stop();
        com::brightkeel::sdk::Analytics::setAgentFactory(nullptr);
        ScreensTest::TearDown();
    }

    sg::ArticlesDelegate Listener() { return sg::ArticlesDelegate::bind<&NewsListener::onNews>(listener_.raw()); }

    // One article per mark, id 100 + index, "Title i" and "Text i": 'n' without a picture,
    // 'N' the same already read, 'p' a picture held (60 x 30), 'l' a picture loading with
    // an announced 80 x 20, 't' without a picture and with a long text, '-' a null entry.
    sg::ArticleArrayPtr Articles(const std::string& marks) {
        sg::ArticleArrayPtr list(new sg::ArticleArray(static_cast<int>(marks.size())));
        for (size_t i = 0; i < marks.size(); ++i) {
            const char m = marks[i];
            if (m == '-') continue;
            const std::string n = std::to_string(i);
            std::string text = "Text " + n;
            if (m == 't')
                for (int k = 0; k < 40; ++k) text += " and more words that fill line after line";
            auto* a = new sg::Article(static_cast<int32_t>(100 + i), nullptr, Str(("Title " + n).c_str()),
                                      Str(text.c_str()), nullptr, nullptr, nullptr, m == 'N', true);
            if (m == 'p') a->image = bk::AsyncImage::fromImage(microedition::lcdui::DImage::createImage(60, 30));
            if (m == 'l') a->image = bk::AsyncImage::create(Str("http://pictures.invalid/a.png"), 80, 20, nullptr);
            list->setElementAt(static_cast<int>(i), a);
        }
        return list;
    }
    sg::ArticlesWidgetControllerPtr ShowList(const sg::ArticleArrayPtr& articles) {
        articles_ = articles;
        const lang::DObjectPtr shown = gui_->showArticles(
            sg::ArticlesInfoPtr(new sg::ArticlesInfo(articles, nullptr)), Listener(), false, 0, 0);
        return sg::ArticlesWidgetControllerPtr(dynamic_cast<sg::ArticlesWidgetController*>(shown.raw()));
    }
    static GUIWidgetPtr Named(const sg::ArticlesWidgetControllerPtr& list, const char16_t* name) {
        return sg::GUILibWidgetController::findWidget(list->root, list->widgetNames, lang::DStringPtr(name));
    }
    static GUIWidgetPtr InElement(const sg::ArticlesWidgetControllerPtr& list, int32_t i, const char16_t* name) {
        return list->findInElement(i, name);
    }
    static sg::ArticleWidgetAnimator* AnimatorOf(const sg::ArticlesWidgetControllerPtr& list, int32_t i) {
        return static_cast<sg::ArticleWidgetAnimator*>(list->animators->elementAt(i));
    }
    bool HasRedTitle(const sg::ArticlesWidgetControllerPtr& list, int32_t i) {
        const gl::GUITextPtr& label = InElement(list, i, u"titleTextField")->label;
        return label && label->font &&
               label->font->imageFont.raw() == gui_->getFontHash()->get(Str("/img/QCHeadlineRed"));
    }
    // A click on the widget, handed to the screens by one frame of no time.
    void Click(const GUIWidgetPtr& widget) {
        widget->fireEvent(gl::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(0);
    }
    // Article i's picture arrives as w x h.
    void Arrive(const sg::ArticlesWidgetControllerPtr& list, int32_t i, int32_t w, int32_t h) {
        const bk::AsyncImagePtr picture = bk::AsyncImage::fromImage(microedition::lcdui::DImage::createImage(w, h));
        articles_->elementAt(i)->image = picture;
        const lang::DObjectPtr index(new lang::DInteger(i));
        list->onImageLoaded(picture.raw(), index.raw());
    }

    ApiPatch patch_;
    lang::DPtr<NewsListener> listener_;
    sg::ArticleArrayPtr articles_;
    std::vector<std::string>& events_ = g_newsEvents;
};

}  // namespace qmt::test
