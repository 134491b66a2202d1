// The server news' records: an article, an article's action button and a news channel with
// its counters and its window and button controllers. Entries of their arrays may be null;
// every walk skips them. Game fibre only.
#pragma once

#include <cstdint>

#include "sdk/content/serverarticles/articles_controllers.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/screens/sdk_buttons.h"

namespace com::brightkeel::sdk::gui {

// A Button followed by its action (the link) in the stream.
class ArticlesButton final : public Button {
public:
    ArticlesButton() = default;
    ArticlesButton(const lang::DStringPtr& id, const lang::DStringPtr& caption, const lang::DStringPtr& action)
        : Button(id, caption, nullptr), action(action) {}
    QMT_CLASS_NAME(ArticlesButton)
    // Name, caption and action (two bytes each at least) and the has-picture byte.
    static constexpr int32_t kLeastRecordBytes = 7;

    void write(const DataOutputStreamExPtr& out) override {
        Button::write(out);
        out->writeMaskedString(action);
    }
    Button* read(const DataInputStreamExPtr& in) override {
        Button::read(in);
        action = in->readMaskedString();
        return this;
    }

    lang::DStringPtr action;
};
using ArticlesButtonPtr = lang::DPtr<ArticlesButton>;
using ArticlesButtonArray = lang::DArrayOf<ArticlesButton>;
using ArticlesButtonArrayPtr = lang::DArrayOfPtr<ArticlesButton>;

class Article final : public lang::DObject {
public:
    Article() = default;
    Article(int32_t id, const lang::DStringPtr& date, const lang::DStringPtr& title,
            const lang::DStringPtr& description, const AsyncImagePtr& image, const AsyncImagePtr& banner,
            const ArticlesButtonArrayPtr& buttons, bool read, bool stored)
        : id(id),
          date(date),
          title(title),
          description(description),
          image(image),
          banner(banner),
          buttons(buttons),
          read(read),
          stored(stored) {}
    QMT_CLASS_NAME(Article)
    // The id, three strings, two has-picture bytes, the button count and the read byte.
    static constexpr int32_t kLeastRecordBytes = 17;

    // id, the three strings masked, each picture behind a has-picture byte, the buttons
    // behind their count, then the read byte. The stored flag is not written.
    virtual void writeTo(const DataOutputStreamExPtr& out);
    // DEOFException or DUTFDataFormatException for a short or damaged record.
    virtual Article* readFrom(const DataInputStreamExPtr& in);
    // A new article filled by readFrom.
    static lang::DPtr<Article> readArticle(const DataInputStreamExPtr& in);

    // The first button with that id; null when there is none.
    ArticlesButtonPtr findButton(const lang::DStringPtr& name) const {
        for (int32_t i = 0; buttons && i < buttons->length(); ++i) {
            ArticlesButton* b = buttons->elementAt(i);
            if (b && b->id && b->id->equals(name)) return ArticlesButtonPtr(b);
        }
        return nullptr;
    }

    int32_t id = 0;
    lang::DStringPtr date;
    lang::DStringPtr title;
    lang::DStringPtr description;
    AsyncImagePtr image;
    AsyncImagePtr banner;
    ArticlesButtonArrayPtr buttons;
    bool read = false;
    bool stored = true;
};
using ArticlePtr = lang::DPtr<Article>;

// One news channel; it owns its window and button controllers, which point back at it.
class ArticlesChannel final : public lang::DObject {
public:
    explicit ArticlesChannel(int32_t index)
        : index(index),
          buttonController(new ArticlesButtonController(this)),
          windowController(new ArticlesWindowController(this)) {}
    ~ArticlesChannel() override {
        windowController = nullptr;
        buttonController = nullptr;
    }
    QMT_CLASS_NAME(ArticlesChannel)

    // The news window reported its list, or closed: the window controller's result.
    void onWindowClosed(const lang::DObjectPtr& window, const lang::DObjectPtr& articles, bool closed);

    // Counters {total, unread, highest id}, {0, 0, 0} without a list; the news listener
    // hears of a changed unread count.
    void setArticles(const ArticleArrayPtr& list);
    // The unread count to the news button.
    void updateButton();
    // The articles' images (not their banners).
    void loadImages();
    void unloadImages();
    bool isWindowOpen() const;

    int32_t index;
    bool enabled = false;
    lang::DStringPtr language;
    int32_t spec = -1;
    // 0 nothing received, 1 request under way, 2 reply received.
    int32_t state = 0;
    ArticleArrayPtr articles;
    ArticlesButtonControllerPtr buttonController;
    ArticlesWindowControllerPtr windowController;
    int32_t counters[3] = {0, 0, -1};
};
using ArticlesChannelPtr = lang::DPtr<ArticlesChannel>;
using ArticlesChannelArray = lang::DArrayOf<ArticlesChannel>;

}  // namespace com::brightkeel::sdk::gui
