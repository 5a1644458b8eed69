// The current connection's profile, set only with `kestrune-cli config`,
// steers the next `kestrune-cli get`: FTP through the proxy of every logon
// type, passive or active as "FTPProxypassive" says, with the proxy password
// stored scrambled and sent in clear only to the proxy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ini_store.h"
#include "platform/files.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_dir.h"

#ifndef _WIN32  // each case starts several processes: too slow under Wine

using ks::test::ScriptedFtpServer;

namespace {

class CliProxy : public ::testing::Test {
  protected:
    int Cli(std::vector<std::string> args) {
        return ks::test::RunCliIn(home_.path(), std::move(args));
    }
    int Config(const std::string& key, const std::string& value) {
        return Cli({"config", "LAN Settings", key, value});
    }
    int Get(const std::string& url) {
        return Cli({"get", "--quiet", "--retries", "1", "--dir", down_.path(), url});
    }
    std::string Ini(const std::string& key) {
        return ks::IniRead(home_.File("kestrune.ini"), "LAN Settings", key, "<absent>");
    }
    void SetUp() override { ASSERT_EQ(Cli({"config", "Limits", "timeout", "5"}), 0); }

    ks::test::TempDir home_, down_;
};

std::string Bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 167 + seed + i / 311) & 0xff);
    return s;
}

bool Sent(const std::vector<std::string>& commands, const std::string& verb) {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& c) { return c.rfind(verb, 0) == 0; });
}

}  // namespace

TEST_F(CliProxy, EveryLogonTypeAndModeFromConfigAlone) {
    const std::vector<std::vector<std::string>> logon = {
        {"USER joe", "PASS secret"},
        {"USER fw", "PASS fw pw!", "SITE files.example", "USER joe", "PASS secret"},
        {"USER fw", "PASS fw pw!", "USER joe@files.example", "PASS secret"},
        {"OPEN files.example", "USER joe", "PASS secret"},
        {"USER fw", "PASS fw pw!", "USER joe", "PASS secret"},
        {"USER joe@files.example", "PASS secret"},
        {"USER fw@files.example", "PASS fw pw!", "USER joe", "PASS secret"},
        {"USER joe@files.example fw", "PASS secret"},
        {"USER joe@fw@files.example", "PASS secret@fw pw!"},
    };
    const std::string remote = Bytes(90001, 5);
    ASSERT_EQ(Config("FTPProxyserver", "127.0.0.1"), 0);
    ASSERT_EQ(Config("FTPProxyusername", "fw"), 0);
    ASSERT_EQ(Config("FTPProxypassword", "fw pw!"), 0);
    EXPECT_EQ(Ini("FTPProxypassword").size(), 12u) << "stored scrambled, two digits a byte";
    EXPECT_EQ(Ini("FTPProxypassword").find("fw"), std::string::npos);
    for (int type = 0; type < 9; ++type) {
        for (bool passive : {true, false}) {
            const std::string what = "type " + std::to_string(type) + (passive ? " PASV" : " PORT");
            ScriptedFtpServer proxy;
            proxy.PutFile("/pub/file.bin", remote);
            ASSERT_EQ(Config("FTPProxyport", std::to_string(proxy.Port())), 0);
            ASSERT_EQ(Config("FTPProxylogontype", std::to_string(type)), 0);
            ASSERT_EQ(Config("FTPProxypassive", passive ? "yes" : "no"), 0);
            // Type 0 is no proxy: only the server named in the URL is reached.
            const std::string host =
                type == 0 ? "127.0.0.1:" + std::to_string(proxy.Port()) : "files.example";
            ks::plat::RemoveFile(down_.File("file.bin"));
            ASSERT_EQ(Get("ftp://joe:secret@" + host + "/pub/file.bin"), 0) << what;
            EXPECT_TRUE(down_.Read("file.bin") == remote) << what;
            std::vector<std::string> sent = proxy.Commands();
            ASSERT_GE(sent.size(), logon[type].size()) << what;
            EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + logon[type].size()),
                      logon[type])
                << what;
            EXPECT_EQ(Sent(sent, "PASV"), passive) << what;
            EXPECT_EQ(Sent(sent, "PORT"), !passive) << what;
        }
    }
}

TEST_F(CliProxy, ProxyPasswordThatDoesNotDecodeIsSentEmpty) {
    // Written by hand in clear, or under another installation's key: no
    // garbage goes to the proxy, the logon carries an empty password.
    const std::string remote = Bytes(1000, 1);
    ScriptedFtpServer proxy;
    proxy.PutFile("/f.bin", remote);
    ASSERT_EQ(Config("FTPProxyserver", "127.0.0.1"), 0);
    ASSERT_EQ(Config("FTPProxyport", std::to_string(proxy.Port())), 0);
    ASSERT_EQ(Config("FTPProxyusername", "fw"), 0);
    ASSERT_EQ(Config("FTPProxylogontype", "4"), 0);
    ks::IniWrite(home_.File("kestrune.ini"), "LAN Settings", "FTPProxypassword", "cleartext");
    ASSERT_EQ(Get("ftp://joe:secret@files.example/f.bin"), 0);
    EXPECT_TRUE(down_.Read("f.bin") == remote);
    std::vector<std::string> sent = proxy.Commands();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "USER fw");
    EXPECT_EQ(sent[1], "PASS ");
}

#endif
