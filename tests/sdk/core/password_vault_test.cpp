// The sealed account password over the real file device: the installation key in its own
// file of the player's folder (made once, readable by the player only, written through a
// temporary file), round trips, and what does not open.
#include "engine/core/crt/crt.h"
#include "sdk/socialnetwork/password_vault.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using com::brightkeel::sdk::quillcrest::PasswordVault;

class Vault : public SdkTest {
protected:
    fs::path keyFile() const { return ram() / "qcvault.key"; }
    static std::string open(const lang::DStringPtr& sealed) {
        const lang::DStringPtr plain = PasswordVault::unseal(sealed);
        return plain ? utf8(plain) : "<none>";
    }
};

TEST_F(Vault, TheKeyIsMadeOnceInAPrivateFileAndSealsRoundTrip) {
    EXPECT_EQ(open(str("qcv1:00")), "<none>");
    const lang::DStringPtr sealed = PasswordVault::seal(str("p\xe4ss w0rd"));
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(PasswordVault::isSealed(sealed));
    EXPECT_EQ(utf8(sealed).find("w0rd"), std::string::npos);
    ASSERT_TRUE(fs::exists(keyFile()));
    EXPECT_EQ(fs::file_size(keyFile()), 36u);
    EXPECT_EQ(fs::status(keyFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(ram() / ".qcvault.key.tmp"));
    const std::string key = get(keyFile());

    // Each seal has its own nonce; the key stays.
    const lang::DStringPtr again = PasswordVault::seal(str("p\xe4ss w0rd"));
    EXPECT_NE(utf8(again), utf8(sealed));
    EXPECT_EQ(get(keyFile()), key);
    EXPECT_EQ(open(sealed), "p\xc3\xa4ss w0rd");
    EXPECT_EQ(open(again), "p\xc3\xa4ss w0rd");
    EXPECT_EQ(open(PasswordVault::seal(str(""))), "");
    EXPECT_EQ(PasswordVault::seal(nullptr), nullptr);
}

// A kill at any step of the key file's first write: the next seal has a whole key, and what
// it seals keeps opening.
TEST_F(Vault, AKillWhileTheKeyIsWrittenNeverLeavesAKeyThatIsLost) {
    for (int step = 0; step < int(zu::ReplaceStep::kNone); ++step) {
        SCOPED_TRACE(step);
        fs::remove(keyFile());
        zu::ReplaceStopBefore(zu::ReplaceStep(step));
        PasswordVault::seal(str("first"));
        const lang::DStringPtr sealed = PasswordVault::seal(str("kept"));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(fs::file_size(keyFile()), 36u);
        EXPECT_EQ(open(sealed), "kept");
        EXPECT_EQ(open(PasswordVault::seal(str("later"))), "later");
        EXPECT_EQ(open(sealed), "kept");
    }
}

TEST_F(Vault, AlteredTextsPlainPasswordsAndAnotherKeyDoNotOpen) {
    const std::string sealed = utf8(PasswordVault::seal(str("secret")));
    std::string flipped = sealed;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    for (const std::string& text : {flipped, sealed.substr(0, sealed.size() - 2), sealed + "0", std::string("secret"),
                                    "qcv1:" + std::string(56, 'g')})
        EXPECT_EQ(open(str(text.c_str())), "<none>") << text;
    // Another installation's key, and a damaged key file, open nothing; the next seal
    // makes a key that works.
    put(keyFile(), std::string("QCK1") + std::string(32, '\x11'));
    EXPECT_EQ(open(str(sealed.c_str())), "<none>");
    put(keyFile(), "short");
    EXPECT_EQ(open(str(sealed.c_str())), "<none>");
    const lang::DStringPtr fresh = PasswordVault::seal(str("next"));
    EXPECT_EQ(open(fresh), "next");
    EXPECT_EQ(fs::file_size(keyFile()), 36u);
}

}  // namespace
}  // namespace qmt::test
