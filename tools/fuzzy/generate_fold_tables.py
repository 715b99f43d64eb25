#!/usr/bin/env python3
# Generates server/search/fold_tables.cpp: the two tables the fuzzy matcher folds and
# transliterates with. Run by hand inside the build root when a table changes:
#
#   tools/dev exec -- python3 tools/fuzzy/generate_fold_tables.py
#
# Latin folding: every key of LATIN_KEYS maps to one ASCII character. Keys whose compatibility
# decomposition (NFKD, from Python's own Unicode database) starts with an ASCII character take that
# character (À -> A, é -> e, Ｋ -> K); the others have no such decomposition and are mapped by
# LATIN_BY_HAND. Letter case is kept; the matcher lower-cases ASCII afterwards.
#
# Transliteration: Greek and Cyrillic small letters (and the accented Greek capitals) to Latin
# spellings, written by hand in TRANSLITERATIONS; a few letters have a second spelling.
#
# The counts are checked, and any difference stops the run before a file is written.

import pathlib
import sys
import unicodedata

REPO = pathlib.Path(__file__).resolve().parents[2]
OUTPUT = REPO / 'server/search/fold_tables.cpp'

LATIN_KEYS = '''
00C0-00C5 00C7-00CF 00D1-00D6 00D8-00DD 00DF-00E5 00E7-00EF 00F1-00F6 00F8-00FD 00FF-0131 0134-0137
0139-0148 014C-0151 0154-0183 0186-018C 018E 0190-0193 0197-019A 019C-01A1 01A4-01A6 01AB-01B0
01B2-01B6 01CD-01D4 01DD 01E4-01EB 01F0 01F4-01F5 01F8-01F9 0200-021B 021E-0221 0224-0229 022E-022F
0232-0237 023A-0240 0243-0251 0253-0258 025B-0262 0265-0266 0268 026A-026D 026F-0275 0279-0282
0287-0289 028B-0291 0297 0299-02A0 02AE 0363-036F 1D00 1D03-1D05 1D07-1D13 1D16-1D22 1D62-1D65
1E00-1E07 1E0A-1E13 1E18-1E1B 1E1E-1E2D 1E30-1E37 1E3A-1E4B 1E54-1E5B 1E5E-1E63 1E6A-1E77 1E7C-1E9B
1EA0-1EA3 1EB8-1EBD 1EC8-1ECF 1EE4-1EE7 1EF2-1EF9 2071 2095-209C 2183-2184 2C62 2C64-2C66 2C6D-2C6F
2C7E-2C7F A78D A7AA-A7AE A7B0-A7B2 A7C5 FF01-FF5E FF61
'''

# Keys without an ASCII-led decomposition: value, then its keys.
LATIN_BY_HAND = '''
.: FF61
A: 023A 1D00 2C6D 2C6F
B: 0181 0182 0243 0299 1D03
C: 0187 023B 1D04 2183
D: 0110 0189 018A 018B 1D05
E: 018E 0190 0246 1D07 A7AB
F: 0191
G: 0193 01E4 0262 029B A7AC
H: 0126 029C A78D A7AA
I: 0197 026A A7AE
J: 0248 1D0A A7B2
K: 0198 1D0B A7B0
L: 0141 023D 029F 1D0C 2C62 A7AD
M: 019C 1D0D 2C6E
N: 019D 0220 0274 1D0E
O: 00D8 0186 019F 1D0F 1D10
P: 01A4 1D18
Q: 024A
R: 01A6 024C 0280 0281 1D19 1D1A 2C64
S: 2C7E A7C5
T: 0166 01AC 01AE 023E 1D1B A7B1
U: 0244 1D1C
V: 01B2 0245 1D20
W: 1D21
Y: 01B3 024E 028F
Z: 01B5 0224 1D22 2C7F
a: 0250 0251 0363 2C65
b: 0180 0183 0253
c: 0188 023C 0255 0297 0368 2184
d: 0111 018C 0221 0256 0257 0369
e: 01DD 0247 0258 025B 025C 025D 025E 029A 0364 1D08
f: 0192
g: 01E5 0260 0261
h: 0127 0265 0266 02AE 036A
i: 0131 0268 0365 1D09
j: 0237 0249 025F 029D
k: 0199 029E
l: 0142 019A 0234 026B 026C 026D
m: 026F 0270 0271 036B 1D1F
n: 019E 0235 0272 0273
o: 00F8 0254 0275 0366 1D11 1D12 1D13 1D16 1D17
p: 01A5
q: 024B 02A0
r: 024D 0279 027A 027B 027C 027D 027E 027F 036C
s: 00DF 023F 0282
t: 0167 01AB 01AD 0236 0287 0288 036D 2C66
u: 0289 0367 1D1D 1D1E
v: 028B 028C 036E
w: 028D
x: 036F
y: 01B4 024F 028E
z: 01B6 0225 0240 0290 0291
'''

# Letter, primary spelling, optional second spelling. Capitals other than the accented Greek ones
# reach the table through their small forms.
TRANSLITERATIONS = '''
ά a
Ά a
έ e
Έ e
ή i
Ή i
ί i
Ί i
ΐ i
ϊ i
Ϊ i
ό o
Ό o
ύ u
Ύ u
ΰ u
ϋ u
Ϋ u
ώ o
Ώ o
α a
β b
γ g
δ d
ε e
ζ z
η i
θ th
ι i
κ k c
λ l
μ m
ν n
ξ x
ο o
π p
ρ r
ς s
σ s
τ t
υ u
φ f
χ h
ψ ps
ω o
а a
б b
в v
г g
д d
е e
ж zh
з z
и i
й i
к k c
л l
м m
н n
о o
п p
р r
с s
т t
у u
ф f
х h
ц c
ч ch
ш sh
щ sh
ъ
ы y
ь
э e
ю u
я a
ё e
ђ d
ѓ g
є e
ѕ z
і i
ї i
ј i
љ l
њ n
ћ c
ќ k
ў u
џ d
ґ g
'''

TRANSLITERATION_KEYS = '0386 0388-038A 038C 038E-0390 03AA-03CE 0430-044F 0451-045C 045E-045F 0491'

LATIN_COUNT, LATIN_DECOMPOSED, TRANSLITERATION_COUNT = 690, 486, 92


def fail(message):
    sys.exit(f'generate_fold_tables: {message}')


def code_ranges(text):
    keys = []
    for item in text.split():
        first, _, last = item.partition('-')
        keys.extend(range(int(first, 16), int(last or first, 16) + 1))
    return keys


def latin_table():
    keys = code_ranges(LATIN_KEYS)
    by_hand = {}
    for line in LATIN_BY_HAND.strip().splitlines():
        value, _, codes = line.partition(': ')
        for code in codes.split():
            if int(code, 16) in by_hand:
                fail(f'U+{code} is listed twice')
            by_hand[int(code, 16)] = value
    table, decomposed = [], 0
    for key in keys:
        nfkd = unicodedata.normalize('NFKD', chr(key))
        ascii_led = nfkd != chr(key) and ord(nfkd[0]) < 0x80
        if key in by_hand:
            if ascii_led:
                fail(f'U+{key:04X} decomposes to {nfkd!r} but is also mapped by hand')
            table.append((key, by_hand.pop(key)))
        elif ascii_led:
            decomposed += 1
            table.append((key, nfkd[0]))
        else:
            fail(f'U+{key:04X} has no ASCII-led decomposition and no mapping by hand')
    if by_hand:
        fail('mapped by hand but not a key: ' + ' '.join(f'U+{k:04X}' for k in by_hand))
    if len(table) != LATIN_COUNT or decomposed != LATIN_DECOMPOSED:
        fail(f'{len(table)} Latin entries ({decomposed} decomposed), expected {LATIN_COUNT} ({LATIN_DECOMPOSED})')
    if [k for k, _ in table] != sorted(set(k for k, _ in table)):
        fail('Latin keys are not strictly ascending')
    return table


def transliteration_table():
    table = []
    for line in TRANSLITERATIONS.strip().splitlines():
        letter, *spellings = line.split()
        primary = spellings[0] if spellings else ''
        alternative = spellings[1] if len(spellings) > 1 else ''
        table.append((ord(letter), letter, primary, alternative))
    table.sort()
    if len(table) != TRANSLITERATION_COUNT or len(set(k for k, *_ in table)) != len(table):
        fail(f'{len(table)} transliteration entries, expected {TRANSLITERATION_COUNT} distinct')
    if [k for k, *_ in table] != code_ranges(TRANSLITERATION_KEYS):
        fail('transliteration letters differ from TRANSLITERATION_KEYS')
    return table


def c_char(ch):
    return "'\\''" if ch == "'" else "'\\\\'" if ch == '\\' else f"'{ch}'"


def main():
    latin = latin_table()
    translit = transliteration_table()
    out = [
        '// Generated by tools/fuzzy/generate_fold_tables.py. Do not edit. Latin folding: the NFKD',
        f'// decompositions of Unicode {unicodedata.unidata_version} as Python carries them, plus the mappings written in',
        '// that script; transliterations: as written there.',
        '#include "server/search/fold_tables.h"',
        '',
        'namespace fzf::tables {',
        '',
        'namespace {',
        '',
        'constexpr LatinFold kLatinFolds[] = {',
    ]
    row = []
    for key, value in latin:
        row.append(f'{{0x{key:04X}, {c_char(value)}}},')
        if len(row) == 6:
            out.append('    ' + ' '.join(row))
            row = []
    if row:
        out.append('    ' + ' '.join(row))
    out += ['};', '', 'constexpr Transliteration kTransliterations[] = {']
    for key, letter, primary, alternative in translit:
        out.append(f'    {{0x{key:04X}, "{primary}", "{alternative}"}}, // {letter}')
    out += [
        '};',
        '',
        'static_assert(std::size(kLatinFolds) == kLatinFoldCount);',
        'static_assert(std::size(kTransliterations) == kTransliterationCount);',
        '',
        '} // namespace',
        '',
        'std::span<const LatinFold> latinFolds() { return kLatinFolds; }',
        'std::span<const Transliteration> transliterations() { return kTransliterations; }',
        '',
        '} // namespace fzf::tables',
        '',
    ]
    OUTPUT.write_text('\n'.join(out), encoding='utf-8')
    print(f'wrote {OUTPUT.relative_to(REPO)}: {len(latin)} Latin folds, {len(translit)} transliterations')


if __name__ == '__main__':
    main()
