#include "gimp_plugin/gimp_picture.h"

#include <cstdlib>

namespace gimp_plugin {

gint32 ImageOfPicture(const formats::Picture& picture, const std::string& filename) {
  const gint width = picture.Width;
  // The sign of Height is only the row order, so the size is its absolute value; it is widened
  // first because the lowest 32-bit value has no positive counterpart in 32 bits.
  const gint height = static_cast<gint>(std::abs(std::int64_t{picture.Height}));
  const gint32 image = gimp_image_new(width, height, GIMP_INDEXED);
  if (image < 0) return image;
  gimp_image_set_filename(image, filename.c_str());
  gimp_image_set_colormap(image, picture.Palette.data(), static_cast<gint>(picture.Entries()));
  const gint32 layer = gimp_layer_new(image, "Background", width, height, GIMP_INDEXED_IMAGE, 100,
                                      gimp_image_get_default_new_layer_mode(image));
  gimp_image_insert_layer(image, layer, -1, 0);
  // Reversed in a copy, since the caller's picture is const and must keep its file order.
  std::vector<unsigned char> rows = picture.Indices;
  if (picture.Height > 0) formats::ReverseRows(rows, static_cast<std::size_t>(width));
  GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
  const GeglRectangle all{0, 0, width, height};
  // Passing the layer's own format stores the bytes as palette indices; a colour format here would
  // make GEGL convert them.
  gegl_buffer_set(buffer, &all, 0, gimp_drawable_get_format(layer), rows.data(),
                  GEGL_AUTO_ROWSTRIDE);
  g_object_unref(buffer);
  return image;
}

// The image's one layer where it is the whole picture; -1 where the layers
// must be merged.
gint32 WholeLayer(gint32 image) {
  gint count = 0;
  gint32* layers = gimp_image_get_layers(image, &count);
  const gint32 layer = count == 1 ? layers[0] : -1;
  g_free(layers);
  gint x = 0;
  gint y = 0;
  // The order matters: -1 must be caught before the layer is asked about. A 64x64 layer in a
  // 128x64 image fails the width test and is merged, which with GIMP_CLIP_TO_IMAGE yields a layer
  // of the image's full size.
  if (layer < 0 || !gimp_item_get_visible(layer) || !gimp_drawable_offsets(layer, &x, &y) ||
      x != 0 || y != 0 || gimp_drawable_width(layer) != gimp_image_width(image) ||
      gimp_drawable_height(layer) != gimp_image_height(image)) {
    return -1;
  }
  return layer;
}

formats::Picture PictureOfImage(gint32 image, bool bottomUp) {
  // A picture of one layer is read as it is. Merging an INDEXED image maps
  // its pixels onto the colormap again, folding repeated colours onto the
  // first of them: a copy of it is merged in RGB, every colour kept, and
  // the import keeps each repeated colour's index where the texture had it.
  const gint32 whole = WholeLayer(image);
  const gint32 copy = whole >= 0 ? image : gimp_image_duplicate(image);
  if (whole < 0 && gimp_image_base_type(copy) == GIMP_INDEXED) gimp_image_convert_rgb(copy);
  const gint32 layer =
      whole >= 0 ? whole : gimp_image_merge_visible_layers(copy, GIMP_CLIP_TO_IMAGE);
  formats::Picture picture;
  picture.Width = gimp_drawable_width(layer);
  picture.Height = -gimp_drawable_height(layer);
  const auto pixels = static_cast<std::size_t>(picture.Width) *
                      static_cast<std::size_t>(gimp_drawable_height(layer));
  GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
  const GeglRectangle all{0, 0, picture.Width, -picture.Height};
  if (gimp_image_base_type(copy) == GIMP_INDEXED) {
    gint colours = 0;
    guchar* colormap = gimp_image_get_colormap(copy, &colours);
    picture.Palette.assign(colormap, colormap + 3 * colours);
    g_free(colormap);
    const Babl* format = gimp_drawable_get_format(layer);
    const auto bytes = static_cast<std::size_t>(babl_format_get_bytes_per_pixel(format));
    std::vector<unsigned char> read(pixels * bytes);
    gegl_buffer_get(buffer, &all, 1.0, format, read.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    picture.Indices.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) picture.Indices[i] = read[i * bytes];
    picture.Kind = "an indexed image";
  } else {
    picture.Colours.resize(4 * pixels);
    gegl_buffer_get(buffer, &all, 1.0, babl_format("R'G'B'A u8"), picture.Colours.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    picture.Kind = gimp_image_base_type(copy) == GIMP_RGB ? "an RGB image" : "a greyscale image";
  }
  g_object_unref(buffer);
  if (copy != image) gimp_image_delete(copy);
  if (bottomUp) {
    formats::ReverseRows(picture);
    picture.Height = -picture.Height;
  }
  return picture;
}

void AttachBytes(gint32 image, const char* name, const std::vector<unsigned char>& bytes) {
  GimpParasite* parasite = gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT,
                                             static_cast<guint32>(bytes.size()), bytes.data());
  gimp_image_attach_parasite(image, parasite);
  gimp_parasite_free(parasite);
}

std::optional<std::vector<unsigned char>> BytesOf(gint32 image, const char* name) {
  GimpParasite* parasite = gimp_image_get_parasite(image, name);
  if (!parasite) return std::nullopt;
  const auto* data = static_cast<const unsigned char*>(gimp_parasite_data(parasite));
  // Copied before the free below, as `data` points into the parasite.
  std::vector<unsigned char> bytes(data, data + gimp_parasite_data_size(parasite));
  gimp_parasite_free(parasite);
  return bytes;
}

void AttachText(gint32 image, const char* name, const std::string& text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  bytes.push_back(0);
  AttachBytes(image, name, bytes);
}

std::optional<std::string> TextOf(gint32 image, const char* name) {
  const std::optional<std::vector<unsigned char>> bytes = BytesOf(image, name);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // Only one NUL is taken off, and text stored without one comes back whole.
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace gimp_plugin
