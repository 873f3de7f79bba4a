#pragma once

// The hardware report's pieces: the GPU device's capability words as the report names them, and
// the two element helpers the report is built with.

#include "core/foundation/TString.h"

#include <cstdint>

class TiXmlElement;

namespace OC50 {

// The device's capabilities in the report's terms. The cap bit sets only the Direct3D 9 runtime
// defines have no counterpart on our device and stay 0; the shader versions are the device's.
struct TDeviceSpecs {
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t pixelShaderVersion = 0;
    std::uint32_t vertexShaderVersion = 0;
    std::uint32_t maxSimultaneousTextures = 0;
    std::uint32_t maxPrimitiveCount = 0;
    std::uint32_t stretchRectFilterCaps = 0;
    std::uint32_t textureAddressCaps = 0;
    std::uint32_t primitiveMiscCaps = 0;
    std::uint32_t rasterCaps = 0;
    std::uint32_t devCaps = 0;
    std::uint32_t fvfCaps = 0;
};

// Appends <name>text</name> to the parent.
void AddSpecElement(TiXmlElement* parent, const char* name, const TString& text);
// Appends to the parent an element named like the source holding the source's text, or without
// one the name of its first nested element ("none" without either); nothing for a null source.
void CopySpecElement(const TiXmlElement* source, TiXmlElement* parent);

} // namespace OC50
