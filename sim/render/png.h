#pragma once
// The PNG writer: strips of rows deflated side by side and joined into one zlib stream.
#include <memory>
#include <string>

#include "sim/render/canvas.h"

namespace vestrano::sim {

// Keeps its helper threads, their zlib streams and the strips' buffers from one PNG to the next,
// so that a caller writing PNG after PNG starts them once. One PNG at a time.
class PngEncoder {
 public:
  // helpers: threads besides the caller's; below zero, one fewer than the hardware runs at once.
  explicit PngEncoder(const PngOptions& options = {}, int helpers = -1);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // A PNG of the canvas: RGB when every pixel is opaque, else RGBA. Throws std::runtime_error.
  std::string encode(const Canvas& canvas);

 private:
  struct Crew;
  std::unique_ptr<Crew> crew_;
};

}  // namespace vestrano::sim
