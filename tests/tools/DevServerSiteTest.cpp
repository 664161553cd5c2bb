// The devserver's level side as the browser build's web server, over real sockets: the site's
// files with the types browsers insist on, nothing outside its folder, the cross-origin
// headers the page needs, and which pages may open the promotion channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RawHttp.h"
#include "support/DevServer.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Starts a real devserver on a throwaway site folder and checks its replies over loopback sockets.
// The fixture builds the folder and the server before each test and takes both down after it. The
// larger tests are tables with one RawHttp request per row, and SCOPED_TRACE names the row that
// failed. Write creates missing parent folders and writes in binary mode, so the served bytes can
// be compared exactly. The last test skips the fixture because it needs a site folder that does
// not exist.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A site folder beside a secret file, with links that lead out of it.
class DevServerSite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "evolve-site-XXXXXX").string();
        // mkdtemp replaces the X's inside tmpl's own buffer, so tmpl holds the real folder name
        // only after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        top_ = tmpl;
        site_ = top_ / "site";
        Write(site_ / "index.html", "<!DOCTYPE html><title>evolve</title>");
        Write(site_ / "evolve.js", "var Module = {};");
        // The explicit length of 8 keeps the zero bytes; from a bare literal the string would end
        // at the first one and be empty.
        Write(site_ / "evolve.wasm", std::string("\0asm\1\0\0\0", 8));
        Write(site_ / "page.css", "canvas { width: 100%; }");
        Write(site_ / "icon.png", "\x89PNG\r\n\x1a\n");
        Write(site_ / "evolve.data", "fonts and pictures");
        Write(site_ / "levels" / "first.json", "[]");
        Write(site_ / ".hidden", "not for browsers");
        Write(top_ / "secret.txt", "outside the site");
        // Both links have plain, visible names, so only resolving them shows that they lead out.
        // One points at a file, the other at a whole folder.
        fs::create_symlink(top_ / "secret.txt", site_ / "link-out.txt");
        fs::create_directory_symlink(top_, site_ / "up");
        DevServerOptions o;
        o.siteDir = site_.string();
        server_ = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server_->Running()) << server_->Error();
    }
    void TearDown() override {
        // The server goes first, so nothing is still serving from the folder while it is deleted.
        server_.reset();
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    fs::path top_, site_;
    std::unique_ptr<DevServer> server_;
};

TEST_F(DevServerSite, ServesEveryFileWithItsType) {
    struct Case {
        const char* target;
        const char* type;
        const char* file;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "index.html"},
        {"/index.html", "text/html; charset=utf-8", "index.html"},
        {"/evolve.js", "text/javascript; charset=utf-8", "evolve.js"},
        {"/evolve.js?v=2", "text/javascript; charset=utf-8", "evolve.js"},
        {"/evolve.wasm", "application/wasm", "evolve.wasm"},
        {"/page.css", "text/css; charset=utf-8", "page.css"},
        {"/icon.png", "image/png", "icon.png"},
        {"/evolve.data", "application/octet-stream", "evolve.data"},
        {"/levels/first.json", "application/json", "levels/first.json"},
        {"/levels/%66irst.json", "application/json", "levels/first.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        RawReply r = RawHttp(server_->LevelPort(), c.target);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.Header("Content-Type"), c.type);
        // The expected body is read back from disk, so the fixture's contents are not repeated in
        // the table.
        std::ifstream in(site_ / c.file, std::ios::binary);
        EXPECT_EQ(r.body, std::string(std::istreambuf_iterator<char>(in), {}));
        // A rebuilt page is seen on the next reload.
        EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
    }
}

TEST_F(DevServerSite, NothingOutsideTheFolderNorHiddenIsServed) {
    // Each target breaks a different rule: "/%2e%2e/" decodes to "..", "/%zz" is a malformed
    // escape, "/levels" names a folder, and "%2f" decodes to a slash inside a name.
    const char* targets[] = {
        "/../secret.txt",     "/%2e%2e/secret.txt", "/levels/../../secret.txt",
        "/levels/../index.html",  // no dots at all, even when they stay inside
        "/link-out.txt",      "/up/secret.txt",     "//etc/passwd",
        "/.hidden",           "/%2ehidden",         "/levels/",
        "/levels",            "/missing.js",        "/%zz",
        "/evolve.js%00.png",  "/evolve.js%2f",      "/..%5csecret.txt",
    };
    for (const char* t : targets) {
        SCOPED_TRACE(t);
        RawReply r = RawHttp(server_->LevelPort(), t);
        EXPECT_EQ(r.status, 404);
        // "outside" and "browsers" occur in the secret and the hidden file, so a 404 that still
        // leaked their text would fail here.
        EXPECT_EQ(r.body.find("outside"), std::string::npos);
        EXPECT_EQ(r.body.find("browsers"), std::string::npos);
    }
    // GET on this same path succeeds, so the refusal can only come from the method.
    EXPECT_EQ(RawHttp(server_->LevelPort(), "/", "POST").status, 405);
}

TEST_F(DevServerSite, TheFeedStaysBesideTheSiteAndBothSidesAllowOtherOrigins) {
    RawReply feed = RawHttp(server_->LevelPort(), "/api");
    EXPECT_EQ(feed.status, 200);
    EXPECT_EQ(feed.Header("Content-Type"), "application/json");
    EXPECT_EQ(feed.Header("Access-Control-Allow-Origin"), "*");
    // The page at the level side draws pictures from the promotion side.
    RawReply picture = RawHttp(server_->PromoPort(), "/images/hexa-garden.png");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.Header("Access-Control-Allow-Origin"), "*");
    // The site's own files need no such header.
    EXPECT_EQ(RawHttp(server_->LevelPort(), "/").Header("Access-Control-Allow-Origin"), "");
}

TEST_F(DevServerSite, OnlyTheGamesOwnPageOpensThePromotionChannel) {
    const std::string upgrade =
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // The page's origin carries the level port while the request goes to the promotion port: the
    // check must compare hosts and ignore ports.
    const std::string page = "http://127.0.0.1:" + std::to_string(server_->LevelPort());
    struct Case {
        std::string origin;  // "" sends none
        int status;
    };
    const Case cases[] = {
        {"", 101},  // the desktop game
        {page, 101},
        {"http://127.0.0.1:8080", 101},  // the same page from another static host
        {"http://localhost:8080", 101},
        {"http://[::1]:8080", 101},
        {"http://evil.example", 403},
        {"http://127.0.0.1.evil.example", 403},
        {"null", 403},  // a page opened from a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        std::string headers = upgrade + (c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n");
        // The final true stops reading after the headers. An accepted upgrade keeps the connection
        // open, so waiting for its end would only run into the receive timeout.
        RawReply r = RawHttp(server_->PromoPort(), "/api/stream", "GET", headers, true);
        EXPECT_EQ(r.status, c.status) << r.head;
    }
    EXPECT_NE(server_->Log().find("refused, its page is from http://evil.example"),
              std::string::npos)
        << server_->Log();
}

TEST(DevServerSiteMissing, SaysHowToBuildIt) {
    DevServerOptions o;
    o.siteDir = (fs::temp_directory_path() / "evolve-no-site-here").string();
    DevServer server(o);
    ASSERT_TRUE(server.Running()) << server.Error();
    // The hint is given for "/" alone; another path in a missing site gets the ordinary "not
    // found".
    RawReply r = RawHttp(server.LevelPort(), "/");
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body.find("./play --web"), std::string::npos) << r.body;
}

}  // namespace
}  // namespace evolve::test
