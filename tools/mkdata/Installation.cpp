// The program folder builder and the picture drawer.
#include "tools/mkdata/Installation.h"

#include "tools/mkdata/PanelFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "platform/gfx/ImageLoader.h"
#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/GuideFiles.h"
#include "tools/mkdata/MapFiles.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/mkdata/TitleFiles.h"

namespace mkdata {
namespace {

// Only the name's end is lowered, so the tail must be given in lower case: ".DDS" then matches
// ".dds".
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  std::string end = s.substr(s.size() - tail.size());
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == tail;
}

bool ReadColour(const std::string& text, uint32_t& out) {
  if (text.size() != 6 && text.size() != 8) return false;
  // Checking the digits first matters because std::stoul would accept signs and a 0x prefix, and
  // would throw on text without a number.
  if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  out = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  // Six digits mean an opaque colour: 102040 becomes 0xFF102040. With eight digits the first two
  // are the alpha, kept even when zero.
  if (text.size() == 6) out |= 0xFF000000u;
  return true;
}

// At most six digits are allowed, so the largest value is 999999 and the conversions that follow
// cannot overflow.
bool Digits(const std::string& text) {
  return !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
}

// One option word of a picture line.
bool ReadOption(const std::string& word, PictureRecipe& p) {
  // A bare number is the tile size, which Encode uses for ".spt" pictures only.
  if (Digits(word)) {
    p.tile = static_cast<uint32_t>(std::stoul(word));
    return true;
  }
  if (word.rfind("canvas=", 0) == 0 && Digits(word.substr(7))) {
    p.canvas = static_cast<uint32_t>(std::stoul(word.substr(7)));
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296 and is refused. Zero is refused too, as it stands for "no canvas" in the recipe.
    return p.canvas > 0 && (p.canvas & (p.canvas - 1)) == 0 && p.canvas <= 4096;
  }
  if (word.rfind("stars=", 0) == 0 && Digits(word.substr(6))) {
    // The limit on stars depends on the picture's size, so ParsePictureList checks it once the
    // size is known.
    p.stars = static_cast<uint32_t>(std::stoul(word.substr(6)));
    return true;
  }
  const std::pair<const char*, PictureRecipe::Edges> edges[] = {
      {"edges=all", PictureRecipe::Edges::kAll},
      {"edges=tb", PictureRecipe::Edges::kTopBottom},
      {"edges=none", PictureRecipe::Edges::kNone}};
  for (const auto& [text, value] : edges) {
    if (word == text) {
      p.edges = value;
      return true;
    }
  }
  // An unknown word makes the whole line invalid, so a misspelt option is reported instead of
  // ignored.
  return false;
}

// Scatters the stars of a picture: white points of varied brightness, every eighth a
// brighter one with a soft cross, inside the frame. A fixed generator seeded by the
// picture's name makes the same sky on every run.
void DrawStars(const PictureRecipe& pic, std::vector<uint32_t>& argb) {
  uint32_t seed = 2166136261u;
  // Unsigned overflow wraps by definition, here and in the generator, so the sky is the same on
  // every platform.
  for (unsigned char c : pic.name) seed = (seed ^ c) * 16777619u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat in short cycles, so they are dropped before the
    // remainders are taken.
    return seed >> 8;
  };
  auto blend = [&](int64_t x, int64_t y, uint32_t level) {
    // The outermost pixels are left alone whatever the edge option. A cross arm left of column 0
    // wraps to 4294967295 in the caller's unsigned sum and is refused by the same test.
    if (x < 1 || y < 1 || x + 1 >= int64_t{pic.width} || y + 1 >= int64_t{pic.height}) return;
    uint32_t& px = argb[size_t(y) * pic.width + size_t(x)];
    uint32_t out = px & 0xFF000000u;
    for (int shift : {0, 8, 16}) {
      const uint32_t c = (px >> shift) & 0xFF;
      // Taking the larger value means a star only lightens: at level 140 a channel of 200 stays
      // 200. Alpha is kept, so a star on a transparent pixel stays transparent.
      out |= std::max(c, level) << shift;
    }
    px = out;
  };
  for (uint32_t i = 0; i < pic.stars; ++i) {
    const uint32_t x = next() % pic.width, y = next() % pic.height;
    const bool bright = i % 8 == 0;
    // Ordinary stars get levels from 90 to 219. A bright one draws no third number, so changing
    // the order or number of draws changes all the stars after it.
    const uint32_t level = bright ? 255 : 90 + next() % 130;
    blend(x, y, level);
    if (bright)
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) blend(x + dx, y + dy, 140);
  }
}

// A 24-bit bitmap file, rows bottom-up and padded to four bytes; alpha is dropped.
ByteBuffer MakeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  // Rows are rounded up to a multiple of four: width 5 needs 15 bytes and takes 16. The 54 bytes
  // in front are the 14-byte file header and the 40-byte info header.
  const uint32_t row = (width * 3 + 3) / 4 * 4, size = 54 + row * height;
  ByteBuffer out(size, 0);
  auto put = [&out](size_t at, uint32_t value, int bytes) {
    // Values are stored low byte first, as the format requires. For a pixel, the low three bytes
    // of the colour give the order blue, green, red.
    for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(value >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);  // where the pixels start
  put(14, 40, 4);  // the info header's size
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);   // planes
  put(28, 24, 2);  // bits per pixel
  put(34, row * height, 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      put(54 + size_t{height - 1 - y} * row + x * 3, argb[size_t{y} * width + x], 3);
  return out;
}

// The picture's file bytes, by the kind its name's extension names.
ByteBuffer Encode(const PictureRecipe& pic, const std::vector<uint32_t>& argb) {
  if (EndsWith(pic.name, ".spt")) return MakeSpt(pic.width, pic.height, argb, pic.tile, pic.tile);
  if (EndsWith(pic.name, ".stx")) return MakeStx(pic.width, pic.height, argb);
  if (EndsWith(pic.name, ".bmp")) return MakeBmp(pic.width, pic.height, argb);
  if (EndsWith(pic.name, ".png"))
    return plat::gfx::encodePng(plat::gfx::Image{pic.width, pic.height, argb}, true);
  // Other names are written as DDS. ParsePictureList has already limited the extensions, so for
  // listed pictures this means ".dds".
  return MakeDds(pic.width, pic.height, argb);
}

// One channel of the gradient at row y.
uint32_t Mix(uint32_t a, uint32_t b, int shift, uint32_t y, uint32_t height) {
  const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
  // Row 0 gives exactly a and the last row exactly b. With height 5, going from 0 to 200, row 1
  // gives (0 * 3 + 200 * 1) / 4 = 50. A picture one row high uses a span of 1 to avoid dividing by
  // zero, and gets a.
  const uint32_t span = height > 1 ? height - 1 : 1;
  return ((ca * (span - y) + cb * y) / span) << shift;
}

}  // namespace

bool ParsePictureList(const std::string& text, std::vector<PictureRecipe>& out, std::string& error) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // A "#" starts a comment anywhere in the line. Without one, find returns npos and the whole
    // line is kept.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    // Splitting at white space also drops the carriage return of a line with Windows line ends.
    std::vector<std::string> w{std::istream_iterator<std::string>(words),
                               std::istream_iterator<std::string>()};
    if (w.empty()) continue;
    PictureRecipe p;
    // The six required words are name, width, height, top, bottom and frame colour. The chained
    // tests stop at the first failure, so the words further on are not touched when the line is
    // too short.
    bool ok = w.size() >= 6 && w[0].size() > 1 && w[0][0] == '\\';
    ok = ok && ReadColour(w[3], p.top) && ReadColour(w[4], p.bottom) && ReadColour(w[5], p.frame);
    for (size_t i = 6; ok && i < w.size(); ++i) ok = ReadOption(w[i], p);
    if (ok) {
      p.name = w[0];
      // Text that is no number gives 0, and a negative number becomes a huge unsigned one; the
      // range test below refuses both.
      p.width = static_cast<uint32_t>(std::atoi(w[1].c_str()));
      p.height = static_cast<uint32_t>(std::atoi(w[2].c_str()));
      // At most one star per 16 pixels is allowed, so 64 by 64 takes up to 256. A canvas must be
      // at least as large as the picture in both directions, which the row copy in DrawPicture
      // depends on.
      ok = p.width > 0 && p.height > 0 && p.width <= 4096 && p.height <= 4096 && p.tile > 0 &&
           p.tile <= 1024 && p.stars <= p.width * p.height / 16 &&
           (p.canvas == 0 || (p.canvas >= p.width && p.canvas >= p.height)) &&
           (EndsWith(p.name, ".dds") || EndsWith(p.name, ".stx") || EndsWith(p.name, ".spt") ||
            EndsWith(p.name, ".png") || EndsWith(p.name, ".bmp"));
    }
    if (!ok) {
      error = "pictures.txt line " + std::to_string(number) + ": " + line;
      // Recipes from the lines before the bad one are already in the output, which is also not
      // cleared at the start.
      return false;
    }
    out.push_back(p);
  }
  return true;
}

ByteBuffer DrawPicture(const PictureRecipe& pic) {
  std::vector<uint32_t> argb(size_t{pic.width} * pic.height);
  for (uint32_t y = 0; y < pic.height; ++y) {
    uint32_t row = 0;
    // Alpha is blended like the colours, so a picture can fade from opaque to transparent.
    for (int shift : {0, 8, 16, 24}) row |= Mix(pic.top, pic.bottom, shift, y, pic.height);
    for (uint32_t x = 0; x < pic.width; ++x) {
      const bool rowEdge = y == 0 || y + 1 == pic.height;
      const bool edge = pic.edges == PictureRecipe::Edges::kAll
                            ? rowEdge || x == 0 || x + 1 == pic.width
                            : pic.edges == PictureRecipe::Edges::kTopBottom && rowEdge;
      argb[size_t{y} * pic.width + x] = edge ? pic.frame : row;
    }
  }
  // Stars come after the gradient and frame because they lighten what is there, and before the
  // canvas copy because they are placed by the picture's own width.
  DrawStars(pic, argb);
  if (pic.canvas > 0) {
    // The picture goes into the top left corner and the rest stays fully transparent.
    std::vector<uint32_t> canvas(size_t{pic.canvas} * pic.canvas, 0);
    for (uint32_t y = 0; y < pic.height; ++y)
      std::copy_n(argb.begin() + size_t{y} * pic.width, pic.width, canvas.begin() + size_t{y} * pic.canvas);
    // The copy keeps the name and tile size, so Encode picks the same file kind for the square.
    PictureRecipe square = pic;
    square.width = square.height = pic.canvas;
    square.canvas = 0;
    return Encode(square, canvas);
  }
  return Encode(pic, argb);
}

bool InstallationPackageFiles(const std::string& dataFolder, const std::vector<PackageFile>& extra,
                              std::vector<PackageFile>& files, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path data(dataFolder);
  files.clear();
  std::vector<FolderFile> listed;
  // The package folder is optional: without it the package has only pictures and extra files. One
  // that exists but cannot be listed is an error.
  if (fs::exists(data / "package") && !ListFolder((data / "package").string(), listed)) {
    error = "cannot read " + (data / "package").string();
    return false;
  }
  for (const FolderFile& f : listed) {
    std::ifstream in(f.hostPath, std::ios::binary);
    files.push_back(
        {f.name, ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    // The iterators read the buffer directly and leave the stream's state alone, so this test
    // catches a file that could not be opened.
    if (!in.good() && !in.eof()) {
      error = "cannot read " + f.hostPath;
      return false;
    }
  }
  std::ifstream listFile(data / "pictures.txt", std::ios::binary);
  std::string list((std::istreambuf_iterator<char>(listFile)), std::istreambuf_iterator<char>());
  std::vector<PictureRecipe> pictures;
  if (!ParsePictureList(list, pictures, error)) return false;
  for (const PictureRecipe& p : pictures) files.push_back({p.name, DrawPicture(p)});
  files.insert(files.end(), extra.begin(), extra.end());

  // Sorting makes the order independent of where the files came from and puts equal names side by
  // side, so comparing neighbours finds each duplicate. Names that differ in case count as
  // different.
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
  // Existing files of the same name are replaced, but others already in the output folder remain,
  // so a rebuild does not remove files dropped from the data folder.
  fs::copy(data / "install", out, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + (data / "install").string() + ": " + ec.message();
    return false;
  }
  if (!WritePanelFiles(outFolder, webCtrlLibrary, error)) return false;
  std::vector<PackageFile> files;
  // The package is written only when its whole list could be gathered. A failure at this point
  // leaves the files copied before it in place.
  if (!InstallationPackageFiles(dataFolder, extra, files, error)) return false;
  if (!WritePackage((out / "cvn").string(), files)) {
    error = "cannot write the package in " + outFolder;
    return false;
  }
  return true;
}

bool CopyPrograms(const std::vector<std::string>& files, const std::string& outFolder, std::string& error) {
  namespace fs = std::filesystem;
  for (const std::string& file : files) {
    std::error_code ec;
    // Only the file name is kept, so of two programs with the same name the later one wins. The
    // output folder must exist already, as it is not made here.
    const fs::path to = fs::path(outFolder) / fs::path(file).filename();
    fs::copy_file(file, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = "cannot copy " + file + " into " + outFolder + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool BuildUpdateSite(const std::string& dataFolder, const std::string& variant, const std::string& outFolder,
                     std::string& error) {
  namespace fs = std::filesystem;
  std::vector<FolderFile> listed;
  // An empty variant is valid and gives a site whose update list has no records.
  if (!variant.empty()) {
    const fs::path tree = fs::path(dataFolder) / "variants" / variant;
    if (!fs::is_directory(tree) || !ListFolder(tree.string(), listed)) {
      error = "no variant " + variant + " in " + (fs::path(dataFolder) / "variants").string();
      return false;
    }
  }
  const fs::path files = fs::path(outFolder) / "kto2" / "gamefiles";
  std::error_code ec;
  fs::create_directories(files, ec);
  ByteBuffer list;
  for (const FolderFile& f : listed) {
    std::ifstream in(f.hostPath, std::ios::binary);
    const ByteBuffer content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const PatchEntry record = MakeRecord(f.name, content);
    // The list is the records' raw bytes one after another, with no count or header, so any change
    // to PatchEntry's layout changes the file's format.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    list.insert(list.end(), bytes, bytes + sizeof record);
    std::string relative = f.name.substr(1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    fs::create_directories((files / relative).parent_path(), ec);
    if (!WritePatchArchive((files / relative).string(), f.name, content)) {
      error = "cannot write the patch of " + f.name;
      return false;
    }
  }
  // The list is written last, so it is not produced when one of the archives it names could not be
  // written.
  if (!WriteZip((files / "update.lst").string(), {{"update.lst", list}})) {
    error = "cannot write the update list in " + files.string();
    return false;
  }
  return true;
}

std::vector<PackageFile> GeneratedInstallationFiles() {
  std::vector<PackageFile> files = AnimationSamples();
  // Names must be unique across the four sources: InstallationPackageFiles refuses a repeated one
  // when these are passed as its extra files.
  for (PackageFile& f : TitleAnimations()) files.push_back(std::move(f));
  for (PackageFile& f : GuideArrows()) files.push_back(std::move(f));
  for (PackageFile& f : MapAnimations()) files.push_back(std::move(f));
  return files;
}

}  // namespace mkdata
