// The caches' request channel over the game connection.
#include "client/cvn/net/records/NetRequestChannel.h"

#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/Server_Handler.h"
#include "server/engine/Protocol.h"

namespace records {

void NetRequestChannel::SendRequest(uint16_t command, int32_t key) {
  if (handler_) handler_->Send(MakeMessage(command, 4, key));
}

void NetRequestChannel::DispatchReplies(uint16_t replyCode) {
  Vorn::GetOOLogic().DispatchCommand(replyCode);
}

}  // namespace records
