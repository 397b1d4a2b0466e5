// vCards against real peers: khard reads what export writes into a vdir, and two card files
// share their cards through a Radicale CardDAV server on 127.0.0.1 with vdirsyncer, both
// ways. Every child process runs under timeout(1), so a peer that hangs fails the test instead
// of stopping the run; the server gets a throw-away store and a free port and is ended by its
// process id.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cards/card_file.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "support/card_folder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in `dir` under timeout(1), HOME set to `dir` so that no peer reads or
// writes the user's own settings; stdout and stderr go to `log`. Returns the exit code.
int Sh(const std::string& dir, const std::string& command, const std::string& log, int seconds = 60) {
  const std::string line = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/.config' " +
                           "timeout -k 5 " + std::to_string(seconds) + " sh -c '" + command + "' >'" + log +
                           "' 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Our own program, under timeout.
int Qb(const std::string& folder, const std::string& args, const std::string& log) {
  return Sh(folder, std::string(QB_BINARY) + " " + args, log);
}

// A card file made in `dir` from a vCard text by the program's import (the text kept beside
// the folder).
void ImportVCards(const fs::path& dir, const std::string& vcards) {
  test::WriteCardFile(dir, {});
  const fs::path text = dir.string() + ".vcf";
  WriteFile(text, vcards);
  ASSERT_EQ(Qb(dir, "import --format vcard " + text.string(), "import.log"), 0) << ReadFile(dir / "import.log");
}

// Changes the card file in `dir` as the full-screen program would: `work` gets the card file
// with its contact store kept in step, and the store.
template <typename F>
void Change(const fs::path& dir, F&& work) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  {
    CardFile cards(nullptr, 7);
    ContactStore store("");
    ContactKeeper keeper(cards, store);
    EXPECT_TRUE(keeper.Open().ok());
    work(cards, store);
    EXPECT_TRUE(store.TakeError().ok());
    keeper.Close();
    cards.FlushAll();
    cards.CloseAll();
  }
  fs::current_path(home);
}

RecordNumber Find(CardFile& cards, const std::string& last) {
  CardList all = cards.NewList();
  cards.ListInOrder(CardIndex::LName, all);
  for (RecordNumber r : all) {
    if (cards.GetCard(r).LastName.str() == last) return r;
  }
  return 0;
}

// Every card of the card file in `dir` with its e-mail addresses, as sorted lines.
std::vector<std::string> CardsIn(const fs::path& dir) {
  std::vector<std::string> out;
  Change(dir, [&](CardFile& cards, ContactStore& store) {
    CardList all = cards.NewList();
    cards.ListInOrder(CardIndex::LName, all);
    for (RecordNumber r : all) {
      const CardRecord c = cards.GetCard(r);
      std::string line = c.FirstName.str() + " " + c.LastName.str() + "|" + c.Company.str() + "|" + c.Address1.str() +
                         "|" + c.City.str() + "|" + c.State.str() + "|" + c.ZipCode.str() + "|" + c.Phone.str() + "|" +
                         c.Note1.str();
      if (const auto sc = store.ForRecord(r)) {
        for (const auto& m : sc->contact.EmailsInPreference()) line += "|" + m;
      }
      out.push_back(line);
    }
  });
  std::sort(out.begin(), out.end());
  return out;
}

const std::string kCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Adams\r\nN:Adams;Ann;;;\r\nORG:Acme\\, Inc.\r\n"
    "EMAIL;TYPE=INTERNET:ann@acme.example\r\nTEL;TYPE=work:+1 212 555 0100\r\n"
    "ADR;TYPE=work:;;1 Main St\\nSuite 5;Boston;MA;02110;USA\r\nUID:ann-1\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
    "TEL;CELL:0049 30 1234567\r\nEMAIL;INTERNET:juergen@example.de\r\nEMAIL;INTERNET:jm@example.org\r\n"
    "ADR;HOME:;;Hauptstr. 7;Berlin;BE;10115;Germany\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zo\xC3\xAB Zhang\r\nN:Zhang;Zo\xC3\xAB;;;\r\n"
    "TEL;VALUE=uri;PREF=1:tel:+1-617-555-0103\r\nADR:;;5 Elm St;Cambridge;MA;02139;\r\nEMAIL:zoe@example.com\r\n"
    "BDAY:1980-03-04\r\nEND:VCARD\r\n";

TEST(VCardPeers, KhardListsWhatExportWroteIntoAVdir) {
  if (!Installed("khard")) GTEST_SKIP() << "khard is not installed (scripts/deps.sh installs it)";
  TempDir tmp;
  const fs::path a = tmp.path() / "a";
  ImportVCards(a, kCards);
  ASSERT_EQ(Qb(a, "export --format vcard --vdir ../books/qb", "export.log"), 0) << ReadFile(a / "export.log");
  WriteFile(tmp.path() / "khard.conf", "[addressbooks]\n[[qb]]\npath = " + (tmp.path() / "books/qb").string() + "/\n");
  ASSERT_EQ(Sh(tmp.path(), "khard -c khard.conf list --parsable", "list.log"), 0) << ReadFile(tmp.path() / "list.log");
  const std::string list = ReadFile(tmp.path() / "list.log");
  for (const char* name : {"\tAnn Adams\t", "\tJ\xC3\xBCrgen M\xC3\xBCller\t", "\tZo\xC3\xAB Zhang\t"}) {
    EXPECT_NE(list.find(name), std::string::npos) << name << " in\n" << list;
  }
  ASSERT_EQ(Sh(tmp.path(), "khard -c khard.conf phone --parsable", "phone.log"), 0);
  const std::string phones = ReadFile(tmp.path() / "phone.log");
  EXPECT_NE(phones.find("+1 212 555 0100\tAnn Adams"), std::string::npos) << phones;
  EXPECT_NE(phones.find("+1-617-555-0103\tZo\xC3\xAB Zhang"), std::string::npos) << phones;
  ASSERT_EQ(Sh(tmp.path(), "khard -c khard.conf postaddress --parsable", "address.log"), 0);
  const std::string addresses = ReadFile(tmp.path() / "address.log");
  EXPECT_NE(addresses.find("'street': '1 Main St\\nSuite 5', 'code': '02110', 'city': 'Boston', 'region': 'MA'"),
            std::string::npos)
      << addresses;
  EXPECT_NE(addresses.find("'street': 'Hauptstr. 7', 'code': '10115', 'city': 'Berlin'"), std::string::npos)
      << addresses;
  ASSERT_EQ(Sh(tmp.path(), "khard -c khard.conf email --parsable", "email.log"), 0);
  const std::string mails = ReadFile(tmp.path() / "email.log");
  EXPECT_NE(mails.find("jm@example.org\tJ\xC3\xBCrgen M\xC3\xBCller"), std::string::npos) << mails;

  // An independent reader (python3-vobject) reads every file as valid vCard 3.0.
  if (Installed("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import vobject' 2>/dev/null") == 0) {
    WriteFile(tmp.path() / "read.py",
              "import glob, vobject\n"
              "for name in sorted(glob.glob('books/qb/*.vcf')):\n"
              "    card = vobject.readOne(open(name, encoding='utf-8').read())\n"
              "    mails = ','.join(sorted(e.value for e in card.contents.get('email', [])))\n"
              "    print(card.version.value, card.fn.value, card.n.value.family, mails, sep='|')\n");
    ASSERT_EQ(Sh(tmp.path(), "/usr/bin/python3 read.py | sort", "vobject.log"), 0) << ReadFile(tmp.path() / "vobject.log");
    EXPECT_EQ(ReadFile(tmp.path() / "vobject.log"),
              "3.0|Ann Adams|Adams|ann@acme.example\n"
              "3.0|J\xC3\xBCrgen M\xC3\xBCller|M\xC3\xBCller|jm@example.org,juergen@example.de\n"
              "3.0|Zo\xC3\xAB Zhang|Zhang|zoe@example.com\n");
  }

  // A card edited on the card file shows in khard with its new phone, the rest as before.
  Change(a, [](CardFile& cards, ContactStore&) {
    const RecordNumber r = Find(cards, "ADAMS");
    const CardRecord before = cards.GetCard(r);
    CardRecord after = before;
    after.Phone = "2125550199";
    cards.ReplaceCard(r, before, after);
  });
  ASSERT_EQ(Qb(a, "export --format vcard --vdir ../books/qb", "export2.log"), 0) << ReadFile(a / "export2.log");
  ASSERT_EQ(Sh(tmp.path(), "khard -c khard.conf phone --parsable", "phone2.log"), 0);
  const std::string phones2 = ReadFile(tmp.path() / "phone2.log");
  EXPECT_NE(phones2.find("(212)555-0199\tAnn Adams"), std::string::npos) << phones2;
  EXPECT_EQ(phones2.find("+1 212 555 0100"), std::string::npos) << phones2;
}

// A free TCP port on 127.0.0.1 (the kernel's choice, released again for the server).
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(s);
  return port;
}

bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

// Radicale on 127.0.0.1:port with a store of its own, for as long as this object lives (and
// at most five minutes: it runs under timeout).
class Radicale {
 public:
  Radicale(const fs::path& dir, int port) {
    fs::create_directories(dir / "store");
    WriteFile(dir / "radicale.conf", "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                                          "\n[auth]\ntype = none\n[storage]\nfilesystem_folder = " +
                                          (dir / "store").string() + "\n[rights]\ntype = owner_only\n");
    const std::string conf = (dir / "radicale.conf").string(), log = (dir / "radicale.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const std::string home = "HOME=" + dir.string();
      putenv(const_cast<char*>(home.c_str()));
      if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
      execlp("timeout", "timeout", "-k", "5", "300", "radicale", "--config", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !Accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    up_ = Accepts(port);
  }
  ~Radicale() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);  // its own process group: timeout and the server under it
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  bool up() const { return up_; }

 private:
  pid_t pid_ = -1;
  bool up_ = false;
};

// A vdirsyncer configuration pairing the vdirs under `local` with the server.
void WriteVdirsyncerConf(const fs::path& file, const fs::path& local, int port, const char* direction) {
  WriteFile(file, "[general]\nstatus_path = \"" + (file.parent_path() / (file.stem().string() + ".status")).string() +
                      "/\"\n[pair book]\na = \"local\"\nb = \"server\"\ncollections = [\"" + direction +
                      "\"]\n[storage local]\ntype = \"filesystem\"\npath = \"" + local.string() +
                      "/\"\nfileext = \".vcf\"\n[storage server]\ntype = \"carddav\"\nurl = \"http://127.0.0.1:" +
                      std::to_string(port) + "/\"\nusername = \"shared\"\npassword = \"any\"\n");
}

TEST(VCardPeers, TwoCardFilesShareTheirCardsThroughACardDavServer) {
  if (!Installed("radicale") || !Installed("vdirsyncer")) {
    GTEST_SKIP() << "radicale or vdirsyncer is not installed (scripts/deps.sh installs them)";
  }
  TempDir tmp;
  const fs::path t = tmp.path();
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Radicale server(t / "server", port);
  ASSERT_TRUE(server.up()) << ReadFile(t / "server/radicale.log");
  WriteVdirsyncerConf(t / "a.conf", t / "vdir-a", port, "from a");
  WriteVdirsyncerConf(t / "b.conf", t / "vdir-b", port, "from b");
  const auto vdirsyncer = [&](const char* conf, const char* what) {
    const std::string log = std::string(conf) + "." + what + ".log";
    const std::string cmd = std::string(what) == "discover" ? std::string("yes | vdirsyncer -c ") + conf + " discover"
                                                            : std::string("vdirsyncer -c ") + conf + " sync";
    EXPECT_EQ(Sh(t, cmd, log), 0) << cmd << "\n" << ReadFile(t / log);
  };

  // A exports its cards into its vdir, vdirsyncer uploads them.
  const fs::path a = t / "a", b = t / "b";
  ImportVCards(a, kCards);
  ASSERT_EQ(Qb(a, "export --format vcard --vdir ../vdir-a/cards", "export.log"), 0) << ReadFile(a / "export.log");
  vdirsyncer("a.conf", "discover");
  vdirsyncer("a.conf", "sync");
  // B downloads them and imports: the same cards, e-mail addresses included.
  vdirsyncer("b.conf", "discover");
  vdirsyncer("b.conf", "sync");
  fs::create_directories(b);
  ASSERT_EQ(Qb(b, "import --format vcard --vdir ../vdir-b/cards", "import.log"), 0) << ReadFile(b / "import.log");
  const std::vector<std::string> in_a = CardsIn(a);
  ASSERT_EQ(in_a.size(), 3u);
  EXPECT_EQ(CardsIn(b), in_a);
  EXPECT_NE(std::find(in_a.begin(), in_a.end(),
                      // A German postcode is no zip, nor a German number the card's phone:
                      // the contact keeps them.
                      "J\x9ARGEN M\x9ALLER||HAUPTSTR. 7|BERLIN|BE||||juergen@example.de|jm@example.org"),
            in_a.end())
      << testing::PrintToString(in_a);

  // An edit and a delete in B travel back to A the same way.
  Change(b, [](CardFile& cards, ContactStore&) {
    const RecordNumber zhang = Find(cards, "ZHANG");
    const CardRecord before = cards.GetCard(zhang);
    CardRecord after = before;
    after.Note1 = "MOVED TO BOSTON";
    after.City = "BOSTON";
    cards.ReplaceCard(zhang, before, after);
    const RecordNumber adams = Find(cards, "ADAMS");
    cards.DeleteCard(adams, cards.GetCard(adams));
  });
  ASSERT_EQ(Qb(b, "sync --vdir ../vdir-b/cards", "sync.log"), 0) << ReadFile(b / "sync.log");
  vdirsyncer("b.conf", "sync");
  vdirsyncer("a.conf", "sync");
  ASSERT_EQ(Qb(a, "sync --vdir ../vdir-a/cards", "sync.log"), 0) << ReadFile(a / "sync.log");
  const std::vector<std::string> after = CardsIn(a);
  EXPECT_EQ(after, CardsIn(b));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(std::find(after.begin(), after.end(),
                      "ZOE ZHANG||5 ELM ST|BOSTON|MA|02139|6175550103|MOVED TO BOSTON|zoe@example.com"),
            after.end());
  // The birthday, which no card holds, is still there on A's side.
  Change(a, [](CardFile& cards, ContactStore& store) {
    const auto zoe = store.ForRecord(Find(cards, "ZHANG"));
    ASSERT_TRUE(zoe.has_value());
    EXPECT_EQ(zoe->contact.birthday, "1980-03-04");
  });
}

}  // namespace
}  // namespace qb::clitest
