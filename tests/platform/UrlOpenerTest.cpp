// The URL opener hands http(s) addresses to xdg-open as one argument and refuses the rest.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/XdgUrlOpener.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// Addresses go through XdgUrlOpener into a launcher that starts no process and just records the
// argument lists it receives. The tests then compare three things: the return value of Open, the
// recorded calls and the log lines held by LogCapture. Log output is set quiet before Open and
// switched back right after it, while the capture still gets the lines that the assertions read. A
// start that fails has its own test, because the attempt is recorded although the address does not
// count as opened.
class RecordingLauncher : public ProcessLauncher {
public:
    Result Run(const std::vector<std::string>& argv) override {
        runs.push_back(argv);
        return {};
    }
    bool Start(const std::vector<std::string>& argv) override {
        starts.push_back(argv);
        return startWorks;
    }
    std::vector<std::vector<std::string>> runs, starts;
    // What Start returns. The call is recorded first, so a failed start still leaves its entry in
    // starts.
    bool startWorks = true;
};

struct UrlCase {
    const char* name;
    std::string url;
    bool opened;
};

class UrlOpenerCases : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlOpenerCases, OpensOnlyHttpAndHttpsWithAHost) {
    const UrlCase& c = GetParam();
    RecordingLauncher launcher;
    XdgUrlOpener opener(launcher);
    LogCapture capture;
    Log::SetQuiet(true);
    bool opened = opener.Open(c.url);
    Log::SetQuiet(false);
    EXPECT_EQ(opened, c.opened);
    // Opening goes through Start; Run stays unused for accepted and refused addresses alike.
    EXPECT_TRUE(launcher.runs.empty());
    if (c.opened) {
        ASSERT_EQ(launcher.starts.size(), 1u);
        EXPECT_EQ(launcher.starts[0], (std::vector<std::string>{"xdg-open", c.url}));
        EXPECT_TRUE(capture.Lines().empty());
    } else {
        EXPECT_TRUE(launcher.starts.empty());
        // The assertion ends the test here if nothing was logged, so index 0 below is not read
        // from an empty list.
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_NE(capture.Lines()[0].find("refused"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    UrlOpener, UrlOpenerCases,
    ::testing::Values(
        UrlCase{"Https", "https://play.example.com/store?id=12&x=1", true},
        UrlCase{"HttpWithPort", "http://127.0.0.1:7071/more-games", true},
        UrlCase{"SchemeAnyCase", "HtTpS://example.com", true},
        UrlCase{"Ipv6Host", "http://[::1]:8080/", true},
        UrlCase{"UserInfoThenHost", "http://user@example.com/", true},
        UrlCase{"Empty", "", false},
        UrlCase{"FileScheme", "file:///etc/passwd", false},
        UrlCase{"JavaScript", "javascript:alert(1)", false},
        UrlCase{"NoScheme", "example.com/page", false},
        UrlCase{"LooksLikeAnOption", "--help", false},
        UrlCase{"SchemeOnly", "https://", false},
        UrlCase{"NoSlashes", "http:example.com", false},
        UrlCase{"EmptyHostWithPort", "http://:80/x", false},
        UrlCase{"UserInfoButNoHost", "http://user@/x", false},
        UrlCase{"HttpInsideAnotherScheme", "ftp://host/http://x", false},
        UrlCase{"Newline", "https://example.com/\nrm", false},
        UrlCase{"Space", "https://example.com/a b", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlOpener, ALauncherThatCannotStartIsNotAnOpenedAddress) {
    RecordingLauncher launcher;
    launcher.startWorks = false;
    XdgUrlOpener opener(launcher);
    LogCapture capture;
    Log::SetQuiet(true);
    EXPECT_FALSE(opener.Open("https://example.com/"));
    Log::SetQuiet(false);
    EXPECT_EQ(launcher.starts.size(), 1u);
    EXPECT_TRUE(capture.Contains({"xdg-open", "could not start"}));
}

}  // namespace
}  // namespace evolve::test
