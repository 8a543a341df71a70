#include "matkit/pages/difference_page.h"

#include <cstdlib>

#include "formats/pixels/entry_ranges.h"
#include "matkit/jobs/difference_images.h"
#include "matkit/jobs/error_text.h"
#include "matkit/jobs/whole_target.h"
#include "matkit/pages/gallery_indices.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/wildcard_match.h"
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
// A palette a tile of its own shows.
std::shared_ptr<const std::vector<unsigned char>> Shared(
    const std::vector<unsigned char>& triplets) {
  return std::make_shared<const std::vector<unsigned char>>(triplets);
}

TileMarkup BrokenTile(const std::string& name, const std::string& change,
                      const std::string& reason) {
  return {name, true, {{Head(name, change) + ",\"reason\":" + JsonText(reason) + "}"}}};
}

// Whether `name` is of the page's images or scripts: N.png, N-before.png,
// N-after.png, N-changes.png or N-indices.js.
bool IsImageName(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0) return false;
  const std::string rest = platform::FoldedCase(name.substr(digits));
  return rest == ".png" || rest == "-before.png" || rest == "-after.png" ||
         rest == "-changes.png" || rest == "-indices.js";
}

}  // namespace

DifferencePage::DifferencePage(std::string folder)
    : Folder_(std::move(folder), PageKind::Difference) {
  Now_.Ours = true;
  Now_.Kind = PageKind::Difference;
}

std::optional<FolderRefusal> DifferencePage::Refusal() const {
  // The page's images are numbered: every file of images/ of such a name is
  // one it may write, however many textures differ this time.
  std::vector<std::string> names{"index.html"};
  for (const platform::DirectoryEntry& entry :
       platform::FindFiles(platform::JoinPath(Folder_.Images(), "*"))) {
    if (IsImageName(entry.Name)) names.push_back("images/" + entry.Name);
  }
  return Folder_.Refusal(names, 1);
}

std::optional<std::string> DifferencePage::WriteImage(
    const std::string& name, const formats::Result<std::vector<unsigned char>>& image,
    const std::string& source) {
  if (!image.Ok()) return image.Error().Text;
  const std::string path = platform::JoinPath(Folder_.Images(), name);
  if (const int error = platform::MakeFolderFor(path)) {
    return "cannot make the folder " + Folder_.Images() + ": " + ErrorText(error);
  }
  const ConversionResult written = WholeTarget(path, true).Write(*image);
  if (written.Result != ConversionResult::Outcome::Converted) return written.Reason.Text;
  Now_.Add({name, source, WrittenFrom(*image)});
  return std::nullopt;
}

std::optional<std::string> DifferencePage::WriteIndices(
    const std::string& number, const std::vector<const formats::Picture*>& pictures,
    const std::vector<std::string>& images, const std::string& source) {
  std::vector<std::string> texts;
  texts.reserve(pictures.size());  // (the entries point into them)
  std::vector<std::pair<std::string, std::string_view>> entries;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const formats::Picture& picture = *pictures[i];
    texts.push_back(IndexText(picture.Width, picture.Height, false, picture.Indices));
    entries.emplace_back(ImageAddress(images[i]), texts.back());
  }
  const std::string name = number + "-indices.js";
  if (auto problem = WriteImage(name, IndexBundle(entries), source)) return problem;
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
  if (auto problem = WriteIndices(number, {&after, &before},
                                  {number + "-after.png", number + "-before.png"}, name)) {
    return problem;
  }
  head += ",\"indices\":" + JsonText(ImageAddress(number + "-indices.js"));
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
  Tiles_.push_back({name,
                    false,
                    {{head + ",\"colours\":", Shared(after.Palette)},
                     {",\"coloursBefore\":", Shared(before.Palette)},
                     {"}"}}});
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
  const std::string number = std::to_string(Tiles_.size() + 1);
  const std::string image = number + ".png";
  if (auto problem = WriteImage(image, SideImage(picture), name)) return problem;
  if (auto problem = WriteIndices(number, {&picture}, {image}, name)) return problem;
  Tiles_.push_back(
      {name,
       false,
       {{Head(name, change) +
             ",\"size\":" + JsonText(support::SizeText(picture.Width, picture.Height)) +
             ",\"indices\":" + JsonText(ImageAddress(number + "-indices.js")) + ",\"image\":" +
             JsonText("images/" + image) + SizeFields("", picture) + ",\"colours\":",
         Shared(picture.Palette)},
        {"}"}}});
  return std::nullopt;
}

std::optional<std::string> DifferencePage::Write(const std::string& summary) {
  const std::string& page = Folder_.Page();
  if (const int error = platform::MakeFolderFor(page)) {
    return "cannot make the folder " + Folder_.Folder() + ": " + ErrorText(error);
  }
  const std::vector<unsigned char> text = GalleryPage(Tiles_, summary);
  const WholeTarget target(page, true);
  if (auto refusal = target.Refusal()) return refusal->Reason.Text;
  const ConversionResult written = target.Write(text);
  if (written.Result != ConversionResult::Outcome::Converted) return written.Reason.Text;
  Now_.Add(RecordedFile{"index.html", WrittenFrom(text)});
  const WholeTarget record(Folder_.RecordPath(), true);
  if (auto refusal = record.Refusal()) return refusal->Reason.Text;
  const ConversionResult recorded = record.Write(EncodeGalleryRecord(Now_));
  if (recorded.Result != ConversionResult::Outcome::Converted) return recorded.Reason.Text;
  Folder_.RemoveStale(Now_, [](const std::string&) { return false; });
  return std::nullopt;
}

}  // namespace matkit
