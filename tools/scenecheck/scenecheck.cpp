/*
 * Finds the scene numbers that C++ sources and a scene source can queue, each with the places it
 * comes from, and the scenes that are defined; the difference is what is missing. Check reads the
 * rules first, because they add call names the scan needs, then scans the sources, applies the
 * table and range rules to the same texts, and settles the arguments left over against the
 * computed rules. The scan works on text alone: Arguments splits a call, Branches takes a ?: apart
 * and Value turns each piece into a number. A rule that cannot be applied is noted in errors and
 * the others still run.
 */
#include "tools/scenecheck/scenecheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tools/sceneasm/sceneasm.h"

namespace scenecheck {

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Correct for texts from WithoutComments too, since blanking keeps their line breaks.
int LineOf(const std::string& text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The arguments of the call whose "(" is at open, split at the top level's commas.
std::vector<std::string> Arguments(const std::string& text, size_t open) {
    // "(1, F(a, b), x)" gives "1", "F(a, b)" and "x". An empty pair of brackets gives one empty
    // argument, not an empty list.
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            // A closing bracket at depth 0 is the call's own, so the text after the call is not
            // read.
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) {
            args.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    args.push_back(Trim(current));
    return args;
}

// The values an expression can take: both branches of a top-level ?:, else itself.
void Branches(const std::string& expr, std::vector<std::string>& out) {
    // "a ? 1 : b ? 2 : 3" gives "1", then the rest is split again into "2" and "3". The condition
    // is dropped, as it is no value of the expression.
    int depth = 0;
    for (size_t i = 0; i < expr.size(); ++i) {
        const char c = expr[i];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c != '?' || depth != 0) continue;
        // The ':' that closes this '?', past nested ones.
        int inner = 0, d = 0;
        // inner counts the '?' met on the way, and each ':' pays for one: in "a ? b ? 1 : 2 : 3"
        // the first ':' belongs to b and the second closes a.
        for (size_t j = i + 1; j < expr.size(); ++j) {
            const char k = expr[j];
            if (k == '(') ++d;
            if (k == ')') --d;
            if (d != 0) continue;
            if (k == '?') ++inner;
            // The "::" of a qualified name is stepped over whole, or it would be taken for the end
            // of the branch.
            if (k == ':' && j + 1 < expr.size() && expr[j + 1] == ':') {
                ++j;
                continue;
            }
            if (k == ':' && inner-- == 0) {
                Branches(Trim(expr.substr(i + 1, j - i - 1)), out);
                Branches(Trim(expr.substr(j + 1)), out);
                return;
            }
        }
    }
    // Reached when nothing was split; this also ends the recursion.
    out.push_back(expr);
}

// A literal, or a constant that the file defines with "NAME = number"; -1 otherwise.
int Value(const std::string& text, std::string expr) {
    // Casts are peeled off one at a time from the outside, so a cast within a cast still comes
    // down to its number or name.
    static const std::regex cast(R"(^static_cast<[^>]*>\((.*)\)$)");
    std::smatch m;
    while (std::regex_match(expr, m, cast)) expr = Trim(m[1].str());
    static const std::regex number(R"(^-?[0-9]+$)");
    if (std::regex_match(expr, number)) return std::stoi(expr);
    static const std::regex name(R"(^[A-Za-z_][A-Za-z0-9_]*$)");
    if (!std::regex_match(expr, name)) return -1;
    // Looks for the name in the same file only and takes the first definition: with "kFirst = 12;"
    // in the text, kFirst gives 12. A constant from another file, or one set by an expression,
    // stays -1 and needs a rule.
    const std::regex constant("\\b" + expr + R"(\s*=\s*([0-9]+)\s*;)");
    if (std::regex_search(text, m, constant)) return std::stoi(m[1].str());
    return -1;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Known without any rule; Check starts from a copy and adds the names that the rules give.
const std::map<std::string, size_t> kQueueCalls = {{"QueueScene", 1}, {"QueueSceneOnce", 1}};

// "file:line: text": the key of an unresolved call.
struct Unresolved {
    // file and text are compared with the computed rules, while where goes into the message.
    std::string file, text, where;
};

// The text with its // and /* */ comments blanked (lines kept), strings left as they are.
std::string WithoutComments(std::string text) {
    // Characters are overwritten and not removed, so positions in the result have the same line as
    // in the source. Strings are tracked so that a "//" inside one is not taken for a comment.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        // A character literal is passed over whole; otherwise the quote in '"' would seem to open
        // a string.
        if (c == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
            continue;
        }
        if (c == '"') inString = true;
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
            for (; i < text.size() && text[i] != '\n'; ++i) text[i] = ' ';
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
            for (; i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/'); ++i)
                if (text[i] != '\n') text[i] = ' ';
    }
    return text;
}

// Call names and how many of their first arguments are scene numbers.
using Calls = std::map<std::string, size_t>;

void ScanCallsInto(const std::string& file, const std::string& text, const Calls& calls, Origins& queued,
                   std::vector<Unresolved>& unresolved) {
    std::string names;
    for (const auto& [name, _] : calls) names += (names.empty() ? "" : "|") + name;
    // The bracket in the pattern keeps QueueScene from matching the front of QueueSceneOnce. The
    // name found is looked up again with calls.at, so the names have to be plain identifiers.
    const std::regex call("\\b(" + names + ")\\s*\\(");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position(0));
        // The match ends with the bracket, so its last character is where the arguments open.
        const size_t open = at + static_cast<size_t>(it->length(0)) - 1;
        // A declaration or definition names a type before its first argument.
        const std::vector<std::string> args = Arguments(text, open);
        // "int scene" is a type and a name and so marks a declaration, while "scene" or "12" is an
        // argument.
        if (args.empty() || std::regex_search(args[0], std::regex(R"(^(const\s+)?[A-Za-z_0-9:]+\s+[A-Za-z_])")))
            continue;
        // A call may pass fewer arguments than the rule counts; the missing ones are not looked
        // for.
        const size_t count = std::min(calls.at((*it)[1].str()), args.size());
        const std::string where = file + ":" + std::to_string(LineOf(text, at));
        for (size_t a = 0; a < count; ++a) {
            std::vector<std::string> values;
            Branches(args[a], values);
            for (const std::string& v : values) {
                const int n = Value(text, v);
                // Zero goes the same way as -1: it is not queued and has to be explained by a
                // rule.
                if (n > 0) queued[n].insert(where);
                else unresolved.push_back({file, v, where});
            }
        }
    }
}

// Two words and then the rest in one piece, so a pattern or an expression may contain spaces. A
// line therefore has at most three fields.
std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> f;
    std::string word;
    for (int i = 0; i < 2 && in >> word; ++i) f.push_back(word);
    std::string rest;
    std::getline(in, rest);
    if (!Trim(rest).empty()) f.push_back(Trim(rest));
    return f;
}

}  // namespace

std::vector<int> Coverage::Missing() const {
    std::vector<int> missing;
    for (const auto& [n, _] : queued)
        if (!defined.count(n)) missing.push_back(n);
    return missing;
}

// Works on one text without a rules file: the built-in calls alone are sought, and each argument
// that gives no number is listed.
void ScanCalls(const std::string& file, const std::string& text, Origins& queued, std::vector<std::string>& unresolved) {
    std::vector<Unresolved> u;
    ScanCallsInto(file, WithoutComments(text), kQueueCalls, queued, u);
    for (const Unresolved& x : u) unresolved.push_back(x.where + ": " + x.text);
}

// Returns what it could gather even when there are errors; the caller decides whether they fail
// the run.
Coverage Check(const std::string& root, const std::string& rules, const std::string& sceneSourceFile,
               const std::string& sceneSource) {
    Coverage c;
    // The rules: calls that take scene numbers, tables that give numbers, and the computed
    // calls that take theirs from the tables.
    struct Table {
        std::string at, file, pattern;
        // The defaults make an empty range, so a plain table rule queues nothing but what its
        // pattern captures.
        int first = 0, last = -1;  // a range: its numbers when the pattern matches
    };
    std::vector<Table> tables;
    std::map<std::string, size_t> calls = kQueueCalls;
    // Pairs of file and argument text whose numbers come from other rules. Such a rule only
    // silences the unresolved call; it queues nothing itself.
    std::set<std::pair<std::string, std::string>> computed;
    std::istringstream in(rules);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        const std::string at = "rules line " + std::to_string(lineNo);
        if (f.size() >= 2 && f[0] == "call") {
            // A count that is no number or is below 1 becomes 1, as atoi gives 0 for words.
            calls[f[1]] = f.size() == 3 ? static_cast<size_t>(std::max(1, std::atoi(f[2].c_str()))) : 1;
        } else if (f.size() == 3 && f[0] == "computed") {
            computed.insert({f[1], f[2]});
        } else if (f.size() == 3 && f[0] == "table") {
            tables.push_back({at, f[1], f[2]});
        } else if (f.size() == 3 && f[0] == "range") {
            // The last two words are the range.
            static const std::regex tail(R"(^(.*\S)\s+([0-9]+)\s+([0-9]+)$)");
            std::smatch m;
            // The last two numbers are the range and all before them is the pattern: "kFirst 5 8"
            // is the pattern kFirst with the scenes 5 to 8.
            if (std::regex_match(f[2], m, tail))
                tables.push_back({at, f[1], m[1].str(), std::stoi(m[2].str()), std::stoi(m[3].str())});
            else
                c.errors.push_back(at + ": wants \"range FILE REGEX FIRST LAST\"");
        } else {
            c.errors.push_back(at + ": wants \"call NAME [ARGUMENTS]\", \"table FILE REGEX\", \"range FILE REGEX FIRST LAST\" or \"computed FILE EXPRESSION\"");
        }
    }

    std::vector<Unresolved> unresolved;
    std::map<std::string, std::string> texts;
    // Files are named from the folder's own name on ("game/scene/...").
    fs::path top = fs::absolute(root).lexically_normal();
    // A path ending in a slash has an empty last part. Without this step the names would be
    // relative to the folder itself and lose its own name, and the rules' files would not be
    // found.
    if (top.filename().empty()) top = top.parent_path();
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(top))
        if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
            files.push_back(e.path());
    // Keeps the unresolved calls in the same order whatever order the file system gives.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        const std::string rel = fs::relative(p, top.parent_path()).generic_string();
        // Kept for the table rules, which name their files in this same form and search the text
        // without its comments.
        texts[rel] = WithoutComments(ReadFile(p));
        ScanCallsInto(rel, texts[rel], calls, c.queued, unresolved);
    }

    for (const Table& t : tables) {
        auto text = texts.find(t.file);
        if (text == texts.end()) {
            c.errors.push_back(t.at + ": no file " + t.file);
            continue;
        }
        std::regex pattern;
        // The pattern is text from the rules, and std::regex throws on a malformed one; that costs
        // this rule alone.
        try {
            pattern = std::regex(t.pattern);
        } catch (const std::regex_error&) {
            c.errors.push_back(t.at + ": bad pattern");
            continue;
        }
        bool matched = false;
        const std::string& body = text->second;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), pattern); it != std::sregex_iterator(); ++it) {
            matched = true;
            const std::string where = t.file + ":" + std::to_string(LineOf(body, static_cast<size_t>(it->position(0))));
            // One match is enough to queue the whole range, and each further match adds its own
            // place to the numbers.
            for (int n = t.first; n <= t.last; ++n) c.queued[n].insert(where);
            // Each captured group is read as a scene number, so groups must capture digits. Empty
            // groups and 0 are passed over: on "{12, 0}" a pattern that captures both numbers
            // queues just 12.
            for (size_t g = 1; g < it->size(); ++g)
                if ((*it)[g].matched && !(*it)[g].str().empty() && std::stoi((*it)[g].str()) > 0)
                    c.queued[std::stoi((*it)[g].str())].insert(where);
        }
        // A pattern that has stopped matching would quietly drop its scenes from the check, so it
        // is an error.
        if (!matched) c.errors.push_back(t.at + ": the pattern matches nothing in " + t.file);
    }
    std::set<std::pair<std::string, std::string>> used;
    for (const Unresolved& u : unresolved) {
        // The argument has to equal the rule's expression to the letter. One rule covers all calls
        // in that file with the same text.
        if (computed.count({u.file, u.text})) used.insert({u.file, u.text});
        else c.unresolved.push_back(u.where + ": " + u.text);
    }
    // Reports rules left behind after their call was changed or removed.
    for (const auto& [file, expr] : computed)
        if (!used.count({file, expr})) c.errors.push_back("computed " + file + " " + expr + ": no such call");

    // The scene source: what it defines, and what it queues itself.
    sceneasm::SceneImage image;
    std::string error;
    if (!sceneasm::Assemble(sceneSource, image, error)) c.errors.push_back(sceneSourceFile + ": " + error);
    for (const auto& [n, words] : image.scenes)
        if (!words.empty()) c.defined.insert(n);
    std::istringstream src(sceneSource);
    lineNo = 0;
    static const std::regex queue(R"(\bqueue_scene\s+([0-9]+))");
    for (std::string line; std::getline(src, line);) {
        ++lineNo;
        // What follows a ';' is cut off first, so a queue_scene there is not counted.
        line = line.substr(0, line.find(';'));
        for (auto it = std::sregex_iterator(line.begin(), line.end(), queue); it != std::sregex_iterator(); ++it)
            c.queued[std::stoi((*it)[1].str())].insert(sceneSourceFile + ":" + std::to_string(lineNo));
    }
    return c;
}

}  // namespace scenecheck
