/*
 * Stores bone movement as channels of rotation, translation and scale keys, and answers the pose
 * of one bone at a given time. The keys carry no times of their own: GetKeyCount and GetKeyRate
 * derive one even spacing for the whole animation, and Sample uses it to find and blend two
 * neighbouring keys. The constructor brings translations and scales up to the number of rotations,
 * which lets Sample and WriteMessage use one index for all three.
 */
#include "core/3d/scene/TSkeletalAnimation.h"

#include "core/3d/scene/o3d_convert.h"
#include "core/3d/scene/quaternion.h"
#include "core/3d/skeletalanimation.pb.h"
#include "core/foundation/TAssetManager.h"

#include <cmath>
#include <limits>

namespace OC50 {

TSkeletalAnimation::TSkeletalAnimation(const TString& name, const std::vector<TAnimationChannel>& channels,
                                       float duration)
    : T3dAnimation(name), mChannels(channels), mDuration(duration) {
    // Files and converters may give fewer translations or scales than rotations.
    for (TAnimationChannel& channel : mChannels) {
        // The rotations decide how many keys a channel has. With 3 rotations and 1 translation,
        // two zero translations are added; missing scales become 1, which leaves the size
        // unchanged. Surplus entries stay but are not read.
        const size_t keys = channel.rotations.size();
        if (channel.translations.size() < keys) channel.translations.resize(keys, TVec3(0.0f, 0.0f, 0.0f));
        if (channel.scales.size() < keys) channel.scales.resize(keys, TVec3(1.0f, 1.0f, 1.0f));
    }
    SetLoadState(kLoaded);
}

TSkeletalAnimation::~TSkeletalAnimation() = default;

TClassId TSkeletalAnimation::ClassId() { return reinterpret_cast<TClassId>(&TSkeletalAnimation::ClassId); }

const char* TSkeletalAnimation::GetClassName() const { return "TSkeletalAnimation"; }

bool TSkeletalAnimation::IsKindOf(TClassId id) const { return id == ClassId() || T3dAnimation::IsKindOf(id); }

// The first channel with more than one rotation speaks for the whole animation. Single-key
// channels hold a constant pose and say nothing about spacing; if there are no others the answer
// is 0.
int32_t TSkeletalAnimation::GetKeyCount() const {
    for (const TAnimationChannel& channel : mChannels) {
        const size_t keys = channel.rotations.size();
        if (keys <= 1) continue;
        return keys > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                               : static_cast<int32_t>(keys);
    }
    return 0;
}

float TSkeletalAnimation::GetKeyRate() const {
    const int32_t keys = GetKeyCount();
    // Without a usable duration there is no spacing: every time reads key 0.
    if (keys == 0 || !(mDuration > 0.0f) || !std::isfinite(mDuration)) return 0.0f;
    // Divides by the duration using all keys, not the gaps between them: 10 keys over a duration
    // of 2 give 5 keys per time unit. Key 9 is reached at 1.8 and held to the end.
    const float rate = static_cast<float>(keys) / mDuration;
    // A tiny duration can overflow the division to infinity.
    return std::isfinite(rate) ? rate : 0.0f;
}

bool TSkeletalAnimation::Sample(const TString& boneName, float time, TVec4& rotation, TVec3& translation,
                                TVec3& scale) const {
    const float duration = GetDuration();
    float t = time;
    // Both tests are negated so that NaN is caught as well: a NaN time becomes the duration, and a
    // NaN duration then becomes 0.
    if (!(duration > t)) t = duration;
    if (!(t > 0.0f)) t = 0.0f;

    const TAnimationChannel* channel = nullptr;
    // If several channels name the same bone, the first one wins.
    for (const TAnimationChannel& candidate : mChannels) {
        if (candidate.boneName.Compare(boneName) == 0) {
            channel = &candidate;
            break;
        }
    }
    // The output arguments are left untouched on failure, so the caller must check the result.
    if (channel == nullptr || channel->rotations.empty()) return false;

    const size_t last = channel->rotations.size() - 1;
    size_t i0 = 0;
    double x = 0.0;
    if (last > 0) {
        // Kept in double: rounding the key position could move it across a key.
        x = static_cast<double>(GetKeyRate()) * static_cast<double>(t);
        // Also catches NaN, which arises when rate 0 meets an infinite time under an infinite
        // duration.
        if (!(x > 0.0)) x = 0.0;
        // Compared before the cast, so a large position never leaves the range. A channel with
        // fewer keys than the common count holds its last one: at 5 keys per time unit, a channel
        // of 4 keys stops at key 3 from time 0.6 on.
        i0 = x >= static_cast<double>(last) ? last : static_cast<size_t>(x);
    }
    const size_t i1 = i0 + 1 < last ? i0 + 1 : last;
    // True for a channel with one key and at the last key, where there is no neighbour to blend
    // with.
    if (i0 == i1) {
        rotation = channel->rotations[i0];
        translation = channel->translations[i0];
        scale = channel->scales[i0];
        return true;
    }
    // Position 2.25 blends keys 2 and 3 with weights 0.75 and 0.25.
    const float f = static_cast<float>(x - static_cast<double>(i0));
    const float g = 1.0f - f;
    rotation = Slerp(channel->rotations[i0], channel->rotations[i1], f);
    translation = g * channel->translations[i0] + f * channel->translations[i1];
    scale = g * channel->scales[i0] + f * channel->scales[i1];
    return true;
}

// Each list is read at its own length; the constructor then evens them out. Without an asset
// manager the animation is returned unregistered.
std::shared_ptr<TSkeletalAnimation> TSkeletalAnimation::CreateFromMessage(
    const TString& containerName, const OcProtoBuf::SkeletalAnimation& message) {
    std::vector<TAnimationChannel> channels(static_cast<size_t>(message.channels_size()));
    for (int j = 0; j < message.channels_size(); ++j) {
        const OcProtoBuf::SkeletalAnimation_AnimationChannel& in = message.channels(j);
        TAnimationChannel& channel = channels[static_cast<size_t>(j)];
        channel.boneName = TextFromMessage(in.bone_name());
        channel.rotations.resize(static_cast<size_t>(in.rotations_size()));
        channel.translations.resize(static_cast<size_t>(in.translations_size()));
        channel.scales.resize(static_cast<size_t>(in.scales_size()));
        for (int k = 0; k < in.rotations_size(); ++k)
            FromMessage(in.rotations(k).value(), channel.rotations[static_cast<size_t>(k)]);
        for (int k = 0; k < in.translations_size(); ++k)
            FromMessage(in.translations(k), channel.translations[static_cast<size_t>(k)]);
        for (int k = 0; k < in.scales_size(); ++k) FromMessage(in.scales(k), channel.scales[static_cast<size_t>(k)]);
    }
    const TString name = TextFromMessage(message.name());
    auto animation = std::make_shared<TSkeletalAnimation>(name, channels, message.duration());
    if (TAssetManager* manager = TAssetManager::GetInstance())
        manager->RegisterAsset(containerName + "<" + name + ">", animation, false);
    return animation;
}

void TSkeletalAnimation::WriteMessage(OcProtoBuf::SkeletalAnimation& message) const {
    message.set_name(ToStdString(GetName()));
    message.set_duration(GetDuration());
    for (const TAnimationChannel& channel : mChannels) {
        OcProtoBuf::SkeletalAnimation_AnimationChannel& out = *message.add_channels();
        out.set_bone_name(ToStdString(channel.boneName));
        // Writes all three lists at the length of the rotations. The constructor's padding makes
        // the indexing valid, and the padded keys become part of the message.
        for (size_t k = 0; k < channel.rotations.size(); ++k) {
            ToMessage(channel.rotations[k], *out.add_rotations()->mutable_value());
            ToMessage(channel.translations[k], *out.add_translations());
            ToMessage(channel.scales[k], *out.add_scales());
        }
    }
}

}  // namespace OC50
