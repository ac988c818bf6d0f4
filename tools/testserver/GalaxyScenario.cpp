// The "galaxy" scenario's star systems.
#include "tools/testserver/GalaxyScenario.h"

#include <cstring>
#include <string>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/StarMapScenario.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver::galaxy {

namespace {

template <typename R>
std::string Bytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

StarSystemRecord System(int32_t index, const std::u16string& name, int32_t x, int32_t y,
                        std::vector<int32_t> links) {
  StarSystemRecord s = testrecords::StarSystem(index, name, x, y);
  for (size_t k = 0; k < links.size() && k < 10; ++k) s.links[k] = links[k];
  return s;
}

}  // namespace

void SendGalaxy(TestServer& server) {
  StarSystemRecord placeholder = System(0, u"", 0, 0, {});
  placeholder.hidden = 1;
  // Vega links to a system past the end; Sirius lies at the origin and links to the far
  // corner system; Rigel and Vega list each other.
  StarSystemRecord vega = System(1, u"Vega", 100, 100, {kRigel, 99});
  StarSystemRecord rigel = System(kRigel, u"Rigel", 300, 120, {1, 3});
  rigel.nationId = 4;
  rigel.battleFlag = 1;
  StarSystemRecord sirius = System(3, u"Sirius", 0, 0, {4});
  StarSystemRecord corner = System(4, u"Corner", kFarX, kFarY, {});
  StarSystemRecord home = System(kHome, u"Home", 420, 320, {kRigel});
  home.nationId = 4;
  home.newbieFlag = 1;
  std::string body;
  for (const StarSystemRecord& s : {placeholder, vega, rigel, sirius, corner, home}) body += Bytes(s);
  body += std::string(58, '\x7f');  // half a record: ignored
  server.Send(cmd::kGalaxy, body);

  const int32_t marks[] = {1, 99, -5};
  server.Send(cmd::kGalaxyMarks, Bytes(marks));
  server.Send(cmd::kGalaxyUnmark, Bytes(int32_t(50)));
  sirius.highlightFlag = 1;
  server.Send(cmd::kStarSystemChanged, Bytes(sirius));
  server.Send(cmd::kStarSystemChanged, Bytes(sirius).substr(0, 50));
  const int32_t links[][2] = {{3, 77}, {1, kHome}, {kHome, 1}};
  for (const auto& link : links) server.Send(cmd::kGalaxyLink, Bytes(link));
}

void AnswerEnter(TestServer& server, const Message& m, int32_t playerId, int64_t now) {
  int32_t index = 0;
  if (m.payload.size() >= 4) std::memcpy(&index, m.payload.data(), 4);
  if (index == kRigel) {
    starmap::SendSystem(server, playerId, now);
    return;
  }
  const uint8_t refused = 0;
  server.Send(cmd::kPlanetMenu, std::string(reinterpret_cast<const char*>(&refused), 1));
}

}  // namespace cvn::testserver::galaxy
