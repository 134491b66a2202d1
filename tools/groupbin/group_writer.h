// Writes resource group binaries: header, named blocks with patched lengths, list records,
// child entries, directories and optimised records, in the layouts of every file version.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace groupbin {

uint32_t Hash(std::string_view name);

using Bytes = std::vector<uint8_t>;
void PutU8(Bytes& out, uint8_t v);
void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
void PutI32(Bytes& out, int32_t v);
void PutF32(Bytes& out, float v);
void PutString(Bytes& out, std::string_view text);

struct Resource {
    std::string className;
    std::string name;
    Bytes data;                  // the object's fields after its name hash
    bool optimisedOut = false;   // listed in the directory with offset 0, not written
};

struct List {
    std::string className;
    std::vector<Resource> resources;
};

struct Child {
    std::string path;
    uint32_t flags = 0;          // 0x1: mount
    int32_t scale = 4096;
    std::string name;            // group name; empty: the path's file name
};

struct Scale {
    std::string className;       // CZuModel, CZuAnim, CZuAnimSkel or CZuAnimSkin
    std::string name;
    int32_t scale;
};

struct RawBlock {
    uint32_t hash;
    Bytes payload;
};

struct Atlas;

struct Group {
    uint32_t version = 0x30702;
    uint16_t reserved = 0;
    std::string name;
    uint32_t flags = 0;
    std::vector<Child> children;
    std::vector<Scale> scales;
    bool hst = false;
    bool directory = false;      // implies optimised records
    bool mountable = false;
    bool optimised = false;
    std::vector<List> lists;
    std::vector<RawBlock> extra; // written right after the members block
    std::shared_ptr<const Atlas> atlas;  // texture build data: in the members block, flag 0x4
};

// Adds a part built by another writer to the group: the first part names the group, the
// others must name the same group at the same version; lists of one class are joined, a
// resource may appear once per class. False with the reason otherwise (into unchanged).
bool MergeGroup(Group* into, const Group& part, std::string* error);

// Empty with error set when the group cannot be written.
Bytes WriteGroup(const Group& group, std::string* error = nullptr);

// Pieces of the text form that other tools' text forms share: a line's tokens (blanks
// separate, quotes group, a backslash takes the next character, "#" ends the line), a
// number in C notation, and a version "major.minor.revision" as 0xMMmmrr.
std::vector<std::string> Tokens(std::string_view line);
bool Number(const std::string& text, long long* out);
bool Version(const std::string& text, uint32_t* out);
// Runs statement on the tokens of every non-empty line, then finish; the first non-empty
// answer fails the parse as "line N: answer" (N the last line read).
bool ParseLines(std::string_view text, std::string* error,
                const std::function<std::string(const std::vector<std::string>&)>& statement,
                const std::function<std::string()>& finish);

// The text form (README.md); false with a line-numbered error.
bool ParseGroupText(std::string_view text, Group* out, std::string* error);

using GroupBuilder = bool (*)(std::string_view text, Group* group, std::string* error);

// main of a tool that turns a text source into a group: PROGRAM SOURCE.txt OUTPUT.bin.
int RunWriterProgram(int argc, char** argv, const char* program, GroupBuilder build);

// main of a tool that joins one group from the parts of several writers, each source
// parsed by the writer its kind names: PROGRAM OUTPUT.bin KIND:SOURCE.txt...
struct GroupPartKind {
    std::string name;
    GroupBuilder build;
};
int RunJoinProgram(int argc, char** argv, const char* program, const std::vector<GroupPartKind>& kinds);

}  // namespace groupbin
