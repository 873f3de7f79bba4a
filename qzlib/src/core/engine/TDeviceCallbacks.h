#pragma once
// What happens when the GPU device is made, reset, lost and destroyed: the renderer follows the
// device through its states (created, reset begun, restored, lost, destroyed), device-bound
// assets are released and restored, the background loader waits out a reset, and the cursor
// comes back afterwards. The display calls these in the device's order. Main thread only.

#include "platform/gpu/gpu_device.h"

namespace OC50 {

class TPlatformData;

class TDeviceCallbacks {
public:
    // Whether the device can draw what the engine needs; each refusal is logged.
    static bool IsDeviceAcceptable(const qzgpu::Device& device);

    static void OnDeviceCreated(qzgpu::Device* device, TPlatformData* data);
    static void OnDeviceReset(qzgpu::Device* device, TPlatformData* data);
    static void OnDeviceLost(TPlatformData* data);
    static void OnDeviceDestroyed(TPlatformData* data);

    // Windows of other components drawing over the device. The event dispatch reads the flag;
    // this device draws every frame into its own back buffer, so nothing else changes.
    static void SetDialogBoxMode(bool enable);
    static bool IsDialogBoxMode();
};

} // namespace OC50
