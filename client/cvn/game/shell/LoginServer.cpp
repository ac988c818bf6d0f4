// The login conversation: server choice, the login request and its receiver.
#include "client/cvn/game/shell/LoginServer.h"

#include <ace/INET_Addr.h>
#include <ace/OS_NS_sys_time.h>

#include <cstdio>
#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/frmLogin.h"
#include "client/cvn/net/PacketCipher.h"
#include "include/common/CommandCodes.h"
#include "include/common/LoginRecords.h"
#include "include/common/ProtocolConstants.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Numbers.h"
#include "server/engine/MessageBlock.h"

namespace {

LoginServer*& CurrentSlot() {
  static LoginServer* current = nullptr;
  return current;
}

// The narrow text of a received payload: its bytes up to the first zero.
std::string PayloadText(ACE_Message_Block* block) {
  std::string text(block->rd_ptr(), block->length());
  return text.substr(0, text.find('\0'));
}

std::u16string AnsiText(const std::string& text) {
  return Vorn::AnsiToWide(text);
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

// ---- server choice and the request ---------------------------------------------------

std::optional<ServerChoice> ChooseServer(const std::u16string& commandLine) {
  // "sls" with exactly one character after it, or with two digits: the launcher numbers
  // its servers up to 98.
  const bool one = Vorn::WildcardMatch(commandLine, u"sls?");
  const bool twoDigits =
      Vorn::WildcardMatch(commandLine, u"sls??") && IsDigit(commandLine[3]) && IsDigit(commandLine[4]);
  if (one || twoDigits) {
    std::u16string rest = commandLine;
    Vorn::ReplaceString(rest, u"sls", u"", 0);
    const int32_t n = plat::wtoi(rest);
    const std::u16string key = Vorn::IntToWString(n);
    const std::u16string host =
        Vorn::ReadIniString(u"servers", key, u"", 256, Vorn::GetProgramDir() + u"\\servers2.set");
    return ServerChoice{Vorn::WideToNarrow(host), n};
  }
  if (commandLine == Vorn::NarrowToWide(cvn::kDeveloperToken)) return ServerChoice{"localhost", 0};
  return std::nullopt;
}

std::string BuildLoginRequestPayload(const uint8_t (&programDigest)[20], const uint8_t (&mac)[6],
                                     const std::string& t1, const std::string& account,
                                     const std::string& t3) {
  const size_t length = kLoginRequestFixedSize + t1.size() + account.size() + t3.size();
  // The header's length field has 16 bits: a longer request cannot be framed.
  if (length > 0xFFFF) return {};
  LoginRequestHead head;
  InitFixedRecord(head);
  std::memcpy(head.programDigest, programDigest, sizeof head.programDigest);
  char text[sizeof head.adapterText + 1] = {};
  std::snprintf(text, sizeof text, "%02X%02X-%02X%02X-%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  std::memcpy(head.adapterText, text, sizeof head.adapterText);
  const uint32_t t1Length = static_cast<uint32_t>(t1.size());
  const uint32_t accountLength = static_cast<uint32_t>(account.size());
  std::string payload(reinterpret_cast<const char*>(&head), sizeof head);
  payload.append(reinterpret_cast<const char*>(&t1Length), 4);
  payload.append(reinterpret_cast<const char*>(&accountLength), 4);
  payload += t1;
  payload += account;
  payload += t3;
  return payload;
}

int32_t LoginResultCallback(int32_t result, const ovk::LoginResult* login, void* titleScreen, void*) {
  GetPacketCipher().ClearKey();
  if (Vorn::CKeyboard* keyboard = Vorn::GetKeyboard()) keyboard->imeEventsEnabled = true;
  if (result != 0 || !login) return 0;
  if (titleScreen) static_cast<frmLogin*>(titleScreen)->LoginStarted();
  auto text = [](const char* bytes, uint32_t length) {
    return bytes ? std::string(bytes, length) : std::string();
  };
  LoginServer::StartLogin(text(login->t1, login->t1Length), text(login->account, login->accountLength),
                          text(login->t3, login->t3Length));
  return 1;
}

bool LoginServer::StartLogin(const std::string& t1, const std::string& account, const std::string& t3) {
  ClientApp& app = *GetApp();
  Vorn::Server_Handler& network = app.Network();
  std::optional<ServerChoice> choice = ChooseServer(app.CommandLine());
  if (choice) app.SetServerIndex(choice->index);

  Vorn::GetHtmlLog().Notice(u"开始连接Login Server");
  network.DisconnectQuietly();
  // Without an address the connection is refused like any unreachable server; the
  // failure reaches the receiver as a closed connection.
  ACE_INET_Addr address;
  if (choice) address.set(cvn::kGameServerPort, choice->host.c_str());
  network.Connect(address);

  uint8_t mac[6] = {};
  network.GetMacAddress(mac);
  uint8_t digest[20] = {};
  std::u16string program = plat::moduleFileName();
  if (program.size() > 260) program.resize(260);
  Vorn::FileSha1(Vorn::WideToNarrow(program).c_str(), digest);
  const std::string payload = BuildLoginRequestPayload(digest, mac, t1, account, t3);

  app.SetAccountName(account);
  Vorn::GetPulseManager().timeScale = 1.0f;
  if (payload.empty()) {
    Vorn::GetHtmlLog().Error(u"<li>Login request too long: %d bytes",
                             static_cast<int>(t1.size() + account.size() + t3.size()));
    network.DisconnectQuietly();
    Vorn::GetEventManager().Post(u"InputNamePassAgain", u"", false);
    return false;
  }
  ACE_Message_Block* block = Vorn::MakeMessageBlock(cmd::kLogin, static_cast<uint16_t>(payload.size()));
  Vorn::WriteBytes(*block, payload.data(), payload.size());
  // The request leaves scrambled with the default key; every later message, the server's
  // answers included, uses the session key, which is in force before the request is out.
  network.Send(block, [&account] { GetPacketCipher().DeriveKey(account, account); });
  if (LoginServer* receiver = Current()) receiver->AwaitAnswer();
  return true;
}

// ---- the receiver ----------------------------------------------------------------------

LoginServer::LoginServer() {
  RegisterCommand(cmd::kGoodbye);
  RegisterCommand(cmd::kNoCharacter);
  RegisterCommand(cmd::kNotice);
  RegisterCommand(cmd::kLoginDone);
  RegisterCommand(cmd::kServerTime);
  SetDefaultHandler();
  // A later title screen's receiver replaces an earlier one that is still alive.
  delete CurrentSlot();
  CurrentSlot() = this;
}

LoginServer::~LoginServer() {
  if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

LoginServer* LoginServer::Current() {
  return CurrentSlot();
}

void LoginServer::DestroyCurrent() {
  delete CurrentSlot();
}

Vorn::SceneNode* LoginServer::Find(const char16_t* name) const {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  return root ? root->FindChild(name) : nullptr;
}

int LoginServer::OnConnected() {
  startNode_ = Find(u"Start Game");
  waitNode_ = Find(u"LoginWait");
  Vorn::GetHtmlLog().Notice(u"Login Server连接成功");
  closedByServer_ = false;
  return 0;
}

void LoginServer::AwaitAnswer() {
  silentSeconds_ = 0;
  SetInterval(1.0f);
}

void LoginServer::OnTick(float elapsedSeconds) {
  silentSeconds_ += elapsedSeconds;
  if (silentSeconds_ < kAnswerTimeoutSeconds) return;
  // The server took the request and said nothing: the login is given up as if the
  // connection had closed with the reason "no answer".
  SetInterval(0);
  Vorn::GetHtmlLog().Error(u"<li>Login Server: no answer");
  ClientApp* app = GetApp();
  if (app) app->Network().DisconnectQuietly();
  Vorn::GetEventManager().Post(u"InputNamePassAgain", u"", false);
  QueueGoodbye("LOGIN_TIMEOUT");
}

void LoginServer::QueueGoodbye(const std::string& text) {
  ServerMessageHeader header;
  InitFixedRecord(header);
  header.command = cmd::kGoodbye;
  header.length = static_cast<uint32_t>(text.size());
  auto* block = new ACE_Message_Block(text.size());
  Vorn::WriteBytes(*block, text.data(), text.size());
  Vorn::GetOOLogic().Receive(header, block);
}

void LoginServer::ShowNotice(const std::string& key) {
  const std::u16string wideKey = AnsiText(key);
  std::u16string text = Vorn::GetLanguageTable().GetText(wideKey);
  // A text that is no language key (a socket error's text) is shown as it came.
  if (text == u"E_rr_oR") text = wideKey;
  if (ClientApp* app = GetApp())
    Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                           text, u"");
  Vorn::GetHtmlLog().Notice(u"Login Server Close:%s", text.c_str());
}

int LoginServer::OnConnectionClosed(ACE_Message_Block* block) {
  SetInterval(0);
  Vorn::GetEventManager().Post(u"InputNamePassAgain", u"", false);
  std::u16string text;
  if (block && block->length() >= 2) {
    text.assign(reinterpret_cast<const char16_t*>(block->rd_ptr()), block->length() / 2);
    text = text.substr(0, text.find(u'\0'));
  }
  if (!text.empty()) {
    closedByServer_ = true;
    QueueGoodbye(Vorn::WideToNarrow(text));
    Vorn::GetHtmlLog().Notice(u"Login Server断开：%s", text.c_str());
  } else if (closedByServer_) {
    Vorn::GetHtmlLog().Notice(u"Login Server断开.");
  } else {
    QueueGoodbye("CONNECT_CLOSED");
  }
  return 0;
}

int LoginServer::OnCommand(uint16_t code, ACE_Message_Block* block) {
  switch (code) {
    case cmd::kGoodbye:
      closedByServer_ = true;
      SetInterval(0);
      ShowNotice(PayloadText(block));
      return 0;
    case cmd::kNotice:
      if (Interval() > 0) AwaitAnswer();
      ShowNotice(PayloadText(block));
      return 0;
    case cmd::kNoCharacter:
      // The player names a character now: no answer is due until the name is sent.
      SetInterval(0);
      createNode_ = Find(u"CharsCreate");
      if (waitNode_ = Find(u"LoginWait"); waitNode_) waitNode_->SetVisible(false);
      if (createNode_) createNode_->SetVisible(true);
      return 0;
    case cmd::kServerTime: {
      if (Interval() > 0) AwaitAnswer();
      // A clock message too short for its time stamp is reported and leaves the offset.
      const bool whole = block->length() >= sizeof(NetTime);
      NetTime serverTime;
      InitFixedRecord(serverTime);
      ReadFixedRecord(serverTime, *block);
      ClientApp* app = GetApp();
      if (whole && app) app->SetClockOffset(ACE_OS::gettimeofday() - serverTime.ToTimeValue());
      return 0;
    }
    case cmd::kLoginDone: {
      closedByServer_ = true;
      int32_t playerId = 0;
      ReadFixedRecord(playerId, *block);
      Vorn::GetEventManager().Post(u"Start Game UnLoad", u"", true);
      delete this;  // its registrations end here
      Game* game = new Game;
      game->SetCurrent(playerId);
      return 0;
    }
    default:
      return -1;
  }
}
