// Cameras: the matrix a message gives (all zeros when it has none), the identity of a new camera,
// the class tests, and the Camera message written and read back.
#include "SceneTestSupport.h"

#include "core/3d/camera.pb.h"
#include "core/3d/scene/TCameraImpl.h"
#include "core/foundation/TAssetManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace OC50;
using scenetest::ExpectMatNear;

// Makes cameras both from a message and by name and compares their matrices with a tolerance of 0.
// The second test sends one through WriteMessage, a model file pass and CreateFromMessage, so that
// writer and reader check each other.
TEST(Camera, MatrixFromMessageCreateAndClasses) {
    TAssetManager assets;
    TMat4 zeros;
    // A default TMat4 is the identity, as the created camera below shows, so the zeros have to be
    // filled in row by row.
    for (int r = 0; r < 4; ++r) zeros[r] = TVec4(0, 0, 0, 0);

    OcProtoBuf::Camera noMatrix;
    noMatrix.set_name("top");
    const std::shared_ptr<TCamera> fromMessage = TCameraImpl::CreateFromMessage("f", noMatrix);
    ASSERT_TRUE(fromMessage);
    EXPECT_EQ(fromMessage->GetName(), TString("top"));
    ExpectMatNear(fromMessage->GetMatrix(), zeros, 0, "no matrix");
    // Reached through its container only.
    EXPECT_FALSE(assets.FindAsset("f<top>"));
    EXPECT_FALSE(assets.FindAsset("top"));

    const std::shared_ptr<TCameraImpl> made = TCameraImpl::Create("side");
    ExpectMatNear(made->GetMatrix(), TMat4(), 0, "created");
    EXPECT_EQ(made->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(made->DoLoad());
    EXPECT_EQ(made->shared_from_this(), made);
    EXPECT_STREQ(made->GetClassName(), "TCameraImpl");
    for (TClassId id : {TCameraImpl::ClassId(), TCamera::ClassId(), TAsset::ClassId()}) {
        EXPECT_TRUE(made->IsKindOf(id));
        EXPECT_TRUE(made->IsA(id));
    }
    // Sixteen different values, so that a swapped row or column would show.
    const TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    made->SetMatrix(m);
    ExpectMatNear(made->GetMatrix(), m, 0, "set");
}

TEST(Camera, MessageRoundTrip) {
    const auto camera = TCameraImpl::Create("persp");
    // Every value is exact in binary floating point, which lets the round trip be compared without
    // a tolerance.
    const TMat4 m(1, -2, 0.5f, 0, 0, 1, 0, 0, 0.25f, 0, 1, 0, 10, 20, -30, 1);
    camera->SetMatrix(m);
    OcProtoBuf::Camera written;
    camera->WriteMessage(written);
    const OcProtoBuf::Camera read = scenetest::ThroughModelFile(written);
    EXPECT_EQ(read.name(), "persp");
    EXPECT_TRUE(read.has_matrix());
    // The first argument must not end up as the camera's name: "persp" comes from the message.
    const std::shared_ptr<TCamera> again = TCameraImpl::CreateFromMessage("unused", read);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetName(), TString("persp"));
    ExpectMatNear(again->GetMatrix(), m, 0, "round trip");
}
