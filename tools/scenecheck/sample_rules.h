// The sample data's own rules beside the scene coverage (README.md): every answer of a scene
// changes the game, every family of the scene code's operations is used, every page of the
// readers is there, and every text is one the game's fonts can draw.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/sceneasm/sceneasm.h"

namespace scenecheck {

// The answers that reach no word that changes the game (a Change word of scene_opcodes.def,
// or an assignment to an attribute of a clan, person or tribe) and offer no further answers,
// following the code from each answer through its branches, jumps and calls to its ends; the
// scenes marked .pure_choice are left out. Each as "scene N: the answer "TEXT" changes nothing".
std::vector<std::string> UnchangingAnswers(const sceneasm::SceneImage& image);

// The families of scene_opcodes.def that no code of the image uses (its scenes, from their
// starts and their answers, and its eligibility code).
std::vector<std::string> UnusedFamilies(const sceneasm::SceneImage& image);

// The files that the readers open for the chapters of the page list (the rows of
// game/shell/globals/reader_pages.def, chapter 1 first) and that are missing under the data
// folder, or are empty: each as its path from the data folder.
std::vector<std::string> MissingReaderPages(const std::string& pageList, const std::string& dataFolder);

// The characters that every font of the font lists (data/game/*.fonts.txt, their "chars"
// ranges) has, with the line breaks and the tab.
std::set<uint32_t> DrawableCharacters(const std::vector<std::string>& fontLists);

// What in a text the game could not draw: bytes that are no UTF-8, characters outside
// drawable, and (in an HTML page) entities that the readers do not know. Each as
// "FILE:LINE: ...".
std::vector<std::string> UndrawableText(const std::string& file, const std::string& text,
                                        const std::set<uint32_t>& drawable);

}  // namespace scenecheck
