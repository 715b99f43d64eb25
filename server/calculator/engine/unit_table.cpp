/*
 * Supplies the fixed data that unit words are looked up in: the named units, the scale prefixes
 * and the shorthand words for compound units. buildRows makes the unit rows through measure and
 * currency, then patches a few by index; unitTable runs it once and hands out views of the result.
 * The prefixes and shorthands are compile-time constants. The three tables work together:
 * UnitDatabase combines prefixes with prefixable rows, and resolves each shorthand's expansion
 * against both. Row order matters, because a lookup that wants a single unit takes the first
 * match.
 */
#include "server/calculator/engine/unit_table.h"

#include <initializer_list>
#include <string>

namespace tallix {

namespace {

// Factors are sizes in one coherent base: metre, gram (not kilogram), second, kelvin, byte, and
// their combinations for the derived families, so a compound unit such as km/h converts to a
// named unit of the same dimension (knot) by factors alone.
Unit measure(std::string name, std::initializer_list<std::string> aliases, std::string symbol, std::string displayName,
             double factor, std::string family, std::string system, bool prefixable) {
  // Fields not set here keep their defaults from Unit. That includes the offset and the default
  // target, which buildRows fills in afterwards for the few rows that need them.
  Unit unit;
  unit.name = std::move(name);
  // Aliases are matched ignoring case, and one alias may stand in several rows: "m" is in meter
  // and minute, "pt" in point and pint, "oz" in ounce and fluidounce. Each such row becomes one
  // possible meaning of the word, so adding an alias that is already used makes the word ambiguous
  // rather than replacing anything.
  unit.aliases = aliases;
  // Unlike the name and aliases, the symbol is matched with its exact case, and it is also what
  // short texts show. When it is empty, as for parsec, the name is shown instead.
  unit.symbol = std::move(symbol);
  // Needed only where the name is not fit to show, such as "nauticalmile", shown as "nautical
  // mile". Lookups compare the name, symbol and aliases but not this text, so a spelling that
  // should be found has to be one of those too.
  unit.displayName = std::move(displayName);
  // A derived unit has to be worked out from the base units, with mass in grams. A newton is 1
  // kg·m/s², so its factor is 1000 · 1 / 1² = 1000, and a watt-hour is 1000 · 3600 = 3600000. A
  // factor worked out in kilograms would still convert correctly within its own family if all its
  // rows did the same, but would be off by 1000 against compound units such as kg*m/s^2.
  unit.factor = factor;
  // Has to be spelled exactly as in familyTraits, since an unknown family gets a zero dimension
  // and then can't be told from a dimensionless one. convert also compares this text and refuses
  // two units whose families differ.
  unit.family = std::move(family);
  // Takes no part in conversion: UnitDatabase just passes it on to the prefixed units it makes.
  unit.system = std::move(system);
  // Decides whether the prefix rule may build on this row. In "km" the rest "m" matches both meter
  // and minute; as minute is not prefixable, only kilometer results. Kilogram is a row of its own
  // and not prefixable, while gram is, so "mg" is still found as milligram.
  unit.prefixable = prefixable;
  return unit;
}

// Currency factors come from the provider; the stored factor is 1.
Unit currency(std::string name, std::string displayName, std::initializer_list<std::string> aliases, std::string symbol,
              bool symbolFirst, int decimals) {
  Unit unit;
  // The name is the lowercase currency code, and it is more than a label: unitFactor passes it to
  // the provider to get the rate, and conversions treat units with equal names as the same unit.
  unit.name = std::move(name);
  // A word shared by several currencies is given to one row only: "dollar" to usd, "peso" to mxn,
  // "franc" to chf. The others are found by their codes. "pound" is also the name of a mass row,
  // which stands earlier, so it comes first among the two meanings.
  unit.aliases = aliases;
  unit.symbol = std::move(symbol);
  unit.displayName = std::move(displayName);
  // Every row that passes true has a symbol. The rows with an empty symbol pass false, as does
  // czk, whose symbol begins with a space.
  unit.symbolFirst = symbolFirst;
  // This exact text makes familyTraits ask for an exchange rate. With any other family, unitFactor
  // would return the stored factor of 1, and 5 usd would turn into 5 jpy.
  unit.family = "currency";
  unit.system = "currency";
  // Ranges from 0 for currencies such as jpy to 8 for btc and eth; currencyUnit also uses 8 for
  // codes known only to the provider. convert does no rounding, so this never changes a computed
  // value.
  unit.decimals = decimals;
  return unit;
}

// The row count is fixed by unitRowCount, so the two have to change together. Too many rows don't
// compile, but too few do: the array would then end in default units with empty names, and an
// empty name matches an empty text.
std::array<Unit, unitRowCount> buildRows() {
  // Where a word has several rows, the earlier one wins in findUnit: meter stands before minute,
  // which makes "m/s" a speed. A row also hides what the prefix rule would make of the same text.
  // That is why "mb" is a megabyte: without the alias in that row, "m" would be read as milli and
  // the result would be a millibyte. The same holds for "mwh". The numbers at the row ends are the
  // indices the patches below depend on, so a row inserted higher up shifts them.
  std::array<Unit, unitRowCount> rows{
      measure("meter", {"m", "metre"}, "m", "", 1, "length", "metric", true), // 0
      measure("micrometer", {"micron"}, "µm", "", 1e-06, "length", "metric", false), // 1
      measure("inch", {"in", "\""}, "in", "", 0.0254, "length", "imperial", false), // 2
      measure("foot", {"ft", "feet", "'"}, "ft", "", 0.3048, "length", "imperial", false), // 3
      measure("yard", {"yd"}, "yd", "", 0.9144, "length", "imperial", false), // 4
      measure("mile", {"mi"}, "mi", "", 1609.344, "length", "imperial", false), // 5
      measure("nauticalmile", {"nmi"}, "nmi", "nautical mile", 1852, "length", "imperial", false), // 6
      measure("fathom", {"ftm"}, "ftm", "", 1.8288, "length", "imperial", false), // 7
      measure("furlong", {"fur"}, "fur", "", 201.168, "length", "imperial", false), // 8
      measure("hand", {}, "hh", "", 0.1016, "length", "imperial", false), // 9
      measure("thou", {}, "thou", "", 2.54e-05, "length", "imperial", false), // 10
      measure("angstrom", {"ångström", "Å"}, "Å", "", 1e-10, "length", "metric", false), // 11
      measure("rackunit", {"ru"}, "U", "rack unit", 0.04445, "length", "imperial", false), // 12
      measure("astronomicalunit", {"au"}, "au", "astronomical unit", 149597870700, "length", "metric", false), // 13
      measure("lightyear", {"ly"}, "ly", "light-year", 9460730472580800, "length", "metric", false), // 14
      measure("parsec", {}, "", "", 3.085677581491367e+16, "length", "metric", false), // 15
      measure("point", {"pt"}, "pt", "", 0.00035277777777777776, "length", "typographic", false), // 16
      measure("pica", {"pc"}, "pc", "", 0.004233333333333333, "length", "typographic", false), // 17
      measure("pixel", {"px"}, "px", "", 0.0002645833333333333, "length", "typographic", false), // 18
      measure("rem", {}, "rem", "", 0.004233333333333333, "length", "typographic", false), // 19
      measure("em", {}, "em", "", 0.004233333333333333, "length", "typographic", false), // 20
      measure("gram", {"g", "gm", "gramme"}, "g", "", 1, "mass", "metric", true), // 21
      measure("kilogram", {"kg", "kilo"}, "kg", "", 1000, "mass", "metric", false), // 22
      measure("tonne", {"t", "ton"}, "t", "", 1000000, "mass", "metric", false), // 23
      measure("pound", {"lb"}, "lb", "", 453.59237, "mass", "imperial", false), // 24
      measure("ounce", {"oz"}, "oz", "", 28.349523125, "mass", "imperial", false), // 25
      measure("stone", {"st"}, "st", "", 6350.29318, "mass", "imperial", false), // 26
      measure("grain", {}, "grain", "", 0.06479891, "mass", "imperial", false), // 27
      measure("dram", {"dr"}, "dr", "", 1.7718451953125, "mass", "imperial", false), // 28
      measure("slug", {}, "slug", "", 14593.90294, "mass", "imperial", false), // 29
      measure("shortton", {"uston"}, "short ton", "short ton", 907184.74, "mass", "imperial", false), // 30
      measure("longton", {"ukton"}, "long ton", "long ton", 1016046.9088, "mass", "imperial", false), // 31
      measure("carat", {"ct"}, "ct", "", 0.2, "mass", "metric", false), // 32
      measure("troyounce", {"ozt", "oz_t"}, "ozt", "troy ounce", 31.1034768, "mass", "imperial", false), // 33
      measure("dalton", {"amu"}, "Da", "", 1.6605390666e-24, "mass", "metric", false), // 34
      measure("second", {"s", "sec"}, "s", "", 1, "duration", "duration", true), // 35
      measure("minute", {"m", "min"}, "min", "", 60, "duration", "duration", false), // 36
      measure("hour", {"h", "hr"}, "h", "", 3600, "duration", "duration", false), // 37
      measure("day", {"d"}, "d", "", 86400, "duration", "duration", false), // 38
      measure("week", {"wk"}, "wk", "", 604800, "duration", "duration", false), // 39
      measure("month", {"mo"}, "mo", "", 2629746, "duration", "duration", false), // 40
      measure("year", {"yr"}, "yr", "", 31556952, "duration", "duration", false), // 41
      measure("fortnight", {}, "fortnight", "", 1209600, "duration", "duration", false), // 42
      measure("decade", {}, "decade", "", 315569520, "duration", "duration", false), // 43
      measure("century", {"centuries"}, "century", "", 3155695200, "duration", "duration", false), // 44
      measure("millennium", {"millennia"}, "millennium", "", 31556952000, "duration", "duration", false), // 45
      measure("kelvin", {"k"}, "K", "", 1, "temperature", "degree", false), // 46
      measure("celsius", {"c", "cel", "centigrade"}, "°C", "", 1, "temperature", "degree", false), // 47
      measure("fahrenheit", {"f", "fahren"}, "°F", "", 0.5555555555555556, "temperature", "degree", false), // 48
      measure("rankine", {"ra"}, "°R", "", 0.5555555555555556, "temperature", "degree", false), // 49
      measure("byte", {"b"}, "B", "", 1, "data", "data", true), // 50
      measure("bit", {}, "bit", "", 0.125, "data", "data", true), // 51
      measure("nibble", {"nybble"}, "nibble", "", 0.5, "data", "data", false), // 52
      measure("kilobyte", {"kb"}, "kB", "", 1000, "data", "data", false), // 53
      measure("megabyte", {"mb", "meg"}, "MB", "", 1000000, "data", "data", false), // 54
      measure("gigabyte", {"gb", "gig"}, "GB", "", 1000000000, "data", "data", false), // 55
      measure("terabyte", {"tb"}, "TB", "", 1000000000000, "data", "data", false), // 56
      measure("petabyte", {"pb"}, "PB", "", 1000000000000000, "data", "data", false), // 57
      measure("liter", {"l", "litre"}, "L", "", 0.001, "volume", "metric", true), // 58
      measure("gallon", {"gal"}, "gal", "", 0.003785411784, "volume", "imperial", false), // 59
      measure("quart", {"qt"}, "qt", "", 0.000946352946, "volume", "imperial", false), // 60
      measure("pint", {"pt"}, "pt", "", 0.000473176473, "volume", "imperial", false), // 61
      measure("cup", {}, "cup", "", 0.0002365882365, "volume", "imperial", false), // 62
      measure("tablespoon", {"tbsp"}, "tbsp", "", 1.478676478125e-05, "volume", "imperial", false), // 63
      measure("teaspoon", {"tsp"}, "tsp", "", 4.92892159375e-06, "volume", "imperial", false), // 64
      measure("fluidounce", {"floz", "fl_oz", "oz"}, "fl oz", "fluid ounce", 2.95735295625e-05, "volume", "imperial", false), // 65
      measure("gill", {"gi"}, "gi", "", 0.00011829411825, "volume", "imperial", false), // 66
      measure("barrel", {"bbl"}, "bbl", "", 0.158987294928, "volume", "imperial", false), // 67
      measure("bushel", {"bu"}, "bu", "", 0.03523907016688, "volume", "imperial", false), // 68
      measure("ukgallon", {"ukgal", "gal_uk", "imperialgallon"}, "UK gal", "imperial gallon", 0.00454609, "volume", "imperial", false), // 69
      measure("ukquart", {"ukqt", "qt_uk", "imperialquart"}, "UK qt", "imperial quart", 0.0011365225, "volume", "imperial", false), // 70
      measure("ukpint", {"ukpt", "pt_uk", "imperialpint"}, "UK pt", "imperial pint", 0.00056826125, "volume", "imperial", false), // 71
      measure("ukfluidounce", {"ukfloz", "fl_oz_uk", "imperialfluidounce"}, "UK fl oz", "imperial fluid ounce", 2.84130625e-05, "volume", "imperial", false), // 72
      measure("hectare", {"ha"}, "ha", "", 10000, "area", "metric", false), // 73
      measure("acre", {}, "ac", "", 4046.8564224, "area", "imperial", false), // 74
      measure("are", {}, "are", "", 100, "area", "metric", false), // 75
      measure("knot", {"kt"}, "kn", "", 0.5144444444444445, "speed", "imperial", false), // 76
      measure("mach", {}, "Ma", "", 340.294, "speed", "metric", false), // 77
      measure("newton", {"n"}, "N", "", 1000, "force", "si", true), // 78
      measure("dyne", {"dyn"}, "dyn", "", 0.01, "force", "si", false), // 79
      measure("poundforce", {"lbf"}, "lbf", "pound-force", 4448.2216152605, "force", "imperial", false), // 80
      measure("kilogramforce", {"kgf", "kilopond", "kp"}, "kgf", "kilogram-force", 9806.65, "force", "si", false), // 81
      measure("pascal", {"pa"}, "Pa", "", 1000, "pressure", "si", true), // 82
      measure("bar", {}, "bar", "", 100000000, "pressure", "si", true), // 83
      measure("atmosphere", {"atm"}, "atm", "", 101325000, "pressure", "si", false), // 84
      measure("torr", {}, "Torr", "", 133322.36842105264, "pressure", "si", false), // 85
      measure("mmhg", {}, "mmHg", "", 133322.36842105264, "pressure", "si", false), // 86
      measure("inhg", {}, "inHg", "", 3386389, "pressure", "imperial", false), // 87
      measure("psi", {}, "psi", "", 6894757.293168, "pressure", "imperial", false), // 88
      measure("ksi", {}, "ksi", "", 6894757293.168, "pressure", "imperial", false), // 89
      measure("joule", {"j"}, "J", "", 1000, "energy", "si", true), // 90
      measure("calorie", {"cal"}, "cal", "", 4184, "energy", "si", true), // 91
      measure("watthour", {"wh"}, "Wh", "watt-hour", 3600000, "energy", "si", true), // 92
      measure("megawatthour", {"mwh"}, "MWh", "megawatt-hour", 3600000000000, "energy", "si", false), // 93
      measure("electronvolt", {"ev"}, "eV", "", 1.602176634e-16, "energy", "si", true), // 94
      measure("btu", {}, "BTU", "", 1055055.85262, "energy", "imperial", false), // 95
      measure("erg", {}, "erg", "", 0.0001, "energy", "si", false), // 96
      measure("watt", {"w"}, "W", "", 1000, "power", "si", true), // 97
      measure("horsepower", {"hp"}, "hp", "", 745699.87158227, "power", "imperial", false), // 98
      measure("hertz", {"hz"}, "Hz", "", 1, "frequency", "si", true), // 99
      measure("rpm", {}, "rpm", "", 0.016666666666666666, "frequency", "si", false), // 100
      currency("usd", "US Dollar", {"dollar", "buck"}, "$", true, 2), // 101
      currency("eur", "Euro", {"euro"}, "€", true, 2), // 102
      currency("gbp", "Pound Sterling", {"pound", "quid", "sterling"}, "£", true, 2), // 103
      currency("jpy", "Japanese Yen", {"yen"}, "¥", true, 0), // 104
      currency("cny", "Chinese Yuan", {"yuan", "renminbi", "rmb"}, "CN¥", true, 2), // 105
      currency("chf", "Swiss Franc", {"franc"}, "", false, 2), // 106
      currency("cad", "Canadian Dollar", {}, "CA$", true, 2), // 107
      currency("aud", "Australian Dollar", {}, "A$", true, 2), // 108
      currency("nzd", "New Zealand Dollar", {}, "NZ$", true, 2), // 109
      currency("hkd", "Hong Kong Dollar", {}, "HK$", true, 2), // 110
      currency("sgd", "Singapore Dollar", {}, "S$", true, 2), // 111
      currency("twd", "New Taiwan Dollar", {}, "NT$", true, 2), // 112
      currency("sek", "Swedish Krona", {"krona", "kronor"}, "", false, 2), // 113
      currency("nok", "Norwegian Krone", {"krone", "kroner"}, "", false, 2), // 114
      currency("dkk", "Danish Krone", {}, "", false, 2), // 115
      currency("pln", "Polish Zloty", {"zloty"}, "zł", true, 2), // 116
      currency("czk", "Czech Koruna", {"koruna"}, " Kč", false, 2), // 117
      currency("huf", "Hungarian Forint", {"forint"}, "", false, 0), // 118
      currency("ron", "Romanian Leu", {"leu", "lei"}, "", false, 2), // 119
      currency("try", "Turkish Lira", {"lira"}, "₺", true, 2), // 120
      currency("rub", "Russian Ruble", {"ruble", "rouble"}, "₽", true, 2), // 121
      currency("uah", "Ukrainian Hryvnia", {"hryvnia"}, "₴", true, 2), // 122
      currency("inr", "Indian Rupee", {"rupee"}, "₹", true, 2), // 123
      currency("pkr", "Pakistani Rupee", {}, "", false, 2), // 124
      currency("krw", "South Korean Won", {"won"}, "₩", true, 0), // 125
      currency("thb", "Thai Baht", {"baht"}, "฿", true, 2), // 126
      currency("myr", "Malaysian Ringgit", {"ringgit"}, "RM", true, 2), // 127
      currency("idr", "Indonesian Rupiah", {"rupiah"}, "Rp", true, 0), // 128
      currency("php", "Philippine Peso", {}, "₱", true, 2), // 129
      currency("vnd", "Vietnamese Dong", {"dong"}, "₫", true, 0), // 130
      currency("aed", "United Arab Emirates Dirham", {"dirham"}, "", false, 2), // 131
      currency("sar", "Saudi Riyal", {"riyal"}, "", false, 2), // 132
      currency("ils", "Israeli New Shekel", {"shekel"}, "₪", true, 2), // 133
      currency("zar", "South African Rand", {"rand"}, "R", true, 2), // 134
      currency("egp", "Egyptian Pound", {}, "E£", true, 2), // 135
      currency("ngn", "Nigerian Naira", {"naira"}, "₦", true, 2), // 136
      currency("brl", "Brazilian Real", {"real", "reais"}, "R$", true, 2), // 137
      currency("mxn", "Mexican Peso", {"peso"}, "MX$", true, 2), // 138
      currency("ars", "Argentine Peso", {}, "", false, 2), // 139
      currency("clp", "Chilean Peso", {}, "", false, 0), // 140
      currency("cop", "Colombian Peso", {}, "", false, 0), // 141
      currency("pen", "Peruvian Sol", {"sol"}, "", false, 2), // 142
      currency("isk", "Icelandic Króna", {}, "", false, 0), // 143
      currency("bgn", "Bulgarian Lev", {"lev", "leva"}, "", false, 2), // 144
      currency("hrk", "Croatian Kuna", {"kuna"}, "", false, 2), // 145
      currency("rsd", "Serbian Dinar", {}, "", false, 2), // 146
      currency("bam", "Bosnia-Herzegovina Convertible Mark", {}, "", false, 2), // 147
      currency("mkd", "Macedonian Denar", {"denar"}, "", false, 2), // 148
      currency("all", "Albanian Lek", {"lek"}, "", false, 2), // 149
      currency("mdl", "Moldovan Leu", {}, "", false, 2), // 150
      currency("byn", "Belarusian Ruble", {}, "", false, 2), // 151
      currency("gel", "Georgian Lari", {"lari"}, "₾", true, 2), // 152
      currency("amd", "Armenian Dram", {}, "֏", true, 2), // 153
      currency("azn", "Azerbaijani Manat", {}, "₼", true, 2), // 154
      currency("kzt", "Kazakhstani Tenge", {"tenge"}, "₸", true, 2), // 155
      currency("uzs", "Uzbekistani Som", {"som"}, "", false, 2), // 156
      currency("kgs", "Kyrgyzstani Som", {}, "", false, 2), // 157
      currency("tjs", "Tajikistani Somoni", {"somoni"}, "", false, 2), // 158
      currency("tmt", "Turkmenistani Manat", {}, "", false, 2), // 159
      currency("mnt", "Mongolian Tugrik", {"tugrik", "tögrög"}, "₮", true, 2), // 160
      currency("bdt", "Bangladeshi Taka", {"taka"}, "৳", true, 2), // 161
      currency("lkr", "Sri Lankan Rupee", {}, "", false, 2), // 162
      currency("npr", "Nepalese Rupee", {}, "", false, 2), // 163
      currency("mvr", "Maldivian Rufiyaa", {"rufiyaa"}, "", false, 2), // 164
      currency("btn", "Bhutanese Ngultrum", {"ngultrum"}, "", false, 2), // 165
      currency("afn", "Afghan Afghani", {"afghani"}, "؋", true, 2), // 166
      currency("irr", "Iranian Rial", {}, "", false, 2), // 167
      currency("iqd", "Iraqi Dinar", {}, "", false, 3), // 168
      currency("kwd", "Kuwaiti Dinar", {}, "", false, 3), // 169
      currency("bhd", "Bahraini Dinar", {}, "", false, 3), // 170
      currency("omr", "Omani Rial", {}, "", false, 3), // 171
      currency("qar", "Qatari Riyal", {}, "", false, 2), // 172
      currency("jod", "Jordanian Dinar", {}, "", false, 3), // 173
      currency("lbp", "Lebanese Pound", {}, "", false, 2), // 174
      currency("syp", "Syrian Pound", {}, "", false, 2), // 175
      currency("yer", "Yemeni Rial", {}, "", false, 2), // 176
      currency("mmk", "Myanmar Kyat", {"kyat"}, "", false, 2), // 177
      currency("lak", "Laotian Kip", {"kip"}, "₭", true, 2), // 178
      currency("khr", "Cambodian Riel", {"riel"}, "៛", true, 2), // 179
      currency("bnd", "Brunei Dollar", {}, "", false, 2), // 180
      currency("mop", "Macanese Pataca", {"pataca"}, "", false, 2), // 181
      currency("kpw", "North Korean Won", {}, "", false, 2), // 182
      currency("pgk", "Papua New Guinean Kina", {"kina"}, "", false, 2), // 183
      currency("fjd", "Fijian Dollar", {}, "", false, 2), // 184
      currency("wst", "Samoan Tala", {"tala"}, "", false, 2), // 185
      currency("top", "Tongan Paʻanga", {"paanga"}, "", false, 2), // 186
      currency("vuv", "Vanuatu Vatu", {"vatu"}, "", false, 0), // 187
      currency("sbd", "Solomon Islands Dollar", {}, "", false, 2), // 188
      currency("xpf", "CFP Franc", {}, "", false, 0), // 189
      currency("mad", "Moroccan Dirham", {}, "", false, 2), // 190
      currency("dzd", "Algerian Dinar", {}, "", false, 2), // 191
      currency("tnd", "Tunisian Dinar", {}, "", false, 3), // 192
      currency("lyd", "Libyan Dinar", {}, "", false, 3), // 193
      currency("sdg", "Sudanese Pound", {}, "", false, 2), // 194
      currency("etb", "Ethiopian Birr", {"birr"}, "", false, 2), // 195
      currency("ern", "Eritrean Nakfa", {"nakfa"}, "", false, 2), // 196
      currency("djf", "Djiboutian Franc", {}, "", false, 0), // 197
      currency("sos", "Somali Shilling", {}, "", false, 2), // 198
      currency("kes", "Kenyan Shilling", {}, "", false, 2), // 199
      currency("ugx", "Ugandan Shilling", {}, "", false, 0), // 200
      currency("tzs", "Tanzanian Shilling", {}, "", false, 2), // 201
      currency("rwf", "Rwandan Franc", {}, "", false, 0), // 202
      currency("bif", "Burundian Franc", {}, "", false, 0), // 203
      currency("xaf", "Central African CFA Franc", {}, "", false, 0), // 204
      currency("xof", "West African CFA Franc", {}, "", false, 0), // 205
      currency("ghs", "Ghanaian Cedi", {"cedi"}, "₵", true, 2), // 206
      currency("gmd", "Gambian Dalasi", {"dalasi"}, "", false, 2), // 207
      currency("gnf", "Guinean Franc", {}, "", false, 0), // 208
      currency("sle", "Sierra Leonean Leone", {"leone"}, "", false, 2), // 209
      currency("lrd", "Liberian Dollar", {}, "", false, 2), // 210
      currency("cve", "Cape Verdean Escudo", {"escudo"}, "", false, 2), // 211
      currency("mru", "Mauritanian Ouguiya", {"ouguiya"}, "", false, 2), // 212
      currency("stn", "São Tomé and Príncipe Dobra", {"dobra"}, "", false, 2), // 213
      currency("cdf", "Congolese Franc", {}, "", false, 2), // 214
      currency("aoa", "Angolan Kwanza", {"kwanza"}, "", false, 2), // 215
      currency("zmw", "Zambian Kwacha", {}, "", false, 2), // 216
      currency("mwk", "Malawian Kwacha", {}, "", false, 2), // 217
      currency("mzn", "Mozambican Metical", {"metical"}, "", false, 2), // 218
      currency("mga", "Malagasy Ariary", {"ariary"}, "", false, 2), // 219
      currency("mur", "Mauritian Rupee", {}, "", false, 2), // 220
      currency("scr", "Seychellois Rupee", {}, "", false, 2), // 221
      currency("kmf", "Comorian Franc", {}, "", false, 0), // 222
      currency("bwp", "Botswanan Pula", {"pula"}, "", false, 2), // 223
      currency("nad", "Namibian Dollar", {}, "", false, 2), // 224
      currency("szl", "Swazi Lilangeni", {"lilangeni"}, "", false, 2), // 225
      currency("lsl", "Lesotho Loti", {"loti"}, "", false, 2), // 226
      currency("gtq", "Guatemalan Quetzal", {"quetzal"}, "", false, 2), // 227
      currency("hnl", "Honduran Lempira", {"lempira"}, "", false, 2), // 228
      currency("nio", "Nicaraguan Córdoba", {"cordoba"}, "", false, 2), // 229
      currency("crc", "Costa Rican Colón", {}, "₡", true, 2), // 230
      currency("pab", "Panamanian Balboa", {"balboa"}, "", false, 2), // 231
      currency("dop", "Dominican Peso", {}, "", false, 2), // 232
      currency("cup", "Cuban Peso", {}, "", false, 2), // 233
      currency("htg", "Haitian Gourde", {"gourde"}, "", false, 2), // 234
      currency("jmd", "Jamaican Dollar", {}, "", false, 2), // 235
      currency("ttd", "Trinidad and Tobago Dollar", {}, "", false, 2), // 236
      currency("bbd", "Barbadian Dollar", {}, "", false, 2), // 237
      currency("bsd", "Bahamian Dollar", {}, "", false, 2), // 238
      currency("bzd", "Belize Dollar", {}, "", false, 2), // 239
      currency("bmd", "Bermudan Dollar", {}, "", false, 2), // 240
      currency("kyd", "Cayman Islands Dollar", {}, "", false, 2), // 241
      currency("xcd", "East Caribbean Dollar", {}, "", false, 2), // 242
      currency("awg", "Aruban Florin", {"florin"}, "", false, 2), // 243
      currency("ang", "Netherlands Antillean Guilder", {"guilder"}, "", false, 2), // 244
      currency("gyd", "Guyanaese Dollar", {}, "", false, 2), // 245
      currency("srd", "Surinamese Dollar", {}, "", false, 2), // 246
      currency("bob", "Bolivian Boliviano", {"boliviano"}, "", false, 2), // 247
      currency("pyg", "Paraguayan Guarani", {"guarani"}, "₲", true, 0), // 248
      currency("uyu", "Uruguayan Peso", {}, "", false, 2), // 249
      currency("ves", "Venezuelan Bolívar", {"bolivar"}, "", false, 2), // 250
      currency("btc", "Bitcoin", {"bitcoin"}, "₿", true, 8), // 251
      currency("eth", "Ethereum", {"ether", "ethereum"}, "Ξ", true, 8), // 252
  };
  // Temperatures are the only rows with an offset; rem and em read best in pixels.
  rows[47].offset = 273.15;            // celsius
  // The offset is the unit's zero point in kelvin, while the factor is the size of one degree. 68
  // fahrenheit is 68 · 0.5556 + 255.372 = 293.15 kelvin, and taking off the celsius offset leaves
  // 20. Kelvin and rankine start at absolute zero and need none.
  rows[48].offset = 255.3722222222222; // fahrenheit
  // The target is given by the name of another row, so renaming pixel means changing it here too.
  // One rem is 0.0042333 / 0.00026458 = 16 pixels, and em has the same factor.
  rows[19].defaultTarget = "pixel";    // rem
  rows[20].defaultTarget = "pixel";    // em
  return rows;
}

// The micro symbol is U+00B5 MICRO SIGN; its alternative U+03BC GREEK SMALL LETTER MU.
constexpr std::array<UnitPrefix, 15> prefixRows{{
    {"nano", "n", 1e-09, {"", ""}, false, false},
    {"micro", "µ", 1e-06, {"u", "μ"}, false, false},
    {"milli", "m", 0.001, {"", ""}, true, false},
    {"centi", "c", 0.01, {"", ""}, false, false},
    {"deci", "d", 0.1, {"", ""}, false, false},
    {"kilo", "k", 1000, {"", ""}, false, false},
    {"mega", "M", 1000000, {"", ""}, true, false},
    {"giga", "G", 1000000000, {"", ""}, false, false},
    {"tera", "T", 1000000000000, {"", ""}, false, false},
    {"pico", "p", 1e-12, {"", ""}, true, false},
    {"peta", "P", 1000000000000000, {"", ""}, true, false},
    {"kibi", "Ki", 1024, {"", ""}, false, true},
    {"mebi", "Mi", 1048576, {"", ""}, false, true},
    {"gibi", "Gi", 1073741824, {"", ""}, false, true},
    {"tebi", "Ti", 1099511627776, {"", ""}, false, true},
}};

// The words are matched whole and ignoring case, but the expansions go through parseCompound,
// where case can matter: "Mbit/s" needs its capital, since "mbit" would be read as millibit. With
// it, 8 mbps is 8 · 1000000 · 0.125 = 1000000 bytes per second. Each piece takes the first unit
// found, so "ft/min" has to spell out "min", as a plain "m" would give meter. The array size is
// written out and has to grow with the list.
constexpr std::array<CompoundAlias, 16> aliasRows{{
    {"mps", "m/s"},
    {"kmh", "km/h"},
    {"kph", "km/h"},
    {"mph", "mi/h"},
    {"sqm", "m^2"},
    {"sqkm", "km^2"},
    {"sqft", "ft^2"},
    {"sqmi", "mi^2"},
    {"sqyd", "yd^2"},
    {"sqin", "in^2"},
    {"cc", "cm^3"},
    {"fps", "ft/s"},
    {"fpm", "ft/min"},
    {"kbps", "kbit/s"},
    {"mbps", "Mbit/s"},
    {"gbps", "Gbit/s"},
}};

} // namespace

std::span<const Unit> unitTable() {
  // Units hold strings and are built at run time, so the table is made on the first call instead
  // of during static initialization; code that runs before main can therefore use it as well. The
  // language guarantees a single construction even when several threads call at once. The rows
  // then stay unchanged until the program ends, which keeps the returned view valid.
  static const std::array<Unit, unitRowCount> rows = buildRows();
  return rows;
}

// Symbols that differ only by case have to be matched exactly: "m" and "M" for milli and mega, "p"
// and "P" for pico and peta. The remaining symbols accept either case, so "KM" is a kilometer too.
// Only micro has alternative symbols; the empty slots in the other rows have to be skipped by the
// reader, because every text starts with an empty string. The last four prefixes count in powers
// of 1024 and are limited to data units: a kibibyte is 1024 bytes, a kilobyte 1000.
std::span<const UnitPrefix> unitPrefixes() { return prefixRows; }

// unitCandidates reads this list before the unit rows, so a word added here takes precedence over
// a unit with the same name, symbol or alias.
std::span<const CompoundAlias> compoundAliases() { return aliasRows; }

} // namespace tallix
