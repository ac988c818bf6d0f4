// A ready program folder from the installation data in data/: the files of data/install
// are copied as they are (settings, server list, language tables, skin configuration,
// panel configuration, overlay configuration); the files of data/package and the pictures
// drawn from data/pictures.txt go into the package pair cvn.dat / cvn.idx.
//
// pictures.txt: one picture a line, "#" starts a comment:
//   <package name> <width> <height> <top colour> <bottom colour> <frame colour> [<option>...]
// Colours are RRGGBB or AARRGGBB in hex; the picture runs from the top colour to the
// bottom colour with a one-pixel frame. The name's extension picks the file kind:
// ".dds", ".stx", ".spt", ".png" or ".bmp" (24 bits, no alpha). Options: a bare number is the tile size of a
// sheet (256 when not given); "edges=all" (the default), "edges=tb" (top and bottom rows only, for bars
// stretched sideways) or "edges=none" for the frame; "stars=N" scatters N stars over the gradient (the same
// ones on every run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/MkData.h"

namespace mkdata {

struct PictureRecipe {
  std::string name;
  uint32_t width = 0, height = 0;
  uint32_t top = 0, bottom = 0, frame = 0;  // 0xAARRGGBB
  uint32_t tile = 256;
  enum class Edges { kAll, kTopBottom, kNone } edges = Edges::kAll;
  uint32_t stars = 0;
  uint32_t canvas = 0;  // >0: the file is canvas x canvas, the picture in its top-left corner
};

// False with a message naming the line for a line that does not read.
bool ParsePictureList(const std::string& text, std::vector<PictureRecipe>& out, std::string& error);
// The picture's file bytes.
ByteBuffer DrawPicture(const PictureRecipe& pic);

// The files of the package, in name order: those of data/package, the drawn pictures and
// the extra files. A name given twice is an error.
bool InstallationPackageFiles(const std::string& dataFolder, const std::vector<PackageFile>& extra,
                              std::vector<PackageFile>& files, std::string& error);

// Builds the program folder `outFolder` from `dataFolder`. The extra files (generated
// elsewhere, such as the sample animations) go into the package too; a name given twice
// is an error. The service panel's skins are drawn into "LM\", and the web-control
// library, when named, is copied beside the program as the panel's own copy.
bool BuildInstallation(const std::string& dataFolder, const std::string& outFolder,
                       const std::vector<PackageFile>& extra, std::string& error,
                       const std::string& webCtrlLibrary = {});

// Copies programs and libraries (host paths) into the program folder under their own
// names, as copies: the program folder is the folder of the running program, which a
// link would not be.
bool CopyPrograms(const std::vector<std::string>& files, const std::string& outFolder, std::string& error);

// The update site of an installation (the HTTP fixture's folder): the update list
// "kto2/gamefiles/update.lst", a zip holding one record per file of
// data/variants/<variant>/, and beside it each such file as a patch archive at its package
// name with "/" separators. Without a variant the list is empty: everything is current.
bool BuildUpdateSite(const std::string& dataFolder, const std::string& variant, const std::string& outFolder,
                     std::string& error);

// The package files the tool makes in code rather than reads from data/: the sample
// animations (the start-up logo among them), the title screen's and the star-system map's
// animations, and the new-player guide's arrows.
std::vector<PackageFile> GeneratedInstallationFiles();

}  // namespace mkdata
