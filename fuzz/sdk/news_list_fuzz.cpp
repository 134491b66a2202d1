// The news service's reply: a "newslist" document whose items become articles. Any bytes
// give a list, perhaps empty, and never raise; each article is stored and read back from its
// record as the news store keeps it, to the same id, date, title, text and read mark.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace bk = com::brightkeel::sdk;

namespace {

bool SameText(const qmt::lang::DStringPtr& a, const qmt::lang::DStringPtr& b) {
    if (!a || !b) return !a == !b;
    return a->equals(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    bk::BKLib::initConstants();
    bk::DataOutputStreamEx::initNullMarker();
    bk::Utils::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size > 1 << 16) return 0;
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    std::vector<bk::gui::ArticlePtr> articles;
    try {
        articles = bk::ServerArticles::parseNewsList(bytes);
    } catch (...) {
        std::abort();
    }
    for (const bk::gui::ArticlePtr& a : articles) {
        if (!a) std::abort();
        io::DByteArrayOutputStreamPtr record(new io::DByteArrayOutputStream);
        bk::DataOutputStreamExPtr out(new bk::DataOutputStreamEx(io::DOutputStreamPtr(record)));
        a->writeTo(out);
        bk::DataInputStreamExPtr in(new bk::DataInputStreamEx(
            io::DInputStreamPtr(new io::DByteArrayInputStream(record->toByteArray()))));
        const bk::gui::ArticlePtr back = bk::gui::Article::readArticle(in);
        if (!back || back->id != a->id || back->read != a->read || !SameText(back->date, a->date) ||
            !SameText(back->title, a->title) || !SameText(back->description, a->description))
            std::abort();
    }
    return 0;
}
