// The renderer draws every copy of a mesh in one go: the cars of a chain, their passengers and
// what lies on the road must show the very same meshes, and what differs between cars must
// come from their renderers' colours.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assembly/NextCarCompositor.h"
#include "car/game_fixture.h"
#include "platform/mesh_builder.h"
#include "platform/random.h"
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

// A level's scenery is made once for its shape: a level loaded again shows the road, fields,
// edges and set piece it showed before, a level of another length its own, the trees (where the
// game's random numbers put them) are made afresh. A run that draws nothing makes none of them,
// yet draws the trees' numbers all the same, so what the game draws next does not move.
TEST_F(SharedShapes, SceneryIsMadeOnceAShapeAndNotAtAllWhenNothingDraws) {
    const char* pieces[] = {"Road", "Ground", "RoadEdges", "SnowmanAndIgloo", "Trees"};
    auto load = [&](float length, unsigned seed) {
        LevelDescription level = EmptyLevel(length);
        level.scenery.theme = SceneryTheme::Snow;
        level.scenery.trees = 6;
        Random::Seed(seed);
        Scene* scene = LoadLevel(level);
        std::map<std::string, SharedMesh> meshes;
        for (SceneObject* root : scene->RootObjects()) {
            for (MeshHolder* holder : root->GetComponentsInChildren<MeshHolder>(true)) {
                for (const char* piece : pieces) {
                    if (holder->Owner().Name() == piece) meshes[piece] = holder->GetMesh();
                }
            }
        }
        return std::make_pair(meshes, Random::NextUInt());
    };
    auto [first, unusedFirst] = load(120, 3);
    auto [again, drawAfterAgain] = load(120, 3);
    auto [longer, unusedLonger] = load(160, 3);
    HeadlessBackend undrawn(540, 960, 1.0 / 60.0, HeadlessFrames::Skip);
    engine_->SetPresenter(&undrawn);
    auto [none, drawAfterNone] = load(120, 3);
    engine_->SetPresenter(&headless_);
    struct Case {
        const char* piece;
        bool keptAcrossLoads, ownForAnotherLength;
    };
    const Case cases[] = {
        {"Road", true, true},
        {"Ground", true, true},
        {"RoadEdges", true, true},
        {"SnowmanAndIgloo", true, false},
        {"Trees", false, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(first[c.piece] && !first[c.piece]->Empty()) << c.piece << " shows a mesh";
        EXPECT_EQ(again[c.piece] == first[c.piece], c.keptAcrossLoads) << c.piece << " loaded again";
        EXPECT_EQ(longer[c.piece] != first[c.piece], c.ownForAnotherLength) << c.piece << " on a longer road";
        EXPECT_TRUE(none.count(c.piece) && !none[c.piece]) << c.piece << " is there, with no mesh, when nothing draws";
    }
    // The first load of an engine also seeds its effects from the game's numbers: the loads after
    // it are the ones alike.
    EXPECT_EQ(drawAfterNone, drawAfterAgain) << "the trees draw their numbers when nothing draws them";
}

// Shared meshes nothing holds are let go past a budget of some megabytes, the least recently
// asked for first; one that something holds is never made twice.
TEST(SharedMesh, MeshesNothingHoldsAreLetGoPastTheBudgetLongestUnaskedFirst) {
    std::map<std::string, int> built;
    auto big = [&](const std::string& key) {
        return MeshBuilder::Shared(key, [&built, key] {
            ++built[key];
            Mesh heap;
            heap.vertices.assign(300000, Vec3(0));  // about 7 MB with its normals and colours
            heap.indices = {0, 1, 2};
            return MeshBuilder().Append(heap);
        });
    };
    SharedMesh held = big("Test/Budget/Held");
    for (const char* key : {"Test/Budget/A", "Test/Budget/B", "Test/Budget/C"}) big(key);
    big("Test/Budget/C");  // asked for again: the most recent
    for (int i = 0; i < 4; ++i) big("Test/Budget/Filler" + std::to_string(i));
    big("Test/Budget/C");
    big("Test/Budget/Held");
    EXPECT_EQ(built["Test/Budget/Held"], 1) << "a mesh something holds stays";
    EXPECT_EQ(built["Test/Budget/C"], 2) << "let go once the fillers came, made again";
    big("Test/Budget/Filler3");
    EXPECT_EQ(built["Test/Budget/Filler3"], 1) << "the most recent stays";
    big("Test/Budget/A");
    EXPECT_EQ(built["Test/Budget/A"], 2) << "the longest unasked went first";
}

}  // namespace
