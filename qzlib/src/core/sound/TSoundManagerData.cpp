/*
 * Creates the audio device, fixes its primary format and publishes a raw pointer to it in one
 * atomic, which GetDirectSound hands out. The object keeps ownership, so that pointer is good only
 * while the object lives.
 */
#include "core/sound/TSoundManagerData.h"

#include "core/foundation/log.h"

#include <atomic>

namespace OC50 {

namespace {

std::atomic<qzaudio::Device*> gDevice{nullptr};

} // namespace

qzaudio::Device* GetDirectSound() { return gDevice.load(); }

void WriteSoundError(qzaudio::Result result, const char* file, int line) {
    WriteLog(DXErrorLine(qzaudio::Errors(), result, file, line));
}

TSoundManagerData::TSoundManagerData(const char* backend) {
    const qzaudio::Result created = qzaudio::CreateDevice(backend ? backend : "", m_device);
    if (qzaudio::Failed(created)) {
        WriteSoundError(created, "TSoundManagerData.cpp", __LINE__);
        return;
    }
    gDevice = m_device.get();
    // Mixing to any other format is not possible; the answer only mirrors the request.
    qzaudio::BufferFormat primary;
    primary.channels = qzaudio::kDeviceChannels;
    primary.sampleRate = qzaudio::kDeviceRate;
    m_device->SetPrimaryFormat(primary);
}

TSoundManagerData::~TSoundManagerData() {
    // Cleared only if it is still this object's device, and before the device is freed, so
    // GetDirectSound never hands out a dead pointer.
    if (gDevice.load() == m_device.get())
        gDevice = nullptr;
    m_device.reset();
}

} // namespace OC50
