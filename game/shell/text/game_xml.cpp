/*
 * Reads a file into memory and parses it into the caller's document, which is emptied beforehand
 * and again when the parse fails.
 */
#include "game/shell/text/game_xml.h"

#include <pugixml.hpp>

#include <string>

#include "game/clan/world/world_content.h"

namespace wymr {

bool LoadGameXml(pugi::xml_document& doc, const char* path) {
    doc.reset();
    std::string text, error;
    if (!ReadGameTextFile(path, text, error)) return false;
    if (doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto)) return true;
    doc.reset();
    return false;
}

}  // namespace wymr
