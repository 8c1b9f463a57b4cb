# The picture libraries, found once for the simulated runtime, the sample pictures' generator,
# the tests, the benchmarks and the fuzz targets: GIF::GIF (giflib), PkgConfig::PNG (libpng) and
# stb::image (stb_image, a header that each user compiles in).
find_package(GIF REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb REQUIRED)
add_library(stb::image INTERFACE IMPORTED)
target_include_directories(stb::image SYSTEM INTERFACE ${STB_INCLUDE_DIR})
