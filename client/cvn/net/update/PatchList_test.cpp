// Tests of the patch list: which entries a list makes outdated, deletions, the program
// rename, and the on-demand fetch through the package's read path.
#include "client/cvn/net/update/PatchList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/testing/UpdateTestWorld.h"
#include "include/common/ProtocolConstants.h"
#include "platform/win/Window.h"
#include "tools/httpfixture/HttpFixture.h"

namespace {

using namespace updatetest;
using cvn::httpfixture::Fault;
using cvn::httpfixture::HttpFixture;

// Builds update lists as raw record bytes, seeds a temporary package or folder with older content,
// and checks what the patch list returns, deletes or fetches. The first fixture calls Load
// directly. The second starts an HTTP server, brings the list in through the download queue, and
// then lets package reads or FetchNow trigger the fetch. The patch list, download queue, package
// and message queue are shared by the whole process, so TearDown must reset them before the next
// test.
Vorn::PatchEntry Record(const std::string& name, const std::string& content, uint8_t deleted = 0) {
  Vorn::PatchEntry e = mkdata::MakeRecord(name, Bytes(content));
  e.deleted = deleted;
  return e;
}

// Records are joined back to back with no header or separator, so a list of n records is n x
// kPatchEntrySize bytes and cutting the string short leaves a partial last record.
std::string ListBytes(const std::vector<Vorn::PatchEntry>& records) {
  std::string out;
  for (const auto& r : records) {
    uint8_t b[Vorn::kPatchEntrySize];
    Vorn::EntryToBytes(r, b);
    out.append(reinterpret_cast<char*>(b), sizeof b);
  }
  return out;
}

// Merges one file into the mounted package.
void AddToPackage(const ProgramFolder& folder, const std::string& name, const std::string& content) {
  WriteHost(folder / "add.ezp", PatchBytes(name, content));
  ASSERT_TRUE(Vorn::GetzPak().AddFromArchive(folder.win() + u"\\add.ezp"));
  // The archive is only the carrier of the merge; removing it leaves the program folder without a
  // stray patch file.
  std::filesystem::remove(folder / "add.ezp");
}

// The map is ordered by name, so expected keys must be written in sorted order and not in list
// order.
std::vector<std::string> Keys(const PatchList::EntryMap& m) {
  std::vector<std::string> out;
  for (auto& [k, v] : m) out.push_back(plat::utf16ToUtf8(k));
  return out;
}

class PatchListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Leave the process-wide downloader idle and empty for the next test.
    GetDownloadQueue().Cancel();
    GetDownloadQueue().Clear();
    // A list that cannot be found loads as empty, which drops the entries of the finished test.
    GetPatchList().LoadList(u"no such list", true);
    // The idle callback of the fetch tests captures the fixture, so it must be gone before the
    // fixture is destroyed.
    GetPatchList().Configure("", nullptr);
    Vorn::GetzPak().SetFetchHook(nullptr);
    plat::Msg m;
    // Takes out leftover messages; a quit message left here would end the next test's fetch at
    // once.
    while (plat::windows().peek(m, true)) {
    }
  }
  ProgramFolder folder;
};

TEST_F(PatchListTest, PackageModeListsOutdatedFilesAndMarksDeletedOnes) {
  AddToPackage(folder, "\\A.txt", "old a");
  AddToPackage(folder, "\\Same.txt", "same");
  AddToPackage(folder, "\\Gone.txt", "gone");
  Vorn::PatchEntry launcher = Record("\\Launcher.exe", "program");
  std::string list = ListBytes({
      Record("\\A.txt", "new a"),
      Record("\\A.txt", "x", 1),  // a later record of a name is ignored
      Record("\\Same.txt", "same"),
      Record("\\Gone.txt", "", 1),
      Record("\\New.txt", "new"),
      launcher,
  });
  // A trailing partial record: the start of a valid record for a name that is nowhere.
  list += ListBytes({Record("\\Partial.txt", "p")}).substr(0, 200);
  // Expected result per name: A differs and New is absent, so both are returned; Same matches and
  // is skipped; Gone is marked deleted; the cut record yields nothing.
  WriteHost(folder / "update.lst", list);

  PatchList::EntryMap got = GetPatchList().Load(u"update.lst", true);
  EXPECT_EQ(Keys(got), (std::vector<std::string>{"\\A.txt", "\\Launcher.ezp", "\\New.txt"}));
  EXPECT_EQ(got[u"\\Launcher.ezp"].Name(), "\\Launcher.ezp");
  // The rename from .exe to .ezp changes the key and the entry's name but keeps the digest of the
  // listed program.
  EXPECT_EQ(0, std::memcmp(got[u"\\Launcher.ezp"].sha1, launcher.sha1, 20));
  EXPECT_EQ(Vorn::GetzPak().GetState("\\Gone.txt"), 255);
  // State 1 means present, 255 deleted. Had the second A record been applied, A would be 255 here.
  EXPECT_EQ(Vorn::GetzPak().GetState("\\A.txt"), 1);

  EXPECT_TRUE(GetPatchList().Load(u"missing.lst", true).empty());
}

TEST_F(PatchListTest, PlainModeComparesFileDigestsAndDeletesPlainFiles) {
  WriteHost(folder / "Data/same.txt", "same");
  WriteHost(folder / "Data/changed.txt", "old");
  WriteHost(folder / "Data/del.txt", "bye");
  WriteHost(folder / "outside.txt", "keep me");
  Vorn::PatchEntry zero = Record("\\Data\\absent-zero.txt", "");
  // An absent file with an all-zero digest is not returned, whereas absent.txt, which has a real
  // digest, is.
  std::memset(zero.sha1, 0, 20);
  WriteHost(folder / "clientup.lst", ListBytes({
                                         Record("\\Data\\same.txt", "same"),
                                         Record("\\Data\\changed.txt", "new"),
                                         Record("\\Data\\absent.txt", "x"),
                                         zero,
                                         Record("\\Data\\del.txt", "", 1),
                                         // never reaches outside the program folder
                                         Record("\\Data\\..\\outside.txt", "", 1),
                                     }));
  PatchList::EntryMap got = GetPatchList().Load(u"clientup.lst", false);
  EXPECT_EQ(Keys(got), (std::vector<std::string>{"\\Data\\absent.txt", "\\Data\\changed.txt"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "Data/del.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Data/same.txt"));
  // The listed name resolves to this existing file one level above Data, so its survival shows
  // that the deletion was refused.
  EXPECT_TRUE(std::filesystem::exists(folder / "outside.txt"));
}

TEST(PatchListUrls, DownloadUrlsFollowTheListNames) {
  const std::string base = "http://h/kto2/gamefiles/";
  EXPECT_EQ(PatchUrl(u"\\Launcher.ezp", base), base + "Launcher.ezp");
  // The space stays as it is in the URL; it becomes %20 only in the request, as the fetch test
  // checks.
  EXPECT_EQ(PatchUrl(u"\\UI\\Default\\a b.xml", base), base + "UI/Default/a b.xml");
  EXPECT_EQ(UrlFolder("http://h/kto2/gamefiles/update.lst"), base);

  // The update host is a setting, with the built-in host as its default.
  TempProgramDir dir;
  EXPECT_EQ(GetUpdateListUrl(), std::string(cvn::kDefaultUpdateHost) + "/kto2/gamefiles/update.lst");
  dir.write("setting.ini", "[Options]\r\nUpdateHost=http://127.0.0.1:8080/\r\n");
  // The setting ends in a slash and the fixed path starts with one, yet the result has a single
  // slash between them.
  EXPECT_EQ(GetUpdateListUrl(), "http://127.0.0.1:8080/kto2/gamefiles/update.lst");
}

// The whole client flow: the list arrives as a zip, is loaded, and reading an outdated
// package file fetches and merges it while the message loop keeps running.
class PatchFetchTest : public PatchListTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    base = server.url("/kto2/gamefiles/");
    AddToPackage(folder, "\\UI\\Default\\Login sd.xml", "<old/>");
    AddToPackage(folder, "\\Map\\b.stx", "old b");
    std::string list =
        ListBytes({Record("\\UI\\Default\\Login sd.xml", "<new/>"), Record("\\Map\\b.stx", "new b")});
    // Only the list and the login file get a route. The map file is listed too, but no test
    // downloads it.
    server.setRoute("/kto2/gamefiles/update.lst", ZipBytes({{"update.lst", Bytes(list)}}));
    server.setRoute("/kto2/gamefiles/UI/Default/Login sd.xml",
                    PatchBytes("\\UI\\Default\\Login sd.xml", "<new/>"));
    GetPatchList().Configure(base, [this] {
      ++idleCalls;
      // Compares for equality so that the cancel fires once: with cancelAfter 50, a later wait
      // counts on from 51 and is not cancelled again.
      if (cancelAfter > 0 && idleCalls == cancelAfter) GetPatchList().Cancel();
      if (onIdle) onIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    GetDownloadQueue().Add(base + "update.lst", nullptr, 0, 0);
    // The list must have arrived before LoadList can read it from the program folder.
    ASSERT_TRUE(WaitUntil([&] { return events.count("Download Pulse", base + "update.lst") == 1; }));
    GetPatchList().LoadList(u"update.lst", true);
    // The entries are in memory by now, so the fetches that follow do not depend on the list file.
    std::filesystem::remove(folder / "update.lst");
    ASSERT_EQ(GetPatchList().Entries().size(), 2u);
  }

  HttpFixture server;
  std::string base;
  EventRecorder events{{u"Download Pulse", u"Show Download", u"Hide Download"}};
  int idleCalls = 0;
  int cancelAfter = 0;
  std::function<void()> onIdle;
};

TEST_F(PatchFetchTest, ReadingAnOutdatedFileFetchesAndMergesItFirst) {
  Vorn::ByteBuffer out;
  ASSERT_TRUE(Vorn::GetzPak().GetFileAsStream("\\UI\\Default\\Login sd.xml", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "<new/>");
  EXPECT_GT(idleCalls, 0);
  EXPECT_EQ(GetPatchList().Entries().count(u"\\UI\\Default\\Login sd.xml"), 0u);
  EXPECT_EQ(events.count("Show Download"), 1);  // immediate
  // Hide Download is delivered through the event queue, so the queue has to be pumped before it
  // can be counted.
  ASSERT_TRUE(WaitUntil([&] { return events.count("Hide Download") == 1; }));
  ASSERT_EQ(server.requestsFor("/kto2/gamefiles/UI/Default/Login sd.xml").size(), 1u);
  EXPECT_EQ(server.requestsFor("/kto2/gamefiles/UI/Default/Login sd.xml")[0].target,
            "/kto2/gamefiles/UI/Default/Login%20sd.xml");

  // A second read finds it current: nothing is fetched or shown.
  ASSERT_TRUE(Vorn::GetzPak().GetFileAsStream("\\UI\\Default\\Login sd.xml", out));
  EXPECT_EQ(events.count("Show Download"), 1);
}

TEST_F(PatchFetchTest, UnlistedOrCurrentFilesFetchNothing) {
  GetPatchList().FetchNow(u"\\Not\\listed.xml", true);
  // The entry is still in the list, so this shows that the package content is compared again at
  // fetch time.
  AddToPackage(folder, "\\Map\\b.stx", "new b");  // became current meanwhile
  EXPECT_FALSE(GetPatchList().FetchIfOutdated(u"\\Map\\b.stx", true));
  GetPatchList().FetchNow(u"\\Map\\b.stx", true);
  // Delivers whatever was queued; without this the zero counts below could pass merely because
  // events were still waiting.
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_EQ(events.count("Show Download"), 0);
  EXPECT_EQ(events.count("Hide Download"), 0);
  EXPECT_TRUE(GetDownloadQueue().Empty());
  EXPECT_EQ(server.requests().size(), 1u);  // the list only
}

// A cancel ends the wait and keeps the entry; the next read of the file waits again.
TEST_F(PatchFetchTest, CancelEndsTheWaitAndTheNextReadWaitsAgain) {
  const std::string path = "/kto2/gamefiles/UI/Default/Login sd.xml";
  Fault broken;
  broken.status = 500;
  server.setFault(path, broken);
  cancelAfter = 50;
  Vorn::ByteBuffer out;
  ASSERT_TRUE(Vorn::GetzPak().GetFileAsStream("\\UI\\Default\\Login sd.xml", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "<old/>");  // the read goes on with what is there
  // Exactly 50 shows that the wait ends with the idle call that cancels, without another round.
  EXPECT_EQ(idleCalls, 50);
  EXPECT_EQ(GetPatchList().Entries().count(u"\\UI\\Default\\Login sd.xml"), 1u);
  ASSERT_TRUE(WaitUntil([&] { return events.count("Hide Download") == 1; }));

  server.clearFault(path);
  // The cancel must not outlast the wait it ended; if it did, this read would return the old
  // content again.
  ASSERT_TRUE(Vorn::GetzPak().GetFileAsStream("\\UI\\Default\\Login sd.xml", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "<new/>");
  EXPECT_GT(idleCalls, 50);
  EXPECT_EQ(GetPatchList().Entries().count(u"\\UI\\Default\\Login sd.xml"), 0u);
}

// A fetched patch whose merge fails leaves the file out of date: the read fetches it again
// until it merges.
TEST_F(PatchFetchTest, AFetchWhoseMergeFailsIsFetchedAgain) {
  const std::string path = "/kto2/gamefiles/UI/Default/Login sd.xml";
  std::string damaged = PatchBytes("\\UI\\Default\\Login sd.xml", std::string(3000, 'n'));
  // Flips bits of one byte in the middle, so the download itself succeeds and only the merge
  // fails.
  damaged[damaged.size() / 2] ^= 0x55;
  server.setRoute(path, damaged);
  onIdle = [&] {
    // Swaps in a good archive once two requests have been seen, so the third request is the
    // earliest that can merge.
    if (server.requestsFor(path).size() == 2)
      server.setRoute(path, PatchBytes("\\UI\\Default\\Login sd.xml", "<new/>"));
  };
  Vorn::ByteBuffer out;
  ASSERT_TRUE(Vorn::GetzPak().GetFileAsStream("\\UI\\Default\\Login sd.xml", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "<new/>");
  EXPECT_GE(server.requestsFor(path).size(), 3u);
  // The repeated fetches belong to one wait, so the download display is announced once and not per
  // attempt.
  EXPECT_EQ(events.count("Show Download"), 1);
}

TEST_F(PatchFetchTest, TheQuitMessageEndsTheWaitAndStaysForTheMainLoop) {
  Fault slow;
  // The answer takes far longer than the loop needs to find the quit message, so the download
  // cannot finish first.
  slow.delayMs = 3000;
  server.setFault("/kto2/gamefiles/UI/Default/Login sd.xml", slow);
  // Posted before the fetch, so the wait's own message loop is what takes it.
  plat::windows().postQuit(7);
  GetPatchList().FetchNow(u"\\UI\\Default\\Login sd.xml", true);
  EXPECT_EQ(GetPatchList().Entries().count(u"\\UI\\Default\\Login sd.xml"), 1u);
  plat::Msg m;
  // The wait consumed the message, so finding it here with code 7 proves that it was posted again.
  ASSERT_TRUE(plat::windows().peek(m, true));
  EXPECT_EQ(m.code, plat::kMsgQuit);
  EXPECT_EQ(m.wParam, 7u);
}

}  // namespace
