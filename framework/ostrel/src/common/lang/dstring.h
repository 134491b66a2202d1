// DString: the framework's immutable UTF-16 text. Objects and text buffers of up to 128
// units come from fixed-size pools. Conversions to and from bytes use Latin-1 or modified
// UTF-8 (U+0000 as two bytes, each UTF-16 unit on its own); decoding also accepts
// four-byte UTF-8 sequences, which become a surrogate pair.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::lang {

class DStringPtr;

class DString final : public DObject {
public:
    // Each constructor raises DNullPointerException for a null source.
    explicit DString(const char* latin1);
    DString(const char* latin1, int count);
    explicit DString(const char16_t* text);
    // The units as they are (a 0 among them stays), terminator added.
    DString(const char16_t* text, int count);
    explicit DString(const DString* other);
    ~DString() override;

    QMT_CLASS_NAME(DString)
    // The string itself.
    DStringPtr toString() const override;
    // h = 31 * h + unit over the units, cached when not 0.
    int32_t hashCode() const override;
    // Text equality with the other object's toString.
    bool equals(const DObject* other) const override;
    bool equals(const DStringPtr& other) const;
    bool equals(const char16_t* text) const;

    int length() const { return length_; }
    // length units and a terminator.
    const char16_t* text() const { return text_; }
    char16_t charAt(int index) const;

    bool equalsIgnoreCase(const DStringPtr& other) const;
    bool equalsIgnoreCase(const char16_t* other) const;
    int compareTo(const DStringPtr& other) const;
    int compareTo(const char16_t* other) const;
    bool startsWith(const DStringPtr& prefix) const;
    bool endsWith(const DStringPtr& suffix) const;
    // The same against terminated units, without a string made for them.
    bool startsWith(const char16_t* prefix) const;
    bool endsWith(const char16_t* suffix) const;
    // "*" matches any run of units, "?" one unit; no escape.
    bool matches(const DStringPtr& pattern) const;

    // Searches answer -1 when nothing is found.
    int indexOf(char16_t unit) const;
    int indexOf(char16_t unit, int from) const;
    int indexOf(const char16_t* needle, int from) const;
    int indexOf(const DStringPtr& needle, int from = 0) const;
    int lastIndexOf(char16_t unit) const;

    DStringPtr substring(int begin) const;
    DStringPtr substring(int begin, int end) const;
    DStringPtr trim() const;
    DStringPtr toLowerCase() const;
    DStringPtr toUpperCase() const;
    DStringPtr replace(char16_t from, char16_t to) const;
    // An empty target leaves the text as it is.
    DStringPtr replace(const DStringPtr& target, const DStringPtr& replacement) const;

    // Joins; a null operand reads "null".
    static DStringPtr concat(const DString* a, const DString* b);
    static DStringPtr concat(const DString* a, const char16_t* b);
    static DStringPtr concat(const char16_t* a, const DString* b);
    static DStringPtr concat(const char16_t* a, const char16_t* b);
    static DStringPtr concat(const DString* a, int number);

    // A new string of count units.
    static DStringPtr fromUnits(const char16_t* units, int count);

    // The low byte of every unit, plus a 0 byte when asked.
    DbyteArrayPtr getBytes(bool terminate) const;
    // Modified UTF-8, plus a 0 byte when asked.
    DbyteArrayPtr getBytesUTF8(bool terminate) const;
    // DUTFDataFormatException for malformed input.
    static DStringPtr fromUTF8(const char* bytes, int count);
    // Null for null; else up to the terminator.
    static DStringPtr fromUTF8(const char* text);
    static DStringPtr fromUTF8(const DbyteArrayPtr& bytes);

    // Percent-encoding of the text's UTF-8 (encoding 0) or Latin-1 (encoding 1) bytes.
    static DStringPtr urlEncode(const DStringPtr& text, int encoding);
    static DStringPtr urlEncode(const DbyteArrayPtr& bytes);

    // Units of the pooled buffer that holds a text of this length and its terminator (8,
    // 16, 32, 64 or 128), or 0 when the text goes to the heap.
    static int textBufferUnits(int length);

    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    struct Uninitialised {};
    // A string whose length units the caller writes.
    DString(int length, Uninitialised);
    static DString* make(int length) { return new DString(length, Uninitialised{}); }
    static DStringPtr join(const char16_t* a, int na, const char16_t* b, int nb);
    void allocateText(int length);

    int length_ = 0;
    char16_t* text_ = nullptr;
    mutable int32_t hash_ = 0;
};

class DStringPtr : public DPtr<DString> {
public:
    using DPtr<DString>::DPtr;
    DStringPtr(const DPtr<DString>& p) : DPtr<DString>(p) {}
    DStringPtr(DPtr<DString>&& p) : DPtr<DString>(static_cast<DPtr<DString>&&>(p)) {}
    // A new string of the terminated text.
    DStringPtr(const char16_t* text);
    DStringPtr& operator=(const char16_t* text);
    DStringPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    // Both null: true; one null: false; else text equality.
    bool equals(const char16_t* text) const;

    DStringPtr operator+(int number) const;
    DStringPtr operator+(char16_t) const = delete;  // would append the unit's number
    DStringPtr operator+(const char16_t* text) const;
    DStringPtr operator+(const DStringPtr& other) const;
    DStringPtr& operator+=(const DStringPtr& other);
};

DStringPtr operator+(const char16_t* text, const DStringPtr& s);

using DStringArray = DArrayOf<DString>;
using DStringArrayPtr = DArrayOfPtr<DString>;

}  // namespace qmt::lang
