// The run-time library loader behind the libraries the game maps when first needed (libcurl,
// SDL_ttf, SDL_image, SDL_mixer, fontconfig): what a missing library or function reports,
// and that a library's functions are looked up once.
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace evolve {
namespace {

struct StringApi {
    decltype(&std::strlen) strlen_ = nullptr;
    decltype(&std::strlen) missing = nullptr;
};

TEST(SharedLibrary, BindsWhatItFindsAndNamesWhatIsMissing) {
    SharedLibrary c("libc.so.6");
    StringApi api;
    c.Bind("strlen", api.strlen_);
    ASSERT_TRUE(c.Loaded()) << c.Error();
    ASSERT_NE(api.strlen_, nullptr);
    EXPECT_EQ(api.strlen_("evolve"), 6u);

    c.Bind("evolve_no_such_function", api.missing);
    EXPECT_EQ(api.missing, nullptr);
    EXPECT_FALSE(c.Loaded());
    EXPECT_NE(c.Error().find("evolve_no_such_function"), std::string::npos) << c.Error();

    SharedLibrary absent("libevolve-no-such-library.so.9");
    absent.Bind("strlen", api.strlen_);
    EXPECT_EQ(api.strlen_, nullptr) << "nothing is bound from a library that did not load";
    EXPECT_FALSE(absent.Loaded());
    EXPECT_NE(absent.Error().find("libevolve-no-such-library.so.9"), std::string::npos)
        << absent.Error();
}

TEST(SharedLibrary, LoadOnceBindsAtTheFirstCallOnly) {
    static int binds = 0;
    auto load = [] {
        return &LoadOnce<StringApi>("libc.so.6", [](SharedLibrary& lib, StringApi& api) {
            ++binds;
            lib.Bind("strlen", api.strlen_);
        });
    };
    const StringApi* first = load();
    const StringApi* second = load();
    EXPECT_EQ(first, second);
    EXPECT_EQ(binds, 1);
    ASSERT_NE(first->strlen_, nullptr);
    EXPECT_EQ(first->strlen_("ab"), 2u);
}

}  // namespace
}  // namespace evolve
