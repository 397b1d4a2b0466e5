// The Details window in a real terminal: a contact imported from a Google Contacts CSV shows its
// e-mail under F6, and an e-mail added there is in the contact store the moment F10 is taken,
// so that the program killed at once loses nothing: find and export show it.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

#include "e2e/tmux_session.h"

namespace qb {
namespace {

TEST(DetailsInTmux, AnEmailAddedWithF6SurvivesSigkillRightAfterF10) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string program = ShellQuote(QB_BINARY);
  TmuxSession s("export TERM=xterm-256color\n"
                "printf 'First Name,Last Name,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\\n"
                "Ann,Lee,Work,ann.lee@example.com,Mobile,+44 20 7946 0958\\n' > google.csv\n" +
                program + " import google.csv 2> import.log\n"
                "sh -c 'echo $$ > pid; exec \"$0\"' " + program + "\n"
                "echo $? > rc\n"
                "exec sleep 600\n");
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  ASSERT_TRUE(s.WaitForScreen("LEE")) << s.Screen();
  s.Keys({"F6"});
  ASSERT_TRUE(s.WaitForScreen("Details: LEE, ANN")) << s.Screen();
  EXPECT_NE(s.Screen().find("ann.lee@example.com"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("+44 20 7946 0958"), std::string::npos) << s.Screen();
  // Ins, the first kind ("E-mail"), the address, Enter; then F10 keeps it.
  s.Keys({"IC"});
  ASSERT_TRUE(s.WaitForScreen("E-mail (work)")) << s.Screen();
  s.Keys({"Enter"});
  s.Keys({"-l", "ann@second.example"});
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitForScreen("ann@second.example")) << s.Screen();
  s.Keys({"F10"});
  ASSERT_TRUE(s.WaitUntilGone("Details: LEE, ANN")) << s.Screen();
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("pid").has_value(); }));
  ASSERT_EQ(kill(static_cast<pid_t>(std::stol(*s.File("pid"))), SIGKILL), 0);
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc").has_value(); })) << s.Screen();

  int status = -1;
  const std::string mutt = RunCommand({QB_BINARY, "--dir", s.dir().string(), "find", "--format", "mutt", "lee"}, &status);
  EXPECT_NE(mutt.find("ann@second.example\tAnn Lee"), std::string::npos) << mutt;
  EXPECT_NE(mutt.find("ann.lee@example.com"), std::string::npos) << mutt;
  const std::string vcard = RunCommand({QB_BINARY, "--dir", s.dir().string(), "export", "--format", "vcard"}, &status);
  EXPECT_NE(vcard.find("EMAIL:ann@second.example"), std::string::npos) << vcard;
}

}  // namespace
}  // namespace qb
