// The engine's side of drawing, without any window: which camera and sun count, what a frame
// lists, and the refusal of settings that would break the picture.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/rendering/render_world.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scenes.h"

namespace {

// gtest builds a new fixture object for each test, so every test starts with an engine of its own,
// and the cameras and fog settings made through static calls land in that engine.
class RenderModel : public ::testing::Test {
protected:
    Engine engine;
    // With no tag given the object stays untagged, which makes its camera only a fallback for
    // Camera::Main().
    SceneObject* MakeCamera(const char* name, const char* tag = nullptr) {
        SceneObject* o = SceneObject::Create(name);
        if (tag) o->SetTag(tag);
        o->AddComponent<Camera>();
        return o;
    }
};

TEST_F(RenderModel, MainCameraPrefersTheTaggedOneAndSkipsSwitchedOffOnes) {
    EXPECT_EQ(Camera::Main(), nullptr);
    SceneObject* first = MakeCamera("First");
    SceneObject* tagged = MakeCamera("Tagged", "MainCamera");
    EXPECT_EQ(Camera::Main(), tagged->GetComponent<Camera>());
    // Switching off the component alone is enough to lose the main role, so the untagged camera
    // takes over.
    tagged->GetComponent<Camera>()->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), first->GetComponent<Camera>());
    // Here the whole object goes inactive while the tagged camera is still off, so no candidate is
    // left.
    first->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    tagged->GetComponent<Camera>()->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), tagged->GetComponent<Camera>());
    Destroy(tagged);
    // The lookup is checked only after a frame has run past the Destroy call; the first camera is
    // still inactive, so it cannot step in.
    engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(Camera::Main(), nullptr) << "a removed camera is none";
}

TEST_F(RenderModel, CameraAndFogRefuseSettingsThatWouldBreakThePicture) {
    Camera* camera = MakeCamera("Camera")->GetComponent<Camera>();
    struct Planes { float nearClip, farClip; bool accepted; };
    // Refused are a near plane at or below zero, a far plane not beyond the near one, and infinite
    // or NaN distances.
    const Planes planes[] = {{0.1f, 50, true}, {0, 50, false}, {-1, 50, false}, {5, 5, false}, {5, 2, false},
                             {0.5f, INFINITY, false}, {NAN, 10, false}};
    for (const Planes& p : planes) {
        // Back to known planes before each row, so that a refused call can be seen to leave both
        // values as they were.
        camera->SetClipPlanes(0.1f, 50);
        EXPECT_EQ(camera->SetClipPlanes(p.nearClip, p.farClip), p.accepted) << p.nearClip << " " << p.farClip;
        if (!p.accepted) {
            EXPECT_EQ(camera->NearClip(), 0.1f);
            EXPECT_EQ(camera->FarClip(), 50);
        }
    }
    camera->SetFieldOfView(500);
    EXPECT_EQ(camera->FieldOfView(), 179);
    camera->SetFieldOfView(-3);
    EXPECT_GT(camera->FieldOfView(), 0);
    // A stored NaN would fail this check too, since NaN compares greater than nothing.
    camera->SetFieldOfView(NAN);
    EXPECT_GT(camera->FieldOfView(), 0);

    EXPECT_TRUE(RenderSettings::SetFogRange(10, 40));
    EXPECT_FALSE(RenderSettings::SetFogRange(40, 10));
    EXPECT_FALSE(RenderSettings::SetFogRange(-1, 10));
    EXPECT_FALSE(RenderSettings::SetFogRange(10, 10));
    // The three refused calls must leave the accepted range of 10 to 40 whole, with neither end
    // changed.
    EXPECT_EQ(RenderSettings::FogStart(), 10);
    EXPECT_EQ(RenderSettings::FogEnd(), 40);
}

TEST_F(RenderModel, FogSettingsBelongToTheirEngine) {
    RenderSettings::SetFogEnabled(true);
    RenderSettings::SetFogColor(Color(1, 0, 0));
    {
        // While this second engine lives, the static settings read from it; when the scope ends
        // they speak for the fixture's engine again, red fog included.
        Engine other;
        EXPECT_FALSE(RenderSettings::FogEnabled()) << "a new engine starts without fog";
    }
    EXPECT_TRUE(RenderSettings::FogEnabled());
    EXPECT_EQ(RenderSettings::FogColor(), Color(1, 0, 0));
}

TEST_F(RenderModel, WorldToScreenPointUsesBottomLeftPixels) {
    SceneObject* o = MakeCamera("Camera");
    o->GetTransform().SetPosition({0, 0, -10});
    Camera* camera = o->GetComponent<Camera>();
    // The unrotated camera at z = -10 looks along +z, so the origin lies mid-screen and the
    // returned z is its distance ahead, 10.
    Vec3 centre = camera->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, Screen::Width() * 0.5f, 1e-3f);
    EXPECT_NEAR(centre.y, Screen::Height() * 0.5f, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    Vec3 upRight = camera->WorldToScreenPoint({1, 1, 0});
    EXPECT_GT(upRight.x, centre.x);
    EXPECT_GT(upRight.y, centre.y) << "up in the world is up from the bottom of the screen";
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -20}).z, 0) << "behind the camera";
}

TEST_F(RenderModel, FrameListsWhatIsActiveWithAMeshAndARendererOnly) {
    MakeCamera("Camera");
    SharedMesh box = MeshBuilder::MakeBox(Vec3(1));
    auto make = [&](const char* name, bool holder, bool withMesh, bool renderer) {
        SceneObject* o = SceneObject::Create(name);
        // A holder with an empty mesh is a different case from no holder at all, and neither may
        // be listed.
        if (holder) o->AddComponent<MeshHolder>(withMesh ? box : SharedMesh());
        if (renderer) o->AddComponent<MeshRenderer>(Color(0.2f, 0.4f, 0.6f, 0.5f));
        return o;
    };
    SceneObject* drawn = make("Drawn", true, true, true);
    make("No renderer", true, true, false);
    make("No holder", false, false, true);
    make("Empty holder", true, false, true);
    SceneObject* hiddenParent = make("Hidden parent", true, true, true);
    // The child is active itself and has all it needs to be drawn; only its inactive parent keeps
    // it out.
    SceneObject* child = SceneObject::Create("Child", &hiddenParent->GetTransform());
    child->AddComponent<MeshHolder>(box);
    child->AddComponent<MeshRenderer>();
    hiddenParent->SetActive(false);
    drawn->GetTransform().SetPosition({1, 2, 3});
    drawn->AddComponent<BlobShadow>()->strength = 3;

    FrameView view;
    engine.System<RenderWorld>().Gather(view, 100, 200);
    ASSERT_TRUE(view.hasCamera);
    ASSERT_EQ(view.items.size(), 1u);
    EXPECT_EQ(view.items[0].mesh, box);
    // The test sets no transparent flag: the renderer colour's alpha of 0.5 decides this.
    EXPECT_TRUE(view.items[0].transparent) << "alpha below one blends";
    EXPECT_EQ(Vec3(view.items[0].model[3]), Vec3(1, 2, 3));
    ASSERT_EQ(view.shadows.size(), 1u);
    EXPECT_EQ(view.shadows[0].strength, 1) << "clamped";
    EXPECT_FALSE(view.hasLight);
}

}  // namespace
