#pragma once
#include <filesystem>

// Writes the model-file seeds into the folder; false when a file cannot be written.
bool WriteO3dSeeds(const std::filesystem::path& folder);
