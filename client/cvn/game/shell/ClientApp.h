// The application object of the game client: the engine root, the graphics device, the
// network client and the state every screen shares (scene roots, the player record and
// data tables received at login, the word filter, the server clock offset, the account
// and the chosen server). Its run routine is the whole start-up, the main loop and the
// shut-down. It is also where every engine seam is connected to the production code.
#pragma once

#include <ace/Time_Value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "client/cvn/engine/core/GameEngine.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/game/shell/OverlaySdk.h"
#include "client/cvn/game/shell/WordFilter.h"
#include "client/cvn/net/Server_Handler.h"
#include "client/cvn/net/records/DataTables.h"
#include "include/common/PlayerRecords.h"

namespace Vorn {
class SceneNode;
}

class ClientApp {
 public:
  ClientApp();
  ~ClientApp();
  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;

  // The whole run: start-up, main loop and shut-down. Always 0.
  int32_t Run(const std::u16string& commandLine);
  // The engine's close handler: stops the update downloader's worker; the window closes.
  static bool OnWindowClose();
  // Called by the patch list while it waits for a file being downloaded: input, the
  // updater window's events only, one frame.
  static void FetchIdle();

  Vorn::GameEngine& Engine() { return engine_; }
  Vorn::TidewellD3D& Device() { return wiring_.device; }
  OverlaySdk* Overlay() { return wiring_.overlay.get(); }
  const std::u16string& CommandLine() const { return commandLine_; }
  void SetCommandLine(std::u16string commandLine) { commandLine_ = std::move(commandLine); }
  // The scene roots "CVN" (game root) and its child "UI" (interface root).
  void CreateSceneRoots();
  Vorn::SceneNode* InterfaceRoot() const { return interfaceRoot_; }
  Vorn::SceneNode* GameRoot() const { return gameRoot_; }
  PlayerRecord& Player() { return player_; }
  WordFilter& Words() { return wordFilter_; }
  records::DataTables& Tables() { return tables_; }
  const ACE_Time_Value& ClockOffset() const { return clockOffset_; }
  void SetClockOffset(const ACE_Time_Value& offset) { clockOffset_ = offset; }
  Vorn::Server_Handler& Network() { return network_; }
  const std::string& AccountName() const { return accountName_; }
  void SetAccountName(std::string name) { accountName_ = std::move(name); }
  bool InGame() const { return inGame_; }
  void SetInGame(bool inGame) { inGame_ = inGame; }
  int32_t ServerIndex() const { return serverIndex_; }
  void SetServerIndex(int32_t index) { serverIndex_ = index; }

 private:
  // Connected before the engine is built, because the engine's constructor already calls
  // through its seams: the client's reactor as the process-wide reactor, the graphics
  // device, the overlay object and every engine seam. Its destructor empties the seams.
  struct Wiring {
    Wiring();
    ~Wiring();

    Vorn::TidewellD3D device;
    std::unique_ptr<OverlaySdk> overlay;
  };

  Wiring wiring_;
  Vorn::GameEngine engine_;
  std::u16string commandLine_;
  Vorn::SceneNode* interfaceRoot_ = nullptr;
  Vorn::SceneNode* gameRoot_ = nullptr;
  PlayerRecord player_;
  WordFilter wordFilter_;
  records::DataTables tables_;
  ACE_Time_Value clockOffset_ = ACE_Time_Value::zero;
  Vorn::Server_Handler network_;
  std::string accountName_;
  bool inGame_ = false;
  int32_t serverIndex_ = -1;
};

// The process-wide application object. A non-null argument replaces the stored pointer
// first (the entry point stores the new object once); everybody else passes nothing.
ClientApp* GetApp(ClientApp* app = nullptr);

// Connects every engine seam to the production code: the input service and sound, the
// device object, the overlay object, the scene's frame and after-draw hook, and hands the
// texture manager its web downloader. Used by the application object.
void ConnectProductionSeams(Vorn::TidewellD3D& device, std::unique_ptr<OverlaySdk>& overlay);
