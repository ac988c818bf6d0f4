// The game session: created by the login conversation when the server ends the login
// (command 60), destroyed when the connection closes or the player leaves. It owns every
// in-game screen, the main screen ("Main.xml") with its labels, buttons and news ticker,
// and the session's caches (commanders, designs, armies, friends, the black list, mails).
// It receives the session's server messages, the main screen's events and a tick that
// scrolls the ticker, keeps the connection alive, accrues research points and shows the
// game calendar. Other code reaches the current session through GetGame.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/game/battle/Battle.h"
#include "client/cvn/game/economy/CommonMakeForm.h"
#include "client/cvn/game/economy/FormBuildOper.h"
#include "client/cvn/game/economy/FormDeal.h"
#include "client/cvn/game/economy/FormLoadRes.h"
#include "client/cvn/game/economy/FormManager.h"
#include "client/cvn/game/economy/FormPlanet.h"
#include "client/cvn/game/economy/FormPlanetTrade.h"
#include "client/cvn/game/economy/FormUnload.h"
#include "client/cvn/game/economy/PlanetBuild.h"
#include "client/cvn/game/fleet/FormCommander.h"
#include "client/cvn/game/fleet/FormDesign.h"
#include "client/cvn/game/fleet/FormFleet.h"
#include "client/cvn/game/fleet/FormFleetJoin.h"
#include "client/cvn/game/fleet/FormShipInput.h"
#include "client/cvn/game/fleet/FormSort.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/PlanetTerrain.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/maps/SolarNode.h"
#include "client/cvn/game/session/FormSystem.h"
#include "client/cvn/game/shell/FormQuest.h"
#include "client/cvn/game/shell/GameAd.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/game/social/FormArmy.h"
#include "client/cvn/game/social/FormArmyMembers.h"
#include "client/cvn/game/social/FormArmyRequest.h"
#include "client/cvn/game/social/FormCreateArmy.h"
#include "client/cvn/game/social/FormJoinArmy.h"
#include "client/cvn/game/social/FormJoinNation.h"
#include "client/cvn/game/social/FormMembers.h"
#include "client/cvn/game/social/FormMessenger.h"
#include "client/cvn/game/social/FormMyNation.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/records/NetRequestChannel.h"
#include "client/cvn/net/records/RequestCache.h"
#include "include/common/RoundRecords.h"
#include "include/common/SocialRecords.h"

namespace Vorn {
class SceneNode;
class GUILabel;
class GUIPlane;
}  // namespace Vorn

class Game : public Vorn::CmdDispatch, public Vorn::EventBase, public Vorn::Pulse {
 public:
  // The main screen's decoration nodes, in the order the session finds them.
  enum Decoration : size_t {
    kWin1,
    kWin2,
    kWin2a,
    kWin3,
    kWin4,
    kWin5,
    kWin6,
    kWin7,
    kWin8,
    kWin9,
    kWinMiMi,
    kWin11,
    kWin12,
    kWin10,
    kWin13,
    kWin10a,
    kWin14,
    kWin15,
    kWin16,
    kDecorationCount
  };

  // Tick interval once the session has started, keep-alive period, ticker speed.
  static constexpr float kTickSeconds = 0.01f;
  static constexpr float kKeepAliveSeconds = 45.0f;
  static constexpr float kTickerPixelsPerSecond = 65.0f;
  // Game calendar (seconds since the round's start) and the round's notices.
  static constexpr int64_t kGameYear = 7257600;
  static constexpr int64_t kGameMonth = 604800;
  static constexpr int64_t kGameDay = 21600;
  static constexpr int64_t kRoundEndNotice = 7776000;
  static constexpr int64_t kRoundTipAfter = 6912000;
  static constexpr int64_t kNationSuggestionAfter = 28800;

  Game();
  ~Game() override;

  // Stores this session as the current one with the player's own id.
  void SetCurrent(int32_t playerId);
  int32_t PlayerId() const { return playerId_; }

  // Closes in-game windows: with fleetOnly the fleet screen when it is not shown (as the
  // player record asks), else every window; then the construction, commander and system
  // screens.
  void UnloadForms(bool fleetOnly);
  Vorn::SceneNode* GetQuestButton() const { return btQuest_; }
  void ShowCloseButton(bool show, const std::u16string& tip);
  // Shows or hides the main screen's fleet-making button.
  void ShowFleetMakeButton(bool show);
  // Queues the text as a notice (command 12) for whoever handles it next.
  void PostNotice(const std::u16string& text);
  // Shows the game calendar for now and, after 90 days of round, the round's end notice.
  void UpdateGameDate();
  int32_t PointsToNextLevel(const CommanderRecord& commander) const;

  // Per-account files.
  void SaveBlacklist();
  void LoadBlacklist();
  void SaveMails();
  void LoadMails();

  int OnConnected() override { return 0; }
  int OnConnectionClosed(ACE_Message_Block* block) override;
  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void OnTick(float elapsedSeconds) override;

  // The session's state, for its screens.
  records::CommanderCache& Commanders() { return commanders_; }
  records::DesignCache& Designs() { return designs_; }
  const RoundRecord& Round() const { return round_; }
  const std::vector<std::u16string>& RoundTips() const { return roundTips_; }
  const NationRecord& OwnNation() const { return ownNation_; }
  const ArmyRecord& OwnArmy() const { return ownArmy_; }
  std::set<std::u16string>& Blacklist() { return blacklist_; }
  std::vector<MailRecord>& Mails() { return mails_; }
  const std::vector<MemberRecord>& Friends() const { return friends_; }
  const std::map<int32_t, int32_t>& ArmyOfPlayer() const { return armyOfPlayer_.All(); }
  const std::map<int32_t, ArmyRecord>& Armies() const { return armies_.All(); }
  // The army id of a player / an army's record, asked for and waited for when not cached.
  int32_t FetchCached209(int32_t playerId) { return armyOfPlayer_.Get(playerId); }
  const ArmyRecord& FetchCached208(int32_t armyId) { return armies_.Get(armyId); }
  int32_t ExchangeRate() const { return exchangeRate_; }
  bool Goodbye() const { return goodbye_; }
  GameAd& Ticker() { return ad_; }

  CommonMakeForm& MakeForm() { return makeForm_; }
  FormBuildOper& BuildOper() { return buildOper_; }
  FormShipInput& ShipInput() { return shipInput_; }
  FormDesign& Design() { return design_; }
  FormMyNation& MyNation() { return myNation_; }
  FormCommander& CommanderForm() { return commander_; }
  FormSystem& SystemForm() { return system_; }
  FormMembers& Members() { return members_; }
  FormMessenger& Messenger() { return messenger_; }
  FormSort& Sort() { return sort_; }
  FormJoinNation& JoinNation() { return joinNation_; }
  FormFleet& Fleet() { return fleet_; }
  FormArmy& ArmyForm() { return army_; }
  FormJoinArmy& JoinArmy() { return joinArmy_; }
  FormArmyMembers& ArmyMembers() { return armyMembers_; }
  FormArmyRequest& ArmyRequest() { return armyRequest_; }
  FormQuest& Quest() { return quest_; }
  Galaxy& GalaxyMap() { return galaxy_; }
  Arrow& EdgeArrow() { return arrow_; }
  Solar& SolarMap() { return solar_; }
  Battle& BattleView() { return battle_; }
  Chat& ChatWindow() { return chat_; }
  // The main screen's nation name ("labNationName") and research points ("labReserch").
  std::u16string NationName() const;
  Vorn::SceneNode* ResearchLabel() const { return labReserch_; }

 private:
  void RemoveLoadingWindow();
  void FindHudNodes();
  void LayOutHud();
  void ShowSolarMap();
  void ShowGalaxyMap();
  void StartDrag();
  void Drag();
  void ShowResearchPoints();
  void ShowRankTitle();
  void AccrueResearch();
  void ScrollTicker(float dt);
  void AddChatLine(const std::u16string& text);
  void SetMailBlinking(bool on);
  void OnNotice(ACE_Message_Block& block);
  void OnSessionStart(ACE_Message_Block& block);
  void OnPlayerRecord(ACE_Message_Block& block);
  void OnCommander(ACE_Message_Block& block);
  void OnRound(ACE_Message_Block& block);
  void OnNations(ACE_Message_Block& block);
  void OnOwnNation(ACE_Message_Block& block);
  void OnOwnArmy(ACE_Message_Block& block);
  void OnFriendOnline(ACE_Message_Block& block, bool online);
  void OnMail(ACE_Message_Block& block);
  void OnQuests(ACE_Message_Block& block);
  int OnOverlayNotice(ACE_Message_Block& block);
  std::u16string AccountFile(const char16_t* name) const;

  // 1. The loading picture, until command 59.
  Vorn::SceneNode* loadingWindow_ = nullptr;
  // 2.-6. The main screen.
  Vorn::SceneNode* mainWindow_ = nullptr;
  Vorn::SceneNode* buttons_ = nullptr;
  std::array<Vorn::SceneNode*, kDecorationCount> decoration_{};
  Vorn::SceneNode* labAD_ = nullptr;
  Vorn::SceneNode* labMyName_ = nullptr;
  Vorn::SceneNode* labRankName_ = nullptr;
  Vorn::SceneNode* labLevel_ = nullptr;
  Vorn::SceneNode* labReserch_ = nullptr;
  Vorn::SceneNode* labDate_ = nullptr;
  Vorn::SceneNode* mapSolar_ = nullptr;
  Vorn::SceneNode* mapGalaxy_ = nullptr;
  // "Map_Galaxy" when the layout makes it an option control (there is no such control yet).
  Vorn::SceneNode* mapGalaxyOption_ = nullptr;
  Vorn::SceneNode* btFleetMake_ = nullptr;
  Vorn::SceneNode* btFriendIcon_ = nullptr;
  Vorn::SceneNode* btPlanetManager_ = nullptr;
  Vorn::SceneNode* btFleetManager_ = nullptr;
  Vorn::SceneNode* btHelp_ = nullptr;
  Vorn::SceneNode* btClose_ = nullptr;
  Vorn::SceneNode* btQuest_ = nullptr;
  // 7.-11. The news ticker and the keep-alive.
  GameAd ad_;
  std::list<std::u16string> tickerTexts_;
  float tickerX_ = 0;
  std::u16string tickerLink_;
  float keepAliveTimer_ = 0;
  bool researchRequested_ = false;
  // 12. The screens.
  CommonMakeForm makeForm_;
  FormDesign design_;
  FormMyNation myNation_;
  FormLoadRes loadRes_;
  FormDeal deal_;
  FormCommander commander_;
  FormSystem system_;
  FormMembers members_;
  FormMessenger messenger_;
  FormSort sort_;
  FormManager manager_;
  Vorn::SceneNode* labNationName_ = nullptr;
  FormPlanet planet_;
  FormPlanetTrade planetTrade_;
  FormJoinNation joinNation_;
  FormFleet fleet_;
  FormFleetJoin fleetJoin_;
  FormBuildOper buildOper_;
  FormShipInput shipInput_;
  FormUnload unload_;
  FormCreateArmy createArmy_;
  FormArmy army_;
  FormJoinArmy joinArmy_;
  FormArmyMembers armyMembers_;
  FormArmyRequest armyRequest_;
  FormQuest quest_;
  PlanetBuild planetBuild_;
  // 13. Dragging, the goodbye flag and the own player id.
  bool dragging_ = false;
  int32_t lastMouseX_ = 0;
  int32_t lastMouseY_ = 0;
  bool goodbye_ = false;
  std::u16string goodbyeText_;  // the server's goodbye, shown again on the login screen
  int32_t playerId_ = 0;
  // 14. The views and the exchange rate.
  Galaxy galaxy_{this};
  Solar solar_{this};
  SolarNode solarNode_;
  Battle battle_;
  PlanetTerrain terrain_;
  Chat chat_;
  Arrow arrow_{galaxy_};
  int32_t exchangeRate_ = 0;
  // 15. Caches.
  records::NetRequestChannel channel_;
  records::CommanderCache commanders_;
  records::DesignCache designs_;
  records::ArmyOfPlayerCache armyOfPlayer_;
  records::ArmyCache armies_;
  std::set<std::u16string> blacklist_;
  std::vector<MemberRecord> friends_;
  std::vector<MailRecord> mails_;
  // 16. Own nation and army, the round and its tips.
  NationRecord ownNation_;
  ArmyRecord ownArmy_;
  RoundRecord round_;
  std::vector<std::u16string> roundTips_;
  bool closed_ = false;
};

// The current session, or null.
Game* GetGame();
// A new title screen after the session ended; it shows the notice posted for it.
void ReturnToTitleScreen();
