// A post to publish on a network: each text may be null, and each network sends those it
// has a place for.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {

class Post final : public lang::DObject {
public:
    Post(const lang::DStringPtr& link, const lang::DStringPtr& name, const lang::DStringPtr& caption,
         const lang::DStringPtr& description, const lang::DStringPtr& picture)
        : link(link), name(name), caption(caption), description(description), picture(picture) {}
    QMT_CLASS_NAME(Post)

    lang::DStringPtr link;
    lang::DStringPtr name;
    lang::DStringPtr caption;
    lang::DStringPtr description;
    lang::DStringPtr picture;
};

}  // namespace com::brightkeel::sdk::socialnetwork
