/*
 * Gathers facts about the system, the GPU device and the sound output into an XML report and
 * writes it to a folder. A request starts the write at once when a device exists; otherwise it is
 * parked in one shared state until a new device is announced. The device and sound facts are
 * copied on the calling thread, while the system facts, the formatting and the disk write belong
 * to a worker thread. Only one worker runs at a time, because a new start joins the previous one
 * first.
 */
#include "core/engine/TSpecsCollector.h"

#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"
#include "core/shell/TDeviceSpecs.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/engine/TDisplay.h"
#include "platform/gpu/gpu_device.h"
#include "platform/os/os_atomic_write.h"
#include "platform/window/window_audio_name.h"

#include <thread>

namespace OC50 {

namespace {

struct State {
    // Destroying a std::thread that is still joinable terminates the process, so leaving the
    // program waits here for a report still being written.
    ~State() {
        if (worker.joinable())
            worker.join();
    }
    // Holds a meaningful folder only while pending is true; a newer request overwrites it.
    TString pendingFolder;
    bool pending = false;
    std::thread worker;
    std::function<std::string()> audioName;
};

State& Collector() {
    static State state;
    return state;
}

// Empty text stands for an unknown fact, so callers can pass a value on without testing it first.
void Element(TiXmlElement* parent, const char* name, const std::string& text) {
    if (!text.empty())
        AddSpecElement(parent, name, TString(text.c_str()));
}

// InsertEndChild stores a copy and returns that copy, so the temporary element may go away while
// the caller keeps filling the returned one.
TiXmlElement* Group(TiXmlNode* parent, const char* name) {
    return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

// The division drops the remainder: 2047 kB gives "1MB" and anything below 1024 kB gives "0MB".
std::string MegaBytes(std::uint64_t kb) { return std::to_string(kb / 1024u) + "MB"; }

void Start(const TString& folder, const qzgpu::Device& device) {
    // Assigning to a std::thread that is still joinable terminates the process, so the previous
    // worker has to be joined before state.worker is replaced below.
    TSpecsCollector::Wait();
    State& state = Collector();
    TSpecsCollector::DisplayInfo display;
    const qzgpu::Caps& caps = device.GetCaps();
    display.cardName = caps.adapterDescription;
    display.manufacturer = caps.adapterVendor;
    display.driverVersion = caps.driverVersion;
    display.width = device.GetPresentParams().width;
    display.height = device.GetPresentParams().height;
    const std::string audio = state.audioName ? state.audioName() : qzwin::AudioOutputName();
    const std::string path = std::string(folder.CStr()) + "/dxdiag.xml";
    // Everything is captured by value: the worker touches neither the device nor the shared state,
    // so both may change while it writes.
    state.worker = std::thread([display, audio, path] {
        const TString text = TSpecsCollector::FormatReport(qzos::ReadSystemInfo(), display, audio);
        std::string error;
        if (!qzos::WriteFileAtomic(path, std::string_view(text.CStr(), static_cast<std::size_t>(text.ByteLength())),
                                   std::string(), &error))
            WriteLog(TString::FormatPrintf("ERROR: Hardware report not written to %s: %s",
                                           path.c_str(), error.c_str()));
    });
}

} // namespace

void TSpecsCollector::InstallServices() {
    TPlatformServices& services = PlatformServices();
    services.collectSpecs = [](const TString& folder) { Collect(folder); };
    services.buildSpecs = [] { return BuildSpecs(); };
}

// Joining comes first; clearing the request then keeps a later device from starting a new write.
void TSpecsCollector::Shutdown() {
    Wait();
    Collector().pending = false;
    Collector().pendingFolder = TString();
}

void TSpecsCollector::Wait() {
    State& state = Collector();
    if (state.worker.joinable())
        state.worker.join();
}

void TSpecsCollector::Collect(const TString& folder) {
    State& state = Collector();
    TDisplay* display = TDisplay::GetInstance();
    if (display && display->GetDevice()) {
        // This request takes the place of a parked one, which would otherwise be written again at
        // the next device.
        state.pending = false;
        Start(folder, *display->GetDevice());
        return;
    }
    state.pending = true;
    state.pendingFolder = folder;
}

void TSpecsCollector::OnDeviceCreated(qzgpu::Device* device) {
    State& state = Collector();
    if (!state.pending || !device)
        return;
    // Cleared before the start, so one request gives one report even if further devices are made
    // later.
    state.pending = false;
    Start(state.pendingFolder, *device);
}

void TSpecsCollector::FillDeviceSpecs(const qzgpu::Device& device, TDeviceSpecs* specs) {
    const qzgpu::Caps& caps = device.GetCaps();
    *specs = TDeviceSpecs();
    specs->maxTextureWidth = caps.maxTextureWidth;
    specs->maxTextureHeight = caps.maxTextureHeight;
    specs->pixelShaderVersion = caps.pixelShaderVersion;
    specs->vertexShaderVersion = caps.vertexShaderVersion;
    specs->maxSimultaneousTextures = caps.maxTextureStages;
    specs->maxPrimitiveCount = caps.maxPrimitiveCount;
}

TString TSpecsCollector::BuildSpecs() {
    // The report reads the file: let a write in progress land first.
    Wait();
    TDisplay* display = TDisplay::GetInstance();
    if (!display || !display->GetDevice())
        return TPlatformData::CollectSystemSpecs(nullptr);
    TDeviceSpecs specs;
    FillDeviceSpecs(*display->GetDevice(), &specs);
    return TPlatformData::CollectSystemSpecs(&specs);
}

TString TSpecsCollector::FormatReport(const qzos::SystemInfo& system, const DisplayInfo& display,
                                      const std::string& audioName) {
    TXmlDocument document;
    TiXmlElement* root = Group(&document, "DxDiag");

    TiXmlElement* info = Group(root, "SystemInformation");
    std::string os = system.osName;
    // With the name "Debian" and release "6.1" the text is "Debian, kernel 6.1"; without a name it
    // is "Linux 6.1".
    if (!system.kernelRelease.empty())
        os += (os.empty() ? "Linux " : ", kernel ") + system.kernelRelease;
    Element(info, "OperatingSystem", os);
    Element(info, "Language", system.language);
    // Used swap is total less free: 2097152 kB with 524288 kB free reads "1536MB used, 512MB
    // available".
    if (system.hasSwap)
        Element(info, "PageFile", MegaBytes(system.swapTotalKb - system.swapFreeKb) + " used, " +
                                      MegaBytes(system.swapFreeKb) + " available");
    std::string processor = system.cpuModel;
    // Eight processors give "Model (8 CPUs)", or just "(8 CPUs)" when the model is unknown.
    if (system.cpuCount > 0)
        processor += (processor.empty() ? "" : " ") + std::string("(") + std::to_string(system.cpuCount) + " CPUs)";
    Element(info, "Processor", processor);
    if (system.memoryKb > 0)
        Element(info, "Memory", MegaBytes(system.memoryKb) + " RAM");

    TiXmlElement* card = Group(Group(root, "DisplayDevices"), "DisplayDevice");
    Element(card, "CardName", display.cardName);
    Element(card, "Manufacturer", display.manufacturer);
    if (display.width > 0 && display.height > 0)
        Element(card, "CurrentMode",
                std::to_string(display.width) + " x " + std::to_string(display.height) + " (32 bit)");
    Element(card, "DriverVersion", display.driverVersion);

    // Element would skip an empty name by itself, but the nested Group calls would already have
    // added three empty elements.
    if (!audioName.empty())
        Element(Group(Group(Group(root, "DirectSound"), "SoundDevices"), "SoundDevice"), "Description", audioName);
    return document.PrintToString();
}

// Used from the next report on; an empty function brings back the system's own output name.
void TSpecsCollector::SetAudioNameSource(std::function<std::string()> source) {
    Collector().audioName = std::move(source);
}

} // namespace OC50
