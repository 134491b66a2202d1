/*
 * Checks the class hierarchy that exception codes carry. Framework exceptions share one C++ type,
 * so a catch clause cannot tell them apart; is() does, and it must hold from a class to its base
 * but not between siblings or from a base down. The second test sends codes through a handler to
 * see which are consumed and which travel on.
 */
#include "framework/ostrel/src/common/lang/exception.h"

#include <gtest/gtest.h>

namespace qmt::lang {
namespace {

TEST(ExceptionTest, EveryClassHoldsItsBaseBitsAndNoSiblingCatchesIt) {
    struct Row {
        uint32_t code, base;
    } rows[] = {
        {DRecordStoreException, DException},      {DInvalidRecordIDException, DRecordStoreException},
        {DRecordStoreNotFoundException, DRecordStoreException},
        {DRecordStoreNotOpenException, DRecordStoreException},
        {DRuntimeException, DException},          {DNoSuchElementException, DRuntimeException},
        {DNullPointerException, DRuntimeException}, {DIllegalStateException, DRuntimeException},
        {DNullWeakPointerException, DRuntimeException}, {DUnsupportedOperationException, DRuntimeException},
        {DIllegalArgumentException, DRuntimeException}, {DNumberFormatException, DIllegalArgumentException},
        {DIndexOutOfBoundsException, DRuntimeException},
        {DArrayIndexOutOfBoundsException, DIndexOutOfBoundsException},
        {DStringIndexOutOfBoundsException, DIndexOutOfBoundsException},
        {DIOException, DException},                {DEOFException, DIOException},
        {DUTFDataFormatException, DIOException},
    };
    for (const Row& row : rows) {
        DExceptionBase e(row.code, 12, "file.cpp", "Class");
        EXPECT_TRUE(e.is(row.base)) << std::hex << row.code;
        EXPECT_TRUE(e.isFramework());
        // Built without a message, the exception still gives an empty text, not null.
        EXPECT_EQ(e.message()[0], u'\0');
    }
    EXPECT_FALSE(DExceptionBase(DArrayIndexOutOfBoundsException).is(DStringIndexOutOfBoundsException));
    EXPECT_FALSE(DExceptionBase(DIOException).is(DRuntimeException));
    EXPECT_FALSE(DExceptionBase(DIllegalArgumentException).is(DNumberFormatException));
}

// A handler for framework exceptions consumes those and rethrows anything else.
uint32_t handle(uint32_t code) {
    try {
        try {
            throwException(code);
        } catch (const DExceptionBase& e) {
            // A bare throw passes on the same exception object, so the outer handler sees the code
            // unchanged.
            if (!e.isFramework()) throw;
            return 0;
        }
    } catch (const DExceptionBase& e) {
        return e.code();
    }
    // Reached only if throwException returns; 1 keeps that apart from 0, which means consumed.
    return 1;
}

TEST(ExceptionTest, CodesWithoutTheFrameworkBitPassHandlers) {
    EXPECT_EQ(handle(DNullPointerException), 0u);
    EXPECT_EQ(handle(0x1000000), 0x1000000u);
}

}  // namespace
}  // namespace qmt::lang
