#include "sdk/content/serverarticles/articles.h"

#include "sdk/content/serverarticles/server_articles.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

namespace com::brightkeel::sdk::gui {

namespace {

void writePicture(const DataOutputStreamExPtr& out, const AsyncImagePtr& picture) {
    out->writeByte(picture ? 1 : 0);
    if (picture) picture->write(out);
}

AsyncImagePtr readPicture(const DataInputStreamExPtr& in) {
    return in->readBoolean() ? AsyncImage::readFrom(in) : AsyncImagePtr();
}

}  // namespace

void Article::writeTo(const DataOutputStreamExPtr& out) {
    out->writeInt(id);
    out->writeMaskedString(date);
    out->writeMaskedString(title);
    out->writeMaskedString(description);
    writePicture(out, image);
    writePicture(out, banner);
    // Empty slots are left out, of the count too.
    int32_t count = 0;
    for (int32_t i = 0; buttons && i < buttons->length(); ++i) count += buttons->elementAt(i) ? 1 : 0;
    out->writeInt(count);
    for (int32_t i = 0; buttons && i < buttons->length(); ++i)
        if (ArticlesButton* b = buttons->elementAt(i)) b->write(out);
    out->writeByte(read ? 1 : 0);
}

Article* Article::readFrom(const DataInputStreamExPtr& in) {
    id = in->readInt();
    date = in->readMaskedString();
    title = in->readMaskedString();
    description = in->readMaskedString();
    image = readPicture(in);
    banner = readPicture(in);
    const int32_t count = in->readCount(ArticlesButton::kLeastRecordBytes);
    if (count > 0) {
        buttons = new ArticlesButtonArray(count);
        for (int32_t i = 0; i < count; ++i) {
            ArticlesButtonPtr b(new ArticlesButton);
            b->read(in);
            buttons->setElementAt(i, b.raw());
        }
    }
    read = in->readBoolean();
    return this;
}

lang::DPtr<Article> Article::readArticle(const DataInputStreamExPtr& in) {
    lang::DPtr<Article> article(new Article);
    article->readFrom(in);
    return article;
}

void ArticlesChannel::onWindowClosed(const lang::DObjectPtr&, const lang::DObjectPtr& list, bool closed) {
    windowController->onWindowResult(ArticleArrayPtr(dynamic_cast<ArticleArray*>(list.raw())), closed);
}

void ArticlesChannel::setArticles(const ArticleArrayPtr& list) {
    articles = list;
    if (!list) {
        counters[0] = counters[1] = counters[2] = 0;
        return;
    }
    int32_t unread = 0, highest = -1;
    for (int32_t i = 0; i < list->length(); ++i) {
        const Article* a = list->elementAt(i);
        if (!a) continue;
        if (!a->read) ++unread;
        if (a->id > highest) highest = a->id;
    }
    if (unread != counters[1]) ServerArticles::notifyListener(index, unread);
    counters[0] = list->length();
    counters[1] = unread;
    counters[2] = highest;
}

void ArticlesChannel::updateButton() { buttonController->updateCount(counters[1]); }

void ArticlesChannel::loadImages() {
    for (int32_t i = 0; articles && i < articles->length(); ++i)
        if (Article* a = articles->elementAt(i); a && a->image) a->image->load();
}

void ArticlesChannel::unloadImages() {
    for (int32_t i = 0; articles && i < articles->length(); ++i)
        if (Article* a = articles->elementAt(i); a && a->image) a->image->unload();
}

bool ArticlesChannel::isWindowOpen() const { return windowController->window && windowController->isOpen; }

}  // namespace com::brightkeel::sdk::gui
