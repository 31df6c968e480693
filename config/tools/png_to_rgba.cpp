// Build tool: turns a PNG into a C++ source holding its pixels as RGBA rows for default_icon().
#include <png.h>

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_to_rgba INPUT.png OUTPUT.cpp\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "png_to_rgba: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_to_rgba: %s: %s\n", argv[1], image.message);
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "// Generated from " << argv[1] << " by png_to_rgba; do not edit.\n"
      << "#include \"config/app_config.hpp\"\n\nnamespace lumivane::config {\nnamespace {\n"
      << "constexpr std::uint8_t pixels[] = {";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(pixels[i]) << ',';
  }
  out << "\n};\n}  // namespace\n\nstd::optional<Icon> default_icon() {\n"
      << "  return Icon{pixels, " << image.width << ", " << image.height << "};\n}\n\n"
      << "}  // namespace lumivane::config\n";
  return out ? 0 : 1;
}
