// The logo screen.
#include "client/cvn/game/shell/LogoSystem.h"

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/game/shell/frmLogin.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/update/MultiDownload.h"

LogoSystem::LogoSystem() {
  Vorn::GetMultiDownload();
  // The first cell on this path; the end of the logo adds two more. The session key depends on how
  // many are added.
  GetPacketCipher().AddKeyCell();
  Vorn::GetEventManager().Register(u"Start Logo", this);
  Vorn::GetEventManager().Register(u"Logo OK", this);
  // A run that ends before the logo was shown takes the waiting screen with it.
  Vorn::GetEventManager().Register(u"Program Exit", this);
}

int32_t LogoSystem::OnEvent(const std::u16string& name, const std::u16string&) {
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  if (name == u"Start Logo") {
    if (Vorn::ScpSprite* logo = scene.CreateScpSprite(u"logo", u"\\Pic\\splash\\logo.scp")) {
      logo->SetTextureFilter(2, 2, 1);
      logo->StretchToScreen(false);
      scene.GetRoot().AttachSprite(logo);
      logo->PlayAction(u"Render");
    }
    // Registered only now, so input before "Start Logo" cannot skip a logo that is not yet shown.
    // Skipping works even if the sprite could not be created.
    for (const char16_t* skip : {u"Mouse Down", u"Esc Key Down", u"Attack Down"})
      Vorn::GetEventManager().Register(skip, this);
    return Vorn::kEventContinue;
  }
  if (name == u"Program Exit") {
    if (scene.HasSprite(u"logo")) scene.RemoveSprite(u"logo");
    // The object owns itself. After this, no member may be touched.
    delete this;
    return Vorn::kEventRestart;
  }
  if (name == u"Logo OK" || name == u"Mouse Down" || name == u"Esc Key Down" || name == u"Attack Down") {
    // Both cells are added however the logo ends, by script or by skipping, so the key does not
    // depend on the player.
    GetPacketCipher().AddKeyCell();
    GetPacketCipher().AddKeyCell();
    if (scene.HasSprite(u"logo")) scene.RemoveSprite(u"logo");
    delete this;
    new frmLogin;
    return Vorn::kEventRestart;
  }
  return Vorn::kEventContinue;
}
