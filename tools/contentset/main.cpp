// contentset_write [--prefix P] [--archive-bytes N] [--index NAME] FOLDER OUT: packs the
// folder's files into a download-cache content set (README.md).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/contentset/content_set_writer.h"

int main(int argc, char** argv) {
    contentset::Options options;
    std::string indexName = "index.dat";
    int i = 1;
    // Flags come with their values, two arguments at a time. An unknown flag ends the loop and is
    // counted with the remaining arguments, so with FOLDER and OUT after it the count below is
    // wrong and the usage is shown.
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--prefix") options.prefix = argv[i + 1];
        else if (flag == "--archive-bytes") options.archiveBytes = std::strtoull(argv[i + 1], nullptr, 10);
        else if (flag == "--index") indexName = argv[i + 1];
        else break;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: contentset_write [--prefix P] [--archive-bytes N] [--index NAME] FOLDER OUT\n");
        return 2;
    }
    std::vector<contentset::File> files;
    std::string error;
    // The files must be read before Build runs; if reading fails, the second half is skipped and
    // nothing is written.
    if (!contentset::ReadFolder(argv[i], &files, &error) ||
        !contentset::WriteSet(contentset::Build(files, options), argv[i + 1], indexName, &error)) {
        std::fprintf(stderr, "contentset_write: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
