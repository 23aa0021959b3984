/*
 * Runs internationalized domain names, and the Punycode, NFC and bidi data beneath them, over
 * tables of chosen inputs and exact results. Domain names go row by row through one helper that
 * expects either an ASCII name or a refusal. The lower layers are also called directly, so a name
 * that fails can be traced to its layer. Generated labels and texts probe both sides of the length
 * bound. The tests share no state and can run in any order.
 */
#include "url/idna.h"
#include "url/nfc.h"
#include "url/punycode.h"
#include "url/unicode_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using quillory::url::to_nfc;
using quillory::url::idna::domain_to_ascii;
namespace punycode = quillory::url::punycode;

namespace {

// Either the ASCII form or, for nullopt, the error.
struct Case {
    // UTF-8 bytes, or deliberately invalid ones. A literal is split in two where a hex escape is
    // followed by a letter such as b or c: the escape takes as many hex digits as it finds, so
    // "\x88cher" would read \x88c as one character too large for a byte.
    const char* input;
    // An empty string is an expected success, as for the empty name, and differs from nullopt.
    std::optional<std::string> ascii;
    // Shown when the case fails. Many continue the sentence of the row above ("so is", "nor"), so
    // moving a row can garble them.
    const char* why;
};

// Returns void because the ASSERT macros leave by a plain return. That return ends only this call,
// so the caller's loop goes on to the next case.
void check(const Case& c) {
    auto result = domain_to_ascii(c.input);
    if (c.ascii) {
        // Has to stop here on failure, since the next line dereferences the result.
        ASSERT_TRUE(result) << c.why << ": " << c.input << " failed";
        EXPECT_EQ(*result, *c.ascii) << c.why;
    } else {
        // The message may dereference the result because it is built only when the assertion
        // fails, which is when there is a name to show.
        ASSERT_FALSE(result) << c.why << ": " << c.input << " became " << *result;
        // All refusals are expected to carry this one text, so a case cannot tell which rule
        // refused it. An input that breaks two rules would still pass if one of them were no
        // longer checked.
        EXPECT_EQ(result.error().text, "invalid international domain name") << c.why;
    }
}

} // namespace

TEST(Idna, MapsAndEncodesNontransitionally) {
    // UTS #46 maps first, then composes to NFC, then splits at dots and checks each label. So a
    // full-width or ideographic stop becomes a plain dot in time to separate labels, and u with a
    // combining diaeresis gives the same name as the precomposed ü.
    const Case cases[] = {
        {"faß.ExAmPlE", "xn--fa-hia.example", "ß is kept, not turned into ss"},
        {"FASS.de", "fass.de", "ASCII is lower-cased"},
        {"ς.gr", "xn--3xa.gr", "final sigma is kept"},
        {"bücher.example", "xn--bcher-kva.example", "precomposed"},
        {"bu\xcc\x88"
         "cher.example",
         "xn--bcher-kva.example", "decomposed input is composed first"},
        {"\xef\xbd\x81\xef\xbd\x82\xef\xbc\x8e\xef\xbd\x83\xef\xbd\x8f", "ab.co",
         "full-width letters and stop"},
        {"a\xe3\x80\x82"
         "b",
         "a.b", "the ideographic full stop separates labels"},
        {"a\xc2\xad"
         "b",
         "ab", "the soft hyphen is ignored"},
        {"\xe2\x98\x83", "xn--n3h", "a symbol is valid here, unlike in IDNA2008"},
        {"\xe1\x84\x80\xe1\x85\xa1", "xn--o39a", "conjoining jamo compose to a syllable"},
        {"\xe2\x85\xa3", "iv", "a roman numeral maps to letters"},
        {"a..b", "a..b", "empty labels are allowed"},
        {"example.com.", "example.com.", "so is the empty root label"},
        {"", "", "and an empty name"},
        {"-x-.ab--c", "-x-.ab--c", "hyphens are not checked"},
        {"a_b", "a_b", "nor the STD3 rules"},
        {"a\xef\xb7\x90"
         "b",
         std::nullopt, "a noncharacter is disallowed"},
        {"\xef\xbf\xbd", std::nullopt, "so is the replacement character"},
        {"\xff", std::nullopt, "bytes that are no UTF-8"},
        {"\xcc\x80"
         "a",
         std::nullopt, "a label must not begin with a mark"},
        {"a.\xcc\x81"
         "b",
         std::nullopt, "nor any later label"},
        {"\xd2\x88"
         "a",
         std::nullopt, "nor with an enclosing mark"},
        {"\xef\xb7\xba", std::nullopt,
         "the longest mapping, eighteen code points with spaces, which no right-to-left label may hold"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Idna, FollowsUnicode18) {
    // These results depend on the version of the Unicode tables: a letter the tables do not know
    // is unassigned and refused. The last two rows use the same letter, U+10ED9, which is valid
    // alone but puts the label "1" beside it under the bidi rule.
    const Case cases[] = {
        {"\xe1\xba\x9e", "xn--zca", "capital sharp s maps to sharp s, no longer to ss"},
        {"\xe1\x82\xa0", "xn--rkj", "a Georgian capital maps to its small letter, no longer disallowed"},
        {"\xf0\x91\x88\xbf", "xn--jh1d", "a Khojki letter of Unicode 15.0"},
        {"\xf0\xae\xaf\xb0", "xn--8g0n", "an ideograph of CJK Extension I, 15.1"},
        {"\xf0\x90\x97\x80", "xn--4u8c", "a Todhri letter, 16.0"},
        {"\xe0\xb1\x9c", "xn--0qc", "a Telugu letter of 17.0"},
        {"\xf0\x90\xbb\x99", "xn--or0d", "an Arabic letter of 18.0, right-to-left"},
        {"1.\xf0\x90\xbb\x99", std::nullopt, "which makes a bidi name, where no label begins with a digit"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Idna, DecodesAndChecksPunycodeLabels) {
    // A prefixed label is decoded and its text must then be valid by itself. In "xn--u-ccb" the
    // digits c, c, b give 2 + 2*35 + 1*1225 = 1297 = 648*2 + 1, so U+0308 (128 + 648) goes in at
    // index 1, after the u, where NFC would have ü. The Punycode decoder accepts "" and "abc-", as
    // its own test shows, so those two refusals belong to the domain step.
    const Case cases[] = {
        {"xn--bcher-kva.example", "xn--bcher-kva.example", "a valid label stays"},
        {"XN--BCHER-KVA.example", "xn--bcher-kva.example", "whatever its case"},
        {"xn--zca", "xn--zca", "ß spelled in Punycode"},
        {"xn--ls8h", "xn--ls8h", "an emoji"},
        {"xn--", std::nullopt, "an empty label behind the prefix"},
        {"xn--abc-", std::nullopt, "an ASCII label behind the prefix"},
        {"xn--a", std::nullopt, "decodes to U+0080, a control"},
        {"xn--b", std::nullopt, "a number cut short"},
        {"xn--ab!", std::nullopt, "no Punycode digit"},
        {"xn---abc", std::nullopt, "a leading delimiter with no basic code points before it"},
        {"xn--99999999999", std::nullopt, "an overflow"},
        {"xn--u-ccb", std::nullopt, "a decoded label not in NFC"},
        {"xn--oth", std::nullopt, "a decoded label holding a mapped code point"},
        {"xn--xn---3ra", std::nullopt, "a decoded label that itself begins with xn--"},
        {"xn--b\xc3\xbc"
         "cher",
         std::nullopt, "a prefixed label that is not ASCII"},
        {"xn--pokxncvks", std::nullopt, "decodes to code points that map to others"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Idna, RefusesPunycodeOfMoreThanAThousandCharacters) {
    // The Punycode of k letters and one "ü" is the letters, the delimiter and four digits.
    auto label = [](std::size_t letters) { return std::string(letters, 'a') + "\xc3\xbc"; };
    // 995 letters, the delimiter and four digits make 1000, exactly punycode::max_length; the
    // "xn--" in front is not counted.
    auto longest = domain_to_ascii(label(995));
    ASSERT_TRUE(longest);
    EXPECT_EQ(*longest, "xn--" + std::string(995, 'a') + "-ew5h");
    EXPECT_EQ(domain_to_ascii(*longest).value(), *longest) << "its Punycode decodes again";
    // The encoder alone accepts this text, as the Punycode test below shows, so the domain step
    // has to bound the encoded length too.
    EXPECT_FALSE(domain_to_ascii(label(996))) << "1001 characters of Punycode";
    EXPECT_FALSE(domain_to_ascii(label(1001))) << "too long to try";
    EXPECT_FALSE(domain_to_ascii("xn--" + std::string(996, 'a') + "-yz5h")) << "too long to decode";
}

TEST(Idna, ChecksTheJoinerContexts) {
    // ZWJ is valid only right after a virama. ZWNJ is valid there too, or where the nearest letter
    // before it, transparent marks skipped, joins to its left or on both sides, and the nearest
    // after it joins to its right or on both sides. Hence beh, ZWNJ, alef passes and alef, ZWNJ,
    // beh does not.
    const Case cases[] = {
        {"\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7", "xn--11b2ezcw70k", "ZWJ after a virama"},
        {"\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8c\xe0\xa4\xb7", "xn--11b2ezcs70k", "ZWNJ after a virama"},
        {"\xd8\xa8\xe2\x80\x8c\xd8\xa8", "xn--ngba799q", "ZWNJ between dual-joining letters"},
        {"\xd8\xa8\xd9\x8b\xe2\x80\x8c\xd9\x8b\xd8\xa8", "xn--ngba8ha8704a",
         "with transparent marks between"},
        {"\xd8\xa8\xe2\x80\x8c\xd8\xa7", "xn--mgbb899q", "ZWNJ before a letter that joins only to its right"},
        {"\xea\xa1\xb2\xe2\x80\x8c\xea\xa1\x80", "xn--0ug4674ciea",
         "ZWNJ after a letter that joins only to its left"},
        {"\xea\xa1\x80\xe2\x80\x8c\xea\xa1\xb2", std::nullopt,
         "ZWNJ before a letter that joins only to its left"},
        {"\xd8\xa8\xe2\x80\x8d\xd8\xa8", std::nullopt, "ZWJ between letters that join"},
        {"\xe0\xa4\x95\xe2\x80\x8d\xe0\xa5\x8d", std::nullopt, "ZWJ before a virama"},
        {"a\xe2\x80\x8d"
         "b",
         std::nullopt, "ZWJ elsewhere"},
        {"a\xe2\x80\x8c"
         "b",
         std::nullopt, "ZWNJ between letters that do not join"},
        {"\xd8\xa8\xe2\x80\x8c", std::nullopt, "ZWNJ with nothing to join on the right"},
        {"\xe2\x80\x8c\xd8\xa8", std::nullopt, "nor on the left"},
        {"\xd8\xa7\xe2\x80\x8c\xd8\xa8", std::nullopt, "alef joins only to its right, not towards ZWNJ"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Idna, ChecksRightToLeftLabels) {
    // One right-to-left letter or Arabic digit anywhere puts all labels of the name under the bidi
    // rule. That is why "1" fails beside a Hebrew label while "com" passes, and why an Arabic
    // digit after "a" fails though the name has no right-to-left letter.
    const Case cases[] = {
        {"\xd7\x90\xd7\x91", "xn--4dbc", "Hebrew"},
        {"\xd7\x90\xd7\x91.com", "xn--4dbc.com", "beside a left-to-right label"},
        {"\xd7\x90\xcc\x80", "xn--ksa35l", "ending in a mark after a letter"},
        {"\xd8\xa7\xd9\xa1", "xn--mgb0j", "an Arabic digit at the end"},
        {"\xd7\x90\xd7\x91.", "xn--4dbc.", "with a final dot"},
        {"1.\xd7\x90", std::nullopt, "a label starting with a digit in a bidi name"},
        {"\xd9\xa1\xd8\xa7", std::nullopt, "a label starting with an Arabic digit"},
        {"1\xd7\x90", std::nullopt, "a right-to-left label starting with a European digit"},
        {"\xd7\x90"
         "a",
         std::nullopt, "a left-to-right letter in a right-to-left label"},
        {"a\xd7\x90", std::nullopt, "a right-to-left letter in a left-to-right label"},
        {"\xd8\xa7"
         "1\xd9\xa1",
         std::nullopt, "European and Arabic digits together"},
        {"\xd8\xa7-", std::nullopt, "a right-to-left label ending in a hyphen"},
        {"a\xd9\xa1.com", std::nullopt, "an Arabic digit makes the name a bidi name"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Punycode, EncodesAndDecodesBackTheSameText) {
    // In "bücher" five basic letters come first, then ü (252) at index 1: (252 - 128) * 6 + 1 =
    // 745, written as the digits k, v, a (10 + 21*35 + 0). A text of basic code points alone still
    // ends in the delimiter.
    const std::pair<std::u32string, std::string> cases[] = {
        {U"bücher", "bcher-kva"},
        {U"ü", "tda"},
        {U"你好你好", "6qqa088eba"},
        {U"3年B組金八先生", "3B-ww4c5e180e575a65lsy2b"}, // basic code points keep their case
        {U"\U0001F4A9", "ls8h"},
        {U"abc", "abc-"},
        {U"", ""},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(punycode::encode(text), encoded);
        EXPECT_EQ(punycode::decode(encoded), text) << encoded;
    }
}

TEST(Punycode, CodesTextsUpToItsBoundAndRefusesLongerOnes) {
    // Letters then one "ü", and its Punycode of the letters, the delimiter and four digits.
    auto text = [](std::size_t letters) { return std::u32string(letters, U'a') + U"\u00fc"; };
    const std::string at_the_bound = std::string(995, 'a') + "-ew5h";
    const std::string over_the_bound = std::string(996, 'a') + "-yz5h";
    // Ties the literal lengths to the constant: if the bound changes, the cases below no longer
    // lie on either side of it.
    ASSERT_EQ(at_the_bound.size(), punycode::max_length);
    EXPECT_EQ(punycode::decode(at_the_bound), text(995));
    EXPECT_FALSE(punycode::decode(over_the_bound)) << "valid Punycode, one character over";
    EXPECT_EQ(punycode::encode(text(996)), over_the_bound) << "997 code points are encoded, however long";

    // Encoding is bounded by the text's code points: with only "ü", 1000 give 1004 characters.
    const std::u32string umlauts(punycode::max_length, U'\u00fc');
    const auto encoded = punycode::encode(umlauts);
    ASSERT_TRUE(encoded);
    // A lone ü takes three digits ("tda") and each further one at least one more, so 1000 of them
    // need at least 1002.
    EXPECT_GT(encoded->size(), punycode::max_length);
    EXPECT_FALSE(punycode::encode(umlauts + U"\u00fc")) << "one code point over";
    EXPECT_FALSE(punycode::encode(std::u32string(punycode::max_length, U'a') + U"\u00fc"))
        << "one over, however short its Punycode would be";
}

TEST(Punycode, RefusesWhatIsNoPunycode) {
    // The two long inputs catch 32-bit wrapping. "g7522716a" adds up to 4294987136, which is 2^32
    // + 19840, and 128 + 19840 is U+4E00. "pz902716a" adds up to 2^32 - 31, which still fits, but
    // adding 128 wraps to 97, "a".
    const char* inputs[] = {
        "b",            // the number needs another digit
        "ab!",          // no digit
        "-abc",         // a hyphen is a delimiter only after basic code points
        "\xc3\xbc-tda", // basic code points must be ASCII
        "99999999999",  // overflow
        "9999z",        // past U+10FFFF
        "g7522716a",    // i overflows; wrapped, it would be U+4E00
        "pz902716a",    // n overflows; wrapped, it would be "a"
    };
    for (const char* input : inputs)
        EXPECT_FALSE(punycode::decode(input)) << input;
}

TEST(Nfc, ComposesDecomposesAndReorders) {
    // Marks are sorted by combining class before composing. The cedilla (202) moves ahead of the
    // acute (230): c takes both, while a has no form with a cedilla and takes only the acute,
    // leaving the cedilla behind it.
    const std::pair<std::u32string, std::u32string> cases[] = {
        {U"e\u0301", U"\u00e9"},
        {U"\u212b", U"\u00c5"},                   // a singleton decomposition
        {U"\u0958", U"\u0915\u093c"},             // excluded from composition
        {U"a\u0301\u0327", U"\u00e1\u0327"},      // reordered; the acute composes past the cedilla
        {U"c\u0301\u0327", U"\u1e09"},            // reordered, then both compose
        {U"\u1100\u1161\u11a8", U"\uac01"},       // Hangul by arithmetic
        {U"\uac00\u11a8", U"\uac01"},             // a syllable takes a trailing consonant
        {U"\u0301e", U"\u0301e"},                 // nothing to compose with
        {U"e\u0301\u0301", U"\u00e9\u0301"},      // the second acute is blocked by the first
        {U"\U0001D15E", U"\U0001D157\U0001D165"}, // excluded: composes back to nothing
        {U"\u0041\u030a\u0323", U"\u1ea0\u030a"}, // reordered dot below composes first
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(to_nfc(input), expected);
}

// U+05D0, U+10ED9 and U+0041 are assigned letters, there to show that the block defaults do not
// displace listed classes. U+0378 lies in no block with a default of its own and falls back to L.
TEST(UnicodeData, GivesUnassignedCodePointsTheirDefaultBidiClass) {
    using quillory::url::unicode_data::bidi_class;
    using quillory::url::unicode_data::BidiClass;
    // Unassigned in Unicode 18, in blocks kept for one direction, and a noncharacter.
    const std::pair<char32_t, BidiClass> cases[] = {
        {0x05FF, BidiClass::R},    {0x1EFFF, BidiClass::R}, {0x070E, BidiClass::AL},
        {0x1EEFF, BidiClass::AL},  {0x20CF, BidiClass::ET}, {0xFDD0, BidiClass::BN},
        {0x10FFFF, BidiClass::BN}, {0x0378, BidiClass::L},  {0x05D0, BidiClass::R},
        {0x10ED9, BidiClass::AL},  {0x0041, BidiClass::L},
    };
    // The cast makes the message show a number, such as 5ff; since C++20 a narrow stream takes no
    // char32_t.
    for (const auto& [code_point, expected] : cases)
        EXPECT_EQ(bidi_class(code_point), expected) << std::hex << static_cast<std::uint32_t>(code_point);
}
