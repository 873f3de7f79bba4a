/*
 * Makes cameras from a name or from a model file's message, and writes them back as name and
 * matrix.
 */
#include "core/3d/scene/TCameraImpl.h"

#include "core/3d/camera.pb.h"
#include "core/3d/scene/o3d_convert.h"

namespace OC50 {

std::shared_ptr<TCameraImpl> TCameraImpl::Create(const TString& name) { return std::make_shared<TCameraImpl>(name); }

std::shared_ptr<TCamera> TCameraImpl::CreateFromMessage(const TString& containerName,
                                                        const OcProtoBuf::Camera& message) {
    (void)containerName;
    // The message's matrix is converted first and then replaces the identity the new camera starts
    // with, so an absent matrix does not leave the identity in place.
    TMat4 matrix;
    FromMessage(message.matrix(), matrix);
    std::shared_ptr<TCameraImpl> camera = Create(TextFromMessage(message.name()));
    camera->SetMatrix(matrix);
    return camera;
}

TClassId TCameraImpl::ClassId() { return reinterpret_cast<TClassId>(&TCameraImpl::ClassId); }

const char* TCameraImpl::GetClassName() const { return "TCameraImpl"; }

// Adds its own id and leaves the base ids to TCamera.
bool TCameraImpl::IsKindOf(TClassId id) const { return id == ClassId() || TCamera::IsKindOf(id); }

void TCameraImpl::WriteMessage(OcProtoBuf::Camera& message) const {
    message.set_name(ToStdString(GetName()));
    ToMessage(GetMatrix(), *message.mutable_matrix());
}

}  // namespace OC50
