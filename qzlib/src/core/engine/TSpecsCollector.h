#pragma once

// The hardware report on Linux. There is no diagnostic tool to start: storing "collectspecs"
// makes the engine write "dxdiag.xml" into that folder itself, in the tool's shape, once a GPU
// device exists (at once, else right after the first device is made). The file is written on a
// worker thread, replaced in one step, so no frame waits for the disk. Storing "getspecs"
// builds the report from the device's capabilities and that file.
//
// The report holds what describes the hardware and its software only: no host name, user
// name, serial number, address or id. Main thread only, except the worker's own copy.

#include "core/foundation/TString.h"
#include "platform/os/os_system_info.h"

#include <functional>
#include <string>

namespace qzgpu {
class Device;
}

namespace OC50 {

struct TDeviceSpecs;

class TSpecsCollector {
public:
    // What the display says of itself when the file is written.
    struct DisplayInfo {
        std::string cardName;
        std::string manufacturer;
        std::string driverVersion;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    // Fills the platform's "collectspecs" and "getspecs" hooks.
    static void InstallServices();
    // Waits for a file still being written and forgets a waiting request.
    static void Shutdown();

    // The folder from "collectspecs": written now when there is a device, else when one is made.
    static void Collect(const TString& folder);
    // The display made a device.
    static void OnDeviceCreated(qzgpu::Device* device);
    // Waits until a file being written is in place.
    static void Wait();

    // The text of "specs": the current device's capabilities (none without one) and the file.
    static TString BuildSpecs();
    static void FillDeviceSpecs(const qzgpu::Device& device, TDeviceSpecs* specs);

    // The "dxdiag.xml" text for these facts; unknown facts leave their elements out.
    static TString FormatReport(const qzos::SystemInfo& system, const DisplayInfo& display,
                                const std::string& audioName);

    // Where the sound output's name comes from (the system's default output unless set).
    static void SetAudioNameSource(std::function<std::string()> source);
};

} // namespace OC50
