// The scenes the game can queue, gathered from its sources, against the scenes a scene source
// defines: calls that queue a scene by number, the rules' patterns for the tables and the
// computed calls, and the source's own queue_scene statements (README.md).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace scenecheck {

// Where a scene number was found: "file:line".
using Origins = std::map<int, std::set<std::string>>;

struct Coverage {
    Origins queued;                       // every scene number that can be queued
    std::set<int> defined;                // scenes the source holds code for
    std::vector<std::string> unresolved;  // calls whose scene no rule accounts for
    std::vector<std::string> errors;      // rules that match nothing, sources that do not assemble
    std::vector<int> Missing() const;
};

// The numbers that the calls in one C++ file queue by number: the first argument of every
// QueueScene... call (both branches of a ?:, a constant of the file by its name), both of a
// QueuePair. Arguments that are neither go to unresolved as "file:line: text".
void ScanCalls(const std::string& file, const std::string& text, Origins& queued, std::vector<std::string>& unresolved);

// The rules' text (README.md) over the files under root, and the scene source.
Coverage Check(const std::string& root, const std::string& rules, const std::string& sceneSourceFile,
               const std::string& sceneSource);

}  // namespace scenecheck
