/*
 * Finds the currency for a locale name by isolating its region code and looking that up in a fixed
 * table. currencyForLocale strips the encoding and modifier, walks the remaining segments until
 * one looks like a region, raises it to upper case and runs a binary search over regionCurrencies.
 * The table is constant-initialised, so it is ready before any dynamic initialiser runs, and
 * concurrent lookups share no state that changes.
 */
#include "server/calculator/engine/region_currency.h"

#include <algorithm>
#include <cctype>

namespace tallix {

// Sorted by region in byte order, no region twice: the lookup is a binary search.
constinit const std::array<RegionCurrency, 255> regionCurrencies{{
    {"AC", "SHP"}, {"AD", "EUR"}, {"AE", "AED"}, {"AF", "AFN"}, {"AG", "XCD"}, {"AI", "XCD"}, {"AL", "ALL"},
    {"AM", "AMD"}, {"AO", "AOA"}, {"AR", "ARS"}, {"AS", "USD"}, {"AT", "EUR"}, {"AU", "AUD"}, {"AW", "AWG"},
    {"AX", "EUR"}, {"AZ", "AZN"}, {"BA", "BAM"}, {"BB", "BBD"}, {"BD", "BDT"}, {"BE", "EUR"}, {"BF", "XOF"},
    {"BG", "EUR"}, {"BH", "BHD"}, {"BI", "BIF"}, {"BJ", "XOF"}, {"BL", "EUR"}, {"BM", "BMD"}, {"BN", "BND"},
    {"BO", "BOB"}, {"BQ", "USD"}, {"BR", "BRL"}, {"BS", "BSD"}, {"BT", "BTN"}, {"BV", "NOK"}, {"BW", "BWP"},
    {"BY", "BYN"}, {"BZ", "BZD"}, {"CA", "CAD"}, {"CC", "AUD"}, {"CD", "CDF"}, {"CF", "XAF"}, {"CG", "XAF"},
    {"CH", "CHF"}, {"CI", "XOF"}, {"CK", "NZD"}, {"CL", "CLP"}, {"CM", "XAF"}, {"CN", "CNY"}, {"CO", "COP"},
    {"CR", "CRC"}, {"CU", "CUP"}, {"CV", "CVE"}, {"CW", "XCG"}, {"CX", "AUD"}, {"CY", "EUR"}, {"CZ", "CZK"},
    {"DE", "EUR"}, {"DG", "USD"}, {"DJ", "DJF"}, {"DK", "DKK"}, {"DM", "XCD"}, {"DO", "DOP"}, {"DZ", "DZD"},
    {"EA", "EUR"}, {"EC", "USD"}, {"EE", "EUR"}, {"EG", "EGP"}, {"EH", "MAD"}, {"ER", "ERN"}, {"ES", "EUR"},
    {"ET", "ETB"}, {"EU", "EUR"}, {"FI", "EUR"}, {"FJ", "FJD"}, {"FK", "FKP"}, {"FM", "USD"}, {"FO", "DKK"},
    {"FR", "EUR"}, {"GA", "XAF"}, {"GB", "GBP"}, {"GD", "XCD"}, {"GE", "GEL"}, {"GF", "EUR"}, {"GG", "GBP"},
    {"GH", "GHS"}, {"GI", "GIP"}, {"GL", "DKK"}, {"GM", "GMD"}, {"GN", "GNF"}, {"GP", "EUR"}, {"GQ", "XAF"},
    {"GR", "EUR"}, {"GS", "GBP"}, {"GT", "GTQ"}, {"GU", "USD"}, {"GW", "XOF"}, {"GY", "GYD"}, {"HK", "HKD"},
    {"HM", "AUD"}, {"HN", "HNL"}, {"HR", "EUR"}, {"HT", "HTG"}, {"HU", "HUF"}, {"IC", "EUR"}, {"ID", "IDR"},
    {"IE", "EUR"}, {"IL", "ILS"}, {"IM", "GBP"}, {"IN", "INR"}, {"IO", "USD"}, {"IQ", "IQD"}, {"IR", "IRR"},
    {"IS", "ISK"}, {"IT", "EUR"}, {"JE", "GBP"}, {"JM", "JMD"}, {"JO", "JOD"}, {"JP", "JPY"}, {"KE", "KES"},
    {"KG", "KGS"}, {"KH", "KHR"}, {"KI", "AUD"}, {"KM", "KMF"}, {"KN", "XCD"}, {"KP", "KPW"}, {"KR", "KRW"},
    {"KW", "KWD"}, {"KY", "KYD"}, {"KZ", "KZT"}, {"LA", "LAK"}, {"LB", "LBP"}, {"LC", "XCD"}, {"LI", "CHF"},
    {"LK", "LKR"}, {"LR", "LRD"}, {"LS", "ZAR"}, {"LT", "EUR"}, {"LU", "EUR"}, {"LV", "EUR"}, {"LY", "LYD"},
    {"MA", "MAD"}, {"MC", "EUR"}, {"MD", "MDL"}, {"ME", "EUR"}, {"MF", "EUR"}, {"MG", "MGA"}, {"MH", "USD"},
    {"MK", "MKD"}, {"ML", "XOF"}, {"MM", "MMK"}, {"MN", "MNT"}, {"MO", "MOP"}, {"MP", "USD"}, {"MQ", "EUR"},
    {"MR", "MRU"}, {"MS", "XCD"}, {"MT", "EUR"}, {"MU", "MUR"}, {"MV", "MVR"}, {"MW", "MWK"}, {"MX", "MXN"},
    {"MY", "MYR"}, {"MZ", "MZN"}, {"NA", "NAD"}, {"NC", "XPF"}, {"NE", "XOF"}, {"NF", "AUD"}, {"NG", "NGN"},
    {"NI", "NIO"}, {"NL", "EUR"}, {"NO", "NOK"}, {"NP", "NPR"}, {"NR", "AUD"}, {"NU", "NZD"}, {"NZ", "NZD"},
    {"OM", "OMR"}, {"PA", "PAB"}, {"PE", "PEN"}, {"PF", "XPF"}, {"PG", "PGK"}, {"PH", "PHP"}, {"PK", "PKR"},
    {"PL", "PLN"}, {"PM", "EUR"}, {"PN", "NZD"}, {"PR", "USD"}, {"PS", "ILS"}, {"PT", "EUR"}, {"PW", "USD"},
    {"PY", "PYG"}, {"QA", "QAR"}, {"RE", "EUR"}, {"RO", "RON"}, {"RS", "RSD"}, {"RU", "RUB"}, {"RW", "RWF"},
    {"SA", "SAR"}, {"SB", "SBD"}, {"SC", "SCR"}, {"SD", "SDG"}, {"SE", "SEK"}, {"SG", "SGD"}, {"SH", "SHP"},
    {"SI", "EUR"}, {"SJ", "NOK"}, {"SK", "EUR"}, {"SL", "SLE"}, {"SM", "EUR"}, {"SN", "XOF"}, {"SO", "SOS"},
    {"SR", "SRD"}, {"SS", "SSP"}, {"ST", "STN"}, {"SV", "USD"}, {"SX", "XCG"}, {"SY", "SYP"}, {"SZ", "SZL"},
    {"TA", "GBP"}, {"TC", "USD"}, {"TD", "XAF"}, {"TF", "EUR"}, {"TG", "XOF"}, {"TH", "THB"}, {"TJ", "TJS"},
    {"TK", "NZD"}, {"TL", "USD"}, {"TM", "TMT"}, {"TN", "TND"}, {"TO", "TOP"}, {"TR", "TRY"}, {"TT", "TTD"},
    {"TV", "AUD"}, {"TW", "TWD"}, {"TZ", "TZS"}, {"UA", "UAH"}, {"UG", "UGX"}, {"UM", "USD"}, {"US", "USD"},
    {"UY", "UYU"}, {"UZ", "UZS"}, {"VA", "EUR"}, {"VC", "XCD"}, {"VE", "VES"}, {"VG", "USD"}, {"VI", "USD"},
    {"VN", "VND"}, {"VU", "VUV"}, {"WF", "XPF"}, {"WS", "WST"}, {"XK", "EUR"}, {"YE", "YER"}, {"YT", "EUR"},
    {"ZA", "ZAR"}, {"ZM", "ZMW"}, {"ZW", "ZWG"},
}};

namespace {

// Compares against ASCII ranges, so the answer does not depend on the C locale and bytes of a
// UTF-8 sequence are never letters.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Needed because the table holds upper-case codes and the search compares bytes: "ch" would sort
// after every row.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

std::optional<std::string_view> currencyForLocale(std::string_view name) {
  // "de_DE@euro" becomes "de_DE". With neither mark present the search gives npos, and substr then
  // keeps the whole name.
  name = name.substr(0, name.find_first_of(".@"));
  // The first segment is the language; the region is the first later one of two letters.
  std::optional<std::string_view> region;
  std::size_t begin = 0;
  // The last segment ends at name.size(), which sets begin to size + 1 and stops the loop. Using
  // <= lets an empty last segment be looked at too, and substr accepts a start equal to the size.
  for (bool first = true; begin <= name.size(); first = false) {
    const std::size_t end = std::min(name.find_first_of("_-", begin), name.size());
    const std::string_view segment = name.substr(begin, end - begin);
    // In "zh-Hant-TW" the language is skipped as first, "Hant" fails on length and "TW" is taken.
    // "de" alone has no region, and "es-419" has none either, since its second segment is three
    // digits.
    if (!first && segment.size() == 2 && isAsciiLetter(segment[0]) && isAsciiLetter(segment[1])) {
      region = segment;
      break;
    }
    begin = end + 1;
  }
  if (!region)
    return std::nullopt;
  // The key views this local array, so it serves only for the search; the returned view comes from
  // the table row instead.
  const char code[2] = {upper((*region)[0]), upper((*region)[1])};
  const std::string_view key(code, 2);
  const auto found = std::lower_bound(regionCurrencies.begin(), regionCurrencies.end(), key,
                                      [](const RegionCurrency &row, std::string_view k) { return row.region < k; });
  // lower_bound gives the first row not below the key, which for an unlisted region is merely its
  // neighbour: "AB" lands on "AC". The equality check turns that into no answer.
  if (found == regionCurrencies.end() || found->region != key)
    return std::nullopt;
  return found->currency;
}

} // namespace tallix
