/*
 * Builds the one-line text forms of the progress records by joining their fields to fixed labels.
 */
#include "sdk/socialnetwork/score_values.h"

#include "framework/ostrel/src/common/lang/number.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

// Achievement(7, 150) gives "Achievement{id=7, prcnt=100}", as the constructor has already capped
// the percent.
DStringPtr Achievement::toString() const {
    return DStringPtr(u"Achievement{id=") + id + u", prcnt=" + percent + u"}";
}

DStringPtr RankBundle::toString() const {
    return DStringPtr(u"RankBundle{global=") + global + u", month=" + month + u", week=" + week + u"}";
}

DStringPtr ScoreTableRecord::toString() const {
    auto orNull = [](const DStringPtr& s) { return s ? s : DStringPtr(u"<null>"); };
    // position is 64 bits wide; DLong::toString keeps values above 2147483647 whole.
    return DStringPtr(u"ScoreTableRecord@") + hashCode() + u"{position=" + lang::DLong::toString(position) +
           u", name=" + orNull(name) + u", score=" + orNull(score) + u", own=" + (own ? u"true" : u"false") + u"}";
}

}  // namespace com::brightkeel::sdk::socialnetwork
