// The one text rule for 64-bit amounts ("coins", "cps").
#include <gtest/gtest.h>

#include "platform/Amount.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {

TEST(Amount, TextRuleReadsWholeDecimalTextsAndEverythingElseAsZero) {
    struct Case {
        const char* text;
        int64_t value;
        bool canonical;  // the text AmountText writes for the value
    };
    const Case cases[] = {
        {"0", 0, true},
        {"42", 42, true},
        {"-5", -5, true},
        {"9223372036854775807", INT64_MAX, true},
        {"-9223372036854775808", INT64_MIN, true},
        {"9223372036854775808", 0, false},   // one past the largest
        {"-9223372036854775809", 0, false},  // one past the smallest
        {"99999999999999999999999", 0, false},
        {" 42 ", 42, false},
        {"\t9\t", 9, false},
        {"\n 17\r\n", 17, false},
        {"+7", 7, false},
        {"-0", 0, false},
        {"007", 7, false},
        {"", 0, false},
        {"   ", 0, false},
        {"+", 0, false},
        {"-", 0, false},
        {"12x", 0, false},
        {"x12", 0, false},
        {"+-1", 0, false},
        {"-+1", 0, false},
        {"++1", 0, false},
        {"--1", 0, false},
        {"- 5", 0, false},
        {"1 2", 0, false},
        {"1e5", 0, false},
        {"0x10", 0, false},
        {"1.5", 0, false},
        {"1,000", 0, false},
        {"\xe2\x88\x92"
         "5",
         0, false},  // a typographic minus
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAmount(c.text), c.value) << '"' << c.text << '"';
        if (c.canonical) {
            EXPECT_EQ(AmountText(c.value), c.text);
        }
    }
    // A text with a NUL inside is not a number either.
    EXPECT_EQ(ParseAmount(std::string_view("12\0"
                                           "3",
                                           4)),
              0);

    // Through the store: a missing key and a bad text read 0; a write replaces the bad text.
    PreferenceStore s;
    EXPECT_EQ(GetAmount(s, "coins"), 0);
    s.SetString("coins", "12x");
    EXPECT_EQ(GetAmount(s, "coins"), 0);
    SetAmount(s, "coins", INT64_MIN);
    EXPECT_EQ(s.GetString("coins"), "-9223372036854775808");
    EXPECT_EQ(GetAmount(s, "coins"), INT64_MIN);
    s.SetInt("cps", 5);  // an integer under an amount key is no amount
    EXPECT_EQ(GetAmount(s, "cps"), 0);
}

}  // namespace
}  // namespace evolve
