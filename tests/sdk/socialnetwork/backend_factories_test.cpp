/*
 * Checks the factory functions of the four social back-ends against the fake extensions, once with
 * the extensions present and once with them gone. While present, two creations with the same
 * arguments must give two separate objects and print nothing. Once gone, the availability answers
 * turn false and the factories return null, with no extension call recorded and no console text.
 * The presence flags live in the fixture's fake, so a test changes them there before asking.
 */
#include "sdk/socialnetwork/backends/backend_factories.h"

#include "tests/sdk/socialnetwork/fake_extensions.h"

namespace sntest {
namespace {

using BackendFactories = BackendTest;

TEST_F(BackendFactories, PresentExtensionsCreateDistinctBackends) {
    EXPECT_TRUE(sns::isGooglePlayGamesAvailable());
    EXPECT_TRUE(sns::isFacebookAvailable());
    const sns::SNGooglePlayGamesPtr g1 = sns::createGooglePlayGames(), g2 = sns::createGooglePlayGames();
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g2, nullptr);
    EXPECT_NE(g1.get(), g2.get());
    const sns::SNFacebookPtr f1 = sns::createFacebook(str("app1"), str("key1"));
    const sns::SNFacebookPtr f2 = sns::createFacebook(str("app1"), str("key1"));
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(f2, nullptr);
    EXPECT_NE(f1.get(), f2.get());
    EXPECT_TRUE(sns::isVkontakteAvailable());
    const sns::SNVkontaktePtr v1 = sns::createVkontakte(memoryProperties(), str("app1"));
    const sns::SNVkontaktePtr v2 = sns::createVkontakte(memoryProperties(), str("app1"));
    ASSERT_NE(v1, nullptr);
    EXPECT_NE(v1.get(), v2.get());
    EXPECT_TRUE(sns::isGameCenterAvailable());
    const sns::SNGameCenterPtr c1 = sns::createGameCenter(memoryProperties()), c2 = sns::createGameCenter(memoryProperties());
    ASSERT_NE(c1, nullptr);
    EXPECT_NE(c1.get(), c2.get());
    EXPECT_EQ(fake->console, "");
}

TEST_F(BackendFactories, MissingExtensionsAnswerAbsentSilently) {
    fake->gpgPresent = false;
    fake->facebookPresent = false;
    fake->vkPresent = false;
    fake->gcPresent = false;
    // Stubs reached earlier may still hold the tables they found, so the reset makes them look the
    // extensions up again with the new flags.
    zu::ExtStubsReset();
    // Calls recorded before this point would spoil the later check that the factories construct
    // nothing.
    fake->calls.clear();
    EXPECT_FALSE(sns::isGooglePlayGamesAvailable());
    EXPECT_FALSE(sns::isFacebookAvailable());
    EXPECT_FALSE(sns::isGameCenterAvailable());
    EXPECT_FALSE(sns::isVkontakteAvailable());
    EXPECT_EQ(sns::createGooglePlayGames(), nullptr);
    EXPECT_EQ(sns::createFacebook(str("app1"), str("key1")), nullptr);
    EXPECT_EQ(sns::createVkontakte(memoryProperties(), str("app1")), nullptr);
    EXPECT_EQ(sns::createGameCenter(memoryProperties()), nullptr);
    EXPECT_TRUE(fake->calls.empty()) << "nothing was constructed";
    EXPECT_EQ(fake->console, "") << "no extension-loading message";
    // The Game Center stubs answer their defaults.
    EXPECT_EQ(zu::k7qIOSGameCenterQuery(0), -1);
    // Selector 1 has a text in the fake's player table, so an empty answer here shows that the
    // stub and not the fake replied.
    EXPECT_STREQ(zu::k7qIOSGameCenterPlayerText(1), "");
    EXPECT_EQ(zu::k7qIOSGameCenterScoreQueryNew(0, 0), nullptr);
    EXPECT_EQ(zu::k7qIOSGameCenterScoreQueryLoad(nullptr, nullptr), 1);
    EXPECT_EQ(zu::k7qIOSGameCenterSubmitAchievement("a", 50, nullptr), 1);
}

}  // namespace
}  // namespace sntest
