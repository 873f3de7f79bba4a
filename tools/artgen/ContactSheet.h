#pragma once
// One picture of every image the recipe wrote, for a reviewer: each image shrunk to a row's
// height (small ones enlarged twice) on a checkerboard that shows their transparency, its file
// name under it, and a new row with the folder's name wherever the folder changes.
#include "Lettering.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace artgen {

class ContactSheet {
public:
    ContactSheet() = default;
    ~ContactSheet();
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    void Add(const std::string& path, cairo_surface_t* image);
    bool Write(const std::string& file, const Lettering& text) const;

private:
    struct Entry {
        std::string folder, name;
        cairo_surface_t* thumb;
    };
    std::vector<Entry> m_entries;
};

}  // namespace artgen
