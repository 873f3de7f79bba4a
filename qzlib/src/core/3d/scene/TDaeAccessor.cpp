/*
 * Turns a Collada accessor element into plain numbers: how many elements it describes, how far
 * apart they lie, and which positions within one element hold a named component. The layout
 * constructor walks the param children in order and asks the size table how many array values each
 * one takes. TDaeAccessor::Get later adds such a position to the offset and stride to find a
 * value.
 */
#include "core/3d/scene/TDaeAccessor.h"

#include "core/3d/scene/dae_text.h"

#include <tinyxml.h>

#include <cctype>
#include <limits>
#include <map>
#include <string>

namespace OC50 {

int32_t DaeValueTypeSize(const TString& type) {
    static const std::map<std::string, int32_t> sizes = {
        {"bool2", 2}, {"bool3", 3}, {"bool4", 4}, {"float2", 2}, {"float3", 3}, {"float4", 4},
        {"int2", 2}, {"int3", 3}, {"int4", 4},
        {"float2x2", 4}, {"float2x3", 6}, {"float2x4", 8}, {"float3x2", 6}, {"float3x3", 9}, {"float3x4", 12},
        {"float4x2", 8}, {"float4x3", 12}, {"float4x4", 16}, {"int2x2", 4}, {"int3x3", 9}, {"int4x4", 16},
        {"float7", 7},
        {"bool", 1}, {"datetime", 1}, {"float", 1}, {"int", 1}, {"morphmethodtype", 1}, {"name", 1},
        {"ncname", 1}, {"nodetype", 1}, {"string", 1}, {"idref", 1}, {"token", 1}, {"uint", 1},
        {"upaxistype", 1}, {"urifragmenttype", 1}, {"versiontype", 1}, {"fx_sampler_filter_common", 1},
        {"fx_sampler_wrap_common", 1}, {"fx_surface_face_enum", 1}, {"fx_surface_type_enum", 1},
        {"fx_opaque_enum", 1}, {"fx_surface_format_hint_channels_enum", 1},
        {"fx_surface_format_hint_precision_enum", 1}, {"fx_surface_format_hint_range_enum", 1},
        {"fx_surface_format_hint_option_enum", 1},
    };
    // The table's keys are lower case, so "Float4x4" and "float4x4" both give 16.
    std::string key = ToStdString(type);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = sizes.find(key);
    return found == sizes.end() ? 1 : found->second;
}

TDaeAccessorLayout::TDaeAccessorLayout(const TiXmlElement& accessor, bool arrayEmpty) {
    count = ReadDaeInt(accessor.Attribute("count"));
    stride = ReadDaeInt(accessor.Attribute("stride"));
    offset = ReadDaeInt(accessor.Attribute("offset"));
    // With a stride of 0, elements 0, 1 and 2 would all read the same values.
    if (stride == 0) stride = 1;
    if (count == 0 || arrayEmpty) return;

    int64_t position = 0;
    for (const TiXmlElement* param = accessor.FirstChildElement("param"); param != nullptr;
         param = param->NextSiblingElement("param")) {
        const int32_t size = DaeValueTypeSize(TString(param->Attribute("type") != nullptr ? param->Attribute("type") : ""));
        const char* name = param->Attribute("name");
        // A param without a name only moves the position on, which skips its values: float params
        // X, unnamed, Z give components 0 and 2.
        if (name != nullptr && *name != '\0') {
            // Positions past int32 lie outside every array: they would read zero anyway.
            for (int32_t k = 0; k < size && position + k <= std::numeric_limits<int32_t>::max(); ++k)
                components.push_back(static_cast<int32_t>(position + k));
        }
        position += size;
    }
}

}  // namespace OC50
