// The sealed account password over the real file device: the installation key in its own
// file of the player's folder (made once, readable by the player only, written through a
// temporary file), round trips, and what does not open.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// A private session bus with a GNOME keyring on it, its login keyring unlocked, in a folder of
// the suite's own, shared by the suite's cases (the connection a process keeps to its session
// bus outlives a bus that ends); the vault's key goes there instead of into a file. Each case's
// player folder is its own, and so is its entry in the keyring.
class VaultInSecretService : public Vault {
protected:
    static void SetUpTestSuite() {
        for (const char* program : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool", "timeout"})
            if (!Installed(program)) {
                missing_ = program;
                return;
            }
        char pattern[] = "/tmp/k7q_vault_bus_XXXXXX";
        if (!mkdtemp(pattern)) return;
        home_ = pattern;
        fs::create_directories(home_ / "run");
        fs::permissions(home_ / "run", fs::perms::owner_all);
        // The keyring's unlock prompt goes to a prompter that never answers, as a player who
        // leaves it open: each start of it leaves its process number in "prompts".
        fs::create_directories(home_ / "services");
        std::ofstream(home_ / "services" / "org.gnome.keyring.SystemPrompter.service")
            << "[D-BUS Service]\nName=org.gnome.keyring.SystemPrompter\nExec=/bin/sh -c 'echo $$ >> "
            << (home_ / "prompts").string() << "; exec sleep 600'\n";
        std::ofstream(home_ / "bus.conf")
            << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><servicedir>"
            << (home_ / "services").string()
            << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // The bus ends by itself within ten minutes should the tests die before they stop it;
        // the keyring ends with its bus.
        const fs::path printed = home_ / "bus.txt";
        if (std::system(("timeout 600 dbus-daemon --config-file='" + (home_ / "bus.conf").string() +
                         "' --nofork --nopidfile --print-address=1 --print-pid=1 </dev/null >'" + printed.string() +
                         "' 2>/dev/null &")
                            .c_str()) != 0)
            return;
        std::string started;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::count(started.begin(), started.end(), '\n') < 2 && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            started = get(printed);
        const size_t line = started.find('\n');
        if (line == std::string::npos || started.find('\n', line + 1) == std::string::npos) return;
        address_ = started.substr(0, line);
        busPid_ = std::stoi(started.substr(line + 1));
        StartKeyring();
    }
    static void TearDownTestSuite() {
        for (int pid : Prompts()) kill(pid, SIGTERM);
        if (keyringPid_ > 0) kill(keyringPid_, SIGTERM);
        if (busPid_ > 0) kill(busPid_, SIGTERM);
        keyringPid_ = busPid_ = -1;
        if (!home_.empty()) fs::remove_all(home_);
    }
    void SetUp() override {
        Vault::SetUp();
        if (missing_) GTEST_SKIP() << missing_ << " is not installed";
        ASSERT_GT(keyringPid_, 0) << "no keyring on a private bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        Vault::TearDown();
    }
    static bool StartKeyring() {
        if (std::system(("printf pw | " + env() + " gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1")
                            .c_str()) != 0)
            return false;
        // The keyring answers once it owns the service's name on the bus.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!KeyringOnBus() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!KeyringOnBus()) return false;
        keyringPid_ = std::stoi(Output(env() + " dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                                               "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "
                                               "string:org.freedesktop.secrets | sed -n 's/.*uint32 //p'"));
        return true;
    }
    static std::string env() {
        return "env HOME=" + home_.string() + " XDG_DATA_HOME=" + (home_ / "share").string() +
               " XDG_RUNTIME_DIR=" + (home_ / "run").string() + " DBUS_SESSION_BUS_ADDRESS='" + address_ + "'";
    }
    // The prompters started so far.
    static std::vector<int> Prompts() {
        std::vector<int> pids;
        std::ifstream in(home_ / "prompts");
        for (int pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    static bool KeyringOnBus() {
        return Output(env() + " dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets")
                   .find("boolean true") != std::string::npos;
    }
    // What the service keeps for the key file's place in the player's folder.
    std::string InService() const { return Output(env() + " secret-tool lookup folder '" + keyFile().string() + "'"); }
    // The login keyring locked, as after a screen lock.
    void LockKeyring() const {
        ASSERT_NE(Output(env() + " dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                                 "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                                 "array:objpath:/org/freedesktop/secrets/collection/login")
                      .find("collection/login"),
                  std::string::npos);
    }
    // The keyring started again with its password, as at the next login: unlocked.
    void RestartKeyringUnlocked() {
        kill(keyringPid_, SIGTERM);
        keyringPid_ = -1;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             KeyringOnBus() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(KeyringOnBus());
        ASSERT_TRUE(StartKeyring());
    }

    static inline const char* missing_ = nullptr;
    static inline fs::path home_;
    static inline std::string address_;
    static inline int busPid_ = -1, keyringPid_ = -1;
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

// A run without a session bus made a key file while the service held a key: at its first
// answer the file's key joins the service's, both open what they sealed, and the file goes.
TEST_F(VaultInSecretService, AKeyFileMadeWithoutTheServiceJoinsTheKeyItHolds) {
    const lang::DStringPtr inService = PasswordVault::seal(str("in the service"));
    ASSERT_TRUE(inService);
    ASSERT_FALSE(fs::exists(keyFile()));
    const std::string serviceKey = InService();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const lang::DStringPtr inFile = PasswordVault::seal(str("in the file"));
    ASSERT_TRUE(fs::exists(keyFile()));
    const std::string fileKey = get(keyFile());
    EXPECT_EQ(open(inService), "<none>") << "without the service, its key is not there";
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

    EXPECT_EQ(open(inFile), "in the file");
    EXPECT_EQ(open(inService), "in the service");
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(InService().size(), serviceKey.size() + 2 * fileKey.size());
    EXPECT_EQ(InService().substr(0, serviceKey.size()), serviceKey) << "the service's key still seals";
    const lang::DStringPtr later = PasswordVault::seal(str("later"));
    EXPECT_EQ(open(later), "later");
    EXPECT_FALSE(fs::exists(keyFile()));
}

// A locked keyring: the vault asks once to unlock it and answers at once while the prompt
// waits for the player; no second key is made and what was sealed stays sealed meanwhile.
// Once the keyring is open again, the one key it always held opens what it sealed.
TEST_F(VaultInSecretService, ALockedServiceGetsNoSecondKeyAndNeverHoldsTheCallerUp) {
    const lang::DStringPtr sealed = PasswordVault::seal(str("w0rd"));
    ASSERT_TRUE(sealed);
    const std::string serviceKey = InService();
    ASSERT_FALSE(serviceKey.empty());
    LockKeyring();
    const size_t promptsBefore = Prompts().size();
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(open(sealed), "<none>");
        EXPECT_EQ(PasswordVault::seal(str("another")), nullptr) << "nothing is sealed under a key of its own";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_FALSE(fs::exists(keyFile()));
        if (i == 0) {
            // The prompt is up, and stays up.
            for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                 Prompts().size() == promptsBefore && std::chrono::steady_clock::now() < deadline;)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(Prompts().size(), promptsBefore + 1) << "asked to unlock";
        }
    }
    EXPECT_EQ(Prompts().size(), promptsBefore + 1) << "asked once";
    RestartKeyringUnlocked();
    EXPECT_EQ(InService(), serviceKey);
    EXPECT_EQ(open(sealed), "w0rd");
    EXPECT_FALSE(fs::exists(keyFile()));
}

}  // namespace
}  // namespace qmt::test
