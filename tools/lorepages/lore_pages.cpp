/*
 * Reads one page source into a title and named sections of paragraphs, checks that the sections go
 * together, and adds the finished HTML to the caller's map. A source holds either a lone [page],
 * which gives one file, or a [mini] with optional [full] and [secret], which give two files each.
 * The checks all come before the first page is stored, so a refused source adds nothing.
 */
#include "tools/lorepages/lore_pages.h"

#include "tools/wxs/wxs_writer.h"

#include <sstream>
#include <vector>

namespace lorepages {

namespace {

// Title and paragraphs go through wxs::Escape; the tags added here do not.
std::string Page(const std::string& title, const std::vector<std::string>& paragraphs) {
    std::string html = "<html><head><title>" + wxs::Escape(title) + "</title></head><body>\n<h1>" + wxs::Escape(title) + "</h1>\n";
    for (const std::string& p : paragraphs) html += "<p>" + wxs::Escape(p) + "</p>\n";
    return html + "</body></html>\n";
}

}  // namespace

bool WritePages(const std::string& stem, const std::string& source, std::map<std::string, std::string>& pages,
                std::string& error) {
    std::string title;
    // Sections in the order they came, each a list of paragraphs.
    std::map<std::string, std::vector<std::string>> sections;
    std::string section;
    bool inParagraph = false;
    std::istringstream in(source);
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = stem + ": line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Without this, a source with CRLF line ends would have no line ending in ']' and so no
        // sections.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment line does not end a paragraph: the text lines around it are still joined.
        if (!line.empty() && line[0] == '#') continue;
        // Once a section has begun, a line starting with "title " is ordinary text.
        if (line.rfind("title ", 0) == 0 && section.empty()) {
            title = line.substr(6);
            continue;
        }
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            if (section != "page" && section != "mini" && section != "full" && section != "secret")
                return fail("unknown section [" + section + "]");
            if (sections.count(section)) return fail("section [" + section + "] twice");
            // Creates the entry even if no text follows, so that the empty section is noticed and
            // reported below.
            sections[section];
            inParagraph = false;
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) {
            inParagraph = false;
            continue;
        }
        if (section.empty()) return fail("text before the first section");
        std::vector<std::string>& paragraphs = sections[section];
        // Source lines up to the next blank line make one paragraph: "a" and "b" become "a b".
        if (inParagraph) paragraphs.back() += " " + line;
        else paragraphs.push_back(line);
        inParagraph = true;
    }
    if (title.empty()) return fail("no title");
    if (sections.empty()) return fail("no section");
    for (const auto& [name, paragraphs] : sections)
        if (paragraphs.empty()) return fail("section [" + name + "] is empty");
    const bool culture = sections.count("page") != 0;
    if (culture && sections.size() > 1) return fail("a [page] has no detail sections beside it");
    if (!culture && !sections.count("mini")) return fail("no [mini] section");
    if (sections.count("secret") && !sections.count("full")) return fail("[secret] goes on from a [full] section");
    for (const auto& [name, paragraphs] : sections) {
        std::vector<std::string> text = paragraphs;
        // The secret version tells the full myth, then what only the initiated know.
        if (name == "secret") {
            // at() cannot throw here, as a [secret] without a [full] was refused above. Three full
            // and two secret paragraphs give five.
            text = sections.at("full");
            text.insert(text.end(), paragraphs.begin(), paragraphs.end());
        }
        const std::string html = Page(title, text);
        if (culture) {
            pages[stem + ".html"] = html;
        } else {
            // The same page for large layouts and, with "_ni", small ones.
            pages[stem + "_" + name + ".html"] = html;
            pages[stem + "_" + name + "_ni.html"] = html;
        }
    }
    return true;
}

}  // namespace lorepages
