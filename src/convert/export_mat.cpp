#include "convert/export_mat.h"

#include <atomic>
#include <optional>
#include <random>

#include "convert/mat_description.h"
#include "convert/palette_file.h"
#include "convert/standard_bmp.h"
#include "iffreader/iffreader.h"
#include "platform/platform.h"
#include "support/checked_file.h"
#include "support/errors.h"

namespace corvane {

namespace {

using Outcome = ExportResult::Outcome;

ExportResult Failure(std::string problem) { return {Outcome::Failed, std::move(problem), {}}; }

// A name in the target's folder that no other file has, for the file being
// written: several conversions at once each take their own.
std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> next{std::random_device{}()};
  const std::string folder = platform::DirectoryPart(target);
  return folder + "." + target.substr(folder.size()) + "." + std::to_string(next++) + ".tmp";
}

ExportResult KeptTarget(const ExportRequest& request) {
  return {Outcome::Kept, request.Target + " exists, kept (--force replaces it)", {}};
}

// Writes the bytes to a file without a name and gives it the target's name
// once they are all there: a failure leaves nothing to clean up. Nothing
// where the system has no such files.
std::optional<ExportResult> WriteUnnamed(const std::vector<unsigned char>& bytes,
                                         const ExportRequest& request) {
  CheckedFile file(request.Target);
  try {
    file.CreateUnnamed(platform::DirectoryPart(request.Target));
  } catch (const EInOutError& error) {
    if (error.Code() == platform::ErrorNotSupported) return std::nullopt;
    throw;
  }
  file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  try {
    file.GiveName();
  } catch (const EInOutError& error) {
    if (error.Code() == platform::ErrorFileExists) return KeptTarget(request);
    throw;
  }
  file.Close();
  return ExportResult{Outcome::Converted, {}, {}};
}

// Writes the bytes under a temporary name and renames them into place.
ExportResult WriteInPlace(const std::vector<unsigned char>& bytes, const ExportRequest& request) {
  std::string temporary;
  CheckedFile file;
  for (int attempt = 0; !file.IsOpen(); ++attempt) {
    temporary = TemporaryNameFor(request.Target);
    file.Bind(temporary);
    try {
      file.CreateNew();
    } catch (const EInOutError& error) {
      if (error.Code() != platform::ErrorFileExists || attempt == 100) throw;
    }
  }
  try {
    file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    file.Close();
  } catch (const Exception&) {
    if (file.IsOpen()) file.Close();
    platform::RemoveFile(temporary);
    throw;
  }
  const int error = platform::RenameFile(temporary, request.Target, request.Force);
  if (error == 0) return {Outcome::Converted, {}, {}};
  platform::RemoveFile(temporary);
  if (error == platform::ErrorFileExists) return KeptTarget(request);
  return Failure(request.Target + ": " + InOutErrorMessage(error));
}

ExportResult Export(const ExportRequest& request) {
  const platform::EntryType existing = platform::TypeOf(request.Target);
  if (existing == platform::EntryType::Directory) {
    return Failure(request.Target + " is a folder");
  }
  if (existing == platform::EntryType::File && !request.Force) return KeptTarget(request);
  CheckedFile source(request.Source);
  source.Open();
  MatDescription mat = DescribeMat(source);
  if (!mat.Readable) return Failure(mat.Problems.front());
  if (existing == platform::EntryType::File && source.IsSameFileAs(request.Target)) {
    return Failure("the target " + request.Target + " is the source itself");
  }
  MatPalette matPalette = ReadMatPalette(source, mat);
  if (!matPalette.Problem.empty()) return Failure(matPalette.Problem);
  PaletteTriplets& palette = matPalette.Triplets;
  const std::size_t entries = palette.Bytes.size() / 3;
  if (entries == 0) return Failure("the palette has no entries");
  if (entries > MaxBmpPaletteEntries) {
    mat.Warnings.push_back("palette of " + std::to_string(entries) + " entries: the first " +
                           std::to_string(MaxBmpPaletteEntries) + " written, " +
                           std::to_string(entries - MaxBmpPaletteEntries) + " dropped");
    palette.Bytes.resize(3 * MaxBmpPaletteEntries);
  }

  const std::int64_t needed = PixelsNeeded(*mat.Width, *mat.Height);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(needed));
  source.Seek(mat.Pixels->Offset + 8);
  source.ReadExact(pixels.data(), static_cast<std::int32_t>(needed));
  source.Close();

  const std::vector<unsigned char> bmp =
      EncodeStandardBmp(*mat.Width, *mat.Height, palette.Bytes, pixels, request.Flip);
  // An existing target is replaced in one step by a rename; a new one needs none.
  std::optional<ExportResult> written;
  if (existing == platform::EntryType::Missing) written = WriteUnnamed(bmp, request);
  ExportResult result = written ? std::move(*written) : WriteInPlace(bmp, request);
  result.Warnings = std::move(mat.Warnings);
  return result;
}

}  // namespace

ExportResult ExportMat(const ExportRequest& request) {
  try {
    return Export(request);
  } catch (const EInOutError& error) {
    return Failure(error.Message());
  } catch (const Exception& error) {
    return Failure("damaged: " + error.Message());
  } catch (const std::bad_alloc&) {
    return Failure("out of memory");
  }
}

}  // namespace corvane
