// The lore pages: the reader's HTML pages of the myths, the history and the culture, written
// from one text source a page stem (README.md).
#pragma once

#include <map>
#include <string>

namespace lorepages {

// File name (as "Beginning_mini.html") to its HTML. False, with a text naming the line, when
// the source is not of the text form.
bool WritePages(const std::string& stem, const std::string& source, std::map<std::string, std::string>& pages,
                std::string& error);

}  // namespace lorepages
