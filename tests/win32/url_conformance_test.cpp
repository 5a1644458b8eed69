// SplitUrl against the platform's own InternetCanonicalizeUrlA followed by
// InternetCrackUrlA (both with no flags), over a corpus of awkward URLs.
#include <windows.h>
// needs the types windows.h declares
#include <gtest/gtest.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "transfer/url.h"

namespace {

using ks::UrlParts;
using ks::UrlService;

UrlService FromWinScheme(INTERNET_SCHEME s) {
    switch (s) {
        case INTERNET_SCHEME_FTP:
            return UrlService::Ftp;
        case INTERNET_SCHEME_GOPHER:
            return UrlService::Gopher;
        case INTERNET_SCHEME_HTTP:
            return UrlService::Http;
        case INTERNET_SCHEME_HTTPS:
            return UrlService::Https;
        case INTERNET_SCHEME_FILE:
            return UrlService::File;
        case INTERNET_SCHEME_NEWS:
            return UrlService::News;
        case INTERNET_SCHEME_MAILTO:
            return UrlService::Mailto;
        default:
            return UrlService::Unknown;
    }
}

// The platform's answer, with buffers one larger than each part's limit so
// that a longer part fails the crack.
bool PlatformSplit(const std::string& url, UrlParts& out) {
    out = UrlParts{};
    std::string trimmed = url.substr(std::min(url.find_first_not_of(' '), url.size()));
    std::vector<char> canon(16384);
    DWORD len = static_cast<DWORD>(canon.size());
    if (!InternetCanonicalizeUrlA(trimmed.c_str(), canon.data(), &len, 0)) return false;
    char host[257] = "", path[2049] = "", user[129] = "", pass[129] = "";
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof uc;
    uc.lpszHostName = host;
    uc.dwHostNameLength = sizeof host;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = sizeof path;
    uc.lpszUserName = user;
    uc.dwUserNameLength = sizeof user;
    uc.lpszPassword = pass;
    uc.dwPasswordLength = sizeof pass;
    if (!InternetCrackUrlA(canon.data(), 0, 0, &uc)) return false;
    out.service = FromWinScheme(uc.nScheme);
    out.host = host;
    out.port = uc.nPort;
    out.path = path;
    out.userName = user;
    out.password = pass;
    return true;
}

std::vector<std::string> Corpus() {
    // clang-format off
    std::vector<std::string> c = {
        // blanks, escapes and characters a URL may not hold
        "http://host/a b.zip", "  http://host/a.zip", " ftp://host/x", "http://host/a%20b.zip",
        "http://host/a%zzb.zip", "http://host/a%", "http://host/a%2", "http://host/a%%20",
        "http://host/\"<>^`{|}[]&", "http://host/a\tb", "http://host/a\001b", "http://host/a\177b",
        "http://host/\xe9t\xe9.zip", "http://host/a'b!$()*+,;=~@:", "http://ho st/a",
        "http://ho<st/a", "http://host/a b?c d#e f", "http://host/a?q\351b", "http://host/a\\b",
        "http:\\\\host\\a", "http://host/a?q\\b", "ftp://host/a b",
        // dot segments
        "http://host/x/./y/../z.zip", "http://host/a/..", "http://host/a/b/..",
        "http://host/a/b/../", "http://host/a/./b", "http://host/a/b/./", "http://host/a/.b",
        "http://host/a/..b", "http://host/a/b../c", "http://host/a/b/../c?x#y",
        "http://host/a/b/..?x", "http://host/a/./?x", "http://host/a/b/c/../../d/./e",
        "http://host/a/..//b", "http://host/%2e%2e/a", "http://host/a/%2E%2E/b",
        "http://host/a b/../c", "http://host/a?x=../b",
        // bare hosts and empty parts
        "http://host", "http://host/", "ftp://host", "http://host:8080", "http://host?x",
        "http://host#x", "http://host:81?x", "http://", "http://:80/a", "http://host/a//b",
        // ports
        "http://host:65536/a", "http://host:abc/a", "http://host:0/a", "http://host:/a",
        "http://host:65535/a", "http://hOsT:0081/a", "http://host:+81/a", "http://host: 81/a",
        "http://host:81a/a", "http://host:-1/a", "http://host:99999999999/a", "http://host::81/a",
        "http://host:81/a/b.zip",
        // user and password
        "ftp://user:pass@host/dir/file.zip", "http://u:@host/a", "ftp://u:p:q@host/a",
        "http://u@host/", "http://@host/", "http://a@b@host/x", "http://u:p@host:99/x",
        "http://u%20x:p%40@host/a", "http://u x:p y@host/a", "http://u@/a",
        // schemes
        "HTTP://Host/File.zip", "Http://host/a", "FTP://host/a", "https://host/a", "hTTps://host/a",
        "gopher://host/a", "mailto:a@b.c", "news:comp.lang", "foo://host/a", "http:/host/a",
        "host/a.zip", "", "   ", "http://h/a  ", "http://h/a \x01", "ftp://host/http://x",
        "http://host/get.cgi?f=a/b.zip", "ftp://host/dir/", "ftp://host/a;type=i",
    };
    // clang-format on
    // Parts at and just over their limits.
    for (std::size_t n : {255u, 256u, 257u}) c.push_back("http://" + std::string(n, 'h') + "/a");
    for (std::size_t n : {2047u, 2048u, 2049u}) c.push_back("http://h/" + std::string(n - 1, 'p'));
    for (std::size_t n : {128u, 129u}) {
        c.push_back("ftp://" + std::string(n, 'u') + ":pw@h/a");
        c.push_back("ftp://u:" + std::string(n, 'w') + "@h/a");
    }
    // Escaping lengthens a part: "/", 682 blanks and "x" make 2048 characters.
    c.push_back("http://h/" + std::string(682, ' ') + "x");
    c.push_back("http://h/" + std::string(683, ' ') + "x");
    return c;
}

// Cases where Wine (the platform these tests run on) departs from Windows;
// SplitUrl gives the Windows answer and the portable tests check it:
//  - "http://u:p@host": Windows adds "/" to a bare host also after credentials;
//    Wine does so only when there are none and leaves the path empty.
//  - "http://host/a/../../b": Windows drops ".." at the root ("/b"); Wine keeps
//    it ("/../b"), and likewise keeps a leading "/./" and "/../".
//  - "http://host/a/.": Wine keeps a trailing "." segment.
//  - "http://host/a?b/../c", "http://host/a#f/../b": Wine resolves dot segments
//    inside the query and the fragment ("/c", "/b").
//  - "ftp://host/a/../../../b": Wine drops the whole path ("ftp://host").
//  - "http://host  ": Wine drops the trailing blanks but then adds no "/".
//  - ":x": Wine cracks an empty scheme as ftp with the path "x"; Windows
//    finds no scheme and fails.
const char* const kWineDivergent[] = {
    "http://u:p@host",
    "http://u:@host",
    "http://host/a/../../b",
    "http://host/./a",
    "http://host/../a",
    "http://host/a/.",
    "http://host/a?b/../c",
    "http://host/a#f/../b",
    "ftp://host/a/../../../b",
    "http://host  ",
    ":x",
};

TEST(UrlConformance, SplitUrlMatchesPlatformCracking) {
    for (const std::string& url : Corpus()) {
        UrlParts want, got;
        bool wantOk = PlatformSplit(url, want);
        bool gotOk = ks::SplitUrl(url, got);
        SCOPED_TRACE("url: [" + url.substr(0, 80) + "]");
        EXPECT_EQ(gotOk, wantOk);
        EXPECT_EQ(static_cast<int>(got.service), static_cast<int>(want.service));
        EXPECT_EQ(got.host, want.host);
        EXPECT_EQ(got.port, want.port);
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.userName, want.userName);
        EXPECT_EQ(got.password, want.password);
    }
}

// Only the service is compared for file URLs: the platform turns their path
// into a drive path, which the engine never uses.
TEST(UrlConformance, FileUrlsAreRecognised) {
    for (const char* url : {"file:///c:/a.txt", "FILE://host/share/a"}) {
        UrlParts want;
        ASSERT_TRUE(PlatformSplit(url, want)) << url;
        EXPECT_EQ(static_cast<int>(ks::SplitUrl(url).service), static_cast<int>(want.service))
            << url;
    }
}

// Keeps the list of known divergences honest: should a Wine update fix one,
// it belongs in the corpus instead.
TEST(UrlConformance, WineDivergencesStillDiffer) {
    for (const char* url : kWineDivergent) {
        UrlParts want, got;
        PlatformSplit(url, want);
        ks::SplitUrl(url, got);
        EXPECT_NE(got.path, want.path) << url;
    }
}

}  // namespace
