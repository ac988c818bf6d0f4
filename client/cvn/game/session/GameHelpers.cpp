// Helpers shared by the game's screens.
#include "client/cvn/game/session/GameHelpers.h"

#include "client/cvn/net/update/PatchList.h"

void PreloadGameData() {
  static const char16_t* const kTextures[] = {
      u"\\Map\\Galaxy\\icon.stx",  u"\\Map\\Planet\\1.stx",     u"\\Map\\Sun\\1.stx",
      u"\\Map\\Warp\\1.stx",       u"\\Map\\Treasure\\1.stx",   u"\\Pic\\Commander\\1.stx",
      u"\\Pic\\Ship\\1.stx",       u"\\Map\\Ship\\1.stx",       u"\\Pic\\SShip\\1.stx",
      u"\\Map\\Planet\\halo.stx",  u"\\Map\\Planet\\halo1.stx", u"\\Map\\Planet\\halo2.stx",
      u"\\Map\\Planet\\halo3.stx", u"\\Map\\Planet\\halo.xac",  u"\\Map\\Planet\\halo1.xac",
      u"\\Map\\Planet\\halo2.xac", u"\\Map\\Planet\\halo3.xac",
  };
  for (const char16_t* name : kTextures) GetPatchList().FetchIfOutdated(name, true);
}
