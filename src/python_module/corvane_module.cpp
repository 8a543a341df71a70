// The native half of the Python package corvane (python/): texture_io.h
// for Python, the GIL released while matkit's jobs run. Names not UTF-8 (a
// NAME's bytes on Linux) reach Python as str with surrogate escapes, as
// os.fsdecode gives them, and go back as the same bytes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python_module/texture_io.h"
#include "support/version.h"

namespace py = pybind11;

namespace {

// (A handle, never released: the module's attribute holds the exception
// for as long as Python runs.)
py::handle MatError;

// The exception for a problem: MatError(code, text), its text what matkit
// says of the file.
[[noreturn]] void Raise(const formats::Problem& problem) {
  PyErr_SetObject(MatError.ptr(),
                  py::make_tuple(python_module::ProblemCodeName(problem), problem.Text).ptr());
  throw py::error_already_set();
}

py::str Text(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape"));
}

std::string Bytes(const py::handle& text) {
  py::object encoded = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
  if (!encoded) throw py::error_already_set();
  return encoded.cast<std::string>();
}

std::vector<std::string> Folders(const py::iterable& folders) {
  std::vector<std::string> paths;
  for (const py::handle folder : folders) paths.push_back(Bytes(folder));
  return paths;
}

py::dict Open(const py::object& name, const py::bytes& data, const py::iterable& paletteDirs) {
  const std::string path = Bytes(name);
  const std::string bytes = data;
  const std::vector<std::string> folders = Folders(paletteDirs);
  formats::Result<python_module::OpenedTexture> opened{python_module::OpenedTexture{}};
  {
    py::gil_scoped_release released;
    opened = python_module::OpenTexture(
        path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, folders);
  }
  if (!opened.Ok()) Raise(opened.Error());
  py::dict texture;
  texture["width"] = opened->Width;
  texture["height"] = opened->Rows;
  texture["rows"] = opened->TopDown ? "top-down" : "bottom-up";
  texture["pixels_at"] = opened->PixelsAt;
  texture["palette"] =
      py::bytes(reinterpret_cast<const char*>(opened->Palette.data()), opened->Palette.size());
  texture["palette_name"] =
      opened->PaletteName ? py::object(Text(*opened->PaletteName)) : py::none();
  texture["palette_file"] =
      opened->PaletteName ? py::object(Text(opened->PaletteFile)) : py::none();
  texture["transparency"] =
      opened->Transparent ? py::object(py::int_(*opened->Transparent)) : py::none();
  texture["info"] = Text(opened->Info);
  py::list warnings;
  for (const std::string& warning : opened->Warnings) warnings.append(Text(warning));
  texture["warnings"] = warnings;
  return texture;
}

template <class Value>
std::optional<Value> Given(const py::object& value) {
  if (value.is_none()) return std::nullopt;
  return value.cast<Value>();
}

// A name or path given, as its bytes.
std::optional<std::string> GivenName(const py::object& value) {
  if (value.is_none()) return std::nullopt;
  return Bytes(value);
}

py::dict Save(const py::dict& picture, const py::dict& options) {
  const std::string pixels = picture["pixels"].cast<py::bytes>();
  python_module::SavedPicture saved;
  saved.Width = picture["width"].cast<std::int32_t>();
  saved.Rows = picture["height"].cast<std::int32_t>();
  saved.Indexed = picture["indexed"].cast<bool>();
  saved.Pixels = {reinterpret_cast<const unsigned char*>(pixels.data()), pixels.size()};
  if (saved.Indexed) {
    const std::string palette = picture["palette"].cast<py::bytes>();
    saved.Palette.assign(palette.begin(), palette.end());
    const std::string alpha = picture["palette_alpha"].cast<py::bytes>();
    saved.PaletteAlpha.assign(alpha.begin(), alpha.end());
  }
  const std::size_t expected = static_cast<std::size_t>(saved.Width) *
                               static_cast<std::size_t>(saved.Rows) * (saved.Indexed ? 1 : 4);
  if (saved.Width <= 0 || saved.Rows <= 0 || pixels.size() != expected) {
    throw py::value_error("the picture's pixels are not its width x height");
  }
  python_module::SaveOptions chosen;
  chosen.Target = Bytes(options["target"]);
  chosen.Write = options["write"].cast<bool>();
  chosen.PaletteName = GivenName(options["palette_name"]);
  chosen.PaletteFile = GivenName(options["palette_file"]);
  if (!options["colours"].is_none()) {
    const std::string colours = options["colours"].cast<py::bytes>();
    chosen.Colours = std::vector<unsigned char>(colours.begin(), colours.end());
  }
  chosen.Replace = GivenName(options["replace"]);
  chosen.Dither = options["dither"].cast<bool>();
  chosen.Reserve = Given<std::string>(options["reserve"]);
  if (const auto index = Given<int>(options["transparent_index"])) {
    if (*index < 0 || *index > 255) throw py::value_error("transparent_index is 0 to 255");
    chosen.TransparentIndex = static_cast<unsigned char>(*index);
  }
  chosen.TopDown = Given<bool>(options["top_down"]);
  chosen.PaletteDirs = Folders(options["palette_dirs"]);
  formats::Result<python_module::SaveResult> result{python_module::SaveResult{}};
  {
    py::gil_scoped_release released;
    result = python_module::SaveTexture(saved, chosen);
  }
  if (!result.Ok()) Raise(result.Error());
  py::dict told;
  told["bytes"] =
      py::bytes(reinterpret_cast<const char*>(result->Encoded.data()), result->Encoded.size());
  told["note"] = Text(result->Note);
  py::list warnings;
  for (const std::string& warning : result->Warnings) warnings.append(Text(warning));
  told["warnings"] = warnings;
  return told;
}

py::array_t<std::uint8_t> Nearest(const py::bytes& palette, const py::buffer& pixels) {
  const py::buffer_info view = pixels.request();
  if (view.ndim != 3 || view.shape[2] != 3 || view.itemsize != 1 || view.format != "B") {
    throw py::value_error("pixels: an array of H x W x 3 uint8 (red, green, blue)");
  }
  const std::string triplets = palette;
  if (triplets.empty() || triplets.size() % 3 != 0 || triplets.size() > 768) {
    throw py::value_error("palette: 1 to 256 colours of red, green, blue");
  }
  const auto rows = static_cast<std::int32_t>(view.shape[0]);
  const auto width = static_cast<std::int32_t>(view.shape[1]);
  // The pixels in their order, whatever the array's strides.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width) *
                                 3);
  const auto* base = static_cast<const unsigned char*>(view.ptr);
  for (py::ssize_t y = 0; y < rows; ++y) {
    for (py::ssize_t x = 0; x < width; ++x) {
      for (py::ssize_t c = 0; c < 3; ++c) {
        rgb[static_cast<std::size_t>((y * width + x) * 3 + c)] =
            base[y * view.strides[0] + x * view.strides[1] + c * view.strides[2]];
      }
    }
  }
  std::vector<unsigned char> indices;
  {
    py::gil_scoped_release released;
    indices = python_module::NearestIndices(
        {reinterpret_cast<const unsigned char*>(triplets.data()), triplets.size()}, rgb, width,
        rows);
  }
  py::array_t<std::uint8_t> result(
      {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(width)});
  std::copy(indices.begin(), indices.end(), result.mutable_data());
  return result;
}

py::bytes ReadPalette(const py::object& path) {
  formats::Result<std::vector<unsigned char>> read{std::vector<unsigned char>{}};
  const std::string file = Bytes(path);
  {
    py::gil_scoped_release released;
    read = python_module::ReadPalette(file);
  }
  if (!read.Ok()) Raise(read.Error());
  return {reinterpret_cast<const char*>(read->data()), read->size()};
}

}  // namespace

PYBIND11_MODULE(_corvane, module) {
  module.doc() = "The native half of corvane: matkit's jobs for Python.";
  module.attr("__version__") = support::VersionText;
  MatError = PyErr_NewException("corvane.MatError", PyExc_ValueError, nullptr);
  module.attr("MatError") = py::reinterpret_borrow<py::object>(MatError);
  module.def("open_texture", &Open, py::arg("path"), py::arg("data"), py::arg("palette_dirs"));
  module.def("save_texture", &Save, py::arg("picture"), py::arg("options"));
  module.def("nearest", &Nearest, py::arg("palette"), py::arg("pixels"));
  module.def("read_palette", &ReadPalette, py::arg("path"));
}
