// The open-file chooser: zenity, started without a shell, its answer laid out like the
// platform's open-file buffer so that one walk serves every caller. A missing, failed or
// cancelled chooser, and an answer that does not fit, read as cancelled.
#pragma once

#include <cstddef>
#include <string>

namespace k7q::host {

struct FileFilter {
    const char* description;
    const char* patterns;  // separated by ';'
};

// buffer: one path and a zero byte, or the folder and then each name with a zero byte after
// each; one more zero byte ends the list. False (the buffer then holds an empty text) when
// nothing was chosen.
bool FileChooserRun(const FileFilter* filters, size_t filterCount, bool multiple, char* buffer, size_t size);

// The chooser's standard output (paths, one a line) laid out as above.
bool FileChooserLayout(const std::string& answer, char* buffer, size_t size);

// How long the chooser may stay open (tests shorten it).
void FileChooserSetWaitLimit(int ms);

}  // namespace k7q::host
