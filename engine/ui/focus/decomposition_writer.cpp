/*
 * Builds indented text from tokens and sends it to a file or to a string. The public calls wrap
 * their tokens in groups, and a line ends when the outermost group closes, which lets the same
 * calls write separate lines or share one between inline braces. Opening calls need their matching
 * closing calls, because group depth and indentation are plain counters.
 */
#include "engine/ui/focus/decomposition_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/api.h"
#include "engine/ui/focus/focus_handler.h"

namespace zu {

void CZuUIDecompositionWriter::Put(const char* data, size_t n) {
    if (file_ >= 0) {
        api::k7qFileWrite(data, 1, n, file_);
    } else {
        text_.append(data, n);
    }
}

// The first token of a line gets the tabs, later ones a single space.
void CZuUIDecompositionWriter::Token(const char* text) {
    if (lineStarted_) {
        Put(" ", 1);
    } else {
        for (int32_t i = 0; i < indent_; ++i) Put("\t", 1);
    }
    Put(text, std::strlen(text));
    lineStarted_ = linePending_ = true;
}

void CZuUIDecompositionWriter::FormattedToken(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf uses up the argument list, so the second, longer pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The result excludes the terminating zero: 255 characters still fit, 256 do not. A negative
    // result writes no token.
    if (n >= int(sizeof buffer)) {
        // Too long for the line buffer: written whole rather than cut.
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        Token(big.data());
    } else if (n >= 0) {
        Token(buffer);
    }
    va_end(again);
}

void CZuUIDecompositionWriter::EndGroup() {
    // Between inline braces, NamedInt("x", 3) closes at depth 1 and adds no line end, giving "{ x
    // 3 }" on one line.
    if (--tokenDepth_ != 0) return;
    Put("\r\n", 2);
    lineStarted_ = false;
}

void CZuUIDecompositionWriter::ClassLine(const char* className) {
    // linePending_ survives the end of a line, so this puts a blank line between siblings.
    // OpenBrace clears it, so the first class in a block gets none.
    if (linePending_) Put("\r\n", 2);
    linePending_ = false;
    BeginGroup();
    Token(className);
    EndGroup();
}

void CZuUIDecompositionWriter::OpenBrace() {
    BeginGroup();
    Token("{");
    EndGroup();
    ++indent_;
    linePending_ = false;
}

void CZuUIDecompositionWriter::CloseBrace() {
    // Lowered first so that the brace lines up with its opening one.
    --indent_;
    BeginGroup();
    Token("}");
    EndGroup();
}

void CZuUIDecompositionWriter::OpenBraceInline() {
    BeginGroup();
    Token("{");
}

void CZuUIDecompositionWriter::CloseBraceInline() {
    Token("}");
    EndGroup();
}

void CZuUIDecompositionWriter::NamedString(const char* name, const char* value) {
    BeginGroup();
    Token(name);
    FormattedToken("\"%s\"", value);
    EndGroup();
}

void CZuUIDecompositionWriter::NamedInt(const char* name, long value) {
    BeginGroup();
    Token(name);
    FormattedToken("%ld", value);
    EndGroup();
}

void ZuUIDecomposeFocusHandler(const CZuUIFocusHandler& handler, CZuUIDecompositionWriter* writer) {
    writer->ClassLine(handler.GetClassName());
    writer->OpenBrace();
    if (handler.NameHash() != 0) writer->NamedString("name", "");
    writer->CloseBrace();
}

}  // namespace zu
