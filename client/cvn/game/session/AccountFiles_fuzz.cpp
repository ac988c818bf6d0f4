// Fuzz target: a black-list file and a mails file as read back from the disk. The same
// bytes go to both readers; what a reader accepts must store back into a file it reads
// the same way.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "client/cvn/game/session/AccountFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::set<std::u16string> names;
  if (DecodeBlacklist(bytes, names)) {
    std::set<std::u16string> again;
    if (!DecodeBlacklist(EncodeBlacklist(names), again) || again != names) std::abort();
  }
  std::vector<MailRecord> mails;
  if (DecodeMails(bytes, mails)) {
    if (mails.size() > kMaxLoadedMails) std::abort();
    std::vector<MailRecord> again;
    if (!DecodeMails(EncodeMails(mails), again) || again.size() != mails.size()) std::abort();
  }
  return 0;
}
