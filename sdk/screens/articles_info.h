// ArticlesInfo: what the SDK GUI's news window shows, a list of the news service's articles or
// a web page. The articles are the news service's records (sdk/content), named here only.
#pragma once

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::gui {

namespace lang = qmt::lang;

class Article;
using ArticleArray = lang::DArrayOf<Article>;
using ArticleArrayPtr = lang::DArrayOfPtr<Article>;

class ArticlesInfo final : public lang::DObject {
public:
    ArticlesInfo(const ArticleArrayPtr& articles, const lang::DStringPtr& webViewUrl)
        : articles(articles), webViewUrl(webViewUrl) {}
    QMT_CLASS_NAME(ArticlesInfo)

    ArticleArrayPtr articles;
    lang::DStringPtr webViewUrl;
};

}  // namespace com::brightkeel::sdk::gui
