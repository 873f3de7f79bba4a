/*
 * Base part of the camera asset: it stores the name and marks the asset loaded on construction,
 * since nothing remains to be fetched.
 */
#include "core/3d/scene/TCamera.h"

namespace OC50 {

TCamera::TCamera(const TString& name) : mName(name) { SetLoadState(kLoaded); }

TCamera::~TCamera() = default;

TClassId TCamera::ClassId() { return reinterpret_cast<TClassId>(&TCamera::ClassId); }

const char* TCamera::GetClassName() const { return "TCamera"; }

bool TCamera::IsKindOf(TClassId id) const { return id == ClassId() || id == TAsset::ClassId(); }

}  // namespace OC50
