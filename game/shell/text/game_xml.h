// The game's XML files, read through its file layer and parsed by pugixml with the default
// options and the encoding found in the file.
#pragma once

namespace pugi {
class xml_document;
}

namespace wymr {

// False when the file cannot be read or does not parse; the document is then empty.
bool LoadGameXml(pugi::xml_document& doc, const char* path);

}  // namespace wymr
