/*
 * Fills a string table from text resources and answers lookups in it. load() opens a resource
 * through the locator and loadFromStream() reads it line by line with a LineReader; a line is a
 * comment, an include or a key and value. An include line comes back into load() and adds to the
 * same table, while an include in a value is replaced by the text of the named resource. Include
 * names are resolved against the folder of the last file loaded with replace, so such a load must
 * come before any include. The split functions at the end are independent of this state.
 */
#include "framework/ostrel/src/common/util/string_manager.h"

#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"

namespace qmt::util {

using lang::DExceptionBase;
using lang::DString;
using lang::DStringPtr;

namespace {

// Deeper include chains are taken for a file that includes itself.
constexpr int kMaxIncludeDepth = 16;

// An include form. nameIndex is one past the length of the prefix ("#INCLUDE" has 8 units, the
// name starts at 9), so the unit in between is skipped unseen. With myrk set, the included file is
// parsed with ":" as separator.
struct Directive {
    const char16_t* prefix;
    int nameIndex;
    int encoding;  // -1: the current one
    bool myrk;
};
// Tested in this order: the longer forms first.
constexpr Directive kLineDirectives[] = {
    {u"#INCLUDE_JAVAUTF", 17, DStringManager::kEncodingJavaUtf, false},
    {u"#INCLUDE_TXT", 13, DStringManager::kEncoding8Bit, false},
    {u"#INCLUDE_MYRK", 14, DStringManager::kEncodingJavaUtf, true},
    {u"#INCLUDE", 9, -1, false},
};
// A value takes the resource as whole text without splitting it into keys, so no form here changes
// the separator.
constexpr Directive kValueDirectives[] = {
    {u"#INCLUDE_JAVAUTF", 17, DStringManager::kEncodingJavaUtf, false},
    {u"#INCLUDE_TXT", 13, DStringManager::kEncoding8Bit, false},
    {u"#INCLUDE", 9, -1, false},
};

// Ignores case and answers the first match. "#INCLUDE" begins the other prefixes too, so it must
// stay last in a table. The result points into a constant table and stays valid.
template <size_t N>
const Directive* directiveOf(const DStringPtr& text, const Directive (&table)[N]) {
    DStringPtr upper = text->toUpperCase();
    for (const Directive& d : table)
        if (upper->startsWith(DStringPtr(d.prefix))) return &d;
    return nullptr;
}

// Gives the empty text when from lies past the end, as for a bare "#INCLUDE", whose name would
// start at 9 with a length of 8.
DStringPtr tail(const DStringPtr& text, int from) {
    return from <= text->length() ? text->substring(from) : DStringPtr(u"");
}

// The include name of a directive: lower-cased, then trimmed.
DStringPtr includeName(const DStringPtr& text, int from) { return tail(text, from)->toLowerCase()->trim(); }

void checkEncoding(int encoding) {
    if (encoding < DStringManager::kEncoding8Bit || encoding > DStringManager::kEncodingUtf8)
        lang::throwException(lang::DIllegalArgumentException);
}

// For error paths: a second failure in close() must not replace the exception that is being passed
// on.
void closeQuietly(io::DDataInputStream& in) {
    try {
        in.close();
    } catch (const DExceptionBase&) {
    }
}

}  // namespace

// Lines of one stream. A CR ends a line and takes an LF right after it along; any other unit
// after it begins the next line.
class DStringManager::LineReader {
public:
    // Keeps a reference, so the stream must outlive the reader.
    LineReader(io::DDataInputStream& in, int encoding) : in_(in), encoding_(encoding) {}

    // Null at the end of the stream.
    DStringPtr next() {
        // Here a line is one readUTF() record, whatever line ends it holds. Only the end of the
        // stream ends the reading; other failures go to the caller, unlike in the encodings below,
        // where a framework exception counts as the end.
        if (encoding_ == kEncodingJavaUtf) {
            try {
                return in_.readUTF();
            } catch (const DExceptionBase& e) {
                if (e.is(lang::DEOFException)) return nullptr;
                throw;
            }
        }
        std::u16string units;
        bool ended = false;
        try {
            for (;;) {
                int32_t u = nextUnit();
                if (u < 0) break;
                if (u == u'\n') return lineOf(units);
                if (u == u'\r') {
                    // Looks one unit ahead and keeps it for the next call unless it is the LF of a
                    // pair. "a", CR, CR, "b" thus gives "a", an empty line and "b".
                    int32_t after = nextUnit();
                    if (after >= 0 && after != u'\n') pending_ = after;
                    return lineOf(units);
                }
                units += static_cast<char16_t>(u);
            }
            ended = true;
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
            ended = true;
        }
        // A line end at the very end of the text starts no further line, but a last line without
        // one is still returned.
        if (ended && units.empty()) return nullptr;
        return lineOf(units);
    }

private:
    static DStringPtr lineOf(const std::u16string& units) {
        return DString::fromUnits(units.data(), static_cast<int>(units.size()));
    }

    // The next unit, U+FEFF dropped in UTF-8; -1 at the end.
    int32_t nextUnit() {
        if (pending_ >= 0) {
            int32_t u = pending_;
            pending_ = -1;
            return u;
        }
        if (encoding_ == kEncoding8Bit) return in_.read();
        // U+FEFF is dropped wherever it stands, not just at the start.
        for (;;) {
            int32_t u = readUtf8Char();
            if (u != 0xFEFF) return u;
        }
    }

    // One, two or three bytes, not validated further; -1 when the stream ends inside.
    int32_t readUtf8Char() {
        int32_t b1 = in_.read();
        // Also passes on the -1 of the stream's end.
        if (b1 < 0x80) return b1;
        if (b1 >= 0xE0) {
            int32_t b2 = in_.read();
            int32_t b3 = b2 < 0 ? -1 : in_.read();
            if (b3 < 0) return -1;
            // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC.
            return ((b1 & 0x0F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
        }
        int32_t b2 = in_.read();
        if (b2 < 0) return -1;
        return ((b1 & 0x1F) << 6) | (b2 & 0x3F);
    }

    io::DDataInputStream& in_;
    int encoding_;
    int32_t pending_ = -1;
};

DStringManager::DStringManager(int addTxtExtension) { reset(addTxtExtension); }

// Without copy the manager shares the caller's table: what it loads without replace shows up there
// too. reset() runs first because putAll() needs a table to fill.
DStringManager::DStringManager(const DHashtablePtr& table, bool copy) {
    reset(0);
    if (copy)
        putAll(table, true);
    else
        table_ = table;
}

void DStringManager::reset(int mode) {
    separator_ = u'=';
    addTxtExtension_ = mode != 0;
    upperCaseValues_ = false;
    // A new table instead of a cleared one, so a table shared with the caller keeps its entries.
    // The base name and the locator are left as they are.
    table_ = new DHashtable(11, 75);
}

void DStringManager::load(const DStringPtr& name, int encoding, bool replace, bool upperCaseKeys) {
    if (!locator_) lang::throwNullPointerException("DStringManager");
    checkEncoding(encoding);
    DStringPtr path = name;
    // A dot anywhere in the path counts, also in a folder: "lang/en" becomes "lang/en.txt", but
    // "v1.2/en" stays.
    if (addTxtExtension_ && name->indexOf(u'.') < 0) path = name + u".txt";
    io::DInputStreamPtr stream = locator_->getResourceAsStream(path);
    loadFromStream(path, stream, encoding, replace, upperCaseKeys);
}

void DStringManager::loadFromStream(const DStringPtr& name, const io::DInputStreamPtr& stream, int encoding,
                                    bool replace, bool upperCaseKeys) {
    checkEncoding(encoding);
    lang::DPtr<io::DDataInputStream> in(new io::DDataInputStream(stream));
    // Done before reading, so a load that fails midway leaves the new table with the lines read so
    // far. Includes pass replace as false, so nested ones still resolve against the outermost
    // file.
    if (replace) {
        table_ = new DHashtable(11, 75);
        baseName_ = name;
    }
    try {
        LineReader lines(*in, encoding);
        for (DStringPtr line = lines.next(); line; line = lines.next()) {
            if (line->startsWith(DStringPtr(u"//"))) continue;
            if (const Directive* d = directiveOf(line, kLineDirectives))
                includeFile(line, d->nameIndex, d->encoding < 0 ? encoding : d->encoding, upperCaseKeys, d->myrk);
            else
                parseLine(line, encoding, upperCaseKeys);
        }
    } catch (const DExceptionBase&) {
        closeQuietly(*in);
        throw;
    }
    in->close();
}

DStringPtr DStringManager::folderOfBase() const {
    if (!baseName_) lang::throwNullPointerException("DStringManager");
    // Keeps the slash: "lang/en.txt" gives "lang/". Without a slash lastIndexOf() answers -1 and
    // the folder is empty.
    return baseName_->substring(0, baseName_->lastIndexOf(u'/') + 1);
}

void DStringManager::includeFile(const DStringPtr& line, int nameIndex, int encoding, bool upperCaseKeys,
                                 bool myrk) {
    // Outside the try block below, so a missing base name reaches the caller instead of passing
    // for a failed include.
    DStringPtr folder = folderOfBase();
    // Puts separator and depth back on each way out, exceptions included. A ":" set for one
    // include also holds for the files nested in it, and the including file goes on with its own
    // separator.
    struct Restore {
        DStringManager& m;
        char16_t separator;
        ~Restore() {
            m.separator_ = separator;
            --m.includeDepth_;
        }
    } restore{*this, separator_};
    ++includeDepth_;
    if (myrk) separator_ = u':';
    try {
        // Thrown inside the try block, so it is handled like another failed include: a file that
        // includes itself is read at depths 1 to 16 and refused at 17.
        if (includeDepth_ > kMaxIncludeDepth) lang::throwException(lang::DIllegalStateException);
        load(folder + includeName(line, nameIndex), encoding, false, upperCaseKeys);
    } catch (const DExceptionBase& e) {
        // A missing or broken include leaves the rest of the file to read.
        if (!e.isFramework()) throw;
    }
}

void DStringManager::parseLine(const DStringPtr& line, int encoding, bool upperCaseKeys) {
    // The first separator counts, so "a=b=c" stores "b=c" under "a". Lines without one are
    // ignored, and neither side is trimmed.
    const int at = line->indexOf(separator_);
    if (at < 0) return;
    DStringPtr key;
    DStringPtr value;
    if (separator_ == u'=') {
        // A line that begins with "=" keys "=" itself: "==x" stores "x" under "=".
        key = at == 0 ? DStringPtr(u"=") : line->substring(0, at);
        value = tail(line, at == 0 ? 2 : at + 1);
    } else {
        // "KEY: value": a separator and a blank.
        key = line->substring(0, at);
        // The unit after ":" is dropped without a look at it: "K: v" has its separator at 1 and
        // its value from 3.
        value = tail(line, at + 2);
    }
    if (upperCaseKeys) key = key->toUpperCase();
    if (const Directive* d = directiveOf(value, kValueDirectives)) {
        DStringPtr folder = folderOfBase();
        value = readWholeText(folder + includeName(value, d->nameIndex), d->encoding < 0 ? encoding : d->encoding);
    }
    // A key that occurs again replaces the earlier value, so lines after an include override what
    // it brought in.
    table_->put(lang::DObjectPtr(key.raw()), lang::DObjectPtr(value.raw()));
}

// A missing resource gives the empty text. Line ends become a single LF, and the last line gets
// one too: "a", CR, LF, "b" turns into "a", LF, "b", LF. The name is used as given, without the
// ".txt" rule of load().
DStringPtr DStringManager::readWholeText(const DStringPtr& name, int encoding) {
    if (!locator_) lang::throwNullPointerException("DStringManager");
    io::DInputStreamPtr stream = locator_->getResourceAsStream(name);
    if (!stream) return DStringPtr(u"");
    lang::DPtr<io::DDataInputStream> in(new io::DDataInputStream(stream));
    std::u16string text;
    try {
        LineReader lines(*in, encoding);
        for (DStringPtr line = lines.next(); line; line = lines.next()) {
            text.append(line->text(), static_cast<size_t>(line->length()));
            text += u'\n';
        }
    } catch (const DExceptionBase&) {
        closeQuietly(*in);
        throw;
    }
    in->close();
    return DString::fromUnits(text.data(), static_cast<int>(text.size()));
}

// An unknown key is its own answer, unchanged even when values are upper-cased. The cast relies on
// the table holding strings as values, which a table handed to the constructor must observe.
DStringPtr DStringManager::getString(const DStringPtr& key) const {
    auto* value = static_cast<DString*>(table_->get(lang::DObjectPtr(key.raw())));
    if (!value) return key;
    return upperCaseValues_ ? value->toUpperCase() : DStringPtr(value);
}

// The default also stands in for a value that does not decode as a number.
int DStringManager::getInt(const DStringPtr& key, int defaultValue) const {
    auto* value = static_cast<DString*>(table_->get(lang::DObjectPtr(key.raw())));
    if (!value) return defaultValue;
    try {
        return lang::DInteger::decode(DStringPtr(value));
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return defaultValue;
    }
}

// With keep, existing entries stay unless the given table has the same key. Without it, the table
// must not be the one this manager shares, as clear() would empty it before the copy. Integer keys
// raise, since put() refuses the null key object.
void DStringManager::putAll(const DHashtablePtr& table, bool keep) {
    if (!keep) table_->clear();
    for (int i = 0; i < table->size(); ++i)
        table_->put(lang::DObjectPtr(table->keyAt(i)), lang::DObjectPtr(table->valueAt(i)));
}

namespace {

// The pieces of the text around the separators that next(from) finds (the index of the next
// one at or after from, or -1), each step units long.
template <class Next>
lang::DStringArrayPtr splitAround(const DString& text, int step, Next next) {
    // Two passes, because the array's length is fixed when it is made: the first counts, the
    // second finds the same separators again. There is one piece more than separators, so "a;;b"
    // gives "a", "" and "b", and an empty text gives one empty piece.
    int count = 0;
    for (int at = next(0); at >= 0; at = next(at + step)) ++count;
    lang::DStringArrayPtr parts(new lang::DStringArray(count + 1));
    int from = 0;
    for (int i = 0; i < count; ++i) {
        const int at = next(from);
        parts->setElementAt(i, text.substring(from, at).raw());
        // Goes on behind the whole separator, so matches do not overlap: "aaa" split at "aa" gives
        // "" and "a".
        from = at + step;
    }
    parts->setElementAt(count, text.substring(from).raw());
    return parts;
}

}  // namespace

lang::DStringArrayPtr DStringManager::split(const DStringPtr& text, const DStringPtr& separator) {
    if (!text || !separator) lang::throwNullPointerException("DStringManager");
    const int step = separator->length();
    // An empty separator would never move the search forward, and the counting loop would not end.
    if (step == 0) lang::throwException(lang::DIllegalArgumentException);
    return splitAround(*text, step, [&](int from) { return text->indexOf(separator, from); });
}

lang::DStringArrayPtr DStringManager::splitByChar(const DStringPtr& text, char16_t separator) {
    if (!text) lang::throwNullPointerException("DStringManager");
    // A zero unit makes the empty separator, as a string of it would.
    if (separator == 0) lang::throwException(lang::DIllegalArgumentException);
    // Searched for as a unit, without a string of it.
    const char16_t* units = text->text();
    const int length = text->length();
    return splitAround(*text, 1, [&](int from) {
        for (int i = from; i < length; ++i)
            if (units[i] == separator) return i;
        return -1;
    });
}

}  // namespace qmt::util
