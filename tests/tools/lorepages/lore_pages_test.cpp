// The lore page writer: the pages a myth and a culture source give, and the sources it refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tools/lorepages/lore_pages.h"

namespace {

// Three sections in two layouts make six pages, and each _ni page equals its partner. The comment
// line leaves no trace in the mini page, which is compared whole.
TEST(LorePages, AMythGivesEachSectionForBothLayoutsAndTheSecretGoesOnFromTheFull) {
    const char* source =
        "# a comment\n"
        "title The Judge's Road\n"
        "[mini]\nShort.\n"
        "[full]\nThe long road,\nwalked.\n\nBoth sides & all.\n"
        "[secret]\nWhat the judge <knew>.\n";
    std::map<std::string, std::string> pages;
    std::string error;
    ASSERT_TRUE(lorepages::WritePages("Lawgiver", source, pages, error)) << error;
    ASSERT_EQ(pages.size(), 6u);
    for (const char* name : {"Lawgiver_mini", "Lawgiver_full", "Lawgiver_secret"})
        EXPECT_EQ(pages.at(std::string(name) + ".html"), pages.at(std::string(name) + "_ni.html")) << name;
    EXPECT_EQ(pages.at("Lawgiver_mini.html"),
              "<html><head><title>The Judge's Road</title></head><body>\n<h1>The Judge's Road</h1>\n<p>Short.</p>\n"
              "</body></html>\n");
    // Lines that follow each other join with a space, a blank line starts a new paragraph, and &
    // is escaped.
    const std::string full = "<p>The long road, walked.</p>\n<p>Both sides &amp; all.</p>\n";
    EXPECT_NE(pages.at("Lawgiver_full.html").find(full), std::string::npos) << pages.at("Lawgiver_full.html");
    // Searching for both texts as one string proves that the secret follows directly on the full
    // section's last paragraph.
    EXPECT_NE(pages.at("Lawgiver_secret.html").find(full + "<p>What the judge &lt;knew&gt;.</p>\n"), std::string::npos)
        << pages.at("Lawgiver_secret.html");
}

// A [page] section gives a single file under the bare name, with no section suffix and no _ni
// partner.
TEST(LorePages, ACulturePageIsOnePage) {
    std::map<std::string, std::string> pages;
    std::string error;
    ASSERT_TRUE(lorepages::WritePages("Law", "title Law\n[page]\nThe moot.\n", pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages.at("Law.html").find("<h1>Law</h1>\n<p>The moot.</p>"), std::string::npos);
}

TEST(LorePages, SourcesNotOfTheTextFormAreRefusedWithTheirLine) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"[mini]\nText.\n", "no title"},
        {"title T\nText.\n", "line 2: text before the first section"},
        {"title T\n[long]\nText.\n", "line 2: unknown section [long]"},
        {"title T\n[mini]\nA.\n[mini]\nB.\n", "line 4: section [mini] twice"},
        {"title T\n[mini]\n[full]\nB.\n", "section [mini] is empty"},
        {"title T\n[mini]\nA.\n[secret]\nB.\n", "[secret] goes on from a [full] section"},
        {"title T\n[full]\nA.\n", "no [mini] section"},
        {"title T\n[page]\nA.\n[mini]\nB.\n", "a [page] has no detail sections beside it"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> pages;
        std::string error;
        EXPECT_FALSE(lorepages::WritePages("P", c.source, pages, error)) << c.source;
        // Looks for the message within the error, so other text may stand around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
