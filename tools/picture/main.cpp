// picture_make SOURCE.txt OUTPUT.png|OUTPUT.jpg: paints the description and writes it as PNG
// or, for the extensions .jpg and .jpeg, as JPEG.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/picture/picture.h"

// Paints a text description and writes the result as a picture file. Wrong usage returns 2; a
// source that can't be read, a faulty description or a failed write returns 1 with a message on
// stderr. Nothing is written until the whole description has been painted.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: picture_make SOURCE.txt OUTPUT.png|OUTPUT.jpg\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    picture::Picture p;
    std::string error;
    if (!picture::Paint(text.str(), &p, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::string out = argv[2];
    // The extension test is case-sensitive, and every other name gets PNG, so "a.JPG" holds PNG
    // data.
    const bool jpeg = out.size() > 4 && (out.ends_with(".jpg") || out.ends_with(".jpeg"));
    const picture::Bytes bytes = jpeg ? picture::EncodeJpeg(p) : picture::EncodePng(p);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (bytes.empty() || !file) {
        std::cerr << out << ": cannot be written\n";
        return 1;
    }
    return 0;
}
