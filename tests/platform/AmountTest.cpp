// The one text rule for 64-bit amounts ("coins", "cps").
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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

// Writes in a row to one key format its text only when something reads it. Whatever comes in
// between (a write of another key, a text or an integer over it, a removal, a save, a read)
// must see what writing the text each time left: the same reads, the same pending rows and
// rows written, and in the end a file with the same bytes.
TEST(Amount, WritesInARowLeaveWhatWritingEachTextWould) {
    struct Op {
        enum Kind { Amount, Text, Int, Delete, Save, Look } kind;
        const char* key = "coins";
        int64_t n = 0;
        const char* text = "";
    };
    using K = Op::Kind;
    struct Case {
        const char* name;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"a run, then a save", {{K::Amount, "coins", 1}, {K::Amount, "coins", 2},
                                {K::Amount, "coins", 3}, {K::Save}, {K::Look}}},
        {"a run that ends where it began, after a save",
         {{K::Amount, "coins", 5}, {K::Save}, {K::Amount, "coins", 6}, {K::Amount, "coins", 5},
          {K::Save}, {K::Amount, "coins", 5}, {K::Save}}},
        {"another key between", {{K::Amount, "coins", 1}, {K::Amount, "cps", 2},
                                 {K::Amount, "coins", 3}, {K::Look}, {K::Amount, "cps", 2}}},
        {"two keys by turns", {{K::Amount, "coins", 1}, {K::Amount, "cps", 5},
                               {K::Amount, "coins", 2}, {K::Amount, "cps", 6}, {K::Save},
                               {K::Amount, "coins", 2}, {K::Amount, "cps", 7}, {K::Look}}},
        {"read between", {{K::Amount, "coins", 1}, {K::Look}, {K::Amount, "coins", 12},
                          {K::Look}, {K::Amount, "coins", -12}, {K::Save}}},
        {"its text written over it", {{K::Amount, "coins", 7}, {K::Amount, "coins", 8},
                                      {K::Text, "coins", 0, "8"}, {K::Amount, "coins", 9},
                                      {K::Text, "coins", 0, "nine"}, {K::Amount, "coins", 10}}},
        {"an integer written over it", {{K::Amount, "coins", 7}, {K::Amount, "coins", 9},
                                        {K::Int, "coins", 9}, {K::Amount, "coins", 9},
                                        {K::Look}}},
        {"removed in a run", {{K::Amount, "coins", 4}, {K::Amount, "coins", 40},
                              {K::Delete}, {K::Look}, {K::Amount, "coins", 41},
                              {K::Amount, "coins", 42}, {K::Save}}},
        {"the extremes", {{K::Amount, "coins", INT64_MAX}, {K::Amount, "coins", INT64_MIN},
                          {K::Amount, "coins", 0}, {K::Save}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir textDir, amountDir;
        for (const std::string* dir : {&textDir.Path(), &amountDir.Path()}) {
            PreferenceStore s(*dir);  // loaded from a file: "coins" starts as a stored number
            s.SetInt("coins", 3);
            s.SetString("cps", "2");
            ASSERT_TRUE(s.Save());
        }
        {
            PreferenceStore byText(textDir.Path()), byAmount(amountDir.Path());
            size_t step = 0;
            for (const Op& op : c.ops) {
                SCOPED_TRACE("step " + std::to_string(step++));
                switch (op.kind) {
                    case K::Amount:
                        byText.SetString(op.key, AmountText(op.n));
                        SetAmount(byAmount, op.key, op.n);
                        break;
                    case K::Text:
                        byText.SetString(op.key, op.text);
                        byAmount.SetString(op.key, op.text);
                        break;
                    case K::Int:
                        byText.SetInt(op.key, int32_t(op.n));
                        byAmount.SetInt(op.key, int32_t(op.n));
                        break;
                    case K::Delete:
                        byText.DeleteKey(op.key);
                        byAmount.DeleteKey(op.key);
                        break;
                    case K::Save:
                        ASSERT_TRUE(byText.Save());
                        ASSERT_TRUE(byAmount.Save());
                        EXPECT_EQ(byAmount.RowsWritten(), byText.RowsWritten());
                        break;
                    case K::Look:
                        EXPECT_EQ(byAmount.GetString(op.key), byText.GetString(op.key));
                        EXPECT_EQ(byAmount.GetInt(op.key), byText.GetInt(op.key));
                        EXPECT_EQ(byAmount.HasKey(op.key), byText.HasKey(op.key));
                        EXPECT_EQ(byAmount.Entries(), byText.Entries());
                        break;
                }
                // The reads of every frame, which must not need the text.
                EXPECT_EQ(byAmount.GetAmount("coins"), byText.GetAmount("coins"));
                EXPECT_EQ(byAmount.GetAmount("cps"), byText.GetAmount("cps"));
                EXPECT_EQ(byAmount.Dirty(), byText.Dirty());
            }
            ASSERT_TRUE(byText.Save());
            ASSERT_TRUE(byAmount.Save());
            EXPECT_EQ(byAmount.RowsWritten(), byText.RowsWritten());
            EXPECT_EQ(byAmount.Entries(), byText.Entries());
        }
        EXPECT_EQ(PreferenceStore(amountDir.Path()).Entries(),
                  PreferenceStore(textDir.Path()).Entries());
        EXPECT_EQ(test::FileBytes(amountDir.Path() + "/prefs.sqlite3"),
                  test::FileBytes(textDir.Path() + "/prefs.sqlite3"));
    }
}

}  // namespace
}  // namespace evolve
