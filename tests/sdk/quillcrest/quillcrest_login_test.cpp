// The player service's account network over the fake player service: which accounts count as
// valid, the legacy account's migration, the forms through a GUI double that records every
// box and answers as the test says, the login routes, refusals, the automatic login (also as
// the profile starts it, over a fake shared store) and the sealed password across restarts.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/text_input.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "sdk/quillcrest/authorization_sequence.h"
#include "sdk/quillcrest/login_action.h"
#include "sdk/quillcrest/login_forms.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/screens/text_validator.h"
#include "sdk/socialnetwork/password_vault.h"
#include "tests/sdk/socialnetwork/memory_keeper.h"
#include "tests/sdk/quillcrest/player_service_fixture.h"

namespace sntest {
namespace account_login {

namespace qc = bk::quillcrest;
namespace sg = bk::gui;
using qmt::test::ReplyBuilder;

// Every box as one line; each kind keeps its delegate until the test answers it.
class FormsGui final : public qmt::test::FakeGui {
public:
    // A box with two buttons is recorded as "question", one with a single button as "box", so a
    // test can tell an offer from a notice by the line alone, as in "question Account: Intro".
    sg::WindowControllerPtr showMessage(const DStringPtr& title, const DStringPtr& text, bool twoButtons,
                                        sg::MessageBoxDelegate listener, int32_t) override {
        shown.push_back(std::string(twoButtons ? "question " : "box ") + utf8(title) + ": " + utf8(text));
        message = listener;
        return window();
    }
    // The captions are joined by spaces with the cancel text after a slash: "choice Account: Sign
    // in Register /Cancel" is two buttons, "Sign in" and "Register". Tests compare the whole line,
    // so a change of format breaks them.
    sg::WindowControllerPtr showSelectBox(const DStringPtr& title, const DStringPtr&, const lang::DObjectPtr& items,
                                          bool, const DStringPtr&, const DStringPtr& cancelText,
                                          sg::SelectBoxDelegate listener, int32_t) override {
        std::string line = "choice " + utf8(title) + ":";
        const lang::DObjectArrayPtr buttons = sg::recordArray(items);
        for (int i = 0; i < buttons->length(); ++i) line += " " + utf8(sg::recordAt<sg::Button>(buttons, i)->caption);
        shown.push_back(line + " /" + utf8(cancelText));
        select = listener;
        return window();
    }
    // One line holds the title, both button texts and the fields in order. A field reads
    // label="text", then " masked" for a password, the validator's kind with "!" if it is
    // required, and the length limit: Password*="" masked k4! 50.
    sg::WindowControllerPtr showInputBox(const DStringPtr& title, const DStringPtr&, const lang::DObjectPtr& fields,
                                         const DStringPtr& okText, const DStringPtr& cancelText,
                                         sg::InputBoxDelegate listener, int32_t) override {
        std::string line = "form " + utf8(title) + " [" + utf8(okText) + "/" + utf8(cancelText) + "]";
        const lang::DObjectArrayPtr array = sg::recordArray(fields);
        for (int i = 0; i < array->length(); ++i) {
            const lang::DPtr<sg::TextInput> f = sg::recordAt<sg::TextInput>(array, i);
            // The cast gives null for a field without a validator as well as for one of another
            // type, so both are written as " -".
            auto* v = dynamic_cast<sg::CommonTextValidator*>(f->validator.raw());
            line += " " + utf8(f->label) + "=\"" + utf8(f->text) + "\"" + (f->password ? " masked" : "") +
                    (v ? " k" + std::to_string(v->kind) + (v->required ? "!" : "") : std::string(" -")) + " " +
                    std::to_string(f->maxLength);
        }
        shown.push_back(line);
        input = listener;
        return window();
    }
    // True from the moment a box opens until the test answers it, because take() empties the
    // delegate. settled() relies on this to stop at a box.
    bool waiting() const { return message.isSet() || select.isSet() || input.isSet(); }
    // In these tests 1 goes on from the intro to the choice, and 0 backs out and ends the action
    // with 1001.
    void answer(int32_t code) { take(message).invoke(code, 0); }
    // -1: cancelled.
    void choose(int32_t index) { take(select).invoke(index < 0 ? 0 : 1, index, nullptr, 0); }
    // The texts go in the order of the form's fields, the first being the name or e-mail. The
    // leading 1 marks the form as confirmed, where cancelForm() passes 0 and no array.
    void submit(const std::vector<const char*>& texts) {
        lang::DStringArrayPtr array(new lang::DStringArray(int(texts.size())));
        for (size_t i = 0; i < texts.size(); ++i) array->setElementAt(int(i), str(texts[i]).raw());
        take(input).invoke(1, array, 0);
    }
    void cancelForm() { take(input).invoke(0, nullptr, 0); }

    std::vector<std::string> shown;
    sg::MessageBoxDelegate message;
    sg::SelectBoxDelegate select;
    sg::InputBoxDelegate input;

private:
    static sg::WindowControllerPtr window() { return sg::WindowControllerPtr(new IconDouble("window")); }
    template <class D>
    static D take(D& d) {
        // Answering a box that is not open fails the test here, which catches a flow that skipped
        // a step.
        EXPECT_TRUE(d.isSet()) << "no such box open";
        // The delegate is copied and the member emptied before the call, since the answer may open
        // the next box before it returns. Emptying it afterwards would drop a new box of the same
        // kind.
        const D kept = d;
        d = D{};
        return kept;
    }
};

// The shared-properties extension over one blob of the test's.
std::string g_sharedBlob;
// Writes are collected here and leave g_sharedBlob as it was, so the code under test reads only
// what the test put there, whatever it has written itself.
std::vector<std::string> g_sharedWrites;
// Copies the smaller of the blob and the caller's length and adds no terminator; bytes of the
// buffer past the blob keep what they held.
int32_t SharedRead(char* buffer, int32_t length) {
    std::copy_n(g_sharedBlob.data(), std::min<size_t>(g_sharedBlob.size(), size_t(length)), buffer);
    return 0;
}
// The text ends at the first zero byte or at `length`, whichever comes first, so a padded buffer
// is recorded without its padding and an unterminated one is not read past its end.
void SharedWrite(const char* buffer, int32_t length) {
    g_sharedWrites.emplace_back(buffer, strnlen(buffer, size_t(length)));
}
// An empty blob reports -1, which stands for no record; the automatic login then ends with code 1.
int32_t SharedSize() { return g_sharedBlob.empty() ? -1 : int32_t(g_sharedBlob.size()); }
// Answers the engine's lookup by hash: 0 with the function table filled in for the shared
// properties, 1 for another extension, which then counts as absent.
int SharedExt(uint32_t hash, void* target, uint32_t size) {
    if (hash != k7q::Djb2Folded("k8qSharedProperties")) return 1;
    // The order read, write, size is the contract with the caller, who receives bare pointers and
    // cannot notice a swap.
    void* const table[] = {reinterpret_cast<void*>(&SharedRead), reinterpret_cast<void*>(&SharedWrite),
                           reinterpret_cast<void*>(&SharedSize)};
    // The caller's struct must be exactly three pointers, because the copy below writes three.
    EXPECT_EQ(size, sizeof table);
    std::copy_n(table, 3, static_cast<void**>(target));
    return 0;
}

// Fixture for one account network over the fake service. A test calls make() first, as login()
// uses `account`, then queues the service's replies, starts a login and waits with settled(). The
// store and the keeper live as long as the test, so a second make() finds what the first one left.
class AccountNetwork : public PlayerServiceTest {
protected:
    void SetUp() override {
        PlayerServiceTest::SetUp();
        bk::CRC32::initTables();
        setting("BK-url_sess", service.url("/sess").c_str());
        setting("V3_SN_SPRT_qc", "1");
        const struct {
            const char* key;
            const char* text;
        } texts[] = {{"QC-T-8", "Account"}, {"QC-T-9", "Intro"},  {"QC-T-0", "Sign in"},
                     {"QC-T-1", "Register"}, {"QC-T-4", "E-mail"}, {"QC-T-6", "Name"},
                     {"QC-T-7", "Password"}, {"QC-T-3", "Cancel"}, {"QC-E-3", "Refused"}};
        // These captions and titles reappear in the lines FormsGui records, so changing one here
        // changes the expected texts in the tests below.
        for (const auto& t : texts) setting(t.key, t.text);
        bk::BKLib::wapEnabled = true;
        qmt::util::DVectorPtr kinds(new qmt::util::DVector());
        // Only this one kind is registered, so the profile test, which builds its own set of
        // networks, finds the account network there.
        kinds->addElement(lang::DObjectPtr(qc::Quillcrest::TYPE()));
        bk::BKLib::registeredTypes = kinds;
        gui = new FormsGui;
        bk::BKLib::gui = gui;
        // The vault is given the address of a fixture member, so TearDown must take it back before
        // the fixture is destroyed.
        qc::PasswordVault::setKeeper(&keeper);
        g_sharedBlob.clear();
        g_sharedWrites.clear();
        // The entry has to be saved before it is replaced, or TearDown would put the double back
        // into the table and later tests would run with it.
        savedExt = zu::g_api[zu::kApi_k7qExtGetHash].function;
        zu::g_api[zu::kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&SharedExt);
        // The reset comes after the swap, here and in TearDown, so that the stubs are resolved
        // anew through the entry just set.
        zu::ExtStubsReset();
        recordAnalytics();
    }
    void TearDown() override {
        stopAnalytics();
        zu::g_api[zu::kApi_k7qExtGetHash].function = savedExt;
        zu::ExtStubsReset();
        qc::PasswordVault::setKeeper(nullptr);
        // The network goes before its platform, as it was given only a weak pointer to it.
        account = nullptr;
        accountPlatform = nullptr;
        gui = nullptr;
        bk::BKLib::registeredTypes = nullptr;
        bk::BKLib::wapEnabled = false;
        bk::CRC32::releaseTables();
        PlayerServiceTest::TearDown();
    }
    // A new network and platform over the store that outlives them: a restart.
    qc::Quillcrest& make() {
        // The old network is dropped before the platform it points to is replaced below.
        // References returned by an earlier make() are no longer valid after this.
        account = nullptr;
        accountPlatform =
            new qc::QuillcrestPlatform(sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(store)));
        account = new qc::Quillcrest;
        // The network gets a weak pointer, so `accountPlatform` in the fixture is what keeps the
        // platform alive.
        account->attachPlatform(accountPlatform->weakPointer());
        return *account;
    }
    // The id is set twice, as text and as number: 5 gives "5" and 5. A null login, e-mail or
    // password is distinct from an empty one, and the validity test uses both. No name is given.
    sn::IUserPtr user(const char* login, const char* email, const char* password, int32_t qcId) {
        sn::IUserPtr u(new sn::User(qc::Quillcrest::TYPE(), str(std::to_string(qcId).c_str()), nullptr, str(email),
                                    str(login), str(password), nullptr, nullptr));
        u->setQcUserId(qcId);
        return u;
    }
    // Returns at once; the result may come during the call or only after the service has replied,
    // so most callers wait with settled() before reading `codes`.
    lang::DPtr<Heard<sn::IUserPtr>> login() {
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        account->login(heard->observer(), quiet, nullptr);
        return heard;
    }
    // Stops at a result or at an open box, whichever comes first, and does not say which. The
    // caller checks `codes` or `shown` to find out.
    bool settled(const lang::DPtr<Heard<sn::IUserPtr>>& heard) {
        return until([&] { return !heard->codes.empty() || gui->waiting(); });
    }
    // Lists the requests since the start of the test, not just those of the last login, so the
    // expected lists grow from one login to the next.
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const auto& r : service.requests()) out.push_back(r.field("action"));
        return out;
    }
    // Every key and value the store holds, as one text.
    std::string storeText() {
        // Searching the whole text finds a secret under any key, whatever prefixes the property
        // managers put in front.
        std::string out;
        for (int i = 0; i < store->size(); ++i)
            out += utf8(store->keyAt(i)->toString()) + "=" + utf8(store->valueAt(i)->toString()) + "\n";
        return out;
    }
    // Queues the two replies of a successful login in the order they are used up: first the
    // session and id, for 42 "sess:S42;user_id:42", then the profile with a count of 1 and one
    // pair. If a get_session request comes first, its reply must be queued before this call.
    void replyLogin(int32_t id) {
        service.then(ReplyBuilder().int32(0).tail("sess:S" + std::to_string(id) + ";user_id:" + std::to_string(id)));
        service.then(ReplyBuilder().int32(0).int32(1).utf("name=Ann"));
    }

    qmt::util::DHashtablePtr store{new qmt::util::DHashtable(11, 75)};
    qc::QuillcrestPlatformPtr accountPlatform;
    qc::QuillcrestPtr account;
    lang::DPtr<FormsGui> gui;
    MemoryKeeper keeper;
    void (*savedExt)() = nullptr;
};

TEST_F(AccountNetwork, ValidAccountsAndLegacyIds) {
    const struct {
        const char* login;
        const char* email;
        const char* password;
        int32_t id;
        bool valid;
    } rows[] = {
        {"ann", nullptr, "abcd", 5, true},     {"ann", nullptr, "abc", 5, false},  {"", "a@b.c", "abcd", 5, true},
        {"", "", "abcd", 5, false},            {nullptr, nullptr, "abcd", 5, false}, {"ann", nullptr, "abcd", 0, false},
        {"ann", nullptr, nullptr, 5, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(qc::Quillcrest::isValidUser(user(r.login, r.email, r.password, r.id)), r.valid)
            << (r.login ? r.login : "-") << " " << (r.email ? r.email : "-") << " " << r.id;
    EXPECT_FALSE(qc::Quillcrest::isValidUser(nullptr));

    const struct {
        const char* id;
        const char* password;
        bool found;
    } legacy[] = {{"12", "abcd", true}, {"12x", "abcd", false}, {"0", "abcd", false}, {"12", "abc", false},
                  {"12", nullptr, false}};
    for (const auto& l : legacy) {
        // Each row gets its own manager with no parent, so no keys carry over from the row before.
        sn::PropertiesManagerPtr parent(new sn::HashtablePropertiesManager(nullptr));
        parent->setString(str("_PP1_L"), str("ann"));
        parent->setString(str("_PP1_P"), str(l.password));
        parent->setString(str("_PP1_userid"), str(l.id));
        const sn::IUserPtr found = qc::Quillcrest::loadLegacyUser(parent);
        // The id must be a number from end to end and not 0: "12x" is refused, not read as 12. The
        // password follows the same length limit as above.
        EXPECT_EQ(static_cast<bool>(found), l.found) << l.id;
        if (found) {
            // Text id and numeric id both come from _PP1_userid, hence "12/12".
            EXPECT_EQ(utf8(found->getId()) + "/" + std::to_string(found->getQcUserId()), "12/12");
        }
    }
}

TEST_F(AccountNetwork, TheLegacyAccountMigratesOnceWithItsPasswordSealed) {
    // The keys are written through a manager over the fixture's store, which is where the next
    // make() looks for them.
    const auto legacy = [&](const char* id) {
        sn::PropertiesManagerPtr parent(new sn::HashtablePropertiesManager(store));
        parent->setString(str("_PP1_L"), str("ann"));
        parent->setString(str("_PP1_P"), str("s3cret"));
        parent->setString(str("_PP1_userid"), str(id));
    };
    // An id that is no number: nothing migrates, the keys stay.
    legacy("abc");
    EXPECT_EQ(make().getActiveUser(), nullptr);
    // The keys must survive a failed attempt, otherwise the account would be lost with nothing
    // saved in its place.
    EXPECT_NE(storeText().find("_PP1_L=ann"), std::string::npos);

    legacy("12");
    qc::Quillcrest& first = make();
    ASSERT_NE(first.getActiveUser(), nullptr);
    EXPECT_EQ(utf8(first.getActiveUser()->getLogin()), "ann");
    EXPECT_EQ(first.getActiveUser()->getQcUserId(), 12);
    const std::string saved = storeText();
    // The shared prefix covers all three keys, so one search proves that login, password and id
    // are gone.
    EXPECT_EQ(saved.find("_PP1_"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("s3cret"), std::string::npos) << saved;
    EXPECT_NE(saved.find("QCSN_ACTIVE_USER_PRESENT=1"), std::string::npos) << saved;
    // The shared record carries the login, never the password.
    ASSERT_EQ(g_sharedWrites.size(), 1u);
    EXPECT_NE(g_sharedWrites[0].find("login=ann"), std::string::npos);
    // The password key is still written, with an empty value, so the record keeps its three pairs.
    EXPECT_NE(g_sharedWrites[0].find("password="), std::string::npos) << g_sharedWrites[0];
    EXPECT_EQ(g_sharedWrites[0].find("s3cret"), std::string::npos) << g_sharedWrites[0];

    // The next start loads the record: nothing is migrated again, the password comes back.
    legacy("13");
    qc::Quillcrest& second = make();
    ASSERT_NE(second.getActiveUser(), nullptr);
    // 12 and not 13: once a record of the account is stored, it wins over legacy keys that turn up
    // later.
    EXPECT_EQ(second.getActiveUser()->getQcUserId(), 12);
    EXPECT_EQ(utf8(second.getActiveUser()->getPassword()), "s3cret");
    // Loading a stored account does not write the shared record again; the one write is from the
    // migration.
    EXPECT_EQ(g_sharedWrites.size(), 1u);
}

TEST_F(AccountNetwork, TheSharedRecordKeepsItsPairsWholeAndNoUserLeavesItAndTheLegacyKeys) {
    qc::Quillcrest& n = make();
    // The record's pairs are split at ";" and "=": a value holding either is written empty.
    n.setActiveUser(user("a;b", "x=y@z", "abcd", 5));
    ASSERT_EQ(g_sharedWrites.size(), 1u);
    const std::string blob = g_sharedWrites[0];
    for (const char* kept : {"login=", "email=", "password="}) EXPECT_NE(blob.find(kept), std::string::npos) << blob;
    // "a;b" is dropped for its semicolon and "x=y@z" for its equals sign, while "abcd" holds
    // neither and is left out because it is the password.
    for (const char* dropped : {"a;b", "x=y", "abcd"}) EXPECT_EQ(blob.find(dropped), std::string::npos) << blob;

    sn::PropertiesManagerPtr parent(new sn::HashtablePropertiesManager(store));
    parent->setString(str("_PP1_L"), str("ann"));
    // Setting no user stores the flag as 0, so the next start finds no account, but it neither
    // writes the shared record nor removes legacy keys.
    n.setActiveUser(nullptr);
    EXPECT_EQ(n.getActiveUser(), nullptr);
    EXPECT_EQ(g_sharedWrites.size(), 1u);
    const std::string saved = storeText();
    EXPECT_NE(saved.find("_PP1_L=ann"), std::string::npos) << saved;
    EXPECT_NE(saved.find("QCSN_ACTIVE_USER_PRESENT=0"), std::string::npos) << saved;
}

TEST_F(AccountNetwork, TheIntroShowsOncePerRunAndTheChoiceOpensEitherForm) {
    make();
    // Starts the form action directly, without the network's login, so no request is sent and
    // results and boxes are there as soon as the call returns. Mode 0 begins with the intro or the
    // choice, 1 opens the login form, 2 the registration.
    const auto form = [&](int32_t mode, const sn::IUserPtr& u = nullptr) {
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        qc::startUntagged(new qc::FormAction(u, mode, false, heard->observer(), quiet, sn::ISubNetworkPtr(account)));
        return heard;
    };
    auto heard = form(0);
    EXPECT_EQ(gui->shown, std::vector<std::string>{"question Account: Intro"});
    gui->answer(1);
    EXPECT_EQ(gui->shown.back(), "choice Account: Sign in Register /Cancel");
    gui->choose(0);
    EXPECT_EQ(gui->shown.back(),
              "form Account [Sign in/Cancel] Name (E-mail)*=\"\" k5! 150 Password*=\"\" masked k4! 50");
    // The first text holds an "@", so it becomes the e-mail and the login stays null.
    gui->submit({"ann@x.org", "pw12"});
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(utf8(heard->values[0]->getEmail()) + "|" + utf8(heard->values[0]->getLogin()) + "|" +
                  utf8(heard->values[0]->getPassword()),
              "ann@x.org|<null>|pw12");

    // The intro was shown this run: straight to the choice; index 1 registers.
    gui->shown.clear();
    heard = form(0, user("ann", "ann@x.org", "pw12", 4));
    gui->choose(1);
    // Both fields start with the stored e-mail, the name too, although this user's login is "ann".
    // The name has no common validator, so it is not marked as required.
    EXPECT_EQ(gui->shown, (std::vector<std::string>{"choice Account: Sign in Register /Cancel",
                                                    "form Account [Register/Cancel] E-mail*=\"ann@x.org\" k2! 150 "
                                                    "Name=\"ann@x.org\" - 24"}));
    // The registration form has no password field, so the resulting user carries none.
    gui->submit({"bo@x.org", "Bo"});
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(utf8(heard->values[0]->getEmail()) + "|" + utf8(heard->values[0]->getName()) + "|" +
                  utf8(heard->values[0]->getPassword()),
              "bo@x.org|Bo|<null>");

    // The login form starts with the stored e-mail before the login; a text without "@" is
    // the login.
    gui->shown.clear();
    heard = form(1, user("ann", "ann@x.org", "pw12", 4));
    EXPECT_EQ(gui->shown.back(),
              "form Account [Sign in/Cancel] Name (E-mail)*=\"ann@x.org\" k5! 150 Password*=\"pw12\" masked k4! 50");
    gui->submit({"ann", "pw13"});
    EXPECT_EQ(utf8(heard->values[0]->getEmail()) + "|" + utf8(heard->values[0]->getLogin()), "<null>|ann");

    // A failed authorization empties the runtime table: the intro shows again.
    account->clearSessionProperties();
    gui->shown.clear();
    form(0);
    EXPECT_EQ(gui->shown, std::vector<std::string>{"question Account: Intro"});
    gui->answer(0);
}

TEST_F(AccountNetwork, BackingOutOfAnyBoxEndsWith1001) {
    make();
    // In order: the intro shows first, so the choice that follows comes without it.
    const struct {
        const char* what;
        int32_t mode;
        std::function<void(FormsGui&)> back;
    } rows[] = {
        {"intro", 0, [](FormsGui& g) { g.answer(0); }},
        {"choice", 0, [](FormsGui& g) { g.choose(-1); }},
        {"login", 1, [](FormsGui& g) { g.cancelForm(); }},
        {"registration", 2, [](FormsGui& g) { g.cancelForm(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        qc::startUntagged(new qc::FormAction(nullptr, r.mode, false, heard->observer(), quiet,
                                             sn::ISubNetworkPtr(account)));
        // The boxes open within the start call, so the row can answer without waiting.
        r.back(*gui);
        EXPECT_EQ(heard->codes, std::vector<int32_t>{1001});
        EXPECT_EQ(heard->values[0], nullptr);
        // Backing out must end the action for good, with no further box opened behind it.
        EXPECT_FALSE(gui->waiting());
    }
}

TEST_F(AccountNetwork, AStoredAccountLogsInByEmailOrByLoginName) {
    const struct {
        const char* login;
        const char* email;
        std::vector<std::string> requests;
    } rows[] = {
        {"ann", "ann@x.org", {"auth", "profile"}},
        {"ann", nullptr, {"get_session", "auth", "profile"}},
        {"ann", "qc-4@no-mail.quillcrest.invalid", {"get_session", "auth", "profile"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.requests.size());
        // The service's log runs on across the rows, so the requests of this row start at this
        // index.
        const size_t before = service.requests().size();
        make().setActiveUser(user(r.login, r.email, "pw12", 4));
        // The get_session reply has to be queued ahead of the two from replyLogin(), since replies
        // are handed out in order. It is needed when the account has no e-mail or one in the
        // no-mail domain, which counts as none.
        if (r.requests.size() == 3) service.then(FakePlayerService::ok("V2-SESSION"));
        replyLogin(42);
        const auto heard = login();
        ASSERT_TRUE(settled(heard));
        ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
        EXPECT_TRUE(gui->shown.empty()) << gui->shown[0];
        std::vector<std::string> sent;
        const std::vector<FakePlayerService::Request> all = service.requests();
        for (size_t i = before; i < all.size(); ++i) sent.push_back(all[i].field("action"));
        EXPECT_EQ(sent, r.requests);
        if (r.requests.size() == 3) {
            // Request `before` is get_session, so the one after it is auth, which carries the
            // login name in place of an e-mail.
            EXPECT_EQ(service.requests()[before + 1].field("login"), "ann");
        }
        // The profile keeps the typed login, e-mail and password; the service's id and name.
        const sn::IUserPtr active = account->getActiveUser();
        ASSERT_NE(active, nullptr);
        // The id changes from the stored 4 to the service's 42 and the name is filled in, while
        // login and password stay as they were.
        EXPECT_EQ(utf8(active->getName()) + "|" + utf8(active->getLogin()) + "|" + utf8(active->getPassword()) + "|" +
                      std::to_string(active->getQcUserId()),
                  "Ann|ann|pw12|42");
        EXPECT_EQ(utf8(accountPlatform->getSession()), "S42");
        EXPECT_TRUE(account->getProperties()->getBool(str("QCSN_was_logged_in"), false));
        // Logged in with a session: a login answers at once.
        const size_t after = service.requests().size();
        // Only the user is dropped; the session stays. The result is read without waiting, which
        // shows that it came within the call, and the request count shows that nothing was sent.
        account->setUser(nullptr);
        const auto again = login();
        EXPECT_EQ(again->codes, std::vector<int32_t>{0});
        EXPECT_EQ(service.requests().size(), after);
    }
    EXPECT_EQ(g_analyticsEvents.back(), "login:42,manual,qc");
}

TEST_F(AccountNetwork, ARejectedSessionOrNoneEndsTheLoginInsteadOfWaitingForItself) {
    // The profile's request would log in again, behind the login that waits for it.
    make().setActiveUser(user("ann", "ann@x.org", "pw12", 4));
    // The login itself succeeds and brings session S1; the profile request that uses it is then
    // refused with 12.
    service.then(ReplyBuilder().int32(0).tail("sess:S1;user_id:42"));
    service.then(ReplyBuilder().int32(12));
    auto heard = login();
    ASSERT_TRUE(settled(heard));
    // The profile's own code is passed on to the login's observer, and the two actions below show
    // that no second auth was tried.
    EXPECT_EQ(heard->codes, std::vector<int32_t>{12});
    EXPECT_EQ(actions(), (std::vector<std::string>{"auth", "profile"}));
    EXPECT_EQ(account->getSessionProperties()->getString(str("sess")), nullptr) << "the rejected session is gone";
    // A login reply without a session: 9, and no account stored from it.
    service.then(ReplyBuilder().int32(0).tail("user_id:42"));
    heard = login();
    ASSERT_TRUE(settled(heard));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{9});
    // The account set at the start has no name; it would have one had a profile been fetched and
    // stored.
    EXPECT_EQ(account->getActiveUser()->getName(), nullptr);
    EXPECT_EQ(actions(), (std::vector<std::string>{"auth", "profile", "auth"}));
}

TEST_F(AccountNetwork, ARegistrationStoresTheAccountWithoutAPassword) {
    make();
    const auto heard = login();
    gui->answer(1);
    gui->choose(1);
    // Both replies are queued before the form is submitted, as submitting it sends the request.
    // The second one has a count of 0 and no pairs.
    service.then(ReplyBuilder().int32(0).tail("sess:S7;user_id:7"));
    service.then(ReplyBuilder().int32(0).int32(0));
    gui->submit({"bo@x.org", "Bo"});
    ASSERT_TRUE(settled(heard));
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(actions(), (std::vector<std::string>{"register", "profile"}));
    EXPECT_EQ(service.requests()[0].field("name"), "Bo");
    const sn::IUserPtr active = account->getActiveUser();
    EXPECT_EQ(utf8(active->getEmail()) + "|" + utf8(active->getPassword()) + "|" +
                  std::to_string(active->getQcUserId()),
              "bo@x.org|<null>|7");
    // Without a password there is nothing to seal, so the store must not hold an entry for it.
    EXPECT_EQ(storeText().find("QCSN_ACTIVE_USER_SEALED"), std::string::npos);
}

TEST_F(AccountNetwork, FiveRefusalsShowFiveBoxesAndTheSixthIsReported) {
    make().setActiveUser(user("ann", "ann@x.org", "pw12", 4));
    for (int i = 0; i < 6; ++i) service.then(ReplyBuilder().int32(3));
    const auto heard = login();
    for (int shown = 1; shown <= 5; ++shown) {
        ASSERT_TRUE(settled(heard));
        // No refusal up to the fifth may reach the observer; the player is asked again instead.
        ASSERT_TRUE(heard->codes.empty());
        // "Refused" is the text set under QC-E-3, and 3 is the code the service answers with.
        EXPECT_EQ(gui->shown.back(), "box Account: Refused");
        gui->answer(1);
        // The form again, in the mode that failed, without the password that was refused.
        EXPECT_EQ(gui->shown.back(),
                  "form Account [Sign in/Cancel] Name (E-mail)*=\"ann@x.org\" k5! 150 Password*=\"\" masked k4! 50");
        gui->submit({"ann@x.org", "again"});
    }
    ASSERT_TRUE(settled(heard));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{3});
    // Five refusal boxes and five forms make ten. The first of the six auth requests uses the
    // stored account, the other five the submitted forms.
    EXPECT_EQ(gui->shown.size(), 10u);
    EXPECT_EQ(actions(), std::vector<std::string>(6, "auth"));
    // Only a later success rewrites the stored account.
    EXPECT_EQ(utf8(account->getActiveUser()->getPassword()), "pw12");
    EXPECT_EQ(accountPlatform->getSession(), nullptr);
}

TEST_F(AccountNetwork, TheAutomaticLoginShowsNothingAndItsFlagIsTakenOnce) {
    make();
    // No shared record: code 1, with no box and no request.
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    account->autoLogin(heard->observer(), quiet, nullptr);
    EXPECT_EQ(heard->codes, std::vector<int32_t>{1});
    EXPECT_TRUE(gui->shown.empty());
    EXPECT_TRUE(service.requests().empty());
    // The next login is the player's own: the forms open.
    const auto next = login();
    // This shows that the silent mode of the automatic login ended with it; if it lasted, this
    // login would end with code 1 and no box.
    EXPECT_EQ(gui->shown, std::vector<std::string>{"question Account: Intro"});
    gui->answer(0);
    EXPECT_EQ(next->codes, std::vector<int32_t>{1001});

    // A refused shared record is reported, not asked again.
    g_sharedBlob = "login=ann;email=;password=pw12";
    // The record has a login and no e-mail, so a get_session request precedes the auth that is
    // refused with 2.
    service.then(FakePlayerService::ok("V2-SESSION"));
    service.then(ReplyBuilder().int32(2));
    account->autoLogin(heard->observer(), quiet, nullptr);
    // The same listener heard the first automatic login, so this result is its second.
    ASSERT_TRUE(until([&] { return heard->codes.size() == 2; }));
    EXPECT_EQ(heard->codes[1], 2);
    // The one box is the intro from the login in between; the refusal added none.
    EXPECT_EQ(gui->shown.size(), 1u);
}

TEST_F(AccountNetwork, ThePasswordComesBackFromItsSealAfterARestart) {
    make();
    const auto heard = login();
    gui->answer(1);
    gui->choose(0);
    replyLogin(42);
    gui->submit({"ann@x.org", "Secr3tWord"});
    ASSERT_TRUE(settled(heard));
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(storeText().find("Secr3tWord"), std::string::npos) << storeText();
    // One login that stores one password writes to the keeper once; the restart below has to
    // manage with that.
    EXPECT_EQ(keeper.writes, 1);

    make();
    ASSERT_NE(account->getActiveUser(), nullptr);
    EXPECT_EQ(utf8(account->getActiveUser()->getPassword()), "Secr3tWord");
    // Without its key the sealed password is gone: the account loads without one, and the
    // next login asks for it.
    keeper.present = false;
    make();
    ASSERT_NE(account->getActiveUser(), nullptr);
    // A password that cannot be unsealed comes back as null and does not stop the rest of the
    // account from loading.
    EXPECT_EQ(account->getActiveUser()->getPassword(), nullptr);
    // Without a password the account is not valid, so a login cannot use it silently and has to
    // open the form.
    EXPECT_FALSE(qc::Quillcrest::isValidUser(account->getActiveUser()));
}

TEST_F(AccountNetwork, APlainRecordOfAnEarlierVersionIsReadAndSealed) {
    // Where the network keeps its properties: its prefix over the platform's over the profile's.
    const sn::PropertiesManagerPtr platformStore(new sn::PrefixedPropertiesManager(
        sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(store)), str("_QCPLTFRM_")));
    // The two prefixes must be nested as the network nests them, or make() would look under other
    // keys and find no account.
    const sn::PropertiesManagerPtr stored(new sn::PrefixedPropertiesManager(platformStore, str("_SN_qc_")));
    stored->setBool(str("QCSN_ACTIVE_USER_PRESENT"), true);
    // Each key is followed by "__V3=__", its value and "__V3;__", so "login__V3=__bo__V3;__" means
    // that login is "bo". The password stands here as plain text.
    stored->setString(str("_V3_SN_USER_PROPS_PAIRS_"),
                      str("sub_net_type_id__V3=__qc__V3;__id__V3=__9__V3;__qc_user_id__V3=__9__V3;__login__V3=__"
                          "bo__V3;__password__V3=__OldPass__V3;__"));
    make();
    ASSERT_NE(account->getActiveUser(), nullptr);
    EXPECT_EQ(utf8(account->getActiveUser()->getPassword()), "OldPass");
    // Reading the record is enough to replace it: the plain password is gone before any login or
    // change of user.
    EXPECT_EQ(storeText().find("OldPass"), std::string::npos) << storeText();
    make();
    // The second start can only have the password from its seal, as the plain text was no longer
    // in the store.
    EXPECT_EQ(utf8(account->getActiveUser()->getPassword()), "OldPass");
}

// The least a profile needs to be created: the hooks and game data functions do nothing, so the
// test sees only the base class at work.
class NetworkProfile final : public bk::QCProfile {
public:
    QMT_CLASS_NAME(NetworkProfile)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override {}
    void writeGameData(const bk::DataOutputStreamExPtr&) override {}
    void readGameData(const bk::DataInputStreamExPtr&, int32_t) override {}
};

TEST_F(AccountNetwork, TheProfilesAutomaticLoginRunsWithoutABoxAndIsLoggedAsAutomatic) {
    // The flags are reset before init() so that an earlier profile in the same process does not
    // affect this run; shutdown() at the end is the counterpart of init().
    bk::QCProfile::resetOnceFlags();
    bk::QCProfile::init(0, 3);
    const lang::DPtr<NetworkProfile> profile(new NetworkProfile);
    profile->initPlatform();
    // This network belongs to the profile's own platform and is not the fixture's `account`, which
    // stays null here because make() is not called.
    const sn::ISubNetworkPtr found = profile->getPlatform()->getSubNetworkSet()->findSubNetwork(qc::Quillcrest::TYPE());
    ASSERT_NE(found, nullptr) << "the kind makes the account network";
    // The shared record of an earlier version, with its password in the clear.
    g_sharedBlob = "login=ann;email=;password=pw12";
    service.then(FakePlayerService::ok("V2-SESSION"));
    replyLogin(42);
    profile->autoLogin();
    // autoLogin() on the profile takes no observer, so the analytics event is the sign that the
    // login has finished.
    ASSERT_TRUE(until([&] { return g_analyticsEvents.size() == 1; }));
    // The middle word tells the two ways apart: "auto" here, "manual" after a login the player
    // started.
    EXPECT_EQ(g_analyticsEvents[0], "login:42,auto,qc");
    EXPECT_EQ(actions(), (std::vector<std::string>{"get_session", "auth", "profile"}));
    EXPECT_TRUE(gui->shown.empty());
    auto* network = static_cast<qc::Quillcrest*>(found.raw());
    // The default is true, so the check passes only if the property is really stored as false; a
    // missing one would fail it.
    EXPECT_FALSE(network->getSessionProperties()->getBool(str("__atlgn_prcssng__"), true));
    EXPECT_EQ(profile->getUserId(), 42);
    // The platform is stopped while the profile's global state is still up, and only then is that
    // shut down.
    profile->stopPlatform();
    bk::QCProfile::shutdown();
}

}  // namespace account_login
}  // namespace sntest
