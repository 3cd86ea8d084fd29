/*
 * Checks how the login file named by NETRC is found and judged, and when a plain http URL calls
 * for a warning that a password would travel unencrypted. The tests write a netrc file into a
 * temporary folder, point NETRC at it and pass what findLoginFile() returns to plainHttpWarning().
 * The file's owner and mode matter as well as its entries.
 */
#include "caldav/LoginFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/TempFolder.h"
#include "support/WithoutRoot.h"

namespace piptub::caldav {
namespace {

// The login file named by NETRC for the length of a test.
class NetrcNamed {
 public:
  // The old value is copied into a string because setenv() may invalidate the pointer that
  // getenv() returned.
  explicit NetrcNamed(const std::filesystem::path& file) {
    if (const char* saved = std::getenv("NETRC")) saved_ = saved;
    ::setenv("NETRC", file.c_str(), 1);
  }
  // An empty saved_ stands for no earlier value, so the variable is removed instead of being set
  // to an empty path.
  ~NetrcNamed() { saved_.empty() ? ::unsetenv("NETRC") : ::setenv("NETRC", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(LoginFileTest, APasswordOverPlainHttpToAnotherMachineIsWarnedOf) {
  TempFolder folder;
  // Hosts with a password, one with a login only, three loopback addresses, and two names that
  // merely begin like a loopback address.
  const auto file = folder.write("netrc",
                                 "machine cal.example.org login me password secret\n"
                                 "machine 10.0.0.2 login me\n"
                                 "machine 127.0.0.1 login me password local\n"
                                 "machine ::1 login me password local\n"
                                 "machine 127.0.0.2 login me password local\n"
                                 "machine 127.cal.example.org login me password secret\n"
                                 "machine 127.0.0.1.example.org login me password secret\n");
  ::chmod(file.c_str(), 0600);
  // Declared after the folder, so it is destroyed first: NETRC is put back before the folder goes
  // out of scope.
  const NetrcNamed named(file);
  const LoginFile login = findLoginFile();
  ASSERT_TRUE(login.exists);
  EXPECT_EQ(login.refusal, "");
  EXPECT_FALSE(login.readableByOthers);
  struct Case {
    const char* url;
    bool warned;
  } cases[] = {
      {"http://cal.example.org/dav/me/jobs/", true},
      {"http://cal.example.org:8080/dav/", true},
      {"https://cal.example.org/dav/me/jobs/", false},
      {"http://10.0.0.2/dav/", false},          // a login without a password
      {"http://other.example.org/dav/", false},  // no login for it
      {"http://127.0.0.1:5232/me/jobs/", false},
      {"http://[::1]:5232/me/jobs/", false},
      {"http://localhost/", false},
      {"http://127.0.0.2:5232/me/jobs/", false},  // all of 127.0.0.0/8 is this machine
      {"http://127.cal.example.org/dav/", true},  // names, not addresses
      {"http://127.0.0.1.example.org/dav/", true},
  };
  // A warning is due only when three things meet: the scheme is http, the file has a password for
  // the host, and the host is not this machine. The port plays no part, as the case with 8080
  // shows.
  for (const Case& c : cases) EXPECT_EQ(!plainHttpWarning(c.url, login).empty(), c.warned) << c.url;
  EXPECT_NE(plainHttpWarning("http://cal.example.org/", login).find("unencrypted"), std::string::npos);

  // A default entry serves hosts without an entry of their own, so other.example.org now gets the
  // warning it did not get above. `login` still holds the earlier contents, which is why
  // findLoginFile() is called again after each change.
  folder.write("netrc", "default login me password any\n");
  EXPECT_FALSE(plainHttpWarning("http://other.example.org/dav/", findLoginFile()).empty());
  ::chmod(file.c_str(), 0644);
  EXPECT_TRUE(findLoginFile().readableByOthers);
  std::filesystem::remove(file);
  EXPECT_FALSE(findLoginFile().exists);
  // Without a login file there is no password to send, so there is nothing to warn of.
  EXPECT_EQ(plainHttpWarning("http://other.example.org/dav/", findLoginFile()), "");
}

TEST(LoginFileTest, AnotherUsersLoginFileIsRefused) {
  // Only root may hand a file to another user, so elsewhere the test is skipped and does not fail.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempFolder folder;
  const auto file = folder.write("netrc", "machine cal.example.org login me password secret\n");
  ASSERT_EQ(::chown(file.c_str(), WithoutRoot::nobody, WithoutRoot::nobody), 0);
  const NetrcNamed named(file);
  // Root could read this file whatever its owner, so the refusal must come from comparing the
  // owner and not from a failed open. The message names the owner's uid.
  EXPECT_NE(findLoginFile().refusal.find("belongs to another user (uid 65534)"), std::string::npos);
}

TEST(LoginFileTest, TheHostOfAUrl) {
  // The port goes, and so do the brackets of an IPv6 address, while the colons inside them stay:
  // "[fe80::1]:80" gives "fe80::1".
  EXPECT_EQ(hostOfUrl("https://cal.example.org/dav/"), "cal.example.org");
  EXPECT_EQ(hostOfUrl("http://cal.example.org:8443"), "cal.example.org");
  EXPECT_EQ(hostOfUrl("http://[fe80::1]:80/x"), "fe80::1");
}

}  // namespace
}  // namespace piptub::caldav
