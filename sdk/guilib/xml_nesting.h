// The guard run over a document before TinyXML parses it. TinyXML recurses once per element
// level while it parses and while it frees, and so do the readers above it; a document from
// outside must not choose how deep. The scan follows TinyXML's own reading of markup
// (comments, CDATA, declarations, unknown tags, quoted attribute values) closely enough
// that it never counts fewer open elements than TinyXML would hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmt::guilib {

struct XmlNestingFault {
    const char* text = nullptr;  // null: no fault
    size_t offset = 0;           // where the refused markup starts
};

// Over text[0..size), which must be followed by a zero byte. Refuses the first start tag
// nested deeper than maxDepth, and bytes whose reading would differ between TinyXML's UTF-8
// and byte modes in a way that moves markup (a multi-byte lead running into "<" or a quote,
// anything above 127 inside a declaration).
XmlNestingFault FindXmlNestingFault(const char* text, size_t size, int32_t maxDepth);

// The 1-based row and column of an offset, rows ending at line feeds.
void XmlOffsetToRowColumn(const char* text, size_t offset, int32_t* row, int32_t* column);

}  // namespace qmt::guilib
