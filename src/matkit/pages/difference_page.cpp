#include "matkit/pages/difference_page.h"

#include <cstdlib>

#include "formats/pixels/entry_ranges.h"
#include "matkit/jobs/difference_images.h"
#include "matkit/jobs/error_text.h"
#include "matkit/jobs/whole_target.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/number_format.h"

namespace matkit {

namespace {

// The JSON members of a picture's size: width and height, or with `prefix`
// beforeWidth and beforeHeight.
std::string SizeFields(const std::string& prefix, const formats::Picture& picture) {
  const std::string width = prefix.empty() ? "width" : prefix + "Width";
  const std::string height = prefix.empty() ? "height" : prefix + "Height";
  return ",\"" + width + "\":" + std::to_string(picture.Width) + ",\"" + height +
         "\":" + std::to_string(std::abs(std::int64_t{picture.Height}));
}

// A tile's entry up to what it shows: its name and the line of its change.
std::string Head(const std::string& name, const std::string& change) {
  return "{\"name\":" + JsonText(name) + ",\"change\":" + JsonText(change);
}

// The entry of a texture that cannot be read, with why.
TileMarkup BrokenTile(const std::string& name, const std::string& change,
                      const std::string& reason) {
  return {name, true, {{Head(name, change) + ",\"reason\":" + JsonText(reason) + "}"}}};
}

}  // namespace

DifferencePage::DifferencePage(std::string folder)
    : Folder_(std::move(folder)),
      Images_(platform::JoinPath(Folder_, "images")),
      Page_(platform::JoinPath(Folder_, "index.html")),
      RecordPath_(platform::JoinPath(Folder_, GalleryRecordName)),
      Earlier_(ReadGalleryRecord(RecordPath_)) {
  Now_.Ours = true;
}

std::optional<std::string> DifferencePage::Refusal() const {
  if (platform::IsSymbolicLink(Images_)) {
    return Images_ + ": is a link, not the page's own folder: nothing written";
  }
  if (platform::TypeOf(Page_) != platform::EntryType::Missing && !PageIsOurs(Page_)) {
    return Page_ + ": is not a page matkit wrote: nothing written";
  }
  return std::nullopt;
}

std::optional<std::string> DifferencePage::WriteImage(
    const std::string& name, const formats::Result<std::vector<unsigned char>>& image,
    const std::string& source) {
  if (!image.Ok()) return image.Error().Text;
  const std::string path = platform::JoinPath(Images_, name);
  if (const int error = platform::MakeFolderFor(path)) {
    return "cannot make the folder " + Images_ + ": " + ErrorText(error);
  }
  const ConversionResult written = WholeTarget(path, true).Write(*image);
  if (written.Result != ConversionResult::Outcome::Converted) return written.Reason.Text;
  Now_.Add({name, source, static_cast<std::int64_t>(image->size()), ""});
  return std::nullopt;
}

std::optional<std::string> DifferencePage::Add(const std::string& name, const std::string& change,
                                               const Comparison& comparison,
                                               const ComparedPictures& pictures) {
  if (!comparison.Difference) {
    Tiles_.push_back(BrokenTile(name, change, comparison.Problem ? comparison.Problem->Text : ""));
    return std::nullopt;
  }
  const std::string number = std::to_string(Tiles_.size() + 1);
  std::string head = Head(name, change);
  const MatDifference& difference = *comparison.Difference;
  const formats::Picture& before = pictures.A->Picture;
  const formats::Picture& after = pictures.B->Picture;
  for (const auto& [image, picture] :
       {std::pair{number + "-before.png", &before}, std::pair{number + "-after.png", &after}}) {
    if (auto problem = WriteImage(image, SideImage(*picture), name)) return problem;
  }
  head += ",\"size\":" + JsonText(support::SizeText(after.Width, after.Height)) +
          ",\"image\":" + JsonText("images/" + number + "-after.png") + SizeFields("", after) +
          ",\"before\":" + JsonText("images/" + number + "-before.png") +
          SizeFields("before", before);
  if (difference.PixelsChanged > 0) {
    if (auto problem = WriteImage(number + "-changes.png", ChangesImage(before, after), name)) {
      return problem;
    }
    head += ",\"changes\":" + JsonText("images/" + number + "-changes.png");
  }
  if (difference.EntriesChanged.any()) {
    head += ",\"changed\":" + JsonText(formats::EntryRangesText(difference.EntriesChanged));
  }
  Tiles_.push_back(
      {name,
       false,
       {{head + ",\"colours\":", after.Palette}, {",\"coloursBefore\":", before.Palette}, {"}"}}});
  return std::nullopt;
}

std::optional<std::string> DifferencePage::AddOneSide(const std::string& name,
                                                      const std::string& change,
                                                      const std::string& path,
                                                      const PalettePlaces& places) {
  const formats::Result<MatPicture> read = ReadMatPicture(path, places);
  if (!read.Ok()) {
    Tiles_.push_back(BrokenTile(name, change, read.Error().Text));
    return std::nullopt;
  }
  const formats::Picture& picture = read->Picture;
  const std::string image = std::to_string(Tiles_.size() + 1) + ".png";
  if (auto problem = WriteImage(image, SideImage(picture), name)) return problem;
  Tiles_.push_back(
      {name,
       false,
       {{Head(name, change) + ",\"size\":" +
             JsonText(support::SizeText(picture.Width, picture.Height)) + ",\"image\":" +
             JsonText("images/" + image) + SizeFields("", picture) + ",\"colours\":",
         picture.Palette},
        {"}"}}});
  return std::nullopt;
}

std::optional<std::string> DifferencePage::Write(const std::string& summary) {
  if (const int error = platform::MakeFolderFor(Page_)) {
    return "cannot make the folder " + Folder_ + ": " + ErrorText(error);
  }
  const std::string text = GalleryPage(Tiles_, summary);
  const WholeTarget page(Page_, PageIsOurs(Page_));
  if (auto refusal = page.Refusal()) return refusal->Reason.Text;
  const ConversionResult written = page.Write(std::vector<unsigned char>(text.begin(), text.end()));
  if (written.Result != ConversionResult::Outcome::Converted) return written.Reason.Text;
  const WholeTarget record(RecordPath_, Earlier_.Ours);
  if (auto refusal = record.Refusal()) return refusal->Reason.Text;
  const ConversionResult recorded = record.Write(EncodeGalleryRecord(Now_));
  if (recorded.Result != ConversionResult::Outcome::Converted) return recorded.Reason.Text;
  RemoveStaleImages(Earlier_, Now_, Images_, [](const std::string&) { return false; });
  return std::nullopt;
}

}  // namespace matkit
