// Writes baseline JPEG files with libjpeg (the ground texture is a JPEG).
#pragma once

#include "tools/assets/png_writer.h"

#include <string>

namespace art {

// Alpha is dropped; quality from 1 to 100.
bool write_jpeg(const std::string& path, const assets::SImage& image, int quality = 90);

} // namespace art
