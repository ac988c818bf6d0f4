// The launcher's built-in data: the table of resources the build embedded.
#include "client/Launcher/LauncherResources.h"

#include <string_view>

// Made by the build: the embedded files, each with its resource number.
struct EmbeddedResource {
  // Loaders look entries up by this number; the first entry with it wins.
  int id;
  const uint8_t* begin;
  // Points one past the last byte, so the size is end minus begin.
  const uint8_t* end;
};
extern const EmbeddedResource kEmbeddedResources[];
extern const size_t kEmbeddedResourceCount;

// The span points straight at the embedded bytes; nothing is copied.
std::span<const uint8_t> ResourceBytes(int id) {
  for (size_t i = 0; i < kEmbeddedResourceCount; ++i)
    if (kEmbeddedResources[i].id == id)
      return std::span<const uint8_t>(kEmbeddedResources[i].begin, kEmbeddedResources[i].end);
  return {};
}

std::optional<plat::ui::DialogTemplate> LoadDialogResource(int id, std::string* error) {
  const auto bytes = ResourceBytes(id);
  // An entry of zero bytes counts as missing too, just like an unknown number.
  if (bytes.empty()) {
    if (error) *error = "the launcher has no dialog " + std::to_string(id);
    return std::nullopt;
  }
  std::string why;
  auto t = plat::ui::parseDialogTemplate(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why);
  // The parser's reason is put behind the dialog's number. A caller may pass no error string, and
  // on success the string keeps what it held.
  if (!t && error) *error = "dialog " + std::to_string(id) + ": " + why;
  return t;
}

std::optional<plat::gfx::Bitmap> LoadBitmapResource(int id, std::string* error) {
  const auto bytes = ResourceBytes(id);
  if (bytes.empty()) {
    if (error) *error = "the launcher has no picture " + std::to_string(id);
    return std::nullopt;
  }
  std::string why;
  // Takes the bytes as they are, so a resource of another kind, such as a dialog template, fails
  // here with the reader's reason.
  auto b = plat::gfx::readBmp(bytes, &why);
  if (!b && error) *error = "picture " + std::to_string(id) + ": " + why;
  return b;
}
