// GIMP's file plug-in for MAT textures: file-mat-load opens one as an
// INDEXED image on its palette (its own, or the palette file its NAME finds
// as matkit finds it), file-mat-save writes an image back as matkit import
// writes a file, on the palette the texture came with; an interactive save
// asks whether the image's colormap is to be the texture's own instead.
//
// What the image keeps of the texture (parasites, saved in XCF files too):
//   mat-palette-name  the NAME, where the palette is a file
//   mat-palette       the palette's colours, for an image turned to RGB
//   mat-rows          "bottom-up" or "top-down": the MAT file's row order
#include <libgimp/gimp.h>

#include <cstring>
#include <string>

#include "gimp_plugin/gimp_picture.h"
#include "gimp_plugin/save_dialog.h"
#include "matkit/jobs/import_image.h"
#include "matkit/jobs/mat_picture.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

constexpr const char* LoadProcedure = "file-mat-load";
constexpr const char* SaveProcedure = "file-mat-save";
constexpr const char* NameParasite = "mat-palette-name";
constexpr const char* PaletteParasite = "mat-palette";
constexpr const char* RowsParasite = "mat-rows";

// Palette files are looked for in every folder above the texture's.
const matkit::PalettePlaces Everywhere{{}};

GimpParam Values[2];
std::string Message;  // the error GIMP shows, kept until GIMP has read it

void Query() {
  static const GimpParamDef loadArguments[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
       const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
      {GIMP_PDB_STRING, const_cast<gchar*>("filename"), const_cast<gchar*>("The file to open")},
      {GIMP_PDB_STRING, const_cast<gchar*>("raw-filename"),
       const_cast<gchar*>("The name as entered")}};
  static const GimpParamDef loadResults[] = {
      {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("The texture")}};
  gimp_install_procedure(LoadProcedure, "Opens a MAT texture",
                         "Opens a MAT texture as an INDEXED image on its palette: its own, or the "
                         "palette file its NAME finds beside it, in its pal folder, in the pal "
                         "folders above it, or in the working folder and its pal.",
                         "Corvane", "Corvane", "2026", "MAT texture", nullptr, GIMP_PLUGIN,
                         G_N_ELEMENTS(loadArguments), G_N_ELEMENTS(loadResults), loadArguments,
                         loadResults);
  gimp_register_file_handler_mime(LoadProcedure, "image/x-mat");
  gimp_register_magic_load_handler(LoadProcedure, "mat", "", "8,string,BITM");

  static const GimpParamDef saveArguments[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
       const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
      {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("The image")},
      {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Not used")},
      {GIMP_PDB_STRING, const_cast<gchar*>("filename"), const_cast<gchar*>("The file to write")},
      {GIMP_PDB_STRING, const_cast<gchar*>("raw-filename"),
       const_cast<gchar*>("The name as entered")},
      {GIMP_PDB_INT32, const_cast<gchar*>("internal-palette"),
       const_cast<gchar*>("Write the colormap as the texture's own palette (TRUE, FALSE); "
                          "asked in an interactive save")}};
  gimp_install_procedure(SaveProcedure, "Saves a MAT texture",
                         "Writes the image as a MAT texture in the canonical layout, on the "
                         "palette it came with: the colours a palette holds keep their index, any "
                         "other goes to the nearest entry (CIELAB).",
                         "Corvane", "Corvane", "2026", "MAT texture", "INDEXED*, RGB*, GRAY*",
                         GIMP_PLUGIN, G_N_ELEMENTS(saveArguments), 0, saveArguments, nullptr);
  gimp_register_file_handler_mime(SaveProcedure, "image/x-mat");
  gimp_register_save_handler(SaveProcedure, "mat", "");
}

// The texture as an image, or -1 with the reason in `Message`.
gint32 Load(const std::string& filename) {
  formats::Result<matkit::MatPicture> read = matkit::ReadMatPicture(filename, Everywhere);
  if (!read.Ok()) {
    Message = filename + ": " + read.Error().Text;
    return -1;
  }
  const formats::Picture& picture = read->Picture;
  const gint32 image = gimp_plugin::ImageOfPicture(picture, filename);
  if (image < 0) {
    Message = filename + ": GIMP made no image of it";
    return -1;
  }
  gimp_plugin::AttachBytes(image, PaletteParasite, picture.Palette);
  gimp_plugin::AttachText(image, RowsParasite, picture.Height > 0 ? "bottom-up" : "top-down");
  std::string comment = "Internal palette of " + std::to_string(picture.Entries()) + " colours";
  if (read->PaletteName) {
    gimp_plugin::AttachText(image, NameParasite, *read->PaletteName);
    comment = "Palette \"" + *read->PaletteName + "\" (" + read->PaletteFile + ")";
  }
  gimp_plugin::AttachText(image, "gimp-comment", comment);
  for (const formats::Problem& warning : picture.Warnings) {
    g_message("%s: %s", filename.c_str(), warning.Text.c_str());
  }
  return image;
}

// The palette a save maps onto: the texture written over, where there is
// one; else the one the image came with; else (INDEXED) its colormap.
matkit::PaletteChoice ChoiceFor(gint32 image, const std::string& filename, bool internal) {
  using From = matkit::PaletteChoice::From;
  if (internal) return {From::Own, {}, {}, {}};
  if (platform::TypeOf(filename) == platform::EntryType::File) return {From::Automatic, {}, {}, {}};
  if (const auto name = gimp_plugin::TextOf(image, NameParasite))
    return {From::Named, *name, {}, {}};
  if (const auto colours = gimp_plugin::BytesOf(image, PaletteParasite)) {
    return {From::Colours, {}, *colours, {}};
  }
  return {From::Own, {}, {}, {}};
}

// What an interactive save asks about: nothing where the image has no
// colormap or writes it as the texture's palette anyway.
std::optional<std::string> PaletteWrittenOn(gint32 image, const std::string& filename) {
  using From = matkit::PaletteChoice::From;
  if (gimp_image_base_type(image) != GIMP_INDEXED) return std::nullopt;
  const matkit::PaletteChoice choice = ChoiceFor(image, filename, false);
  switch (choice.Source) {
    case From::Automatic:
      return "the palette of " + platform::BareName(filename) + ", the file it replaces";
    case From::Named:
      return "the palette \"" + choice.Argument + "\" it came with";
    case From::Colours:
      return std::string("the palette it came with");
    default:
      return std::nullopt;
  }
}

// The save's choice: asked in an interactive save, the argument otherwise
// (a save with the last values writes on the palette, as a file replaced
// keeps its own); nothing where the user cancels.
std::optional<bool> OwnPaletteWanted(const GimpParam* parameters, gint count) {
  const gint32 image = parameters[1].data.d_image;
  switch (static_cast<GimpRunMode>(parameters[0].data.d_int32)) {
    case GIMP_RUN_INTERACTIVE: {
      const std::optional<std::string> onto = PaletteWrittenOn(image, parameters[3].data.d_string);
      return onto ? gimp_plugin::AskForOwnPalette(*onto) : false;
    }
    case GIMP_RUN_NONINTERACTIVE:
      return count >= 6 && parameters[5].data.d_int32 != 0;
    default:
      return false;
  }
}

bool Save(gint32 image, const std::string& filename, bool internal) {
  const std::optional<std::string> rows = gimp_plugin::TextOf(image, RowsParasite);
  formats::Picture picture = gimp_plugin::PictureOfImage(image, !rows || *rows == "bottom-up");
  picture.RowOrderRecorded = rows.has_value();  // an image opened from a texture keeps its order
  matkit::ImportRequest request{{"", filename, false, true, false, Everywhere},
                                ChoiceFor(image, filename, internal),
                                {},
                                false};
  // An INDEXED image of several layers is read merged in RGB: its own
  // palette is its colormap, mapped onto.
  if (request.Palette.Source == matkit::PaletteChoice::From::Own && !picture.Indexed() &&
      gimp_image_base_type(image) == GIMP_INDEXED) {
    gint colours = 0;
    guchar* colormap = gimp_image_get_colormap(image, &colours);
    request.Palette = {
        matkit::PaletteChoice::From::Colours, "", {colormap, colormap + 3 * colours}, {}};
    g_free(colormap);
  }
  if (request.Palette.Source == matkit::PaletteChoice::From::Own && !picture.Indexed()) {
    Message = filename + ": " + picture.Kind +
              " that came with no texture's palette: make it indexed (Image > Mode > Indexed), "
              "or save it over the MAT file whose palette it takes";
    return false;
  }
  matkit::ConversionResult result = matkit::ImportPicture(request, picture);
  // Exported elsewhere, where no palette file of its NAME is found: onto the
  // colours it came with, still naming it.
  const auto colours = gimp_plugin::BytesOf(image, PaletteParasite);
  if (result.Reason.Code == formats::ProblemCode::PaletteNotFound &&
      request.Palette.Source == matkit::PaletteChoice::From::Named && colours) {
    g_message(
        "%s: no palette file \"%s\" is found from there: mapped onto the colours the "
        "image came with, and the texture names \"%s\"",
        filename.c_str(), request.Palette.Argument.c_str(), request.Palette.Argument.c_str());
    request.Palette = {
        matkit::PaletteChoice::From::Colours, request.Palette.Argument, *colours, {}};
    result = matkit::ImportPicture(request, std::move(picture));
  }
  if (result.Result != matkit::ConversionResult::Outcome::Converted) {
    Message = filename + ": " + result.Reason.Text;
    return false;
  }
  for (const formats::Problem& warning : result.Warnings) {
    g_message("%s: %s", filename.c_str(), warning.Text.c_str());
  }
  if (!result.Note.empty()) g_message("%s: %s", filename.c_str(), result.Note.c_str());
  return true;
}

void Run(const gchar* name, gint count, const GimpParam* parameters, gint* resultCount,
         GimpParam** results) {
  gegl_init(nullptr, nullptr);
  *results = Values;
  *resultCount = 1;
  Values[0].type = GIMP_PDB_STATUS;
  Values[0].data.d_status = GIMP_PDB_SUCCESS;
  bool done = false;
  if (std::strcmp(name, LoadProcedure) == 0 && count >= 2) {
    const gint32 image = Load(parameters[1].data.d_string);
    done = image >= 0;
    if (done) {
      *resultCount = 2;
      Values[1].type = GIMP_PDB_IMAGE;
      Values[1].data.d_image = image;
    }
  } else if (std::strcmp(name, SaveProcedure) == 0 && count >= 4) {
    const std::optional<bool> internal = OwnPaletteWanted(parameters, count);
    if (!internal) {
      Values[0].data.d_status = GIMP_PDB_CANCEL;
      return;
    }
    done = Save(parameters[1].data.d_image, parameters[3].data.d_string, *internal);
  } else {
    Values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    return;
  }
  if (!done) {
    Values[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
    *resultCount = 2;
    Values[1].type = GIMP_PDB_STRING;
    Values[1].data.d_string = Message.data();
  }
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
