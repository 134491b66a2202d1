// The sample data's SDK archive: its settings and the screens' start resources (image fonts,
// skins, layouts), which a start that renders opens.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace qmt::test {

inline std::string SampleSdkArchive() {
    std::ifstream in(BKSDK_SAMPLE_ARCHIVE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qmt::test
