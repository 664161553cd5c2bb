// The one text rule for 64-bit amounts ("coins", "cps").
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "StoreFileTools.h"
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

// The amount write takes a short cut past the text value; everything a reader, a snapshot or a
// save sees must be what writing the text would have left, from every state a key can be in:
// written this run, or read from the file as text or as a number.
TEST(Amount, WriteLeavesWhatWritingItsTextWould) {
    enum class From { Memory, File };
    struct Case {
        const char* name;
        From from;
        void (*before)(PreferenceStore&);
        int64_t amount;
    };
    const Case cases[] = {
        {"missing key", From::Memory, [](PreferenceStore&) {}, 42},
        {"the same figure", From::Memory, [](PreferenceStore& s) { s.SetString("coins", "42"); }, 42},
        {"a new figure", From::Memory, [](PreferenceStore& s) { s.SetString("coins", "7"); }, -9},
        {"a longer figure", From::Memory, [](PreferenceStore& s) { s.SetString("coins", "7"); },
         INT64_MAX},
        {"over bad text", From::Memory, [](PreferenceStore& s) { s.SetString("coins", "12x"); }, 12},
        {"over an integer", From::Memory, [](PreferenceStore& s) { s.SetInt("coins", 5); }, 5},
        {"the smallest", From::Memory, [](PreferenceStore& s) { s.SetString("coins", "0"); },
         INT64_MIN},
        // Loaded text that reads as a number stays a number to integer readers until written.
        {"loaded, the same figure", From::File,
         [](PreferenceStore& s) { s.SetString("coins", "42"); }, 42},
        {"loaded, a new figure", From::File, [](PreferenceStore& s) { s.SetString("coins", "42"); },
         43},
        {"loaded as a number", From::File, [](PreferenceStore& s) { s.SetInt("coins", 5); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir textDir, amountDir;
        std::unique_ptr<PreferenceStore> byText, byAmount;
        for (auto [store, dir] : {std::pair{&byText, &textDir}, std::pair{&byAmount, &amountDir}}) {
            if (c.from == From::File) {
                {
                    PreferenceStore first(dir->Path());
                    c.before(first);
                    ASSERT_TRUE(first.Save());
                }
                *store = std::make_unique<PreferenceStore>(dir->Path());
            } else {
                *store = std::make_unique<PreferenceStore>();
                c.before(**store);
            }
            PreferenceStore& s = **store;
            s.SetInt("other", 1);
            ASSERT_TRUE(s.Save());        // nothing pending: a write shows in Dirty
            (void)s.GetAmount("coins");  // the read cache holds the old value
            (void)s.GetInt("coins");
        }
        byText->SetString("coins", AmountText(c.amount));
        SetAmount(*byAmount, "coins", c.amount);
        EXPECT_EQ(byAmount->Dirty(), byText->Dirty());
        EXPECT_EQ(byAmount->GetAmount("coins"), byText->GetAmount("coins"));
        EXPECT_EQ(byAmount->GetAmount("coins"), c.amount);
        EXPECT_EQ(byAmount->GetInt("coins"), byText->GetInt("coins"));
        EXPECT_EQ(byAmount->GetString("coins"), byText->GetString("coins"));
        EXPECT_EQ(byAmount->Entries(), byText->Entries());
        ASSERT_TRUE(byText->Save());
        ASSERT_TRUE(byAmount->Save());
        EXPECT_EQ(byAmount->RowsWritten(), byText->RowsWritten());
        if (c.from == From::File) {
            byText.reset();
            byAmount.reset();
            EXPECT_EQ(PreferenceStore(amountDir.Path()).Entries(),
                      PreferenceStore(textDir.Path()).Entries());
        }
    }
}

}  // namespace
}  // namespace evolve
