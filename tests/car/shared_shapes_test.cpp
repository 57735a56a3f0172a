// The renderer draws every copy of a mesh in one go: the cars of a chain, their passengers and
// what lies on the road must show the very same meshes, and what differs between cars must
// come from their renderers' colours.
#include <set>
#include <tuple>
#include <vector>

#include "assembly/NextCarCompositor.h"
#include "car/game_fixture.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"

namespace {

class SharedShapes : public GameFixture {};

// The meshes under an object, in the order the hierarchy lists them; passengers (who sit in
// whichever outfit they were dealt) left out.
std::vector<const Mesh*> MeshesOf(SceneObject& root) {
    std::vector<const Mesh*> meshes;
    for (MeshHolder* holder : root.GetComponentsInChildren<MeshHolder>(true)) {
        if (holder->GetMesh()->name.rfind("Passenger", 0) != 0) meshes.push_back(holder->GetMesh().get());
    }
    return meshes;
}

TEST_F(SharedShapes, TrailingCarsShowTheSameMeshesEachInItsOwnPaint) {
    LevelDescription level = EmptyLevel();
    level.roadParts = {{0, 30}, {0.5f, 40}};
    LoadLevel(level);
    Frames(2);
    for (int i = 0; i < 5; ++i) TapKey(Key::K);  // the main car complete and a first trailing car
    for (int i = 0; i < 20; ++i) TapKey(Key::L);
    std::vector<SceneObject*> cars;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (o.GetComponent<NextCarCompositor>() && !o.IsPendingRemoval()) cars.push_back(&o);
    });
    ASSERT_GE(cars.size(), 4u);
    std::vector<const Mesh*> first = MeshesOf(*cars[0]);
    ASSERT_FALSE(first.empty());
    std::set<std::tuple<float, float, float>> paints;
    for (SceneObject* car : cars) {
        EXPECT_EQ(MeshesOf(*car), first) << car->Name() << " has shapes of its own";
        for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) {
            if (r->Owner().Name() == "Wagon") paints.insert({r->GetColor().r, r->GetColor().g, r->GetColor().b});
        }
    }
    EXPECT_GT(paints.size(), 1u) << "the wagons' paint comes from their renderers";
    std::set<const Mesh*> roadParts;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (o.CompareTag("OnRoadPart")) {
            for (const Mesh* m : MeshesOf(o)) roadParts.insert(m);
        }
    });
    EXPECT_EQ(roadParts.size(), 2u) << "every road part: one wheel and one glow";
}

TEST(SharedMesh, IsBuiltOnceUnderItsKeyAndOtherKeysGetTheirOwn) {
    int built = 0;
    auto box = [&] {
        ++built;
        return MeshBuilder().Box(Vec3(1), Color::White());
    };
    SharedMesh a = MeshBuilder::Shared("Test/SharedBox", box);
    SharedMesh b = MeshBuilder::Shared("Test/SharedBox", box);
    SharedMesh c = MeshBuilder::Shared("Test/OtherBox", box);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(built, 2);
    EXPECT_FALSE(a->Empty());
}

}  // namespace
