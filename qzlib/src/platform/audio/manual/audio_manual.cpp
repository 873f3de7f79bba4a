/*
 * Forwards calls to a mixer created without a probe, so the device counts as removed only after
 * SetRemoved(true) or destruction.
 */
#include "platform/audio/manual/audio_manual.h"

#include "platform/audio/audio_mixer.h"

namespace qzaudio {

ManualDevice::ManualDevice() : m_mixer(std::make_shared<Mixer>()) {}

// Buffers that outlive the device share its mixer, so they stay lost and Restore refuses them.
ManualDevice::~ManualDevice() { m_mixer->SetRemoved(true); }

Result ManualDevice::CreateBuffer(const BufferFormat& format, uint32_t bytes, BufferPtr& out) {
    return m_mixer->CreateBuffer(format, bytes, out);
}

Result ManualDevice::SetPrimaryFormat(const BufferFormat& format) { return CheckPrimaryFormat(format); }

void ManualDevice::Pull(int16_t* out, uint32_t frames) { m_mixer->Mix(out, frames); }

void ManualDevice::LoseBuffers() { m_mixer->LoseBuffers(); }

void ManualDevice::SetRemoved(bool removed) { m_mixer->SetRemoved(removed); }

} // namespace qzaudio
