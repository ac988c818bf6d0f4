// The program folder builder and the picture drawer.
#include "tools/mkdata/Installation.h"

#include "tools/mkdata/PanelFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/mkdata/TitleFiles.h"

namespace mkdata {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  std::string end = s.substr(s.size() - tail.size());
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == tail;
}

bool ReadColour(const std::string& text, uint32_t& out) {
  if (text.size() != 6 && text.size() != 8) return false;
  if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  out = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  if (text.size() == 6) out |= 0xFF000000u;
  return true;
}

// One channel of the gradient at row y.
uint32_t Mix(uint32_t a, uint32_t b, int shift, uint32_t y, uint32_t height) {
  const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
  const uint32_t span = height > 1 ? height - 1 : 1;
  return ((ca * (span - y) + cb * y) / span) << shift;
}

}  // namespace

bool ParsePictureList(const std::string& text, std::vector<PictureSpec>& out, std::string& error) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words),
                               std::istream_iterator<std::string>()};
    if (w.empty()) continue;
    PictureSpec p;
    bool ok = (w.size() == 6 || w.size() == 7) && w[0].size() > 1 && w[0][0] == '\\';
    ok = ok && ReadColour(w[3], p.top) && ReadColour(w[4], p.bottom) && ReadColour(w[5], p.frame);
    if (ok) {
      p.name = w[0];
      p.width = static_cast<uint32_t>(std::atoi(w[1].c_str()));
      p.height = static_cast<uint32_t>(std::atoi(w[2].c_str()));
      if (w.size() == 7) p.tile = static_cast<uint32_t>(std::atoi(w[6].c_str()));
      ok = p.width > 0 && p.height > 0 && p.width <= 4096 && p.height <= 4096 && p.tile > 0 &&
           p.tile <= 1024 &&
           (EndsWith(p.name, ".dds") || EndsWith(p.name, ".stx") || EndsWith(p.name, ".spt"));
    }
    if (!ok) {
      error = "pictures.txt line " + std::to_string(number) + ": " + line;
      return false;
    }
    out.push_back(p);
  }
  return true;
}

ByteBuffer DrawPicture(const PictureSpec& spec) {
  std::vector<uint32_t> argb(size_t{spec.width} * spec.height);
  for (uint32_t y = 0; y < spec.height; ++y) {
    uint32_t row = 0;
    for (int shift : {0, 8, 16, 24}) row |= Mix(spec.top, spec.bottom, shift, y, spec.height);
    for (uint32_t x = 0; x < spec.width; ++x) {
      const bool edge = x == 0 || y == 0 || x + 1 == spec.width || y + 1 == spec.height;
      argb[size_t{y} * spec.width + x] = edge ? spec.frame : row;
    }
  }
  if (EndsWith(spec.name, ".spt")) return MakeSpt(spec.width, spec.height, argb, spec.tile, spec.tile);
  if (EndsWith(spec.name, ".stx")) return MakeStx(spec.width, spec.height, argb);
  return MakeDds(spec.width, spec.height, argb);
}

bool InstallationPackageFiles(const std::string& dataFolder, const std::vector<PackageFile>& extra,
                              std::vector<PackageFile>& files, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path data(dataFolder);
  files.clear();
  std::vector<FolderFile> listed;
  if (fs::exists(data / "package") && !ListFolder((data / "package").string(), listed)) {
    error = "cannot read " + (data / "package").string();
    return false;
  }
  for (const FolderFile& f : listed) {
    std::ifstream in(f.hostPath, std::ios::binary);
    files.push_back(
        {f.name, ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    if (!in.good() && !in.eof()) {
      error = "cannot read " + f.hostPath;
      return false;
    }
  }
  std::ifstream listFile(data / "pictures.txt", std::ios::binary);
  std::string list((std::istreambuf_iterator<char>(listFile)), std::istreambuf_iterator<char>());
  std::vector<PictureSpec> pictures;
  if (!ParsePictureList(list, pictures, error)) return false;
  for (const PictureSpec& p : pictures) files.push_back({p.name, DrawPicture(p)});
  files.insert(files.end(), extra.begin(), extra.end());

  std::sort(files.begin(), files.end(),
            [](const PackageFile& a, const PackageFile& b) { return a.name < b.name; });
  for (size_t i = 1; i < files.size(); ++i) {
    if (files[i].name == files[i - 1].name) {
      error = "package name given twice: " + files[i].name;
      return false;
    }
  }
  return true;
}

bool BuildInstallation(const std::string& dataFolder, const std::string& outFolder,
                       const std::vector<PackageFile>& extra, std::string& error,
                       const std::string& webCtrlLibrary) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path data(dataFolder), out(outFolder);
  fs::create_directories(out, ec);
  if (ec) {
    error = "cannot make " + outFolder;
    return false;
  }
  fs::copy(data / "install", out, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + (data / "install").string() + ": " + ec.message();
    return false;
  }
  if (!WritePanelFiles(outFolder, webCtrlLibrary, error)) return false;
  std::vector<PackageFile> files;
  if (!InstallationPackageFiles(dataFolder, extra, files, error)) return false;
  if (!WritePackage((out / "cvn").string(), files)) {
    error = "cannot write the package in " + outFolder;
    return false;
  }
  return true;
}

std::vector<PackageFile> GeneratedInstallationFiles() {
  std::vector<PackageFile> files = AnimationSamples();
  for (PackageFile& f : TitleAnimations()) files.push_back(std::move(f));
  return files;
}

}  // namespace mkdata
