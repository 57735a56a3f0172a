/*
 * Checks the helpers in Utils: weighted choice, cutting numbers into pieces, searches by distance,
 * centres, layers, printing, enumeration names, shared meshes and debug lines. The fixture seeds
 * the random generator before each test, so the checks on shares meet the same draws in every run.
 * It also captures the log, because several helpers report bad input there and return null or an
 * empty result, or leave their target alone. Where a test destroys an object it runs a frame
 * before using the stale reference.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/engine.h"
#include "platform/layers.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene_object.h"
#include "toolkit/REnum.h"
#include "platform/rendering.h"
#include "toolkit/Utils.h"

namespace {

class UtilsFixture : public ::testing::Test {
protected:
    void SetUp() override { Random::Seed(7); }
    SceneObject* At(const char* name, Vec3 position) {
        SceneObject* o = SceneObject::Create(name);
        o->GetTransform().SetPosition(position);
        return o;
    }
    Engine engine;
    // Entries add up over the whole test, so a count covers all earlier calls unless the log is
    // cleared in between.
    LogCapture log;
};

std::map<int, int> Draw(const std::vector<ChancedPair<int>>& pairs, int times) {
    std::map<int, int> counts;
    // A value that is never drawn gets no entry here, and reading it later with [] gives 0.
    for (int i = 0; i < times; ++i) ++counts[Utils::GetRandomObject(pairs)];
    return counts;
}

TEST_F(UtilsFixture, GetRandomObjectFollowsTheWeights) {
    // A pair is a weight and then a value. The weights add up to 4, so 30 is due 2/4 of the draws
    // and 10 is due 1/4. With 20000 draws a share strays by about 0.0035, well inside the
    // tolerance of 0.02.
    auto counts = Draw({{1, 10}, {1, 20}, {2, 30}}, 20000);
    EXPECT_NEAR(counts[30] / 20000.0, 0.5, 0.02);
    EXPECT_NEAR(counts[10] / 20000.0, 0.25, 0.02);

    auto zeroFirst = Draw({{0, 1}, {5, 2}}, 5000);
    EXPECT_EQ(zeroFirst[2], 5000) << "a first pair of weight 0 wins only a draw of exactly 0";

    // An empty list gives a default-built value of the type and not an error.
    EXPECT_EQ(Utils::GetRandomObject(std::vector<ChancedPair<int>>{}), 0);
    EXPECT_EQ(Utils::GetRandomObject(std::vector<ChancedPair<std::string>>{}), "");
}

// How many draws from `seed` come before the first whose value is exactly `target`, or -1.
long long DrawsBefore(uint64_t seed, float target) {
    Random::Seed(seed);
    // The limit ends the search for a seed that does not reach the value; the caller then fails on
    // the -1.
    for (long long n = 0; n < 50000000; ++n) {
        // The comparison is exact on purpose, since a value close to the boundary would not test
        // it.
        if (Random::Value() == target) return n;
    }
    return -1;
}

TEST_F(UtilsFixture, GetRandomObjectGivesADrawOnABoundaryToTheEarlierPair) {
    // The draw runs over [0, total] with both ends reachable; these lists put a boundary there.
    // Seeds that reach the end values within a few million draws.
    struct Case {
        const char* name;
        uint64_t seed;
        float draw;   // the random value in [0, 1] that the choice meets
        std::vector<ChancedPair<int>> pairs;
        int expected;
    } cases[] = {
        {"0 ends a first pair of weight 0", 7, 0.0f, {{0, 1}, {5, 2}}, 1},
        {"the total ends the last pair", 1, 1.0f, {{2, 1}, {3, 2}}, 2},
        {"the total ends a pair followed by one of weight 0", 1, 1.0f, {{5, 1}, {0, 2}}, 1},
    };
    for (const Case& c : cases) {
        long long before = DrawsBefore(c.seed, c.draw);
        ASSERT_GE(before, 0) << c.name;
        // Seeding again and discarding the counted draws leaves the wanted value as the next one,
        // so it is what the choice below receives. Any other draw in between would shift the
        // sequence.
        Random::Seed(c.seed);
        for (long long i = 0; i < before; ++i) Random::Value();
        // With weights 2 and 3 a draw of 1 lands on 5, past the first end at 2 and on the last end
        // at 5. With weights 5 and 0 both pairs end at 5, and the earlier one wins.
        EXPECT_EQ(Utils::GetRandomObject(c.pairs), c.expected) << c.name;
    }
}

TEST_F(UtilsFixture, GetRandomObjectWithEveryWeightZeroAlwaysGivesTheFirstValue) {
    // The total is 0, so is every draw, and the first pair's end already reaches it.
    std::vector<ChancedPair<std::string>> zeros{{0, "first"}, {0, "second"}, {0, "third"}};
    for (int i = 0; i < 200; ++i) ASSERT_EQ(Utils::GetRandomObject(zeros), "first") << "draw " << i;
}

TEST_F(UtilsFixture, DivideIntNumberToPiecesCutsTheLastPiece) {
    struct Case {
        int number;
        std::vector<ChancedPair<int>> chances;
        std::vector<int> pieces;
    };
    // Cutting 10 by 3 takes three pieces of 3 and leaves 1, so the fourth piece is cut from 3 to
    // 1. A number of 0 or less gives no pieces.
    const Case cases[] = {
        {10, {{1, 3}}, {3, 3, 3, 1}},
        {9, {{1, 3}}, {3, 3, 3}},
        {2, {{1, 5}}, {2}},
        {0, {{1, 3}}, {}},
        {-4, {{1, 3}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::DivideIntNumberToPieces(c.number, c.chances), c.pieces) << "number " << c.number;
    }

    // The pieces are random here, so only their sum can be known in advance.
    std::vector<ChancedPair<int>> mixed{{1, 1}, {1, 2}, {1, 5}};
    for (int n = 1; n < 40; ++n) {
        int sum = 0;
        for (int piece : Utils::DivideIntNumberToPieces(n, mixed)) sum += piece;
        EXPECT_EQ(sum, n);
    }
}

TEST_F(UtilsFixture, DivideIntNumberToPiecesStopsOnChancesThatMakeNoProgress) {
    // No chances, a value of 0 and a value of -2 all fail to bring the 5 down, so without a stop
    // the division would never end.
    EXPECT_TRUE(Utils::DivideIntNumberToPieces(5, {}).empty());
    EXPECT_TRUE(Utils::DivideIntNumberToPieces(5, {{1, 0}}).empty());
    EXPECT_EQ(Utils::DivideIntNumberToPieces(5, {{1, -2}}), std::vector<int>{});
    EXPECT_TRUE(log.Contains("DivideIntNumberToPieces: drew -2 with 5 left; the chances need positive values",
                             LogLevel::Error));
    int errors = 0;
    for (const LogEntry& e : log.Entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 3) << "one line per division that could not go on";
}

TEST_F(UtilsFixture, GetNearestObjectToPointDropsMissingEntriesFromTheCallersList) {
    SceneObject* a = At("A", {2, 0, 0});
    SceneObject* gone = At("Gone", {0.5f, 0, 0});
    SceneObject* b = At("B", {0, 1, 0});
    // The object to be destroyed is the nearest of the three, at 0.5, so the search must pass over
    // it to arrive at B, at distance 1.
    std::vector<Ref<SceneObject>> list{a, gone, b};
    Destroy(gone);
    engine.RunFrame(1.0 / 60);

    // The list goes in by pointer because the search erases the missing entry from it: three
    // entries become two, in their old order.
    EXPECT_EQ(Utils::GetNearestObjectToPoint({0, 0, 0}, &list), b);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], b);
    EXPECT_EQ(log.Count("Some of objects in list are null"), 1);

    SceneObject* twin = At("Twin", {-2, 0, 0});
    std::vector<Ref<SceneObject>> tie{a, twin};
    EXPECT_EQ(Utils::GetNearestObjectToPoint({0, 0, 0}, &tie), a) << "the first of equals wins";

    EXPECT_EQ(Utils::GetNearestObjectToPoint({0, 0, 0}, nullptr), nullptr);
    std::vector<Ref<SceneObject>> empty;
    EXPECT_EQ(Utils::GetNearestObjectToPoint({0, 0, 0}, &empty), nullptr);
    // The null list and the empty one bring this line only once between them.
    EXPECT_EQ(log.Count("OBJECT LIST TO FIND NEAREST IS EMPTY!"), 1);
}

TEST_F(UtilsFixture, RadiusQueriesExcludeTheSphereItself) {
    SceneObject* near = At("Near", {1, 0, 0});
    SceneObject* edge = At("Edge", {0, 0, 2});
    SceneObject* far = At("Far", {5, 0, 0});
    std::vector<Ref<SceneObject>> list{far, edge, near};

    // Near is at distance 1 and Edge at exactly 2; a distance equal to the radius counts as
    // outside.
    auto inside = Utils::GetObjectsInRadius({0, 0, 0}, list, 2);
    ASSERT_TRUE(inside.has_value());
    ASSERT_EQ(inside->size(), 1u);
    EXPECT_EQ((*inside)[0], near);
    EXPECT_FALSE(Utils::GetObjectsInRadius({0, 0, 0}, {}, 2).has_value()) << "none, not an empty list";

    // A radius of 3 takes in both Edge and Near, and the nearer wins although it stands last in
    // the list.
    EXPECT_EQ(Utils::GetNearestObjectInRadius({0, 0, 0}, list, 3), near);

    // A removed object has no position: it is left out rather than read.
    SceneObject* gone = At("Gone", {0.5f, 0, 0});
    std::vector<Ref<SceneObject>> withGone{gone, near};
    Destroy(gone);
    engine.RunFrame(1.0 / 60);
    auto living = Utils::GetObjectsInRadius({0, 0, 0}, withGone, 2);
    ASSERT_TRUE(living.has_value());
    ASSERT_EQ(living->size(), 1u);
    EXPECT_EQ((*living)[0], near);
    // Only the living object counts. With the removed one at x = 0.5 the middle would have been
    // 0.75.
    EXPECT_EQ(Utils::GetGeometicCenterOfObjects(withGone), Vec3(1, 0, 0));
    log.Clear();
    // Nothing lies within 0.5 of the origin, so the search is left with no candidates and reports
    // that as an empty list.
    EXPECT_EQ(Utils::GetNearestObjectInRadius({0, 0, 0}, list, 0.5f), nullptr);
    EXPECT_EQ(log.Count("OBJECT LIST TO FIND NEAREST IS EMPTY!"), 1);
}

TEST_F(UtilsFixture, GeometricCentreIsTheMiddleOfTheBoxOfActivePositions) {
    SceneObject* a = At("A", {0, 0, 0});
    SceneObject* b = At("B", {10, 0, 0});
    SceneObject* c = At("C", {2, 0, 0});
    std::vector<Ref<SceneObject>> list{a, b, c};
    // The middle of the range from 0 to 10 is 5, whereas the average of the three positions would
    // be 4. Without B the range is 0 to 2 and the middle 1.
    EXPECT_EQ(Utils::GetGeometicCenterOfObjects(list), Vec3(5, 0, 0));
    b->SetActive(false);
    EXPECT_EQ(Utils::GetGeometicCenterOfObjects(list), Vec3(1, 0, 0));

    a->SetActive(false);
    SceneObject* d = At("D", {4, 0, 0});
    // A is inactive at 0 and D is at 4. The middle is 2 because the first entry opens the box
    // whatever its state; leaving A out would give 4.
    EXPECT_EQ(Utils::GetGeometicCenterOfObjects({a, d}), Vec3(2, 0, 0)) << "the first counts even when inactive";
    EXPECT_EQ(Utils::GetGeometicCenterOfObjects({b}), Vec3(10, 0, 0));
    EXPECT_EQ(Utils::GetGeometicCenterOfObjects({}), Vec3(0, 0, 0));
    EXPECT_EQ(log.Count("LIST IS EMPTY"), 1);
}

TEST_F(UtilsFixture, LayersAreSetByNameOnTheObjectOnly) {
    // The layer is found through its name, so the number 9 given here is what the object must
    // receive, whatever value the enumeration member has.
    Layers::Define(9, "Table");
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* child = SceneObject::Create("Child", &parent->GetTransform());
    Utils::SetLayer(parent->GetTransform(), REnum::Name(Utils::Layers::Table));
    EXPECT_EQ(parent->Layer(), 9);
    EXPECT_EQ(child->Layer(), 0);
    EXPECT_EQ(Utils::GetLayerInt("Table"), 9);

    Utils::SetLayer(parent->GetTransform(), "NoSuchLayer");
    EXPECT_EQ(parent->Layer(), 9) << "an unknown layer name leaves the layer alone";
    EXPECT_TRUE(log.Contains("SetLayer: no layer is named 'NoSuchLayer'", LogLevel::Error));
    std::vector<Transform*> children = Utils::GetAllChildren(parent->GetTransform());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], &child->GetTransform());
}

TEST_F(UtilsFixture, PrintListJoinsTheItemsOnOneLine) {
    Utils::PrintList(std::vector<int>{1, 2, 3}, ", ");
    // A float is written without needless digits, so 3.0 appears as 3. An empty list logs a
    // message instead of a blank line.
    Utils::PrintList(std::vector<float>{0.15f, 3.0f}, "|");
    Utils::PrintArray(std::array<std::string, 2>{"a", "b"}, "-");
    Utils::PrintList(std::vector<int>{}, ", ");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"1, 2, 3", "0.15|3", "a-b", "LIST IS EMPTY!"}));
}

TEST_F(UtilsFixture, EnumerationsCarryTheirNames) {
    EXPECT_EQ(REnum::Name(Utils::Scenes::StartMenuScene), "StartMenuScene");
    EXPECT_EQ(REnum::Name(Utils::Scenes::Game), "Game");
    EXPECT_EQ(REnum::Name(Utils::Tags::VFXcollector), "VFXcollector");
    EXPECT_EQ(REnum::Parse<Utils::Scenes>("Game"), Utils::Scenes::Game);
    EXPECT_THROW(REnum::Parse<Utils::Scenes>("game"), std::invalid_argument) << "names are case-sensitive";
    EXPECT_THROW(REnum::Parse<Utils::Scenes>(""), std::invalid_argument);
    // Given a fallback, Parse returns it for an unknown name instead of throwing.
    EXPECT_EQ(REnum::Parse("Main", Utils::Scenes::Game), Utils::Scenes::Game);
    EXPECT_EQ(REnum::Name(static_cast<Utils::Scenes>(7)), "");

    std::map<Utils::Scenes, int> counts;
    for (int i = 0; i < 4000; ++i) ++counts[Utils::GetRandomEnumValue<Utils::Scenes>()];
    // Two members with equal chances give each half of the draws. Over 4000 draws that share
    // strays by about 0.008, so 0.04 leaves ample room.
    EXPECT_NEAR(counts[Utils::Scenes::Game] / 4000.0, 0.5, 0.04);
    // A type that is not an enumeration still compiles and is refused only when the call runs.
    EXPECT_THROW(Utils::GetRandomEnumValue<int>(), std::invalid_argument);
}

}  // namespace

namespace {

TEST_F(UtilsFixture, MeshesAreSharedBetweenHoldersNotCopied) {
    SceneObject* donor = At("Donor", {0, 0, 0});
    SharedMesh mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    donor->AddComponent<MeshHolder>(mesh);
    SceneObject* target = At("Target", {0, 0, 0});
    target->AddComponent<MeshHolder>();
    // The target comes first and the donor second.
    Utils::SetMeshObjObj(*target, *donor);
    // The pointers themselves are compared, so both holders must refer to one mesh; a copy with
    // the same vertices would fail.
    EXPECT_EQ(target->GetComponent<MeshHolder>()->GetMesh(), mesh);

    SceneObject* bare = At("Bare", {0, 0, 0});
    Utils::Ex(*bare, mesh);
    Utils::SetMeshObjObj(*target, *bare);
    EXPECT_TRUE(log.Contains("Object 'Bare' to set the mesh on has no mesh holder"));
    EXPECT_TRUE(log.Contains("Donor object 'Bare' has no mesh holder with a mesh"));
    EXPECT_EQ(target->GetComponent<MeshHolder>()->GetMesh(), mesh) << "a failed copy leaves the target alone";
}

TEST_F(UtilsFixture, ThickLinesSpreadAcrossTheirWidthSidewaysToTheView) {
    std::vector<std::pair<Vec3, Vec3>> lines;
    // The sink receives each line in place of a drawing and holds a reference to the local list,
    // so it has to be unset before the test ends.
    Utils::SetDebugLineSink([&](Vec3 a, Vec3 b) { lines.emplace_back(a, b); });

    Utils::DrawLine({0, 0, 0}, {0, 0, 10}, 0.5f);
    ASSERT_EQ(lines.size(), 1u) << "a width up to 1 is one line";
    lines.clear();
    // A thick line is spread sideways to the view and so needs a camera. None exists yet, so
    // nothing is drawn and an error is logged.
    Utils::DrawLine({0, 0, 0}, {0, 0, 10}, 3);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(log.Contains("DrawLine: there is no current camera to draw a thick line for", LogLevel::Error));

    SceneObject* eye = At("Camera", {0, 10, 0});
    eye->AddComponent<Camera>();
    Utils::DrawLine({0, 0, 0}, {0, 0, 10}, 3);
    // A width of 3 becomes three parallel lines, spread from half the width on one side to half on
    // the other: x = 1.5, 0 and -1.5.
    ASSERT_EQ(lines.size(), 3u);
    // The line runs along +z and the camera sits straight above its start: the spread is along x.
    EXPECT_NEAR(lines[0].first.x, 1.5f, 1e-5f);
    EXPECT_NEAR(lines[1].first.x, 0.0f, 1e-5f);
    EXPECT_NEAR(lines[2].first.x, -1.5f, 1e-5f);
    // Both ends are shifted sideways only, so the far end keeps its z of 10.
    EXPECT_EQ(lines[2].second.z, 10.0f);
    lines.clear();
    // A negative width draws nothing, unlike a small positive one, which still gives a single
    // line.
    Utils::DrawLine({0, 0, 0}, {0, 0, 10}, -1);
    EXPECT_TRUE(lines.empty());
    Utils::SetDebugLineSink(nullptr);
}

}  // namespace
