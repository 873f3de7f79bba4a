#pragma once
// A cairo image (premultiplied ARGB) written as a plain 8-bit RGBA PNG file.
#include <cairo.h>

#include <string>

namespace artgen {

bool WritePng(const std::string& path, cairo_surface_t* image);

}  // namespace artgen
