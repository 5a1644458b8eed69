#include "transfer/url.h"

#include <gtest/gtest.h>

using namespace ks;

namespace {

// The platform comparison lives in tests/win32; these are the cases where the
// Windows answer cannot be checked under Wine, plus the everyday ones.
TEST(Url, SplitUrl) {
    struct Case {
        const char* url;
        bool ok;
        UrlService svc;
        const char* host;
        int port;
        const char* path;
        const char* user;
        const char* pass;
    };
    const UrlService H = UrlService::Http, F = UrlService::Ftp, U = UrlService::Unknown;
    // clang-format off
    const Case cases[] = {
        {"ftp://user:pass@host/dir/file.zip", true, F, "host", 21, "/dir/file.zip", "user", "pass"},
        {"  http://host/a b.zip", true, H, "host", 80, "/a%20b.zip", "", ""},
        {"HTTP://Host:8080", true, H, "Host", 8080, "/", "", ""},
        {"http://host:65536/a", true, H, "host", 0, "/a", "", ""},
        {"ftp://u:p:q@host/a", true, F, "host", 21, "/a", "u:p", "q"},
        {"http://u:p@host", true, H, "host", 80, "/", "u", "p"},
        {"http://host/a/../../b", true, H, "host", 80, "/b", "", ""},
        {"http://host/a/.", true, H, "host", 80, "/a/", "", ""},
        {"http://host/a?b/../c#d/./e", true, H, "host", 80, "/a?b/../c#d/./e", "", ""},
        {"http://host/a\\b\t.zip  ", true, H, "host", 80, "/a/b.zip", "", ""},
        {"https://host/a", true, UrlService::Https, "host", 443, "/a", "", ""},
        {"host/a.zip", false, U, "", 0, "", "", ""},
        {"c:\\dir\\a.zip", false, U, "", 0, "", "", ""},
        {":x", false, U, "", 0, "", "", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        UrlParts p;
        EXPECT_EQ(SplitUrl(c.url, p), c.ok) << c.url;
        EXPECT_EQ(p.service, c.svc) << c.url;
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
        EXPECT_EQ(p.path, c.path) << c.url;
        EXPECT_EQ(p.userName, c.user) << c.url;
        EXPECT_EQ(p.password, c.pass) << c.url;
    }
    UrlParts p;
    EXPECT_FALSE(SplitUrl("http://" + std::string(257, 'h') + "/", p));
    EXPECT_TRUE(p.host.empty() && p.service == U) << "a failed split leaves no parts";
    EXPECT_FALSE(SplitUrl("http://h/" + std::string(683, ' ') + "x", p)) << "escaped length";
}

TEST(Url, PercentDecode) {
    // clang-format off
    const std::pair<const char*, std::string> cases[] = {
        {"a%20b", "a b"}, {"100%", "100%"}, {"%zz", "%zz"}, {"%00", "%00"}, {"%41%42", "AB"},
        {"%4", "\x04"}, {"% 9x", "\tx"}, {"%-1", "\xff"}, {"%+a!", "\n!"}, {"%1z", "\x01"},
        {"%%41", "%A"}, {"%2e%2E", ".."},
    };
    // clang-format on
    for (const auto& [in, want] : cases) EXPECT_EQ(PercentDecode(in, true), want) << in;
    EXPECT_EQ(PercentDecode("a%20b", false), "a%20b");
}

TEST(Url, SequenceUrl) {
    EXPECT_EQ(SequenceUrl("http://host/img", 7, 3, ".jpg"), "http://host/img007.jpg");
    EXPECT_EQ(SequenceUrl("a", 9, 1, "b") + SequenceUrl("a", 10, 1, "b"), "a9ba10b");
    EXPECT_EQ(SequenceUrl("a", 5000000000LL, 12, ""), "a005000000000");
    EXPECT_EQ(SequenceUrl("a", -7, 3, ""), "a-07");
    EXPECT_EQ(SequenceUrl("%s%d", 1, 2, "%n"), "%s%d01%n");  // never a format string
}

TEST(Url, MatchesFileTypes) {
    const std::vector<std::string> types = {"zip", "MP", "exe"};
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        {"http://h/a/file.ZIP?x=1", true}, {"http://h/song.mp3", true}, {"ftp://h/setup.exe", true},
        {"http://h/page.html", false}, {"http://h/a.html#b.zip", false}, {"ftp://h/a.txt#.zip", true},
        {"https://h/a.zip", true}, {"https://h/a.html#b.zip", false},
        {"news:a.zip", false}, {"http://h/zip", false}, {"gopher://h/a.zip", false},
    };
    // clang-format on
    for (const auto& [url, want] : cases) EXPECT_EQ(MatchesFileTypes(url, types), want) << url;
    EXPECT_FALSE(MatchesFileTypes("http://h/a.zip", {}));
    EXPECT_FALSE(MatchesFileTypes("http://h/a.txt", {""})) << "an empty type matches nothing";
}

TEST(Url, ResolveLocation) {
    // clang-format off
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"http://host:81/a/b.zip", " /c/d.zip ", "http://host:81/c/d.zip"},
        {"http://host/a", " http://other/x", " http://other/x"}, {"http://h/a", "see ftp://x", "see ftp://x"},
        {"https://host/a/b", "/c", "https://host/c"}, {"", "x", "x"}, {"not a url", "x", "x"},
        // Relative targets join as a browser joins them: from a URL without a
        // path, and beside the requested file rather than glued to the host.
        {"http://host", "x.zip", "http://host/x.zip"}, {"https://h:8443", "/x", "https://h:8443/x"},
        {"https://h:8443", "other.zip", "https://h:8443/other.zip"},
        {"http://h?q=1", "x.zip", "http://h/x.zip"}, {"http://h/a/b.zip", "other.zip", "http://h/a/other.zip"},
        {"http://h/a/b/", "c.zip", "http://h/a/b/c.zip"}, {"http://h/a/b.zip?x=/y/z", "c", "http://h/a/c"},
        {"http://h/a/b/c.zip", "../d.zip", "http://h/a/d.zip"}, {"http://h/a/b.zip", "../../../d", "http://h/d"},
        {"http://h/a/b.zip", "./", "http://h/a/"}, {"http://h/a/b.zip", "..", "http://h/"},
        {"http://h/a/b.zip", "/x/./y/../z?p=../q", "http://h/x/z?p=../q"},
        {"http://h/a//b.zip", "c", "http://h/a//c"}, {"http://h/a/b.zip", "?v=2", "http://h/a/b.zip?v=2"},
        {"http://h", "?v=2", "http://h/?v=2"}, {"http://h/a/b.zip#f", "#g", "http://h/a/b.zip#g"},
        {"https://h/a/b.zip", "//mirror/x.zip", "https://mirror/x.zip"},
        {"ftp://u@h/pub/a.zip", "b.zip", "ftp://u@h/pub/b.zip"},
    };
    // clang-format on
    for (const auto& [req, target, want] : cases) {
        EXPECT_EQ(ResolveLocation(req, target), want) << req << " + " << target;
    }
}

TEST(Url, LocalFileNamesStayInTheFolder) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"http://host/", "default.htm"}, {"http://host", "default.htm"},
        {"http://host/a%20b.zip#top", "a b.zip"}, {"http://host/get.cgi?f=a/b.zip", "b.zip"},
        {"http://host/dl/..%2F..%2Fetc%2Fpasswd", ".._.._etc_passwd"}, {"http://host/%2e%2e", "_"},
        {"http://host/x/..%5c..%5cwin.ini", ".._.._win.ini"}, {"http://host/con.txt", "_con.txt"},
        {"http://host/a%00b", "a%00b"}, {"http://host/a%01b", "a_b"}, {"http://host/get?a?b=c", "get_a_b=c"},
        {"ftp://host/dir/a%20b.zip", "a b.zip"}, {"ftp://host/dir/", ""}, {"ftp://host/..", "_"},
        {"ftp://host/%2e%2e%2f%2e%2e%2fx", ".._.._x"},
    };
    // clang-format on
    for (const auto& [url, want] : cases) {
        bool ftp = url[0] == 'f';
        EXPECT_EQ(ftp ? FtpLocalFileName(url) : HttpLocalFileName(url), want) << url;
    }
}

TEST(Url, SafeFileName) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"a.zip", "a.zip"}, {"", ""}, {".", "_"}, {"..", "_"}, {" . ", "_"}, {"a.zip. . ", "a.zip"},
        {"a<b>c:d\"e|f?g*h/i\\j", "a_b_c_d_e_f_g_h_i_j"}, {"a\x7f\x1f" "b", "a__b"},
        {"CON", "_CON"}, {"nul.txt", "_nul.txt"}, {"Com1.tar.gz", "_Com1.tar.gz"}, {"lpt9", "_lpt9"},
        {"con .txt", "_con .txt"}, {"console.txt", "console.txt"}, {"com0", "com0"},
        {".hidden", ".hidden"},
    };
    // clang-format on
    for (const auto& [in, want] : cases) EXPECT_EQ(SafeFileName(in), want) << in;
    std::string cut = SafeFileName(std::string(300, 'n') + ".zip");
    EXPECT_EQ(cut, std::string(251, 'n') + ".zip");
    // A cut that ends in a blank is trimmed again.
    EXPECT_EQ(SafeFileName(std::string(254, 'n') + " x"), std::string(254, 'n'));
}

}  // namespace
