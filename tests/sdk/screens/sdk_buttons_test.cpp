// Button records against golden bytes, commands, and the touch speedometer's averaging and
// decay.
#include <string>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/screens/sdk_buttons.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;
using sg::Button;
using sg::ButtonPtr;

// The fixture sets up the statics that button streams lean on, then turns buttons into byte
// strings and back. A test compares Written() with golden bytes and feeds the same golden bytes
// through Reader(), so writing and reading are checked apart from each other.
class ButtonRecordTest : public testing::Test {
protected:
    // initConstants() comes before the set() at the end, because that line dereferences a static
    // of BKLib. Fixing the masking integer makes the written bytes repeatable, which the golden
    // strings depend on.
    void SetUp() override {
        bk::BKLib::initConstants();
        bk::DataOutputStreamEx::initNullMarker();
        bk::Utils::init();
        bk::BKLib::maskingInteger->set(0);
    }
    // Releases in the reverse order of SetUp, so the next test starts from fresh statics.
    void TearDown() override {
        bk::Utils::releaseStatics();
        bk::DataOutputStreamEx::releaseNullMarker();
        bk::BKLib::releaseStatics();
    }
    // Writes the button into a memory buffer and copies it out by length. Building the string from
    // a pointer alone would stop at the first zero byte, and a record begins with one: the high
    // byte of a text length.
    static std::string Written(const ButtonPtr& b) {
        io::DByteArrayOutputStreamPtr buffer(new io::DByteArrayOutputStream);
        b->write(bk::DataOutputStreamExPtr(new bk::DataOutputStreamEx(io::DOutputStreamPtr(buffer))));
        const lang::DbyteArrayPtr bytes = buffer->toByteArray();
        return std::string(reinterpret_cast<const char*>(bytes->data()), static_cast<size_t>(bytes->length()));
    }
    // The size goes along with the pointer here too, so zero bytes inside the record reach the
    // stream.
    static bk::DataInputStreamExPtr Reader(const std::string& bytes) {
        const lang::DbyteArrayPtr data(
            new lang::DbyteArray(static_cast<int>(bytes.size()), reinterpret_cast<const signed char*>(bytes.data())));
        return bk::DataInputStreamExPtr(new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(data))));
    }
};

// With key 0 a masked string is the hex of its bytes in one UTF record.
std::string Masked(const std::string& hex) { return std::string{'\0', static_cast<char>(hex.size())} + hex; }

// Three records cover a null caption without picture, a full button with picture, and a null id
// with an empty caption. A null text is written as a marker text and an empty one as length 0, so
// the two stay distinct.
TEST_F(ButtonRecordTest, GoldenBytesAndRoundTrips) {
    const std::string nullCaption = Masked("5F316452653373655476335F");
    // Url "u", width 2 and height 3 as big-endian 32-bit integers, then "k". The explicit 8 is
    // needed because the literal starts with a zero byte and would otherwise give an empty string.
    const std::string picture = Masked("75") + std::string("\0\0\0\x02\0\0\0\x03", 8) + Masked("6B");
    struct Case {
        const char* id;
        const char* caption;
        bool withImage;
        std::string golden;
    };
    // Field order is id, caption, then one byte that says whether a picture follows. For "ok" that
    // is 2 + 4 bytes of id, 2 + 24 bytes of null marker and a final 0, 33 bytes together.
    const Case cases[] = {
        {"ok", nullptr, false, Masked("6F6B") + nullCaption + std::string(1, '\0')},
        {"dl", "Get", true, Masked("646C") + Masked("476574") + std::string(1, '\1') + picture},
        {nullptr, "", false, nullCaption + Masked("") + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        const ButtonPtr b(new Button(c.id ? Str(c.id) : nullptr, c.caption ? Str(c.caption) : nullptr,
                                     c.withImage ? bk::AsyncImage::create(Str("u"), 2, 3, Str("k")) : nullptr));
        EXPECT_FALSE(b->getFlag());
        EXPECT_EQ(Written(b), c.golden) << (c.id ? c.id : "null");
        const bk::AsyncImagePtr kept = bk::AsyncImage::create(Str("kept"), 1, 1, nullptr);
        // The target starts with values that differ from a fresh button, flag true and a picture
        // of its own, so a field the read leaves alone can be told from one it overwrites.
        const ButtonPtr back(new Button(true));
        back->image = kept;
        // read() fills the button in place and returns that same object, hence the comparison of
        // raw pointers.
        EXPECT_EQ(back->read(Reader(c.golden)), back.raw());
        EXPECT_EQ(c.id ? utf8(back->id) : "<null>", c.id ? c.id : "<null>");
        EXPECT_EQ(back->caption ? utf8(back->caption) : "<null>", c.caption ? c.caption : "<null>");
        EXPECT_TRUE(back->getFlag()) << "the flag is not in the record";
        if (c.withImage) {
            ASSERT_TRUE(back->image);
            // The picture in the record becomes a new image object; the earlier one is replaced,
            // not altered.
            EXPECT_NE(back->image.raw(), kept.raw());
            EXPECT_EQ(utf8(back->image->getUrl()), "u");
            EXPECT_EQ(back->image->getWidth(), 2);
            EXPECT_EQ(back->image->getHeight(), 3);
        } else {
            EXPECT_EQ(back->image.raw(), kept.raw()) << "no picture in the stream leaves the field as it was";
        }
    }
    // The record ends after the id, so reading the caption runs out of bytes and has to raise. The
    // exact code is left open.
    EXPECT_NE(raisedCode([&] { ButtonPtr(new Button)->read(Reader(Masked("6F6B"))); }), 0u) << "short record";
}

class Target final : public lang::DObject {
public:
    // Records the call and its argument before answering, so a test can check both that the
    // command arrived and what it carried.
    bool run(const lang::DObjectPtr& argument) {
        ++calls;
        seen = argument;
        return answer;
    }
    int calls = 0;
    bool answer = true;
    lang::DObjectPtr seen;
};

// Covers a command with no action, one whose target lives, and one whose target is gone. The two
// failures raise different codes.
TEST(CommandTest, EmptyLiveAndDeadTargets) {
    EXPECT_EQ(raisedCode([] { sg::CommandPtr(new sg::Command({}))->execute(nullptr); }), lang::DIllegalStateException);
    lang::DPtr<Target> target(new Target);
    // The command gets a raw pointer and does not keep the target alive, which the last step of
    // this test relies on.
    const sg::CommandPtr command(new sg::Command(sg::CommandAction::bind<&Target::run>(target.raw())));
    const lang::DObjectPtr argument(new lang::DObject);
    EXPECT_TRUE(command->execute(argument));
    target->answer = false;
    EXPECT_FALSE(command->execute(nullptr));
    EXPECT_EQ(target->calls, 2);
    // The second call passed null, so it replaced the argument remembered from the first.
    EXPECT_FALSE(target->seen);
    // Drops the last strong reference and destroys the target. The command notices this and raises
    // instead of calling into freed memory.
    target = nullptr;
    EXPECT_EQ(raisedCode([&] { command->execute(nullptr); }), lang::DNullWeakPointerException);
}

TEST(TouchSpeedometrTest, AveragesDecaysAndResets) {
    // For p, d, r and x the numbers a and b are the pointer position; for u, a is the elapsed
    // milliseconds and b is unused. speedX and speedY are the speeds expected after the step.
    struct Step {
        char op;  // p press, d drag, r release, x other type, u update
        int32_t a, b;
        int32_t speedX, speedY;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // An update averages the old speed with the newly measured one, in pixels per second. 10
    // pixels in 10 ms are 1000, so the speed goes from 0 to 500 and then to (500 + 1000) / 2 =
    // 750. The time is kept within 1 to 100 ms: 5 pixels in 0 ms give 5000 / 2 = 2500, and 100
    // pixels in 250 ms give 1000 / 2 = 500. After the release, 1000 ms and 100 ms both decay 750
    // to 684 in size.
    const Case cases[] = {
        {"average then decay",
         {{'p', 0, 0, 0, 0},
          {'d', 10, 0, 0, 0},
          {'u', 10, 0, 500, 0},
          {'d', 20, 0, 500, 0},
          {'u', 10, 0, 750, 0},
          {'r', 20, 0, 750, 0},
          {'u', 1000, 0, 684, 0}}},
        {"negative axis truncates towards zero",
         {{'p', 0, 20, 0, 0}, {'d', 0, 10, 0, 0}, {'u', 10, 0, 0, -500}, {'d', 0, 0, 0, -500},
          {'u', 10, 0, 0, -750}, {'r', 0, 0, 0, -750}, {'u', 100, 0, 0, -684}}},
        {"0 ms counts as 1", {{'p', 0, 0, 0, 0}, {'d', 5, 0, 0, 0}, {'u', 0, 0, 2500, 0}}},
        {"250 ms counts as 100", {{'p', 0, 0, 0, 0}, {'d', 100, 0, 0, 0}, {'u', 250, 0, 500, 0}}},
        {"a release without a press resets",
         {{'p', 0, 0, 0, 0}, {'d', 10, 0, 0, 0}, {'u', 10, 0, 500, 0}, {'r', 10, 0, 500, 0},
          {'r', 30, 30, 0, 0}, {'u', 10, 0, 0, 0}}},
        {"another type resets", {{'p', 0, 0, 0, 0}, {'d', 10, 0, 0, 0}, {'u', 10, 0, 500, 0}, {'x', 1, 1, 0, 0}}},
        {"a drag without a press does nothing", {{'d', 10, 10, 0, 0}, {'u', 10, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const sg::TouchSpeedometrPtr meter(new sg::TouchSpeedometr);
        int n = 0;
        // The speed is checked after each step, which also shows that a drag alone leaves it
        // unchanged until the next update.
        for (const Step& s : c.steps) {
            switch (s.op) {
                case 'p': meter->onPointer(0, s.a, s.b); break;
                case 'r': meter->onPointer(1, s.a, s.b); break;
                case 'd': meter->onPointer(2, s.a, s.b); break;
                case 'x': meter->onPointer(7, s.a, s.b); break;
                default: meter->update(s.a); break;
            }
            EXPECT_EQ(meter->getSpeed().x, s.speedX) << c.name << " step " << n;
            EXPECT_EQ(meter->getSpeed().y, s.speedY) << c.name << " step " << n;
            ++n;
        }
        // Cases are picked by the word "resets" in their name, so renaming one switches this check
        // on or off. A reset has to clear the tracking and the stored positions as well as the
        // speed.
        if (std::string(c.name).find("resets") != std::string::npos) {
            EXPECT_FALSE(meter->tracking) << c.name;
            EXPECT_EQ(meter->currentX + meter->currentY + meter->previousX + meter->previousY, 0) << c.name;
        }
    }
}

}  // namespace
}  // namespace qmt::test
