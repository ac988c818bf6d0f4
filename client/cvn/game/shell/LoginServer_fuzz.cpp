// Fuzz target: what the server says during login. The input is a run of messages, each a
// byte choosing the command (goodbye, notice, no character, server time), a byte of length
// and that many payload bytes; every message goes to the login receiver as received.
#include <ace/Message_Block.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "include/common/CommandCodes.h"
#include "platform/fs/PathMap.h"

namespace {

// Notices look their keys up in the language table, which records unknown keys in a file:
// that happens in a folder of the fuzzer's own. The HTML log is made and closed first (a
// closed log writes nothing), so that it is not taken for memory an input leaked.
void Prepare() {
  static const bool done = [] {
    auto dir = std::filesystem::temp_directory_path() / "cvn-fuzz-login";
    std::filesystem::create_directories(dir / "Lng");
    std::filesystem::remove(dir / "Lng" / "ENG.ini");
    Vorn::SetProgramDirForTesting(plat::PathMap::fromHost(dir));
    Vorn::GetHtmlLog().Close();
    Vorn::GetLanguageTable().GetText(u"CONNECT_CLOSED");
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  static const uint16_t kCommands[] = {cmd::kGoodbye, cmd::kNotice, cmd::kNoCharacter, cmd::kServerTime};
  LoginServer receiver;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint16_t code = kCommands[data[at] % 4];
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    ACE_Message_Block block(length + 1);
    std::memcpy(block.wr_ptr(), data + at + 2, length);
    block.wr_ptr(length);
    receiver.OnCommand(code, &block);
    at += 2 + length;
  }
  receiver.OnConnectionClosed(nullptr);
  return 0;
}
