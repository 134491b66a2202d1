/*
 * Splits a price text into an amount with "." as its decimal point and a currency code.
 * parsePriceText separates the digits from the symbol, looks the symbol up in the table, and lets
 * the code found decide how the separators are read. The results stay in two shared strings, so a
 * getter called without parsing returns what the last parse left, whichever getter ran it.
 */
#include "framework/ostrel/src/common/util/currency.h"

#include <iterator>

namespace qmt::util {

// Each group is "~" and a three-letter code, followed by its symbols up to the next "~".
// currencyCode walks back from a symbol to the nearest "~" entry, so a new symbol must stand after
// its own code. Matching is exact, hence entries that differ only in case, such as "kn" and "Kn".
const char16_t* const currencySymbolTable[] = {
    u"~EUR", u"€",
    u"~ALL", u"Lek",
    u"~BGN", u"лв",
    u"~BAM", u"KM",
    u"~GBP", u"£", u"₤", u"£GB", u"#",
    u"~HUF", u"Ft",
    u"~ISK", u"KR",
    u"~MKD", u"MDen", u"ден",
    u"~MDL", u"леи",
    u"~NOK", u"Nkr",
    u"~PLN", u"zł",
    u"~RON", u"lei",
    u"~RSD", u"Din", u"Дин", u"din",
    u"~UAH", u"₴", u"грн",
    u"~HRK", u"kn", u"Kn",
    u"~CZK", u"Kč",
    u"~CHF", u"Fr", u"fr", u"sFr", u"SFr", u"FS",
    u"~BMD", u"BD$",
    u"~CAD", u"CA$", u"C$",
    u"~MXN", u"$MX", u"MX$", u"Mex$",
    u"~USD", u"US$", u"$US", u"$",
    u"~BZD", u"BZ$",
    u"~GTQ", u"Q",
    u"~CRC", u"¢",
    u"~PAB", u"B/",
    u"~SVC", u"C",
    u"~BOB", u"$b", u"Bs",
    u"~BRL", u"R$",
    u"~VEF", u"BsF",
    u"~GYD", u"GY$",
    u"~PYG", u"₲", u"Gs",
    u"~PEN", u"S/",
    u"~UYU", u"$U",
    u"~AZN", u"man", u"ман",
    u"~AMD", u"դր",
    u"~BHD", u"دب", u"BD",
    u"~GEL", u"Lari", u"ლ",
    u"~ILS", u"₪", u"NIS",
    u"~JOD", u"JD",
    u"~IQD", u"دع",
    u"~IRR", u"﷼",
    u"~YER", u"ري",
    u"~QAR", u"رق", u"QR",
    u"~KWD", u"دك", u"KD",
    u"~LBP", u"لل",
    u"~OMR", u"رع", u"RO",
    u"~SAR", u"رس",
    u"~SYP", u"لس", u"S£", u"LS", u"SP",
    u"~TRY", u"TL", u"YTL", u"₺", u"lira",
    u"~AFN", u"؋", u"Af", u"Afs",
    u"~BDT", u"৳", u"Tk",
    u"~BTN", u"Nu",
    u"~VND", u"₫",
    u"~HKD", u"HK$",
    u"~INR", u"₹",
    u"~IDR", u"Rp",
    u"~KZT", u"₸", u"тңг", u"T",
    u"~KHR", u"៛",
    u"~KGS", u"сом",
    u"~CNY", u"CN¥", u"圆",
    u"~LAK", u"₭",
    u"~MOP", u"MOP$",
    u"~MYR", u"RM",
    u"~MVR", u"ރ", u"Rf",
    u"~MNT", u"₮",
    u"~NPR", u"रू",
    u"~RUB", u"руб", u"р", u"₽",
    u"~SGD", u"S$",
    u"~TJS", u"смн",
    u"~THB", u"฿",
    u"~TWD", u"NT$",
    u"~UZS", u"so’m", u"сўм",
    u"~PHP", u"₱", u"Php", u"PhP",
    u"~KRW", u"₩", u"원",
    u"~JPY", u"JP¥", u"¥", u"￥", u"円",
    u"~AUD", u"$AU", u"AU$", u"A$",
    u"~WST", u"WS$",
    u"~VUV", u"Vt",
    u"~NZD", u"NZ$",
    u"~SBD", u"SI$",
    u"~TOP", u"T$",
    u"~FJD", u"FJ$",
    u"~XCD", u"EC$",
    u"~DOP", u"RD$",
    u"~CUP", u"$MN",
    u"~ANG", u"NAƒ",
    u"~TTD", u"TT$",
    u"~JMD", u"J$",
    u"~DZD", u"دج", u"DA",
    u"~AOA", u"Kz",
    u"~BIF", u"Fbu",
    u"~XAF", u"CFA", u"BEAC", u"FCFA",
    u"~GMD", u"D",
    u"~GHS", u"Ȼ", u"GH₵",
    u"~DJF", u"Fdj",
    u"~EGP", u"جم", u"LE", u"E£",
    u"~ZMW", u"ZK",
    u"~ZWD", u"Z$",
    u"~CVE", u"Esc",
    u"~KES", u"Ksh", u"KShs",
    u"~LRD", u"L$",
    u"~LYD", u"دل", u"LD",
    u"~MRO", u"UM",
    u"~MGA", u"Ar",
    u"~MWK", u"MK",
    u"~MAD", u"دم",
    u"~MZN", u"MT",
    u"~NAD", u"N$",
    u"~NGN", u"₦", u"N",
    u"~RWF", u"RF", u"FRW",
    u"~STD", u"Db",
    u"~SZL", u"E",
    u"~SCR", u"SR",
    u"~SLL", u"Le",
    u"~TZS", u"TSh", u"x",
    u"~TND", u"دت", u"TD",
    u"~UGX", u"USh",
    u"~ERN", u"Nfk", u"ናቕፋ",
    u"~ZAR", u"R",
};
const int currencySymbolTableSize = static_cast<int>(std::size(currencySymbolTable));

namespace {

std::string lastPriceAmount;
std::string lastPriceCurrency;

// Currencies whose minor unit has three digits: a lone group of three after the last
// separator is their fraction, not a thousands group.
constexpr const char16_t* kThreeDecimalCodes[] = {u"BHD", u"IQD", u"JOD", u"KWD", u"LYD", u"OMR", u"TND"};

void removeAll(std::u16string& s, char16_t unit) { std::erase(s, unit); }

// The code of the group whose symbol equals the text; the text itself when none does.
std::u16string currencyCode(const std::u16string& text) {
    // The first equal entry wins, so order matters if a symbol is ever listed in two groups. For
    // "zł" the walk back stops at "~PLN" and returns "PLN".
    for (int i = 0; i < currencySymbolTableSize; ++i) {
        if (text != currencySymbolTable[i]) continue;
        for (int j = i - 1; j >= 0; --j)
            if (currencySymbolTable[j][0] == u'~') return std::u16string(currencySymbolTable[j] + 1, 3);
        break;
    }
    return text;
}

bool hasThreeDecimals(const std::u16string& code) {
    for (const char16_t* c : kThreeDecimalCodes)
        if (code == c) return true;
    return false;
}

// The last "." is the decimal point unless the digits after it form a thousands group.
void normaliseSeparators(std::u16string& amount, bool threeDecimals) {
    const size_t lastDot = amount.rfind(u'.');
    // Without a dot this is the whole length; removing dots then changes nothing, so plain digits
    // pass as they are.
    const size_t after = lastDot == std::u16string::npos ? amount.size() : amount.size() - lastDot - 1;
    // "1.234" becomes "1234", but stays "1.234" for KWD, where three digits are a fraction.
    // "1.234.56" has two digits after the last dot, so only the earlier dot goes, giving
    // "1234.56".
    if (after > 3 || (after == 3 && !threeDecimals)) {
        removeAll(amount, u'.');
    } else if (lastDot != std::u16string::npos) {
        std::u16string whole = amount.substr(0, lastDot);
        removeAll(whole, u'.');
        amount = whole + amount.substr(lastDot);
    }
}

std::string lowBytes(const std::u16string& s) {
    std::string out;
    // ASCII, such as the digits and the table's codes, passes unchanged; a unit above 0xFF keeps
    // only its low byte.
    for (char16_t u : s) out += static_cast<char>(u & 0xFF);
    return out;
}

}  // namespace

void parsePriceText(const char16_t* price) {
    std::u16string text;
    // A null price is read as empty text, which leaves both results empty.
    for (const char16_t* p = price; p && *p; ++p) {
        if (*p == u' ' || *p == u'\u00A0') continue;
        // Comma and colon are turned into dots, so that normaliseSeparators has one separator to
        // judge by position alone.
        text += (*p == u',' || *p == u':') ? u'.' : *p;
    }
    const size_t first = text.find_first_of(u"0123456789");
    const size_t last = text.find_last_of(u"0123456789");
    std::u16string currency;
    std::u16string amount;
    // Text without digits is taken as currency only, and the amount stays empty.
    if (first == std::u16string::npos) {
        currency = text;
    } else {
        // Text before the first digit wins; what follows the last digit is used only when nothing
        // stands before. "1.234,56 €" gives the currency "€" and the amount "1.234.56".
        currency = first >= 1 ? text.substr(0, first) : text.substr(last + 1);
        amount = text.substr(first, last - first + 1);
    }
    // Dots that belong to an abbreviation would spoil the exact match: "B/." has to become "B/" to
    // be found as PAB.
    removeAll(currency, u'.');
    currency = currencyCode(currency);
    // Needs the code rather than the symbol, so currencyCode must have run first.
    normaliseSeparators(amount, hasThreeDecimals(currency));
    lastPriceAmount = lowBytes(amount);
    lastPriceCurrency = lowBytes(currency);
}

// With parse false the price is ignored and the amount of the last parse is returned, so one parse
// can serve both getters.
std::string getPriceAmount(const char16_t* price, bool parse) {
    if (parse) parsePriceText(price);
    return lastPriceAmount;
}

std::string getPriceCurrency(const char16_t* price, bool parse) {
    if (parse) parsePriceText(price);
    return lastPriceCurrency;
}

}  // namespace qmt::util
