// The system window's scenario ("system"): after the session's bring-up the player has
// honour points, one activity running and one just ended, three further commanders and
// too few research points for the commander activity, and the server announces its
// exchange rate. The window's purchases (commands 143 and 144) are answered with a
// refreshed player record, a new portrait address (command 166) with a refreshed
// commander record.
#pragma once

namespace cvn::testserver {

class TestServer;
struct Message;

// Player values of the scenario, for the tests that check what the window shows.
struct SystemScenarioValues {
  static constexpr int kHonour = 1200;
  static constexpr int kResearchPoints = 350;
  static constexpr int kCommanderIds[3] = {11, 12, 13};
  static constexpr int kRunningActivity = 0;
  static constexpr long kRunningSeconds = 2 * 3600 + 5 * 60;
  static constexpr int kEndedActivity = 10;
  static constexpr int kExchangeRate = 25;
};

// Sends the scenario's records after the bring-up.
void StartSystemScenario(TestServer& server);
// Answers the window's commands; other messages are left alone.
void AnswerSystemScenario(TestServer& server, const Message& m);

}  // namespace cvn::testserver
