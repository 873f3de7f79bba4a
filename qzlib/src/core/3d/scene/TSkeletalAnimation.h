#pragma once
// A keyframed animation of a skeleton's bones: one channel per driven bone, each key a local
// rotation, translation and scale. Keys carry no times; they are spread evenly over the
// duration at the key rate of the first channel with more than one key. Complete when
// constructed and never changed afterwards, so any number of instances may share it.
#include "core/3d/scene/T3dAnimation.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OcProtoBuf {
class SkeletalAnimation;
}

namespace OC50 {

class TSkeletalAnimation : public T3dAnimation {
public:
    struct TAnimationChannel {
        // The node id of the bone the channel drives (a bone's name need not be unique).
        TString boneName;
        // The key count is the number of rotations (quaternions x, y, z, w).
        std::vector<TVec4> rotations;
        std::vector<TVec3> translations;
        std::vector<TVec3> scales;
    };

    // Translation and scale lists shorter than their rotation list are filled up with
    // (0, 0, 0) and (1, 1, 1), so every key has all three.
    TSkeletalAnimation(const TString& name, const std::vector<TAnimationChannel>& channels, float duration);
    ~TSkeletalAnimation() override;

    // Registered as "<container><<name>>" (without short names) when an asset manager exists;
    // a later animation of the same registered name replaces the earlier one.
    static std::shared_ptr<TSkeletalAnimation> CreateFromMessage(const TString& containerName,
                                                                 const OcProtoBuf::SkeletalAnimation& message);

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    float GetDuration() const override { return mDuration; }
    // The time is held within 0 and the duration (NaN reads as the end, then 0 when the
    // duration is not above 0). A channel without keys drives nothing. No looping: the pose
    // holds at the last key up to the duration.
    bool Sample(const TString& boneName, float time, TVec4& rotation, TVec3& translation,
                TVec3& scale) const override;
    // Keys per second: the key count over the duration; 0 when no channel has more than one
    // key or the duration is not a positive finite number (every key then samples as key 0).
    virtual float GetKeyRate() const;
    // The key count of the first channel, in list order, with more than one key; else 0.
    int32_t GetKeyCount() const;

    using TAnimation::WriteMessage;
    // Key count entries per list; extra translations or scales are not written.
    void WriteMessage(OcProtoBuf::SkeletalAnimation& message) const;

    const std::vector<TAnimationChannel>& GetChannels() const { return mChannels; }

private:
    std::vector<TAnimationChannel> mChannels;
    float mDuration;
};

}  // namespace OC50
