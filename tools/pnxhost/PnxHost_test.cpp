// Whole-program runs of pnxhost: it registers the authentication component, creates its
// class by name and calls its methods by name against the loopback UDP and HTTP
// authentication peers, as a host program would; bad calls give their errors.
#include "tools/pnxhost/PnxHost.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pxcom/Types.h"
#include "tools/authpeer/AuthPeer.h"
#include "tools/authpeer/HttpAuthPeer.h"

namespace {

using authpeer::Account;
using authpeer::AuthPeer;
using authpeer::HttpAuthPeer;
using authpeer::HttpFault;
using authpeer::SplitResult;

// Tests pnxhost from outside, as a child process, and its argument parser directly. The fixture
// gives each test its own registry folder, passed to the child through the environment, and fresh
// UDP and HTTP peers inside the test process. Host runs the program and returns its status and
// output as a HostRun, whose lines correspond to the method calls of a "call" command. A test has
// to register the library first; the registration lasts across the separate runs because it is
// kept in that folder.
struct HostRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    // The newline that ends the output does not produce an extra empty line, so the size can be
    // compared with the number of calls.
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

// The environment is set before any child starts, since a child inherits it at its start, and is
// unset again in TearDown.
class PnxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("pnxhost-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The program's registry and drives are this test's.
    ::setenv("CVN_REGISTRY_DIR", (dir_ / "reg").c_str(), 1);
    ::setenv("CVN_DATA_DIR", (dir_ / "data").c_str(), 1);
    udp_ = std::make_unique<AuthPeer>();
    http_ = std::make_unique<HttpAuthPeer>();
    // Both peers know the same account, so one name and password serve for either way of logging
    // in.
    Account alice = Account::Make("alice", "pw-alice");
    udp_->AddAccount("alice", alice);
    http_->AddAccount("alice", alice);
  }
  void TearDown() override {
    ::unsetenv("CVN_REGISTRY_DIR");
    ::unsetenv("CVN_DATA_DIR");
    std::error_code ec;
    // With an error code this overload reports a failed removal without throwing, so leftovers do
    // not fail the test.
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs the real program with the arguments; its output and status.
  HostRun Host(const std::vector<std::string>& args) {
    // The command passes through a shell, so each argument is wrapped in single quotes. A quote
    // inside closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string command = PNXHOST_PATH;
    for (const auto& a : args) {
      command += " '";
      for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
      command += "'";
    }
    // popen reads just the standard output, so the errors go through a file, which is read after
    // the program has ended.
    command += " 2>" + (dir_ / "err.txt").string();
    HostRun r;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int status = ::pclose(p);
    // A program ended by a signal has no exit status and gives -1, which none of the expected
    // statuses match.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(dir_ / "err.txt");
    std::stringstream s;
    s << err.rdbuf();
    r.err = s.str();
    return r;
  }
  // Puts the command and class in front, so the tests list just the methods, their arguments and
  // the "--" separators.
  std::vector<std::string> Call(std::vector<std::string> calls) {
    calls.insert(calls.begin(), {"call", "PNXClientCom.PNXAuthen"});
    return calls;
  }

  // Created anew in SetUp, so request counts and faults do not carry over from one test to the
  // next.
  std::filesystem::path dir_;
  std::unique_ptr<AuthPeer> udp_;
  std::unique_ptr<HttpAuthPeer> http_;
};

TEST_F(PnxHostTest, RegisteredClassLogsInOverUdpAndHttpAndGivesTokens) {
  HostRun reg = Host({"register", PNXCLIENTCOM_PATH});
  ASSERT_EQ(reg.status, 0) << reg.err;
  const std::string port = udp_->portText(), url = http_->url(HttpAuthPeer::kPathStatic);
  // The three calls share one object: GetOneToken needs the login made just before it. The odd
  // spelling of two names also shows that methods are found regardless of case.
  HostRun r = Host(Call({"loginstatic", "127.0.0.1", port, "alice", "pw-alice", "app7", "--", "GetOneToken",
                         "alice", "--", "STATICAUTHURL", url, "alice", "pw-alice", "app7"}));
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = r.lines();
  ASSERT_EQ(lines.size(), 3u) << r.out;
  auto udp = SplitResult(lines[0]);
  // A login gives four fields with the token last; GetOneToken below gives three, so its token is
  // at index 2.
  ASSERT_EQ(udp.size(), 4u) << lines[0];
  EXPECT_EQ(udp[0], "0x4510");
  EXPECT_EQ(udp[1], "nick-alice");
  EXPECT_EQ(udp[2], "info-alice");
  EXPECT_TRUE(AuthPeer::DecodeToken(udp[3], "tk-alice", "sig8").signatureMatches);
  auto token = SplitResult(lines[1]);
  ASSERT_EQ(token.size(), 3u) << lines[1];
  EXPECT_EQ(token[0], "nick-alice");
  EXPECT_TRUE(AuthPeer::DecodeToken(token[2], "tk-alice", "sig8").signatureMatches);
  auto http = SplitResult(lines[2]);
  ASSERT_EQ(http.size(), 4u) << lines[2];
  EXPECT_EQ(http[0], "0x4510");
  EXPECT_TRUE(AuthPeer::DecodeToken(http[3], "tk-alice", "sig8").signatureMatches);
  // Counted before the later runs, so both requests belong to the single run above.
  EXPECT_EQ(udp_->requestCount(), 2u);
  ASSERT_EQ(http_->requests().size(), 1u);
  EXPECT_EQ(http_->requests()[0].header("user-agent"), "Microsoft Internet Explorer");

  // A new process has a new object: no record, no token.
  HostRun fresh = Host(Call({"GetOneToken", "alice"}));
  // The method reports this failure in its result text, so it appears on the standard output and
  // not among the errors.
  EXPECT_EQ(fresh.out, "Fail\n");
  HostRun methods = Host({"methods", "PNXClientCom.PNXAuthen"});
  ASSERT_EQ(methods.status, 0) << methods.err;
  auto m = methods.lines();
  ASSERT_EQ(m.size(), 16u);
  // The line is the method's number, its name, its parameters and, after two spaces, its help
  // text.
  EXPECT_EQ(m[0], "1 LoginStatic(IP, Port, UserID, Password, APPID, Result)  方法LoginStatic");

  ASSERT_EQ(Host({"unregister", PNXCLIENTCOM_PATH}).status, 0);
  HostRun gone = Host(Call({"GetOneToken", "alice"}));
  EXPECT_EQ(gone.status, 1);
  // Unregistering removed the class name, so creation fails before any method is called.
  EXPECT_NE(gone.err.find("CO_E_CLASSSTRING"), std::string::npos) << gone.err;
}

TEST_F(PnxHostTest, BadCallsAndBadRepliesGiveTheirErrorsAndTexts) {
  ASSERT_EQ(Host({"register", PNXCLIENTCOM_PATH}).status, 0);
  const std::string port = udp_->portText();
  // One argument more than the five that LoginStatic takes from a caller; its sixth parameter,
  // Result, comes back as the call's result.
  HostRun tooMany = Host(Call({"LoginStatic", "127.0.0.1", port, "alice", "pw-alice", "app7", "extra"}));
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_NE(tooMany.err.find("0x8002000E DISP_E_BADPARAMCOUNT"), std::string::npos) << tooMany.err;
  HostRun unknown = Host(Call({"LoginStatik"}));
  EXPECT_NE(unknown.err.find("DISP_E_UNKNOWNNAME"), std::string::npos) << unknown.err;
  HostRun nullArg = Host(Call({"GetOneToken", "null:"}));
  // A null value is refused as a text parameter, and the position in the message counts from one.
  EXPECT_NE(nullArg.err.find("DISP_E_TYPEMISMATCH (argument 1)"), std::string::npos) << nullArg.err;
  // A malformed argument is bad usage, status 2, and is found before the object is created.
  EXPECT_EQ(Host(Call({"GetOneToken", "int:"})).status, 2);

  // A numeric port reaches the step as its decimal text; "null" is a text, not absent.
  HostRun numeric = Host(Call({"LoginStatic", "127.0.0.1", "int:" + port, "alice", "pw-alice", "int:7", "--",
                               "LoginStatic", "127.0.0.1", "null", "alice", "pw-alice", "app7"}));
  ASSERT_EQ(numeric.status, 0) << numeric.err;
  auto lines = numeric.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(SplitResult(lines[0])[0], "0x4510");
  // The integer 7 reached the peer as the text "7". The second call used "app7", so this last
  // request is the first call's.
  EXPECT_EQ(udp_->requests().back().fields[3], "7");
  // A port that is no number fails at sending with error 22, yet the call itself succeeded, which
  // is why the status above is 0.
  EXPECT_EQ(lines[1], "0x4515^$^1004^$^发送信息失败，错误码为：22。");

  const std::string url = http_->url(HttpAuthPeer::kPathStatic);
  http_->SetFault(HttpFault::NoSeparators);
  EXPECT_EQ(Host(Call({"StaticAuthURL", url, "alice", "pw-alice", "app7"})).out,
            "0x4515^$^3101^$^AnalyzeURLContent Failed\n");
  // Replaces the fault set before. The start of the short reply now stands where the fixed message
  // stood.
  http_->SetFault(HttpFault::FourChars);
  EXPECT_EQ(Host(Call({"StaticAuthURL", url, "alice", "pw-alice", "app7"})).out, "0x4515^$^3101^$^0x45\n");
}

// Calls ParseArgument in this process, so it needs neither the fixture nor a registered library.
TEST(PnxHostArguments, TypedArgumentsBecomeTheirValues) {
  using pxcom::Vt;
  auto v = pnxhost::ParseArgument("int:-12");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->vt, Vt::I4);
  EXPECT_EQ(v->i4, -12);
  v = pnxhost::ParseArgument("real:2.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->r8, 2.5);
  EXPECT_EQ(pnxhost::ParseArgument("bool:true")->boolean, -1);
  EXPECT_EQ(pnxhost::ParseArgument("empty:")->vt, Vt::Empty);
  EXPECT_EQ(pnxhost::ParseArgument("null:")->vt, Vt::Null);
  // The prefix makes a text of something that would otherwise be an integer; a text without a
  // prefix is taken as it is.
  for (const char* text : {"str:int:5", "plain text"}) {
    auto s = pnxhost::ParseArgument(text);
    ASSERT_EQ(s->vt, Vt::BStr);
    EXPECT_EQ(pxcom::bstrView(s->bstr),
              std::string_view(text).rfind("str:", 0) == 0 ? u"int:5" : u"plain text");
    // The caller owns the string inside a text value and has to free it; the number, boolean and
    // empty values above hold nothing to free.
    pxcom::variantClear(*s);
  }
  // In turn: no digits, a trailing letter, a number beyond 32 bits, no digits again, and a word
  // other than true or false.
  for (const char* bad : {"int:", "int:1x", "int:99999999999", "real:", "bool:yes"})
    EXPECT_FALSE(pnxhost::ParseArgument(bad)) << bad;
}

}  // namespace
