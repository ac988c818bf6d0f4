// The texture manager: every texture of the client loaded once and shared by name with a
// reference count. Names are package files (pictures, ".stx" textures, bitmaps), web
// addresses (fetched in the background into the cache folder, made into textures when
// "Web Download Over" arrives) or textures made in memory (glyph pages).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "platform/gfx/ImageLoader.h"

namespace Vorn {

struct TextureEntry {
  std::unique_ptr<plat::gfx::Texture> texture;  // null while a web picture is on its way
  std::u16string name;
  int32_t references = 0;
  plat::gfx::ImageInfo info{};  // all zero until the picture is known
  uint32_t requiredSize = 0;    // web pictures: the width and height they must have
  bool mipMaps = false;
};

class TextureManager : public EventBase {
 public:
  // Asks the web downloader for an address (ANSI code page), to be saved into a folder,
  // refusing files larger than the limit. It reports through "Web Download Over".
  using WebDownloader =
      std::function<void(const std::string& address, const std::u16string& folder, uint32_t sizeLimit)>;

  TextureManager();
  ~TextureManager() override;

  TextureEntry* RequestTexture(const std::u16string& name, bool colourKey, bool mipMaps);
  TextureEntry* Request(const std::u16string& name, uint32_t width, uint32_t height, plat::gfx::Fmt format,
                        plat::gfx::Pool pool, uint32_t colourKey, bool mipMaps);
  bool Release(const std::u16string& name);
  const plat::gfx::ImageInfo* GetInfo(const std::u16string& name);
  TextureEntry* AddTexture(const std::u16string& name, std::unique_ptr<plat::gfx::Texture> texture);
  void SetRequiredSize(const std::u16string& name, uint32_t size);
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  void SetWebDownloader(WebDownloader downloader) { downloader_ = std::move(downloader); }
  TextureEntry* Find(const std::u16string& name);
  bool IsPending(const std::u16string& address) const { return pending_.count(address) != 0; }
  size_t Count() const { return textures_.size(); }

 private:
  void OnWebDownloadOver(const std::u16string& address);

  std::map<std::u16string, TextureEntry> textures_;
  std::set<std::u16string> pending_;
  uint32_t webSizeLimit_ = 0;
  WebDownloader downloader_;
};

TextureManager& GetTextureManager();

}  // namespace Vorn
