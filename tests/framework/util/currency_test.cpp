/*
 * Checks how a price text is split into a plain amount and a currency code, and the symbol table
 * that links the two. Passing true parses the given text; passing false reads what the last parse
 * left behind, so the order of calls matters.
 */
#include <set>
#include <string>

#include "framework/ostrel/src/common/util/currency.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::util {
namespace {

TEST(CurrencyTest, PriceTexts) {
    // The last separator is the decimal point unless three digits follow it: 1.234,56 gives
    // 1234.56, but 0.999 gives 0999. Currencies with three decimals are the exception, so KD 1.500
    // keeps its fraction while the four digits of 1.5000 turn it into 15000. The longer symbol
    // wins, so R$ is BRL and not ZAR.
    struct Row {
        const char16_t* price;
        const char* amount;
        const char* currency;
    } rows[] = {
        {u"1,99 \u20AC", "1.99", "EUR"},
        {u"$0.99", "0.99", "USD"},
        {u"199 \u0440\u0443\u0431.", "199", "RUB"},
        {u"1.234,56\u20AC", "1234.56", "EUR"},
        {u"1 234\u20BD", "1234", "RUB"},
        {u"1\u00A0234\u20BD", "1234", "RUB"},
        {u"0.999", "0999", ""},
        {u"USD 5", "5", "USD"},
        {u"\u00A35 \u20AC", "5", "GBP"},  // the symbol before the first digit wins
        {u"R$ 3,50", "3.50", "BRL"},
        {u"R 3,50", "3.50", "ZAR"},
        {u"5 UM", "5", "MRO"},
        {u"1.2.3", "12.3", ""},
        {u"KD 1.500", "1.500", "KWD"},  // three-decimal currencies keep their fraction
        {u"1,234.500 KD", "1234.500", "KWD"},
        {u"KD 1.5000", "15000", "KWD"},
        {u"\u0101\u0102 7", "7", "\x01\x02"},  // unknown symbols keep their low bytes
        {u"Free", "", "Free"},
        {u"", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(getPriceAmount(r.price, true), r.amount);
        EXPECT_EQ(getPriceCurrency(r.price, true), r.currency);
    }
    parsePriceText(u"2 \u20AC");
    EXPECT_EQ(getPriceAmount(nullptr, false), "2");
    EXPECT_EQ(getPriceCurrency(nullptr, false), "EUR");
}

TEST(CurrencyTest, SymbolTableHoldsGroupsOfDistinctSymbols) {
    ASSERT_EQ(currencySymbolTableSize, 301);
    std::set<std::u16string> symbols;
    int groups = 0;
    // Starts at 1 so that the first header, which has no group before it, passes the check.
    int inGroup = 1;
    for (int i = 0; i < currencySymbolTableSize; ++i) {
        std::u16string entry = currencySymbolTable[i];
        ASSERT_FALSE(entry.empty());
        // A header is a tilde and a three-letter code; the other entries are symbols.
        if (entry[0] == u'~') {
            EXPECT_EQ(entry.size(), 4u);
            EXPECT_GE(inGroup, 1) << i;
            ++groups;
            inGroup = 0;
        } else {
            // A symbol listed twice would leave its currency ambiguous.
            EXPECT_TRUE(symbols.insert(entry).second) << i;
            ++inGroup;
        }
    }
    // 119 headers and 182 symbols add up to the 301 entries.
    EXPECT_EQ(groups, 119);
    EXPECT_EQ(symbols.size(), 182u);
    EXPECT_EQ(std::u16string(currencySymbolTable[0]), u"~EUR");
}

}  // namespace
}  // namespace qmt::util
