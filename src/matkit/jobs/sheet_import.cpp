#include "matkit/jobs/sheet_import.h"

#include <algorithm>

#include "formats/image_reader.h"
#include "formats/mat/mat_writer.h"
#include "formats/png/png_head.h"
#include "formats/png/png_writer.h"
#include "matkit/jobs/faults_as_problems.h"
#include "matkit/jobs/problem_codes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/checked_file.h"
#include "support/number_format.h"

namespace matkit {

namespace {

formats::Problem Unfit(const std::string& why) { return {codes::SheetInvalid, why}; }

// Whether an image of `width` x `height` is the layout's size; why not.
std::optional<formats::Problem> SizeUnfit(std::uint32_t width, std::uint32_t height,
                                          const SheetLayout& layout) {
  if (width == layout.Width && height == layout.Height) return std::nullopt;
  const auto size = [](std::uint32_t x, std::uint32_t y) {
    return support::SizeText(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  };
  return Unfit("the sheet is " + size(width, height) + ", its layout " +
               size(layout.Width, layout.Height) + ": it no longer fits its layout");
}

// The layout of the sidecar `file`.
formats::Result<SheetLayout> SidecarLayout(const std::string& file) {
  const std::optional<std::vector<unsigned char>> text =
      support::ReadSmallFile(file, formats::MaxHeadText);
  if (!text) return Unfit(file + " is larger than a sheet's layout can be");
  return ReadLayout(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

formats::Result<std::optional<FoundSheet>> Find(const std::string& file, bool named) {
  const bool sidecar = IsSidecarName(file);
  if (!sidecar && !IsPngName(file)) return std::optional<FoundSheet>();
  FoundSheet found{file, {}};
  if (sidecar) {
    formats::Result<SheetLayout> layout = SidecarLayout(file);
    if (!layout.Ok()) return layout.Error();
    found.Layout = std::move(*layout);
    found.Image = platform::DirectoryPart(file) + found.Layout.Image;
  }
  const std::string beside = SidecarName(found.Image);
  const bool besideThere = !sidecar && platform::TypeOf(beside) == platform::EntryType::File;
  if (!sidecar && !besideThere && !named) return std::optional<FoundSheet>();
  support::CheckedFile image(found.Image);
  image.Open();
  support::ReadAheadBytes bytes(image);
  formats::Result<formats::PngHead> head = formats::ReadPngHead(bytes, formats::MatSheetKeyword);
  if (!head.Ok()) {
    // An image of another kind, or a PNG file cut short, is no sheet unless
    // a sidecar says it is one.
    if (!sidecar && !besideThere) return std::optional<FoundSheet>();
    return Unfit(found.Image + ": " + head.Error().Text);
  }
  if (head->Text) {
    formats::Result<SheetLayout> layout = ReadLayout(*head->Text);
    if (!layout.Ok()) return layout.Error();
    found.Layout = std::move(*layout);
  } else if (besideThere) {
    formats::Result<SheetLayout> layout = SidecarLayout(beside);
    if (!layout.Ok()) return layout.Error();
    found.Layout = std::move(*layout);
  } else if (!sidecar) {
    return std::optional<FoundSheet>();
  }
  if (auto unfit = SizeUnfit(head->Width, head->Height, found.Layout)) return *unfit;
  return std::optional<FoundSheet>(std::move(found));
}

}  // namespace

formats::Result<std::optional<FoundSheet>> FindSheet(const std::string& file, bool named) {
  return WithFaultsAsProblems([&] { return Find(file, named); });
}

std::string TexturesFolder(const FoundSheet& sheet) {
  return platform::FollowPath(platform::DirectoryPart(sheet.Image), sheet.Layout.Root);
}

void SheetSource::Read() {
  Image_ = WithFaultsAsProblems([&]() -> formats::Result<formats::Picture> {
    support::CheckedFile file(Path_);
    file.Open();
    support::ReadAheadBytes bytes(file);
    return formats::ReadImage(bytes, formats::MaxMatPixels, formats::PixelReading::Read);
  });
  if (!Image_.Ok()) return;
  const formats::Picture& image = *Image_;
  const auto rows = static_cast<std::uint32_t>(std::abs(std::int64_t{image.Height}));
  // (It may have been saved again since it was first looked at.)
  if (auto unfit = SizeUnfit(static_cast<std::uint32_t>(image.Width), rows, Layout_)) {
    Image_ = *unfit;
    return;
  }
  if (image.Height > 0) ReverseRows(*Image_);  // a file that says it stores rows bottom-up
  if (!Layout_.Gap) return;
  // What stands outside the places, where the gap's colour is known.
  std::vector<bool> covered(std::size_t{Layout_.Width} * Layout_.Height, false);
  for (const SheetPlace& place : Layout_.Places) {
    for (std::size_t y = place.Y; y < place.Y + place.Height; ++y) {
      std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(y * Layout_.Width + place.X),
                  place.Width, true);
    }
  }
  // A pixel of the gap's colour, or see-through, is gap.
  const auto gap = [&](const unsigned char* colour, unsigned alpha) {
    return alpha < 128 || std::equal(colour, colour + 3, Layout_.GapColour.begin());
  };
  for (std::size_t i = 0; i < covered.size(); ++i) {
    if (covered[i]) continue;
    if (image.Indexed()) {
      const std::size_t entry = image.Indices[i];
      const unsigned alpha = entry < image.PaletteAlpha.size() ? image.PaletteAlpha[entry] : 255;
      if (entry < image.Entries() && gap(image.Palette.data() + 3 * entry, alpha)) continue;
    } else if (gap(image.Colours.data() + 4 * i, image.Colours[4 * i + 3])) {
      continue;
    }
    ++Stray_;
  }
}

formats::Result<formats::Picture> SheetSource::Piece(std::size_t place) {
  std::call_once(Once_, [this] { Read(); });
  if (!Image_.Ok()) return Image_.Error();
  const formats::Picture& image = *Image_;
  const SheetPlace& at = Layout_.Places[place];
  formats::Picture piece;
  piece.Width = static_cast<std::int32_t>(at.Width);
  piece.Height = -static_cast<std::int32_t>(at.Height);
  piece.Palette = image.Palette;
  piece.PaletteAlpha = image.PaletteAlpha;
  piece.Kind = image.Kind;
  const std::size_t columns = static_cast<std::size_t>(image.Width);
  const std::size_t bytes = image.Indexed() ? 1 : 4;
  std::vector<unsigned char>& into = image.Indexed() ? piece.Indices : piece.Colours;
  const std::vector<unsigned char>& from = image.Indexed() ? image.Indices : image.Colours;
  into.reserve(std::size_t{at.Width} * at.Height * bytes);
  for (std::size_t y = at.Y; y < at.Y + at.Height; ++y) {
    const auto start = from.begin() + static_cast<std::ptrdiff_t>((y * columns + at.X) * bytes);
    into.insert(into.end(), start, start + static_cast<std::ptrdiff_t>(at.Width * bytes));
  }
  if (image.Indexed())
    piece.Highest = *std::max_element(piece.Indices.begin(), piece.Indices.end());
  return piece;
}

std::size_t SheetSource::StrayGapPixels() {
  std::call_once(Once_, [this] { Read(); });
  return Stray_;
}

ConversionResult ImportSheetPiece(const ImportRequest& request, SheetSource& sheet,
                                  std::size_t place) {
  const std::string& texture = request.Target;
  // Each text names the texture (the line names the sheet).
  const auto named = [&](std::string& text) {
    if (!text.starts_with(texture)) text = texture + ": " + text;
  };
  const auto refused = [&](formats::Problem why) {
    named(why.Text);
    return Failure(std::move(why));
  };
  if (platform::TypeOf(texture) != platform::EntryType::File) {
    return refused(
        {codes::SheetInvalid,
         texture + " is not there: a sheet brings back only the textures it was made of"});
  }
  formats::Result<formats::Picture> piece = sheet.Piece(place);
  if (!piece.Ok()) return refused(piece.Error());
  ImportRequest each = request;
  each.SameSize = true;
  each.SizeRefusal = "the sheet no longer fits it";
  ConversionResult result = ImportPicture(each, std::move(*piece));
  if (result.Result != ConversionResult::Outcome::Converted) {
    named(result.Reason.Text);
    return result;
  }
  for (formats::Problem& warning : result.Warnings) named(warning.Text);
  // The sheet's own warning, once: on its first texture's line.
  if (place == 0) {
    if (const std::size_t stray = sheet.StrayGapPixels(); stray > 0) {
      result.Warnings.push_back(
          {codes::SheetInvalid, "its gaps hold " + std::to_string(stray) +
                                    (stray == 1 ? " pixel" : " pixels") +
                                    " of another colour than the gap's, which no texture takes"});
    }
  }
  return result;
}

}  // namespace matkit
