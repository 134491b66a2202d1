/*
 * Drives the image picker extension through its function table, with a shell script named zenity
 * playing the file chooser. A test prepares the script's output and exit code with Answer, Pick
 * sends the request, and the script's log shows the arguments it was given. The outcome is then
 * visible in three places: the return value, the results and error kept by the extension, and the
 * numbers delivered to OnPicked. The last test checks by itself how the chooser's answer is laid
 * out in a buffer.
 */
#include "tests/launcher/media/support/builtin_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/k7q_image_picker.h"
#include "launcher/core/device/device_api.h"
#include "launcher/host/dialog/file_chooser.h"

namespace k7q::test {
namespace {

namespace fs = std::filesystem;

// The order of the members has to match the slots of the extension's table, because k7qExtGet
// fills this structure as raw memory. The assertion below catches a wrong number of slots, but not
// two that are swapped.
struct PickerTable {
    const char* (*errorString)();
    int32_t (*error)();
    int32_t (*pick)(K7qImagePickerRequest);
    int32_t (*pickOther)(K7qImagePickerRequest);
    int32_t (*count)();
    const K7qImagePickerResult* (*result)(int32_t);
    int32_t (*clear)();
    int32_t (*saveToGallery)();
};
static_assert(sizeof(PickerTable) == K7Q_IMAGEPICKER_SLOT_COUNT * sizeof(void*));

std::vector<int32_t> g_delivered;
// The callback's data points to the same number that the pick returned, so the tests can compare
// the order of several picks.
int32_t OnPicked(void* data, void*) {
    g_delivered.push_back(*static_cast<int32_t*>(data));
    return 0;
}

// A scripted chooser first on PATH: it writes its arguments to zenity.log, one a line, prints
// the answer file and exits with the code file's number.
class ImagePicker : public BuiltinExtensionTest {
protected:
    // The table is fetched into t_ for each test, and g_delivered is emptied because it is global
    // and would carry numbers over from the test before.
    void SetUp() override {
        BuiltinExtensionTest::SetUp();
        dir_ = fs::temp_directory_path() / ("k7q_picker_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "pics");
        oldPath_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
        std::ofstream script(dir_ / "zenity");
        script << "#!/bin/sh\nd='" << dir_.string() << "'\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/zenity.log\"\n"
               << "cat \"$d/answer\"\nexit $(cat \"$d/code\")\n";
        // As long as the script is open for writing, Linux refuses to execute it.
        script.close();
        fs::permissions(dir_ / "zenity", fs::perms::owner_all);
        host::FileChooserSetWaitLimit(5000);
        ASSERT_EQ(k7qExtGet("k7qImagePicker", &t_, sizeof t_), 0);
        g_delivered.clear();
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        host::FileChooserSetWaitLimit(30 * 60 * 1000);
        BuiltinExtensionTest::TearDown();
        fs::remove_all(dir_);
    }
    // The chooser's form of answer: one path a line, with the exit code apart. Both streams are
    // temporaries that close at the end of their statement, so the script finds complete files.
    void Answer(const std::vector<std::string>& paths, int code = 0) {
        std::ofstream(dir_ / "answer") << [&] {
            std::string s;
            for (const std::string& p : paths) s += p + "\n";
            return s;
        }();
        std::ofstream(dir_ / "code") << code;
    }
    std::string File(const std::string& name) {
        const fs::path path = dir_ / "pics" / name;
        std::ofstream(path) << "x";
        return path.string();
    }
    std::vector<std::string> Arguments() {
        std::ifstream in(dir_ / "zenity.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The yield gives the posted callback its turn, so g_delivered is up to date when this
    // returns.
    int32_t Pick(int32_t format, int32_t maximum, bool other = false) {
        K7qImagePickerRequest request{format, maximum, {}, reinterpret_cast<const void*>(&OnPicked)};
        const int32_t n = other ? t_.pickOther(request) : t_.pick(request);
        k7qDeviceYield(0);
        return n;
    }
    // An index without a result gives an empty string, so that a wrong count shows as a failed
    // comparison and not as a crash.
    std::string Path(int32_t index) {
        const K7qImagePickerResult* r = t_.result(index);
        return r ? r->data : "";
    }

    fs::path dir_;
    std::string oldPath_;
    PickerTable t_{};
};

TEST_F(ImagePicker, OneFileGivesItsRawPathTypeAndSize) {
    // The capital extension checks that the type is found regardless of case.
    const std::string photo = File("Photo.JPG");
    Answer({photo});
    EXPECT_EQ(Pick(1, 1), 1);
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"--file-selection",
                                                     "--file-filter=Jpeg File (*.jpg; *.jpeg) | *.jpg *.jpeg",
                                                     "--file-filter=All (*.*) | *.*"}));
    ASSERT_EQ(t_.count(), 1);
    const K7qImagePickerResult* r = t_.result(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->data), "raw://" + photo);
    EXPECT_EQ(r->type, K7Q_IMAGEPICKER_JPEG);
    EXPECT_EQ(r->size, static_cast<int32_t>(photo.size() + 7));
    EXPECT_EQ(r->detect, 1);
    EXPECT_EQ(g_delivered, (std::vector<int32_t>{1}));
    EXPECT_EQ(t_.error(), 0);
}

TEST_F(ImagePicker, SeveralFilesOfOneFolderAreTypedInOrder) {
    Answer({File("a.png"), File("b.gif"), File("c.txt")});
    EXPECT_EQ(Pick(6, 3), 3);
    // One filter; several files with a line feed between them (the log splits that argument).
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"--file-selection",
                                                     "--file-filter=Image File (*.jpg *.gif *.png *.bmp) | "
                                                     "*.jpg *.jpeg *.gif *.png *.bmp",
                                                     "--multiple", "--separator=", ""}));
    const std::string folder = "raw://" + (dir_ / "pics").string() + "/";
    EXPECT_EQ(Path(0), folder + "a.png");
    EXPECT_EQ(Path(2), folder + "c.txt");
    std::vector<int32_t> types;
    for (int32_t i = 0; i < t_.count(); ++i) types.push_back(t_.result(i)->type);
    // The types follow the order of the files: 2 for png, 4 for gif, and 7 for the txt file, whose
    // extension is none of the picture ones.
    EXPECT_EQ(types, (std::vector<int32_t>{2, 4, 7}));

    // A one-character name ends the list: it and the names after it are left out.
    Answer({File("d.bmp"), File("e"), File("f.png")});
    EXPECT_EQ(Pick(0, 0), 1);
    EXPECT_EQ(t_.count(), 4);  // picks accumulate until cleared
    EXPECT_EQ(t_.result(3)->type, K7Q_IMAGEPICKER_BMP);
    EXPECT_EQ(t_.result(4), nullptr);
    // The pick succeeded with one file, yet the list that was cut short still leaves an error
    // behind. A result above 0 therefore does not mean that error() is 0.
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_PARAM);
    EXPECT_EQ(t_.clear(), 0);
    EXPECT_EQ(t_.count(), 0);
    EXPECT_EQ(g_delivered, (std::vector<int32_t>{3, 1}));
}

TEST_F(ImagePicker, PathsOverTheLimit) {
    // A folder of 100 characters and a name of 30: 137 with the drive and the slash.
    const fs::path base = dir_ / "pics";
    // Pads the folder to 100 characters: what base has, a slash and the rest in f. The subtraction
    // is unsigned, so base itself must stay under 100 characters.
    const fs::path folder = base / std::string(100 - base.string().size() - 1, 'f');
    ASSERT_EQ(folder.string().size(), 100u);
    fs::create_directories(folder);
    std::ofstream(folder / "ok.gif") << "x";
    const std::string longName = std::string(26, 'n') + ".png";
    std::ofstream(folder / longName) << "x";
    // ok.gif comes to 6 + 100 + 1 + 6 = 113 characters and is stored. The second name makes 137
    // and stops the pick with -1.
    Answer({(folder / "ok.gif").string(), (folder / longName).string()});
    EXPECT_EQ(Pick(0, 2), -1);
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_MEM);
    EXPECT_EQ(t_.count(), 1);  // what came before stays

    // A single path over 128 characters: -1 and no error kept.
    const fs::path deep = folder / std::string(40, 'p');
    std::ofstream(deep) << "x";
    Answer({deep.string()});
    // The path alone has 100 + 1 + 40 = 141 characters. Unlike the list above, this failure leaves
    // no error to ask for, but the callback still gets its -1.
    EXPECT_EQ(Pick(0, 1), -1);
    EXPECT_EQ(t_.error(), 0);
    EXPECT_EQ(g_delivered, (std::vector<int32_t>{-1, -1}));
}

TEST_F(ImagePicker, RefusedCancelledMissingAndUnsupported) {
    Answer({File("a.png")});
    EXPECT_EQ(Pick(7, 1), -1);
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_PARAM);
    EXPECT_EQ(Pick(0, -1), -1);
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_PARAM);
    EXPECT_TRUE(g_delivered.empty());  // refused requests post nothing
    // Format 9 fails in another way than 7: no error is kept, and the callback is called. Its -1
    // is the first number in the list at the end of the test.
    EXPECT_EQ(Pick(9, 1), -1);
    EXPECT_EQ(t_.error(), 0);

    Answer({}, 1);  // the player cancelled
    EXPECT_EQ(Pick(2, 1), 0);
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_CANCELLED);
    // PATH is cut down to the test folder, or a real zenity installed on the machine could open.
    setenv("PATH", dir_.string().c_str(), 1);
    fs::remove(dir_ / "zenity");  // no chooser at all
    EXPECT_EQ(Pick(2, 1), 0);
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_CANCELLED);

    EXPECT_EQ(Pick(0, 1, true), -1);
    EXPECT_EQ(t_.error(), K7Q_IMAGEPICKER_ERR_UNSUPPORTED);
    EXPECT_EQ(t_.saveToGallery(), 1);
    EXPECT_EQ(t_.error(), 5);
    EXPECT_EQ(t_.count(), 0);
    // In order: format 9, the cancelled pick, the pick without a chooser and pickOther. The two
    // requests refused with a parameter error and saveToGallery add nothing.
    EXPECT_EQ(g_delivered, (std::vector<int32_t>{-1, 0, 0, -1}));
}

TEST(FileChooserLayout, AnswersLaidOutOrRefused) {
    char buffer[32];
    ASSERT_TRUE(host::FileChooserLayout("/a/b.png\n", buffer, sizeof buffer));
    // The length is given because the zeros count: a single path ends with two of them. Several
    // files become the folder followed by the bare names, each ended by a zero, with one more zero
    // after the last.
    EXPECT_EQ(std::string(buffer, 10), std::string("/a/b.png\0\0", 10));
    ASSERT_TRUE(host::FileChooserLayout("/a/x\n/a/y\n/b/z\n", buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, 8), std::string("/a\0x\0y\0\0", 8));  // another folder's file is left out
    EXPECT_FALSE(host::FileChooserLayout("", buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], '\0');
    // The path and its two zeros must fit in 32 bytes. A path of 30 characters fills the buffer
    // exactly; this one has 32 and is refused.
    EXPECT_FALSE(host::FileChooserLayout("/" + std::string(31, 'a') + "\n", buffer, sizeof buffer));
    EXPECT_TRUE(host::FileChooserLayout("/" + std::string(29, 'a') + "\n", buffer, sizeof buffer));
    // A zero inside a path would look like the end of an entry, so such an answer is refused.
    EXPECT_FALSE(host::FileChooserLayout(std::string("/a\0b\n", 5), buffer, sizeof buffer));
}

}  // namespace
}  // namespace k7q::test
