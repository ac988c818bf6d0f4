// The request channel of the caches over the game connection: requests go to the server
// handler's send queue, replies are delivered by the dispatcher one code at a time.
#pragma once

#include <functional>

#include "client/cvn/net/records/RequestCache.h"

namespace Vorn {
class Server_Handler;
}

namespace records {

class NetRequestChannel : public RequestChannel {
 public:
  // `connected` tells whether the connection is still open (the session's closed flag).
  NetRequestChannel(Vorn::Server_Handler* handler, std::function<bool()> connected)
      : handler_(handler), connected_(std::move(connected)) {}
  void SendRequest(uint16_t command, int32_t key) override;
  void DispatchReplies(uint16_t replyCode) override;
  bool Connected() const override { return handler_ && (!connected_ || connected_()); }

 private:
  Vorn::Server_Handler* handler_;
  std::function<bool()> connected_;
};

}  // namespace records
