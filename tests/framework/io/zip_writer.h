// The archive writer of tools/, under the tests' names.
#pragma once

#include "tools/zipwrite/zip_writer.h"

namespace qmt::test {
using zipwrite::ZipEntry;
using zipwrite::ZipWriter;
}  // namespace qmt::test
