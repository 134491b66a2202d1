/*
 * Turns filters into a zenity command line, runs it with a limit on time and output, and lays the
 * printed paths into the caller's buffer. FileChooserRun passes the captured text to
 * FileChooserLayout, which splits it into lines and, for several files, splits off the folder of
 * the first.
 */
#include "launcher/host/dialog/file_chooser.h"

#include <cstring>
#include <vector>

#include "launcher/host/process/host_process.h"

namespace k7q::host {
namespace {

constexpr size_t kAnswerMaxBytes = 65536;
int g_waitMs = 30 * 60 * 1000;  // a player may browse for a while; never for ever

// Empty lines are skipped, so the newline that ends the output adds no path: "/a/x\n/a/y\n" gives
// two.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

// "a;b" -> "a b", as zenity's filter wants its patterns.
std::string Patterns(const char* patterns) {
    std::string out;
    for (const char* p = patterns; *p; ++p) {
        if (*p == ';') {
            out += ' ';
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

void FileChooserSetWaitLimit(int ms) { g_waitMs = ms; }

bool FileChooserLayout(const std::string& answer, char* buffer, size_t size) {
    if (size < 2) return false;
    // The zeros written here serve as the ends of the texts and of the list; the loop below copies
    // only the characters.
    std::memset(buffer, 0, size);
    const std::vector<std::string> paths = Lines(answer);
    if (paths.empty()) return false;
    std::vector<std::string> texts;
    if (paths.size() == 1) {
        texts.push_back(paths[0]);
    } else {
        // Several files: their folder first, then the names of the files in it.
        const size_t slash = paths[0].rfind('/');
        if (slash == std::string::npos) return false;
        // A file directly under the root keeps "/" as its folder instead of an empty text.
        const std::string folder = slash == 0 ? "/" : paths[0].substr(0, slash);
        texts.push_back(folder);
        for (const std::string& path : paths) {
            const size_t at = path.rfind('/');
            // Leaves out files from other folders, as one folder must serve all names. With "/a/x"
            // first, "/b/y" differs in the folder's text and "/a/c/z" in the place of its last
            // slash.
            if (at == std::string::npos || path.compare(0, at, paths[0], 0, slash) != 0 || at != slash) continue;
            texts.push_back(path.substr(at + 1));
        }
    }
    // "/tmp" and "a" need 8 bytes: the folder takes 5, then 5 + 1 + 2 must fit.
    size_t used = 0;
    for (const std::string& text : texts) {
        // Each text, its zero byte, and room left for the final zero.
        if (text.empty() || text.find('\0') != std::string::npos || used + text.size() + 2 > size) {
            std::memset(buffer, 0, size);
            return false;
        }
        std::memcpy(buffer + used, text.data(), text.size());
        used += text.size() + 1;
    }
    return true;
}

bool FileChooserRun(const FileFilter* filters, size_t filterCount, bool multiple, char* buffer, size_t size) {
    if (size > 0) buffer[0] = '\0';
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    for (size_t i = 0; i < filterCount; ++i)
        argv.push_back(std::string("--file-filter=") + filters[i].description + " | " + Patterns(filters[i].patterns));
    if (multiple) {
        argv.push_back("--multiple");
        // Matches the splitting in Lines.
        argv.push_back("--separator=\n");
    }
    std::string answer;
    if (!ProcessRunCapture(argv, &answer, kAnswerMaxBytes, g_waitMs)) return false;
    // An answer that reaches the limit may have been cut inside a path, so it is refused whole.
    if (answer.size() >= kAnswerMaxBytes) return false;
    return FileChooserLayout(answer, buffer, size);
}

}  // namespace k7q::host
