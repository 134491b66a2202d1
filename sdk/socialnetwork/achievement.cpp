/*
 * Renders an achievement as one line of text, such as "Achievement{id=7, prcnt=40}" for id 7 at 40
 * percent.
 */
#include "sdk/socialnetwork/achievement.h"

#include <string>

namespace com::brightkeel::sdk::socialnetwork {

lang::DStringPtr Achievement::toString() const {
    const std::string text = "Achievement{id=" + std::to_string(id) + ", prcnt=" + std::to_string(percent) + "}";
    return lang::DString::fromUTF8(text.c_str());
}

}  // namespace com::brightkeel::sdk::socialnetwork
