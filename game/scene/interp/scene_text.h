// Expansion of the texts stored in scene code: control bytes 0 to 8 stand for values of
// variables and attributes, a random pick among alternatives, and words that follow the
// sex of the current subject.
#pragma once

#include <string>

namespace wymr {

// Rewrites the text in place. A control byte whose operand bytes are missing at the end of
// the text is dropped; nothing is read past the end.
void ExpandSceneText(std::string& text);

}  // namespace wymr
