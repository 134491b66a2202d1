// A table of texts by key, filled from text-table files: "key=value" lines, "//" comments
// and "#INCLUDE" directives that pull in further files, in one of three encodings:
//   0  8-bit text, one unit per byte; 1  writeUTF records, one per line; 2  UTF-8 text.
// Files are opened through the user's resource locator; includes are looked up in the folder
// of the last file loaded with replace set.
#pragma once

#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::util {

class DStringManager : public lang::DObject {
public:
    static constexpr int kEncoding8Bit = 0;
    static constexpr int kEncodingJavaUtf = 1;
    static constexpr int kEncodingUtf8 = 2;

    explicit DStringManager(int addTxtExtension);
    // Over the given table: its entries copied into a table of the manager's own, or the
    // table itself shared with the caller.
    DStringManager(const DHashtablePtr& table, bool copy);
    QMT_CLASS_NAME(DStringManager)

    // Back to the state of a new manager: separator '=', the mode (the ".txt" extension for
    // names without one), upper-case values off and a new empty table.
    void reset(int mode);
    void setResourceLocator(const io::DResourceLocatorPtr& locator) { locator_ = locator; }
    void setUpperCaseValues(bool upper) { upperCaseValues_ = upper; }

    // DNullPointerException without a locator, DIllegalArgumentException for an unknown
    // encoding; the locator's exception for a missing file.
    virtual void load(const lang::DStringPtr& name, int encoding, bool replace, bool upperCaseKeys);
    virtual void loadFromStream(const lang::DStringPtr& name, const io::DInputStreamPtr& stream, int encoding,
                                bool replace, bool upperCaseKeys);

    // The text under the key, or the key itself when there is none.
    lang::DStringPtr getString(const lang::DStringPtr& key) const;
    // The value as a decimal or "0x" number, else the default.
    int getInt(const lang::DStringPtr& key, int defaultValue) const;
    void putAll(const DHashtablePtr& table, bool keep);
    const DHashtablePtr& getTable() const { return table_; }

    // The texts between the separators, "" where two touch or at either end.
    // DNullPointerException for null, DIllegalArgumentException for an empty separator.
    static lang::DStringArrayPtr split(const lang::DStringPtr& text, const lang::DStringPtr& separator);
    static lang::DStringArrayPtr splitByChar(const lang::DStringPtr& text, char16_t separator);

private:
    class LineReader;
    void parseLine(const lang::DStringPtr& line, int encoding, bool upperCaseKeys);
    void includeFile(const lang::DStringPtr& line, int nameIndex, int encoding, bool upperCaseKeys, bool myrk);
    lang::DStringPtr readWholeText(const lang::DStringPtr& name, int encoding);
    lang::DStringPtr folderOfBase() const;

    char16_t separator_ = u'=';
    bool addTxtExtension_ = false;
    DHashtablePtr table_;
    lang::DStringPtr baseName_;
    bool upperCaseValues_ = false;
    io::DResourceLocatorPtr locator_;
    int includeDepth_ = 0;
};

using DStringManagerPtr = lang::DPtr<DStringManager>;

}  // namespace qmt::util
