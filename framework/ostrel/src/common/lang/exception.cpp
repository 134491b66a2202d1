/*
 * Builds DExceptionBase from a bare type code; the null pointer raiser ignores its arguments.
 */
#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::lang {

void throwException(uint32_t code) { throw DExceptionBase(code); }

void throwNullPointerException(const char*, const char*, int) {
    throw DExceptionBase(DNullPointerException);
}

}  // namespace qmt::lang
