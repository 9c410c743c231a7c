/*
 * Tests how an infobase location, user, password and lock code become connection strings. In the
 * worker form, drive paths, UNC paths and locations with a doubled backslash become File=, and
 * other locations become Srvr=, with Ref= holding whatever follows the first backslash. The
 * test-button form quotes the folder and the user but not the password. ServerInfobaseName returns
 * the part after the first backslash of a server location, and is empty for file bases.
 */
#include "platform/ConnectionString.h"

#include <gtest/gtest.h>

namespace ns {
namespace {

TEST(ConnectionString, WorkersForm) {
  const struct {
    const char* base;
    const char* user;
    const char* password;
    const char* text;
    // The default of empty lets most cases omit the code, and those expect no UC= key at all.
    const char* code = "";
  } cases[] = {
      {"C:\\Bases\\Trade", "Admin", "", "File=C:\\Bases\\Trade;Usr=Admin;Pwd="},
      {"srv1\\trade", "Admin", "", "Srvr=srv1;Ref=trade;Usr=Admin;Pwd="},
      {"srv1", "Admin", "", "Srvr=srv1;Usr=Admin;Pwd="},
      {"srv1\\dept\\trade", "", "", "Srvr=srv1;Ref=dept\\trade;Usr=;Pwd="},
      {"\\\\fs01\\bases\\trade", "u", "p w", "File=\\\\fs01\\bases\\trade;Usr=u;Pwd=p w"},  // UNC
      {"srv1\\\\trade", "u", "p", "File=srv1\\\\trade;Usr=u;Pwd=p"},  // two backslashes: a file base
      {"srv1\\", "Иванов", "пароль", "Srvr=srv1;Ref=;Usr=Иванов;Pwd=пароль"},
      {"", "", "", "Srvr=;Usr=;Pwd="},
      // A server given with its cluster's port.
      {"srv1:1641\\trade", "Admin", "", "Srvr=srv1:1641;Ref=trade;Usr=Admin;Pwd="},
      {"srv1:1641", "Admin", "", "Srvr=srv1:1641;Usr=Admin;Pwd="},
      // The code of the program's own lock, ahead of the password that runs to the end.
      {"srv1\\trade", "Admin", "a;b", "Srvr=srv1;Ref=trade;UC=5F3A;Usr=Admin;Pwd=a;b", "5F3A"},
  };
  for (const auto& c : cases) {
    // The braced list fills the fields in the order base, user, password, code; the expected text
    // always ends with Pwd=.
    EXPECT_EQ(BuildConnectionString({c.base, c.user, c.password, c.code}), c.text) << c.base;
  }
}

TEST(ConnectionString, TestButtonsFormQuotesFolderAndUser) {
  EXPECT_EQ(BuildTestConnectionString("C:\\Bases\\Trade", "Admin", "secret"),
            "File='C:\\Bases\\Trade';Usr='Admin';Pwd=secret");
  EXPECT_EQ(BuildTestConnectionString("srv1\\dept\\trade", "", ""), "Srvr=srv1;Ref=dept\\trade;Usr='';Pwd=");
  EXPECT_EQ(BuildTestConnectionString("srv1", " a ", " b "), "Srvr=srv1;Usr=' a ';Pwd= b ");  // untrimmed
  EXPECT_EQ(BuildTestConnectionString("srv1:1641\\trade", "u", ""), "Srvr=srv1:1641;Ref=trade;Usr='u';Pwd=");
}

TEST(ConnectionString, ServerInfobaseNameIsWhatFollowsTheFirstBackslash) {
  EXPECT_EQ(ServerInfobaseName("srv1\\trade"), "trade");
  EXPECT_EQ(ServerInfobaseName("srv1\\dept\\trade"), "dept\\trade");
  EXPECT_EQ(ServerInfobaseName("srv1"), "");
  EXPECT_EQ(ServerInfobaseName("srv1\\"), "");
  // Empty, not "Bases\\trade": a drive path names a file infobase, so the first-backslash rule
  // does not apply.
  EXPECT_EQ(ServerInfobaseName("C:\\Bases\\trade"), "");  // a file infobase
  EXPECT_EQ(ServerInfobaseName("\\\\fs01\\trade"), "");
  // The port stays with the server, so only "trade" is the infobase name.
  EXPECT_EQ(ServerInfobaseName("srv1:1641\\trade"), "trade");
}

}  // namespace
}  // namespace ns
