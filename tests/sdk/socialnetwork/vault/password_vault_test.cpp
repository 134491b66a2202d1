// The sealed account password over the real file device: the installation key in its own
// file of the player's folder (made once, readable by the player only, written through a
// temporary file), round trips, and what does not open.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/crt/crt.h"
#include "sdk/socialnetwork/password_vault.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using com::brightkeel::sdk::quillcrest::PasswordVault;

// A desktop's session bus, named by the environment or at its usual place, would bring the
// user's own Secret Service: the file's cases run without one.
class WithoutSessionBus {
public:
    WithoutSessionBus() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~WithoutSessionBus() {
        for (size_t i = 0; i < saved_.size(); ++i)
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<std::string>> saved_;
};

class Vault : public SdkTest {
protected:
    fs::path keyFile() const { return ram() / "qcvault.key"; }
    WithoutSessionBus noBus_;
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

// The output of a command, its trailing line end cut.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char chunk[256];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool Installed(const char* program) { return Output(std::string("command -v ") + program).size() > 0; }

// A private session bus with a GNOME keyring on it, its login keyring unlocked, in folders of
// the test's own; the vault's key goes there instead of into a file.
class VaultInSecretService : public Vault {
protected:
    void SetUp() override {
        Vault::SetUp();
        for (const char* program : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool", "timeout"})
            if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
        home_ = base_ / "home";
        fs::create_directories(home_ / "run");
        fs::permissions(home_ / "run", fs::perms::owner_all);
        // The bus ends by itself within ten minutes should the test die before it stops it;
        // the keyring ends with its bus.
        const fs::path printed = home_ / "bus.txt";
        ASSERT_EQ(std::system(("timeout 600 dbus-daemon --session --nofork --nopidfile --print-address=1 "
                               "--print-pid=1 </dev/null >'" + printed.string() + "' 2>/dev/null &")
                                  .c_str()),
                  0);
        std::string started;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::count(started.begin(), started.end(), '\n') < 2 && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            started = get(printed);
        const size_t line = started.find('\n');
        ASSERT_TRUE(line != std::string::npos && started.find('\n', line + 1) != std::string::npos) << started;
        address_ = started.substr(0, line);
        busPid_ = std::stoi(started.substr(line + 1));
        ASSERT_EQ(std::system(("printf pw | " + env() + " gnome-keyring-daemon --unlock --components=secrets "
                               ">/dev/null 2>&1")
                                  .c_str()),
                  0);
        // The keyring answers once it owns the service's name on the bus.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!KeyringOnBus() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(KeyringOnBus());
        keyringPid_ = std::stoi(Output(env() + " dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                                               "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "
                                               "string:org.freedesktop.secrets | sed -n 's/.*uint32 //p'"));
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (keyringPid_ > 0) kill(keyringPid_, SIGTERM);
        if (busPid_ > 0) kill(busPid_, SIGTERM);
        Vault::TearDown();
    }
    std::string env() const {
        return "env HOME=" + home_.string() + " XDG_DATA_HOME=" + (home_ / "share").string() +
               " XDG_RUNTIME_DIR=" + (home_ / "run").string() + " DBUS_SESSION_BUS_ADDRESS='" + address_ + "'";
    }
    bool KeyringOnBus() const {
        return Output(env() + " dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets")
                   .find("boolean true") != std::string::npos;
    }
    // What the service keeps for the key file's place in the player's folder.
    std::string InService() const { return Output(env() + " secret-tool lookup folder '" + keyFile().string() + "'"); }

    fs::path home_;
    std::string address_;
    int busPid_ = -1, keyringPid_ = -1;
};

TEST_F(VaultInSecretService, TheKeyLivesInTheServiceAndAKeyFileMovesThere) {
    // A key file from before the service ran, and what was sealed under it.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const lang::DStringPtr before = PasswordVault::seal(str("from the file"));
    ASSERT_TRUE(fs::exists(keyFile()));
    const std::string fileKey = get(keyFile());
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

    // With the service, the key moves into it: the file goes, and what it sealed still opens.
    EXPECT_EQ(open(before), "from the file");
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(InService().size(), 2 * fileKey.size());
    const lang::DStringPtr sealed = PasswordVault::seal(str("w0rd"));
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(open(sealed), "w0rd");

    // A copy of the player's folder, read where the service is not, opens nothing.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(open(sealed), "<none>");
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    EXPECT_EQ(open(sealed), "w0rd");

    // A first key, where neither the service nor the folder holds one, goes straight into
    // the service.
    Output(env() + " secret-tool clear folder '" + keyFile().string() + "'");
    ASSERT_EQ(InService(), "");
    const lang::DStringPtr first = PasswordVault::seal(str("first"));
    EXPECT_EQ(open(first), "first");
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(InService().size(), 2 * fileKey.size());
    EXPECT_EQ(open(sealed), "<none>");
}

}  // namespace
}  // namespace qmt::test
