// The star-system map's frame: a system of 3 suns, 20 planets with animated halos and 100
// fleets flying between cells, drawn at 914 x 685 on the software device through the scene
// (tree walk, labels, star fields, cloud, halos, marker), against SDL2's software renderer
// drawing the same number of alpha-blended sprites of the same sizes at the same places,
// turned and filtered as the scene's are.
// scripts/bench compares: BM_StarMapFrame against BM_SdlSameSprites
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/maps/SolarNode.h"
#include "client/cvn/net/records/RecordText.h"
#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/SpriteFiles.h"

namespace {

// Two benchmarks share one star system, built on first use from in-memory pictures and records.
// The scene benchmark steps the fleets and renders the tree in its timed loop, then has the tree
// flattened into a list of quads to count them. The SDL benchmark takes the same kind of list
// once, before its loop, and replays it every frame. It steps the fleets as well, so both loops
// carry the same game-side work and differ in the drawing.
constexpr uint32_t kWidth = 914, kHeight = 685;
constexpr int kSuns = 3, kPlanets = 20, kFleets = 100;

// Answers each event with 0 and reads neither string, so the graph runs here without a game screen
// behind its events.
class Drawing : public SolarGraph {
 public:
  int32_t OnEvent(const std::u16string&, const std::u16string&) override { return 0; }
};

std::u16string Num(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A sheet of 256 x 256 with translucent round pictures in its 45 x 45 cells.
std::vector<uint32_t> Sheet(uint32_t tint) {
  std::vector<uint32_t> px(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // cx and cy run from -22 to 22 within a cell, so d is the squared distance from its centre.
      // At cx = 19, cy = 0, d is 361 and the pixel is opaque; at 21 it is 441, the
      // half-transparent rim; at 22 it is 484, fully clear. As 256 is not a multiple of 45, the
      // last column and row of cells are cut off after 31 pixels.
      const int cx = x % 45 - 22, cy = y % 45 - 22;
      const int d = cx * cx + cy * cy;
      const uint32_t a = d < 400 ? 0xFFu : d < 480 ? 0x80u : 0;
      px[y * 256 + x] = (a << 24) | (tint & 0xFFFFFF);
    }
  return px;
}

struct Bench {
  Vorn::testing::SceneDevice dev{kWidth, kHeight};
  Vorn::testing::MemoryFiles files;
  SolarNode node;
  Drawing drawing;
  // The fixed seed repeats the same sequence in every run. The star pictures take the first 300
  // numbers and Step() draws from the rest, so another draw added in between changes the fleets'
  // paths.
  std::mt19937 rng{7};

  Bench() {
    for (auto [name, tint] :
         {std::pair{"\\Map\\Sun\\1.stx", 0xFFE080u}, std::pair{"\\Map\\Planet\\1.stx", 0x4080C0u},
          std::pair{"\\Map\\Warp\\1.stx", 0x80FF80u}, std::pair{"\\Map\\Ship\\1.stx", 0xC0C0C0u},
          std::pair{"\\Map\\select.stx", 0xFFFF00u}, std::pair{"\\Map\\Galaxy\\icon.stx", 0xFFFFFFu}})
      files.add(name, mkdata::MakeStx(256, 256, Sheet(tint)));
    std::vector<uint32_t> stars(256 * 256, 0);
    for (int i = 0; i < 300; ++i) stars[rng() % stars.size()] = 0xFFFFFFFFu;
    files.add("\\Map\\star.stx", mkdata::MakeStx(256, 256, stars));
    files.add("\\Map\\star1.stx", mkdata::MakeStx(256, 256, stars));
    files.add("\\Map\\Clouds\\1.spt",
              mkdata::MakeSpt(512, 512, std::vector<uint32_t>(512 * 512, 0x40406080u), 256, 256));
    mkdata::XacAnime play{"Play", 0.1, {{}, {}}};
    const std::string halo = mkdata::MakeXac(45, 45, {{"\\Map\\Planet\\1.stx"}}, {play});
    files.add("\\Map\\Planet\\halo.xac", std::vector<uint8_t>(halo.begin(), halo.end()));
    files.add("\\Map\\Planet\\halo1.xac", std::vector<uint8_t>(halo.begin(), halo.end()));
    Vorn::xFont::GetInstance().SetupFont(u"System", 9);

    Vorn::SceneNode& root = Vorn::GetSceneManager().GetRoot();
    Vorn::SceneNode* ui = root.CreateChild(u"UI");
    ui->AddLayerKey(254);
    node.Build(ui, 0, 0, 0, false);
    node.AttachGraph(&drawing);
    drawing.ClearSystem();
    StarSystemRecord system;
    InitFixedRecord(system);
    system.index = 1;
    records::SetFieldText(system.name, u"Bench");
    system.cloudPicture = 1, system.cloudX = 40, system.cloudY = 60, system.cloudSize = 20;
    drawing.SetupSystem(system, false);
    for (int i = 0; i < kSuns; ++i) {
      SunRecord s;
      InitFixedRecord(s);
      records::SetFieldText(s.name, u"Sun " + Num(i));
      s.gridX = 2 + 6 * i, s.gridY = 3, s.picture = 1;
      drawing.AddSun(s);
    }
    for (int i = 0; i < kPlanets; ++i) {
      PlanetRecord p;
      InitFixedRecord(p);
      records::SetFieldText(p.name, u"Planet " + Num(i));
      // Two rows of ten planets on odd columns: i = 13 gives gridX 3 * 2 + 1 = 7 and gridY 6 + 1 *
      // 4 = 10.
      p.id = i + 1, p.gridX = i % 10 * 2 + 1, p.gridY = 6 + i / 10 * 4, p.shown = 1, p.picture = 1;
      p.ownerId = 100 + i, p.halo = 1;
      drawing.AddPlanet(p);
    }
    for (int i = 0; i < kFleets; ++i) {
      FleetRecord f;
      InitFixedRecord(f);
      // Five rows of twenty, below the planets: i = 47 lands at column 7, row 14.
      f.id = i + 1, f.ownerId = 500, f.gridX = i % 20, f.gridY = 12 + i / 20;
      f.groups[0] = {1, 10 + i};
      drawing.AddFleet(f, 1, 0);
    }
    node.Root()->SetVisible(true);
    drawing.ShowSelectionMarker(35, 35, 1);
    Vorn::GetSceneManager().RenderFrame();  // warm: textures, glyph pages
  }

  // Every fleet without a move flies to a neighbouring cell; 1/60 s passes.
  void Step() {
    for (const auto& [id, f] : drawing.Fleets()) {
      if (drawing.Moves().count(id)) continue;
      // The cast to int comes before the subtraction because rng() is unsigned, and 0 - 1 would
      // wrap. Both steps can be 0, which makes the target the fleet's own cell.
      const int dx = int(rng() % 3) - 1, dy = int(rng() % 3) - 1;
      drawing.QueueFleetMove(id, std::clamp(f.gridX + dx, 0, 20), std::clamp(f.gridY + dy, 0, 20), false, 500,
                             500);
    }
    // A fixed time step, so the movement per frame does not depend on how fast the machine draws.
    drawing.OnTick(1.0f / 60.0f);
  }
};

Bench& TheBench() {
  static Bench b;
  return b;
}

// The sizes and places of every quad the scene draws: node sprites, repeated star fields,
// the cloud's tiles, halo layers and label glyphs.
struct Quad {
  int x, y, w, h;
  double degrees = 0;   // turned about its centre
  bool linear = false;  // filtered when stretched
};

void Collect(Vorn::SceneNode* node, std::vector<Quad>& out) {
  // A hidden node drops its whole subtree, since the children are visited further down.
  if (!node || !node->IsVisible()) return;
  const int x = node->GetScreenX(), y = node->GetScreenY();
  if (auto* label = dynamic_cast<Vorn::GUILabel*>(node)) {
    for (const auto& g : label->Glyphs())
      out.push_back({x + int(g.x), y + int(g.y), int(g.width), int(g.height)});
  }
  for (Vorn::Sprite* s : node->SpriteDrawList()) {
    if (!s->IsShown()) continue;
    // The absolute value keeps a mirrored sprite's size positive: a width of 45 at scale -1.5
    // gives 67.5, rounded to 68.
    int w = int(std::lround(s->GetFrameWidth() * std::fabs(s->GetScaleX())));
    int h = int(std::lround(s->GetFrameHeight() * std::fabs(s->GetScaleY())));
    if (auto* ac = dynamic_cast<Vorn::ACSprite*>(s)) {
      for (size_t i = 0; i < ac->Layers().size(); ++i) out.push_back({x, y, 45, 45});
      continue;
    }
    // Tiles bring their own sizes, so w and h are not used. These are the only quads marked for
    // linear filtering.
    if (auto* tiled = dynamic_cast<Vorn::SSprite*>(s)) {
      for (const auto& t : tiled->Tiles())
        out.push_back(
            {x, y, int(t->GetWidth() * node->GetScaleX()), int(t->GetHeight() * node->GetScaleY()), 0, true});
      continue;
    }
    // Repeats the picture from one size before the top left corner until the target is covered; a
    // 256 x 256 picture gives 5 columns by 4 rows. A zero w or h would keep the loops from
    // advancing, hence the test.
    if (dynamic_cast<Vorn::LinkNode*>(node) && w > 0 && h > 0) {
      for (int ty = -h; ty < int(kHeight); ty += h)
        for (int tx = -w; tx < int(kWidth); tx += w) out.push_back({tx, ty, w, h});
      continue;
    }
    const double degrees = double(node->GetRotation()) * 180.0 / 3.14159265358979;
    out.push_back({x, y, std::min(w, int(kWidth)), std::min(h, int(kHeight)), degrees});
  }
  for (Vorn::SceneNode* child : node->ChildDrawList()) Collect(child, out);
}

void BM_StarMapFrame(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    b.Step();
    Vorn::GetSceneManager().RenderFrame();
  }
  // Collected after the timed loop, so the walk costs no frame time and the count describes the
  // last frame's scene.
  std::vector<Quad> quads;
  Collect(&Vorn::GetSceneManager().GetRoot(), quads);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["quads"] = double(quads.size());
}
BENCHMARK(BM_StarMapFrame)->Unit(benchmark::kMillisecond);

// The same quads on SDL2's software renderer: one alpha texture per size, blended copies.
void BM_SdlSameSprites(benchmark::State& state) {
  Bench& b = TheBench();
  std::vector<Quad> quads;
  // A snapshot: Step() keeps moving the fleets in the loop, but the quads drawn stay as they were
  // here.
  Collect(&Vorn::GetSceneManager().GetRoot(), quads);
  SDL_Init(0);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  // A failed surface also leaves the renderer null, so one test catches both failures.
  SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  std::vector<uint32_t> px = Sheet(0x4080C0u);
  // The surface borrows px instead of copying it, so px must outlive it. The textures hold their
  // own copies, which is why the surface can be freed before the loop.
  SDL_Surface* src =
      SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 256, 256, 32, 256 * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, src);
  SDL_Texture* filtered = SDL_CreateTextureFromSurface(renderer, src);
  SDL_FreeSurface(src);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureBlendMode(filtered, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(filtered, SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  for (auto _ : state) {
    b.Step();  // the same game-side work per frame
    SDL_RenderClear(renderer);
    for (const Quad& q : quads) {
      // The source cannot exceed the 256 x 256 sheet: a 45 x 45 quad is copied at its own size,
      // while a 512 x 512 one is stretched to double.
      const SDL_Rect srcRect{0, 0, std::min(q.w, 256), std::min(q.h, 256)};
      const SDL_Rect dst{q.x, q.y, q.w, q.h};
      SDL_Texture* t = q.linear ? filtered : tex;
      if (q.degrees != 0)
        SDL_RenderCopyEx(renderer, t, &srcRect, &dst, q.degrees, nullptr, SDL_FLIP_NONE);
      else
        SDL_RenderCopy(renderer, t, &srcRect, &dst);
    }
    // Completes any copies SDL still has queued, so their cost falls inside the timed frame.
    SDL_RenderPresent(renderer);
  }
  // Textures go before the renderer, which would otherwise free them itself, and the surface goes
  // last because the renderer draws into it.
  SDL_DestroyTexture(tex);
  SDL_DestroyTexture(filtered);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["quads"] = double(quads.size());
}
BENCHMARK(BM_SdlSameSprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
