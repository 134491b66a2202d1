/*
 * Pins down the framework's arrays as seen through their pointers: initial contents, element
 * access, the exception a bad access raises and the class names they report. Bad accesses run
 * inside raisedCode, which turns a framework exception into its code for comparison. The first
 * test covers arrays of primitives, the second arrays of objects and two-dimensional arrays, whose
 * reported name can depend on what they hold.
 */
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;

TEST(PrimitiveArrayTest, StorageNamesAndCheckedAccess) {
    DbyteArrayPtr empty(new DbyteArray(0));
    EXPECT_EQ(empty->length(), 0);
    EXPECT_EQ(empty->data(), nullptr);
    DbyteArrayPtr bytes(new DbyteArray(3));
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0);
    bytes[2] = 7;
    EXPECT_EQ(bytes->data()[2], 7);
    DintArrayPtr ints(new DintArray({4, 5, 6}));
    EXPECT_EQ(ints[1], 5);
    // The length is 3, so -1 and 3 are the nearest indexes outside either end.
    for (int index : {-1, 3}) {
        EXPECT_EQ(raisedCode([&] { bytes[index]; }), DArrayIndexOutOfBoundsException);
        EXPECT_EQ(raisedCode([&] { ints.checkedAt(index); }), DArrayIndexOutOfBoundsException);
    }
    DbyteArrayPtr none;
    EXPECT_EQ(raisedCode([&] { none[0]; }), DNullPointerException);
    EXPECT_EQ(raisedCode([&] { none->length(); }), DNullPointerException);

    EXPECT_STREQ(bytes->getClassName(), "DbyteArray");
    EXPECT_STREQ(DcharArray(1).getClassName(), "DcharArray");
    EXPECT_STREQ(DdlongArray(1).getClassName(), "DdlongArray");
    EXPECT_STREQ(DscalarArray(1).getClassName(), "DscalarArray");
    EXPECT_TRUE(bytes->instanceOf("DObject"));
    EXPECT_FALSE(bytes->instanceOf("DbyteArray"));
}

TEST(ObjectArrayTest, SlotsNamesAndIndexFaults) {
    DObjectArrayPtr plain(new DObjectArray(2));
    EXPECT_TRUE(plain[0].isNull());
    // Object arrays raise the general index exception here, not the array one that primitive
    // arrays raise.
    EXPECT_EQ(raisedCode([&] { plain[2]; }), DIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([] { DObjectArrayPtr()[0]; }), DNullPointerException);
    EXPECT_STREQ(plain->getClassName(), "DObject");

    DStringArrayPtr strings(new DStringArray(2));
    // The name follows the contents: two null slots raise, a string in slot 0 gives DStringArray,
    // and length 0 gives DObjectArray.
    EXPECT_EQ(raisedCode([&] { strings->getClassName(); }), DNullPointerException);
    strings->setElementAt(0, new DString(u"a"));
    EXPECT_STREQ(strings->getClassName(), "DStringArray");
    EXPECT_TRUE(strings->elementAt(0)->equals(u"a"));
    EXPECT_STREQ(DStringArray(0).getClassName(), "DObjectArray");
    DPtr<util::DHashtableArray> tables(new util::DHashtableArray(1));
    tables->setElementAt(0, new util::DHashtable(1, 75));
    EXPECT_STREQ(tables->getClassName(), "DHashtableArray");

    DPtr<DTypedObjectArray2d> rows(new DTypedObjectArray2d(1));
    EXPECT_STREQ(rows->getClassName(), "DObjectArray2d");
    rows->at(0) = strings;
    EXPECT_STREQ(rows->getClassName(), "DStringArray2d");

    DPtr<DprimitiveArray2d<signed char>> bytes(new DprimitiveArray2d<signed char>(3));
    EXPECT_EQ(bytes->length(), 3);
    // Creating the outer array allocates no rows.
    EXPECT_EQ(bytes->row(2), nullptr);
    EXPECT_STREQ(bytes->getClassName(), "DbyteArray2d");
}

}  // namespace
}  // namespace qmt::test
