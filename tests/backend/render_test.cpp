// What the renderer puts on screen for simple scenes: places, colours, light, fog, sky,
// shadows, materials shared or owned, and how many draws a crowd of objects costs.
#include <unistd.h>

#include <cmath>

#include "platform/mesh_builder.h"
#include "window_fixture.h"

namespace {

// Where a world point lands for a camera at the origin looking along +z, worked out by hand
// (top-left pixel origin), independent of the renderer's matrices.
Vec2 ExpectedPixel(Vec3 p, float fovDegrees, int width, int height) {
    float t = std::tan(fovDegrees * 0.5f * math::kDeg2Rad);
    float aspect = float(width) / float(height);
    float nx = p.x / (p.z * t * aspect);
    float ny = p.y / (p.z * t);
    return {(nx * 0.5f + 0.5f) * width, (0.5f - ny * 0.5f) * height};
}

struct PlaceCase {
    const char* name;
    Vec3 position;
};

class BoxPlacement : public WindowTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(BoxPlacement, ColouredBoxShowsItsColourWhereTheCameraSeesIt) {
    const PlaceCase& c = GetParam();
    const Color red = Color::Hex(0xe53935);
    const FrameImage& image = Render([&](Scene& scene) {
        AddCamera(scene);
        AddBox(scene, c.position, Vec3(1), red);
    });
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    Vec2 at = ExpectedPixel(c.position, 60, kWidth, kHeight);
    Color seen = image.At(int(at.x), int(at.y));
    EXPECT_TRUE(Near(seen, red)) << c.name << ": at " << at.x << "," << at.y << " saw " << Describe(seen);
    // The mirror point across the screen centre shows background, so the picture is not flipped.
    Color mirrored = image.At(kWidth - 1 - int(at.x), kHeight - 1 - int(at.y));
    if (std::abs(at.x - kWidth * 0.5f) > 20 || std::abs(at.y - kHeight * 0.5f) > 20) {
        EXPECT_TRUE(Near(mirrored, Color::Black())) << c.name << ": mirror saw " << Describe(mirrored);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, BoxPlacement,
                         ::testing::Values(PlaceCase{"centre", {0, 0, 5}}, PlaceCase{"right", {1.6f, 0, 6}},
                                           PlaceCase{"left", {-1.6f, 0, 6}}, PlaceCase{"up", {0, 2.2f, 6}},
                                           PlaceCase{"down", {0, -2.2f, 6}}, PlaceCase{"far corner", {3, -4, 14}}),
                         [](const auto& test) {
                             std::string n = test.param.name;
                             for (char& ch : n) if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(WindowTest, BehindTheCameraOrBeyondItsFarPlaneNothingIsDrawn) {
    const FrameImage& image = Render([&](Scene& scene) {
        Camera* camera = AddCamera(scene);
        camera->SetClipPlanes(0.3f, 20);
        AddBox(scene, {0, 0, -5}, Vec3(2), Color::White());
        AddBox(scene, {0, 0, 40}, Vec3(2), Color::White());
    });
    for (int y = 0; y < kHeight; y += 7) {
        for (int x = 0; x < kWidth; x += 7) ASSERT_TRUE(Near(image.At(x, y), Color::Black())) << x << "," << y;
    }
}

TEST_F(WindowTest, SunlitFaceIsBrighterThanTheFaceTurnedAwayAndKeepsItsHue) {
    auto render = [&](Vec3 lightEuler) {
        const FrameImage& image = Render([&](Scene& scene) {
            AddCamera(scene);
            AddBox(scene, {0, 0, 5}, Vec3(1.5f), Color::Hex(0x43a047), false);
            SceneObject* sun = scene.CreateObject("Sun");
            sun->GetTransform().SetEulerAngles(lightEuler);
            sun->AddComponent<DirectionalLight>();
        });
        return image.At(kWidth / 2, kHeight / 2);
    };
    Color lit = render({0, 0, 0});       // shining along +z onto the face the camera sees
    Color away = render({0, 180, 0});    // shining at the camera from behind the box
    EXPECT_GT(lit.g, away.g + 0.15f) << Describe(lit) << " vs " << Describe(away);
    for (Color c : {lit, away}) {
        EXPECT_GT(c.g, c.r) << Describe(c);
        EXPECT_GT(c.g, c.b) << Describe(c);
        EXPECT_GT(c.g, 0.05f) << "ambient keeps the shaded side readable";
    }
}

TEST_F(WindowTest, FogFadesFarThingsIntoTheFogColourAndLeavesNearOnesAlone) {
    const Color fog = Color::Hex(0xcfe8ff);
    const Color box = Color::Hex(0xd81b60);
    const FrameImage& image = Render([&](Scene& scene) {
        AddCamera(scene);
        RenderSettings::SetFogEnabled(true);
        RenderSettings::SetFogColor(fog);
        RenderSettings::SetFogRange(10, 30);
        AddBox(scene, {-1.2f, 0, 5}, Vec3(1), box);    // nearer than the fog's start
        AddBox(scene, {12, 0, 60}, Vec3(12), box);     // beyond its end
        AddBox(scene, {0, -3.5f, 20}, Vec3(4), box);   // halfway
    });
    Vec2 nearPx = ExpectedPixel({-1.2f, 0, 5}, 60, kWidth, kHeight);
    Vec2 farPx = ExpectedPixel({12, 0, 54}, 60, kWidth, kHeight);
    Vec2 midPx = ExpectedPixel({0, -3.5f, 18}, 60, kWidth, kHeight);
    EXPECT_TRUE(Near(image.At(int(nearPx.x), int(nearPx.y)), box)) << Describe(image.At(int(nearPx.x), int(nearPx.y)));
    EXPECT_TRUE(Near(image.At(int(farPx.x), int(farPx.y)), fog)) << Describe(image.At(int(farPx.x), int(farPx.y)));
    Color mid = image.At(int(midPx.x), int(midPx.y));
    EXPECT_FALSE(Near(mid, box, 0.05f)) << Describe(mid);
    EXPECT_FALSE(Near(mid, fog, 0.05f)) << Describe(mid);
}

TEST_F(WindowTest, GradientSkyRunsFromHorizonToTopAndSolidClearFillsEverything) {
    Camera* cam = nullptr;
    const FrameImage& sky = Render([&](Scene& scene) {
        cam = AddCamera(scene);
        cam->clear = CameraClear::GradientSky;
        cam->skyTop = Color::Hex(0x1e88e5);
        cam->skyHorizon = Color::Hex(0xffffff);
        cam->GetTransform().SetEulerAngles({-20, 0, 0});  // looking a little up: the horizon is low
    });
    Color top = sky.At(kWidth / 2, 2), low = sky.At(kWidth / 2, kHeight - 3);
    EXPECT_GT(low.r, top.r + 0.2f) << Describe(top) << " over " << Describe(low);
    EXPECT_GT(top.b, top.r);

    cam->clear = CameraClear::SolidColor;
    cam->background = Color::Hex(0x336699);
    const FrameImage& solid = RenderAgain();
    EXPECT_TRUE(Near(solid.At(0, 0), Color::Hex(0x336699)));
    EXPECT_TRUE(Near(solid.At(kWidth - 1, kHeight - 1), Color::Hex(0x336699)));
}

// The sky is shaded only above the horizon; below it the frame holds the horizon's colour alone,
// as the gradient gives there. Points straight above and below the screen's centre, for cameras
// level, rolled, pitched down until the horizon sits high, and pitched down past the screen.
struct HorizonCase {
    const char* name;
    Vec3 euler;
    std::vector<std::pair<int, bool>> spots;  // pixels above the centre (negative: below), climbing ray
};

TEST_F(WindowTest, SkyShadesAboveTheHorizonAndLeavesTheHorizonColourBelowIt) {
    const Color top = Color::Hex(0x1e88e5), horizon = Color::Hex(0xffffff);
    const HorizonCase cases[] = {
        {"level", {0, 0, 0}, {{60, true}, {140, true}, {-60, false}, {-140, false}}},
        {"rolled", {0, 0, 30}, {{60, true}, {-60, false}}},
        {"pitched down", {20, 0, 0}, {{140, true}, {60, false}, {-140, false}}},
        {"looking at the ground", {50, 0, 0}, {{148, false}, {0, false}, {-148, false}}},
    };
    for (const HorizonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameImage& image = Render([&](Scene& scene) {
            Camera* camera = AddCamera(scene);
            camera->clear = CameraClear::GradientSky;
            camera->skyTop = top;
            camera->skyHorizon = horizon;
            camera->GetTransform().SetEulerAngles(c.euler);
        });
        for (const auto& [up, climbs] : c.spots) {
            const Color seen = image.At(kWidth / 2, kHeight / 2 - up);
            if (climbs) {
                EXPECT_LT(seen.r, horizon.r - 0.2f) << up << " px up: " << Describe(seen);
            } else {
                EXPECT_TRUE(Near(seen, horizon)) << up << " px up: " << Describe(seen);
            }
        }
    }
}

TEST_F(WindowTest, WithoutACameraTheFrameIsBlack) {
    const FrameImage& image = Render([&](Scene& scene) { AddBox(scene, {0, 0, 5}, Vec3(1), Color::White()); });
    EXPECT_TRUE(Near(image.At(kWidth / 2, kHeight / 2), Color::Black()));
}

TEST_F(WindowTest, ChangingOneRendererColourLeavesTheOthersOnTheSharedMaterial) {
    MaterialHandle shared = MakeMaterial(Color::Hex(0x1e88e5));
    shared->unlit = true;
    MeshRenderer* left = nullptr;
    MeshRenderer* right = nullptr;
    Render([&](Scene& scene) {
        AddCamera(scene);
        SharedMesh mesh = MeshBuilder::MakeBox(Vec3(1));
        for (float x : {-1.2f, 1.2f}) {
            SceneObject* o = scene.CreateObject("Part");
            o->GetTransform().SetPosition({x, 0, 6});
            o->AddComponent<MeshHolder>(mesh);
            (x < 0 ? left : right) = o->AddComponent<MeshRenderer>(shared);
        }
    });
    Vec2 l = ExpectedPixel({-1.2f, 0, 6}, 60, kWidth, kHeight), r = ExpectedPixel({1.2f, 0, 6}, 60, kWidth, kHeight);

    left->SetColor(Color::Hex(0xfdd835));
    const FrameImage& one = RenderAgain();
    EXPECT_TRUE(Near(one.At(int(l.x), int(l.y)), Color::Hex(0xfdd835)));
    EXPECT_TRUE(Near(one.At(int(r.x), int(r.y)), Color::Hex(0x1e88e5)));
    EXPECT_TRUE(Near(shared->color, Color::Hex(0x1e88e5)));

    // The shared material still speaks for every renderer that did not take its own copy.
    shared->color = Color::Hex(0x8e24aa);
    const FrameImage& two = RenderAgain();
    EXPECT_TRUE(Near(two.At(int(l.x), int(l.y)), Color::Hex(0xfdd835)));
    EXPECT_TRUE(Near(two.At(int(r.x), int(r.y)), Color::Hex(0x8e24aa)));
}

TEST_F(WindowTest, TransparentMaterialBlendsWithWhatIsBehind) {
    const FrameImage& image = Render([&](Scene& scene) {
        AddCamera(scene);
        AddBox(scene, {0, 0, 10}, Vec3(4), Color(0, 0, 1));
        SceneObject* glass = AddBox(scene, {0, 0, 5}, Vec3(1), Color(1, 0, 0, 0.5f));
        glass->GetComponent<MeshRenderer>()->GetMaterial().transparent = true;
    });
    Color c = image.At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c.r, 0.5f, 0.03f) << Describe(c);
    EXPECT_NEAR(c.b, 0.5f, 0.03f) << Describe(c);
}

TEST_F(WindowTest, SeeThroughCopiesOfOneMeshAreOneDrawBlendedFarthestFirst) {
    const FrameImage& image = Render([&](Scene& scene) {
        AddCamera(scene);
        AddBox(scene, {0, 0, 12}, Vec3(8), Color(0, 0, 1));
        SharedMesh pane = MeshBuilder::MakeBox(Vec3(1, 1, 0.05f));
        SharedMesh glow = MeshBuilder::MakeBox(Vec3(0.5f, 0.5f, 0.05f));
        struct Piece {
            SharedMesh mesh;
            Vec3 at;
            Color color;
        };
        // The near pane comes first in the scene, and a see-through thing of another kind lies
        // between the two in depth (off to the side): the panes still go down far one first, and
        // in one draw.
        for (const Piece& p : {Piece{pane, {0, 0, 4}, Color(1, 0, 0, 0.5f)}, Piece{glow, {1.5f, 0, 6}, Color(1, 1, 1, 0.5f)},
                               Piece{pane, {0, 0, 8}, Color(0, 1, 0, 0.5f)}}) {
            SceneObject* o = scene.CreateObject("SeeThrough");
            o->GetTransform().SetPosition(p.at);
            o->AddComponent<MeshHolder>(p.mesh);
            auto* renderer = o->AddComponent<MeshRenderer>(p.color);
            renderer->GetMaterial().transparent = true;
            renderer->GetMaterial().unlit = true;
        }
    });
    // Blue under green under red, each pane at half: a quarter blue, a quarter green, half red.
    Color c = image.At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c.r, 0.5f, 0.03f) << Describe(c);
    EXPECT_NEAR(c.g, 0.25f, 0.03f) << Describe(c);
    EXPECT_NEAR(c.b, 0.25f, 0.03f) << Describe(c);
    EXPECT_EQ(window_->Scene().DrawCalls(), 3) << "the backdrop, both panes in one draw, the other kind in one";
}

TEST_F(WindowTest, AntialiasingSoftensEdgesOnlyAndSwitchesOff) {
    // A white box turned a little, so its edge runs slantwise in stair steps across black.
    auto build = [&](Scene& scene) {
        AddCamera(scene);
        SceneObject* box = AddBox(scene, {-1.5f, 0, 6}, Vec3(3, 8, 1), Color::White());
        box->GetTransform().SetEulerAngles({0, 0, 8});
    };
    // Along the middle row: how many pixels are neither black nor white, and whether the ones
    // well inside the box and well outside it are untouched.
    auto row = [&](const FrameImage& image) {
        int between = 0;
        for (int x = 0; x < kWidth; ++x) {
            float v = image.At(x, kHeight / 2).g;
            if (v > 0.04f && v < 0.96f) ++between;
        }
        bool flatKept = Near(image.At(10, kHeight / 2), Color::White()) && Near(image.At(kWidth - 10, kHeight / 2), Color::Black());
        return std::make_pair(between, flatKept);
    };
    ASSERT_TRUE(window_->Antialiased()) << "the window smooths edges unless told not to";
    auto [softened, flatOn] = row(Render(build));
    EXPECT_GE(softened, 1) << "the edge's pixels take a share of the other side";
    EXPECT_LE(softened, 3) << "only the pixels on the edge change";
    EXPECT_TRUE(flatOn);
    window_->SetAntialias(false);
    auto [hard, flatOff] = row(RenderAgain());
    window_->SetAntialias(true);
    EXPECT_EQ(hard, 0) << "switched off, every pixel is the box's or the background's";
    EXPECT_TRUE(flatOff);
}

TEST_F(WindowTest, EditedMeshIsDrawnAnewAndHiddenObjectsAreNot) {
    SharedMesh mesh = MeshBuilder::MakeBox(Vec3(1), Color(1, 0, 0));
    SceneObject* box = nullptr;
    Render([&](Scene& scene) {
        AddCamera(scene);
        box = AddBox(scene, {0, 0, 5}, Vec3(1), Color::White());
        box->GetComponent<MeshHolder>()->SetMesh(mesh);
    });
    EXPECT_TRUE(Near(window_->LastFrame().At(kWidth / 2, kHeight / 2), Color(1, 0, 0)));
    for (Color& c : mesh->colors) c = Color(0, 1, 0);
    mesh->MarkChanged();
    EXPECT_TRUE(Near(RenderAgain().At(kWidth / 2, kHeight / 2), Color(0, 1, 0)));

    box->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_TRUE(Near(RenderAgain().At(kWidth / 2, kHeight / 2), Color::Black()));
    box->GetComponent<MeshRenderer>()->SetEnabled(true);
    box->SetActive(false);
    EXPECT_TRUE(Near(RenderAgain().At(kWidth / 2, kHeight / 2), Color::Black()));
}

TEST_F(WindowTest, BlobShadowDarkensTheGroundUnderItsObject) {
    SceneObject* car = nullptr;
    Render([&](Scene& scene) {
        Camera* camera = AddCamera(scene);
        camera->GetTransform().SetPosition({0, 6, 0});
        camera->GetTransform().SetEulerAngles({90, 0, 0});  // straight down
        SceneObject* ground = scene.CreateObject("Ground");
        ground->GetTransform().SetPosition({0, 0, 0});
        ground->AddComponent<MeshHolder>(MeshBuilder::MakePlane({40, 40}));
        ground->AddComponent<MeshRenderer>(Color::White())->GetMaterial().unlit = true;
        car = scene.CreateObject("Car");
        car->GetTransform().SetPosition({0, 0, 0});
        car->AddComponent<BlobShadow>()->radius = 1.5f;
    });
    Color under = window_->LastFrame().At(kWidth / 2, kHeight / 2);
    Color aside = window_->LastFrame().At(5, 5);
    EXPECT_LT(under.r, aside.r - 0.15f) << Describe(under) << " vs " << Describe(aside);
    EXPECT_TRUE(Near(aside, Color::White()));
}

TEST_F(WindowTest, ManyObjectsSharingAMeshCostOneDraw) {
    const int kBoxes = 120;
    Render([&](Scene& scene) {
        AddCamera(scene);
        SharedMesh box = MeshBuilder::MakeBox(Vec3(0.3f));
        SharedMesh ball = MeshBuilder::MakeSphere(0.2f);
        for (int i = 0; i < kBoxes; ++i) {
            SceneObject* o = scene.CreateObject("Crowd");
            o->GetTransform().SetPosition({float(i % 10) - 4.5f, float(i / 10) - 5.5f, 14});
            o->AddComponent<MeshHolder>(i % 2 ? box : ball);
            // Each its own colour: colour rides with the instance, it does not split the batch.
            o->AddComponent<MeshRenderer>(Color(float(i) / kBoxes, 0.5f, 0.5f));
        }
    });
    EXPECT_EQ(window_->Scene().DrawnItems(), kBoxes);
    EXPECT_LE(window_->Scene().DrawCalls(), 2) << "one instanced draw per mesh, the clear is not a draw";
    // What the debug overlay shows: the whole frame's draws, canvas and smoothing pass included.
    RenderStats stats = RenderStats::LastFrame();
    EXPECT_EQ(stats.drawCalls, window_->LastDrawCalls());
    EXPECT_GE(stats.drawCalls, window_->Scene().DrawCalls());
    EXPECT_GT(stats.milliseconds, 0.0f);
}

}  // namespace

namespace {

TEST_F(WindowTest, FrameSavesAsAPngAndAFailedSaveLeavesNothingBehind) {
    Render([&](Scene& scene) {
        AddCamera(scene)->background = Color::Hex(0x123456);
    });
    std::string dir = ::testing::TempDir();
    std::string path = dir + "/frame_" + std::to_string(getpid()) + ".png";  // programs may run side by side
    std::string error;
    ASSERT_TRUE(window_->SavePng(path, error)) << error;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[8] = {};
    EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    EXPECT_EQ(magic[3], 'G');
    std::remove(path.c_str());

    std::string missing = dir + "/no/such/folder/frame.png";
    EXPECT_FALSE(window_->SavePng(missing, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    FILE* part = std::fopen((missing + ".part").c_str(), "rb");
    EXPECT_EQ(part, nullptr);
    if (part) std::fclose(part);
}

}  // namespace

namespace {

TEST_F(WindowTest, FogAcrossOneHugeGroundPlaneFollowsTheDistanceOfEachPixel) {
    const Color grass = Color::Hex(0x4caf50), fog = Color::Hex(0xffffff);
    const FrameImage& image = Render([&](Scene& scene) {
        Camera* camera = AddCamera(scene);
        camera->GetTransform().SetPosition({0, 3, 0});
        camera->GetTransform().SetEulerAngles({8, 0, 0});
        camera->SetClipPlanes(0.3f, 500);
        RenderSettings::SetFogEnabled(true);
        RenderSettings::SetFogColor(fog);
        RenderSettings::SetFogRange(15, 60);
        // Two triangles from under the camera to far beyond the fog's end.
        SceneObject* ground = scene.CreateObject("Ground");
        ground->GetTransform().SetPosition({0, 0, 200});
        ground->AddComponent<MeshHolder>(MeshBuilder::MakePlane({400, 400}, grass));
        ground->AddComponent<MeshRenderer>()->GetMaterial().unlit = true;
    });
    Color nearRow = image.At(kWidth / 2, kHeight - 2);  // about 9 units ahead: before the fog starts
    EXPECT_TRUE(Near(nearRow, grass, 0.02f)) << Describe(nearRow);
    // Going up the screen the ground gets further away and whiter, never the other way.
    float previous = -1;
    // The camera looks 8 degrees down, so the horizon is about 37 rows above the centre.
    for (int y = kHeight - 2; y >= kHeight / 2 - 28; y -= 10) {
        float red = image.At(kWidth / 2, y).r;
        EXPECT_GE(red, previous - 0.01f) << "row " << y;
        previous = red;
    }
    EXPECT_GT(previous, 0.9f) << "close to the horizon the ground is lost in the fog";
}

// Sprites of every shape, a ribbon, and an additive sprite over an alpha-blended one, drawn by a
// renderer of their own with the identity camera (x and y are the screen from -1 to 1): each
// shape shows where its outline says and nowhere else, and the additive one adds its light.
TEST_F(WindowTest, EachSpriteShapeShowsItsOutlineAndAdditiveOnesAddLight) {
    Render([](Scene& scene) { AddCamera(scene); });  // a frame drawn: the context is current
    SceneRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(error)) << error;
    FrameView view;
    view.hasCamera = true;
    struct Look {
        SpriteShape shape;
        Vec2 centre;
        std::vector<std::pair<Vec2, bool>> spots;  // in the sprite's own -1..1 corners: ink or none
    };
    const float half = 0.25f;
    const Look looks[] = {
        {SpriteShape::Square, {-0.6f, 0.6f}, {{{0, 0}, true}, {{0.7f, 0.7f}, true}}},
        {SpriteShape::Circle, {0.0f, 0.6f}, {{{0, 0}, true}, {{0.6f, 0}, true}, {{0.78f, 0.78f}, false}}},
        {SpriteShape::Diamond, {0.6f, 0.6f}, {{{0, 0}, true}, {{0.75f, 0}, true}, {{0.6f, 0.6f}, false}}},
        {SpriteShape::Star, {-0.6f, 0.0f}, {{{0, 0}, true}, {{0.8f, 0}, true}, {{0.49f, 0.35f}, false}}},
        {SpriteShape::Ring, {0.0f, 0.0f}, {{{0, 0}, false}, {{0.72f, 0}, true}, {{0, -0.72f}, true}}},
    };
    std::vector<Sprite> sprites;
    for (const Look& look : looks) {
        Sprite s;
        s.position = Vec3(look.centre, 0);
        s.size = half * 2;
        s.color = Color::White();
        s.shape = look.shape;
        sprites.push_back(s);
    }
    Sprite red;
    red.position = Vec3(0.6f, 0, 0);
    red.size = half * 2;
    red.color = Color(1, 0, 0);
    red.shape = SpriteShape::Square;
    Sprite green = red;
    green.color = Color(0, 1, 0);
    green.additive = true;
    sprites.push_back(green);  // additive ones go last whatever their place in the list
    sprites.push_back(red);
    Ribbon ribbon;
    ribbon.normal = Vec3(0, 0, 1);
    ribbon.points = {{{-0.8f, -0.6f, 0}, 0.1f, Color(0, 0, 1)}, {{0.8f, -0.6f, 0}, 0.1f, Color(0, 0, 1)}};
    renderer.Draw(view, sprites, {ribbon}, kWidth, kHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](Vec2 ndc) {  // rows from the bottom, as GL reads them
        const int x = int((ndc.x + 1) * 0.5f * kWidth), y = int((ndc.y + 1) * 0.5f * kHeight);
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
        return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    };
    for (const Look& look : looks) {
        for (const auto& [spot, ink] : look.spots) {
            const Color seen = at(look.centre + spot * half);
            EXPECT_EQ(seen.g > 0.5f, ink) << "shape " << static_cast<int>(look.shape) << " at (" << spot.x << ", "
                                          << spot.y << "): " << Describe(seen);
            if (!ink) {
                EXPECT_LT(seen.g, 0.1f);
            }
        }
    }
    EXPECT_TRUE(Near(at({0.6f, 0}), Color(1, 1, 0))) << "green added to red: " << Describe(at({0.6f, 0}));
    EXPECT_TRUE(Near(at({0, -0.6f}), Color(0, 0, 1))) << "the ribbon is solid: " << Describe(at({0, -0.6f}));
    EXPECT_TRUE(Near(at({0, -0.8f}), Color::Black()));
}

}  // namespace
