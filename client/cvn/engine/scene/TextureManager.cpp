// Loading and sharing textures by name.
#include "client/cvn/engine/scene/TextureManager.h"

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"

namespace Vorn {

using namespace plat::gfx;

namespace {
// Keeps textures in one map by name and counts the references to them. A request finds a known
// entry, decodes a package file at once or, for a web address, returns an entry without a texture
// and hands the address to the downloader. The end of a download comes back as an event, which
// fills that entry or gives up the download's reference. Callers hold plain pointers into the map;
// these stay valid while other names come and go, and die with the last release.
constexpr uint32_t kColourKey = 0xFFFF00FFu;  // opaque magenta becomes transparent
const std::u16string kWebDownloadOver = u"Web Download Over";

// Mip levels and filters of a request: a full chain filtered by default, or one level as it is.
void LevelsAndFilter(bool mipMaps, uint32_t& levels, uint32_t& filter) {
  // Nine levels take a side of 256 down to 1.
  levels = mipMaps ? 9 : 1;
  filter = mipMaps ? kDefault : kFilterNone;
}
}  // namespace

TextureManager& GetTextureManager() {
  static TextureManager manager;
  return manager;
}

TextureManager::TextureManager() {
  GetEventManager().Register(kWebDownloadOver, this);
  webSizeLimit_ = 150000;
}

TextureManager::~TextureManager() {
  textures_.clear();
  pending_.clear();
}

TextureEntry* TextureManager::Find(const std::u16string& name) {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : &it->second;
}

TextureEntry* TextureManager::RequestTexture(const std::u16string& name, bool colourKey, bool mipMaps) {
  Fmt format = Fmt::Unknown;
  // Below 24 bits the name picks the format: ".bmp" anywhere, in lower case, gives one alpha bit,
  // so "p.bmp.png" counts and "p.BMP" does not. From 24 bits on the choice is left to the loader.
  if (GetDisplayState().colourDepth < 24)
    format = name.find(u".bmp") != std::u16string::npos ? Fmt::A1R5G5B5 : Fmt::A4R4G4B4;
  return Request(name, 0, 0, format, Pool::Managed, colourKey ? kColourKey : 0, mipMaps);
}

TextureEntry* TextureManager::Request(const std::u16string& name, uint32_t width, uint32_t height, Fmt format,
                                      Pool pool, uint32_t colourKey, bool mipMaps) {
  // A known name wins over the other arguments: size, format, colour key and mip maps of this
  // request are ignored.
  if (TextureEntry* known = Find(name)) {
    ++known->references;
    return known;
  }
  if (WildcardMatch(name, u"http*") || WildcardMatch(name, u"ftp*")) {
    std::u16string folder = GetProgramDir() + u"\\cache\\";
    if (downloader_) downloader_(WideToNarrow(name), folder, webSizeLimit_);
    pending_.insert(name);
    TextureEntry& e = textures_[name];
    e.name = name;
    e.references = 2;  // the second reference belongs to the download
    // Kept because the levels are chosen only when the picture arrives; its format and colour key
    // are fixed in OnWebDownloadOver.
    e.mipMaps = mipMaps;
    return &e;
  }
  ByteBuffer bytes;
  if (!GetzPak().GetFileAsStreamW(name, bytes)) return nullptr;
  if (WildcardMatch(name, u"*.stx")) {
    // Five bytes are written over the start of the buffer, so anything shorter must be refused
    // first.
    if (bytes.size() < 5) return nullptr;
    const uint8_t dds[5] = {'D', 'D', 'S', ' ', 0x7C};
    std::copy(dds, dds + 5, bytes.begin());
  }
  Device* dev = GetDisplayState().device.get();
  uint32_t levels = 0, filter = 0;
  LevelsAndFilter(mipMaps, levels, filter);
  ImageInfo info{};
  std::unique_ptr<Texture> texture;
  int32_t hr = dev ? loadTexture(*dev, bytes, width, height, levels, 0, format, pool, filter, filter,
                                 colourKey, &info, texture)
                   : kInvalidCall;
  if (CheckD3DResult(hr, u"TextureRequest")) {
    GetHtmlLog().ErrorText(u"<li>Texture::Request，但错误：" + name);
    return nullptr;
  }
  // The entry is made only after the picture decoded, so a failed request leaves no name behind.
  TextureEntry& e = textures_[name];
  e.texture = std::move(texture);
  e.name = name;
  e.references = 1;
  e.info = info;
  e.requiredSize = 0;
  e.mipMaps = mipMaps;
  return &e;
}

void TextureManager::OnWebDownloadOver(const std::u16string& address) {
  auto p = pending_.find(address);
  if (p == pending_.end()) return;
  // Taken off the list first, so a second event for the same address does nothing.
  pending_.erase(p);
  const std::u16string local = GetProgramDir() + u"\\cache\\" + GetFileName(address, true, false);
  const auto host = plat::PathMap::toHost(local);
  // The entry may have been released meanwhile; then only the cached file is removed.
  if (TextureEntry* e = Find(address)) {
    Device* dev = GetDisplayState().device.get();
    uint32_t levels = 0, filter = 0;
    LevelsAndFilter(e->mipMaps, levels, filter);
    ImageInfo info{};
    std::unique_ptr<Texture> texture;
    int32_t hr = dev && host ? loadTextureFromFile(*dev, host->string(), 0, 0, levels, 0, Fmt::A4R4G4B4,
                                                   Pool::Managed, filter, filter, kColourKey, &info, texture)
                             : kInvalidCall;
    if (failed(hr)) {
      --e->references;
    } else {
      e->info = info;
      // Only a square picture of exactly the required size is kept. With 0, the default, even 16 x
      // 16 is refused, so SetRequiredSize has to come before the event.
      if (info.height != info.width || info.width != e->requiredSize)
        --e->references;  // the texture is dropped right here
      else
        e->texture = std::move(texture);
    }
  }
  plat::files::remove(local);
}

bool TextureManager::Release(const std::u16string& name) {
  auto it = textures_.find(name);
  if (it == textures_.end()) {
    GetHtmlLog().ErrorText(u"<li>Texture 请求删除。但不存在 " + name);
    return false;
  }
  // True means the name was known, not that the texture is gone: with 2 references the first call
  // leaves 1 and keeps it.
  if (--it->second.references > 0) return true;
  textures_.erase(it);
  return true;
}

const ImageInfo* TextureManager::GetInfo(const std::u16string& name) {
  TextureEntry* e = Find(name);
  if (!e) {
    GetHtmlLog().ErrorText(u"<li>Texture::GetInfo，但却没这个贴图" + name);
    return nullptr;
  }
  return &e->info;
}

TextureEntry* TextureManager::AddTexture(const std::u16string& name, std::unique_ptr<Texture> texture) {
  // Adds no reference to a known entry, and the texture passed in is destroyed.
  if (TextureEntry* known = Find(name)) return known;
  TextureEntry& e = textures_[name];
  e.name = name;
  e.references = 1;
  e.texture = std::move(texture);
  return &e;
}

void TextureManager::SetRequiredSize(const std::u16string& name, uint32_t size) {
  if (TextureEntry* e = Find(name)) e->requiredSize = size;
}

int32_t TextureManager::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (name == kWebDownloadOver) OnWebDownloadOver(argument);
  return 0;
}

}  // namespace Vorn
