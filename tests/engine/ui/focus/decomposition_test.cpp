/*
 * Compares the text form of focus handlers and layout blocks with exact expected strings,
 * including tabs, blank lines and CRLF line ends. One writer gathers all blocks of a test, so the
 * separators between them are checked too.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/focus/decomposition_writer.h"
#include "engine/ui/focus/focus_handler.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class Decomposition : public UITest {};

TEST_F(Decomposition, HandlersAndNestedValuesGolden) {
    CZuUIDecompositionWriter w;
    CZuUIFocusHandlerTab tab;
    // Sets a hash without any text, which comes out as an empty name; the grid handler below has
    // no hash set and gets no name line.
    tab.SetNameHash(ZuStringHash("tabs"));
    ZuUIDecomposeFocusHandler(tab, &w);
    CZuUIFocusHandler2D grid;
    ZuUIDecomposeFocusHandler(grid, &w);
    w.ClassLine("CZuUILayoutGrid");
    w.OpenBrace();
    w.NamedInt("columns", -3);
    w.OpenBraceInline();
    w.NamedString("cell", "a b");
    w.CloseBraceInline();
    w.CloseBrace();
    EXPECT_EQ(w.Text(),
              // A pending line is ended before each class: a blank line between blocks.
              "CZuUIFocusHandlerTab\r\n{\r\n\tname \"\"\r\n}\r\n\r\n"
              "CZuUIFocusHandler2D\r\n{\r\n}\r\n\r\n"
              "CZuUILayoutGrid\r\n{\r\n\tcolumns -3\r\n\t{ cell \"a b\" }\r\n}\r\n");
}

TEST_F(Decomposition, LongTokenIsWrittenWhole) {
    CZuUIDecompositionWriter w;
    // Long enough to show up a short fixed buffer in the writer, which would cut the value.
    std::string value(400, 'x');
    w.NamedString("text", value.c_str());
    EXPECT_EQ(w.Text(), "text \"" + value + "\"\r\n");
}

}  // namespace
}  // namespace zu::test
