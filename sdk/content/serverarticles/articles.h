// The server news' records as the SDK screens use them: an article, an article's action
// button and a news channel with its window and button controllers. Entries of their arrays
// may be null. The news module fills and stores them; here they only carry their fields.
#pragma once

#include <cstdint>

#include "sdk/content/asyncimage/async_image.h"
#include "sdk/screens/articles_controllers.h"
#include "sdk/screens/sdk_buttons.h"

namespace com::brightkeel::sdk::gui {

// A Button followed by its action (the link) in the stream.
class ArticlesButton final : public Button {
public:
    ArticlesButton() = default;
    ArticlesButton(const lang::DStringPtr& id, const lang::DStringPtr& caption, const lang::DStringPtr& action)
        : Button(id, caption, nullptr), action(action) {}
    QMT_CLASS_NAME(ArticlesButton)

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

    // A news window closed or reported its list; the news module handles it.
    void onWindowClosed(const lang::DObjectPtr&, const lang::DObjectPtr&, bool) {}

    int32_t index;
    ArticlesButtonControllerPtr buttonController;
    ArticlesWindowControllerPtr windowController;
};
using ArticlesChannelPtr = lang::DPtr<ArticlesChannel>;

}  // namespace com::brightkeel::sdk::gui
