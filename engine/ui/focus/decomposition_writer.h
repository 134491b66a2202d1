// The small text writer with which focus handlers and layouts describe themselves: tokens
// separated by spaces, lines indented by tabs and ended with CR LF, braces opening blocks.
#pragma once

#include <cstdint>
#include <string>

namespace zu {

class CZuUIDecompositionWriter {
public:
    // Writes into an open file of the system's file API.
    explicit CZuUIDecompositionWriter(int32_t file) : file_(file) {}
    // Collects the text in memory (file -1).
    CZuUIDecompositionWriter() = default;

    void ClassLine(const char* className);
    void OpenBrace();
    void CloseBrace();
    void OpenBraceInline();
    void CloseBraceInline();
    void NamedString(const char* name, const char* value);
    void NamedInt(const char* name, long value);

    const std::string& Text() const { return text_; }

private:
    void Token(const char* text);
    void FormattedToken(const char* format, ...);
    void BeginGroup() { ++tokenDepth_; }
    void EndGroup();
    void Put(const char* data, size_t n);

    int32_t file_ = -1;
    int32_t indent_ = 0;
    int32_t tokenDepth_ = 0;
    bool lineStarted_ = false;
    bool linePending_ = false;
    std::string text_;
};

class CZuUIFocusHandler;
// class line, braces, and the name when the handler has one (only its hash is kept).
void ZuUIDecomposeFocusHandler(const CZuUIFocusHandler& handler, CZuUIDecompositionWriter* writer);

}  // namespace zu
