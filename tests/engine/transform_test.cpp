/*
 * Pins down the transform maths and the object queries that depend on the hierarchy. Angles go
 * through quaternions and back, then small trees are moved, turned, scaled and reparented, and the
 * world values they report are compared with hand-worked numbers or with a product of the local
 * matrices. Tests that create objects make an Engine before the first of them. The last two tests
 * cover component searches and lookups by tag, where activity and walk order decide what comes
 * back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/engine.h"

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, EulerAnglesComposeRollThenPitchThenYawInALeftHandedWorld) {
    // The direction is turned by the rotation alone and compared in world axes; the last two rows
    // tell the order of the turns apart. For {90, 90, 0}, pitch sends +z to -y and yaw leaves that
    // alone, whereas yaw first would give +x, which a pitch about x would not move.
    struct Case { Vec3 euler; Vec3 localDirection; Vec3 expectedWorld; };
    const Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},     // positive yaw turns +z towards +x
        {{0, 180, 0}, {0, 0, 1}, {0, 0, -1}},   // the main car's rest yaw
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // positive pitch tips the nose down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},     // positive roll lifts +x
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},   // pitch applies before yaw
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},    // roll applies before yaw
    };
    for (const Case& c : cases) {
        ExpectNear(math::Euler(c.euler) * c.localDirection, c.expectedWorld);
    }
}

TEST(Transform, EulerAnglesReadBackInZeroTo360) {
    // Pitch stays within 30 degrees of level in these rows; at 90 up or down, yaw and roll merge
    // and could not be read back one by one.
    const Vec3 angles[] = {{0, 180, 0}, {10, 330, 0}, {350, 20, 5}, {0, 210, 0}, {30, 150, 40}};
    for (Vec3 a : angles) {
        Vec3 back = math::ToEuler(math::Euler(a));
        ExpectNear(back, a, 1e-2f);
    }
    // A negative yaw comes back as its equal in the range: -30 + 360 = 330.
    ExpectNear(math::ToEuler(math::Euler({0, -30, 0})), {0, 330, 0}, 1e-2f);
}

TEST(Transform, ChildrenFollowTheirParent) {
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    SceneObject* seat = SceneObject::Create("Seat", &car->GetTransform());
    seat->GetTransform().SetLocalPosition({1, 0, 0});
    car->GetTransform().SetPosition({0, 0, 10});
    car->GetTransform().SetEulerAngles({0, 90, 0});
    car->GetTransform().SetLocalScale({2, 2, 2});
    // Scale, then turn, then move: local (1, 0, 0) doubles to (2, 0, 0), the yaw of 90 takes +x to
    // -z and gives (0, 0, -2), and adding (0, 0, 10) gives (0, 0, 8).
    ExpectNear(seat->GetTransform().Position(), {0, 0, 8});
    ExpectNear(seat->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(car->GetTransform().TransformPoint({0, 0, 1}), {2, 0, 10});
    // The same steps undone in reverse: taking off the position leaves (2, 0, 0), turning back
    // gives (0, 0, 2), and halving gives (0, 0, 1).
    ExpectNear(car->GetTransform().InverseTransformPoint({2, 0, 10}), {0, 0, 1});
}

TEST(Transform, ReparentingKeepsTheWorldPlacementOrTheLocalValues) {
    Engine engine;
    SceneObject* holder = SceneObject::Create("Holder");
    holder->GetTransform().SetPosition({5, 1, 20});
    holder->GetTransform().SetEulerAngles({0, 45, 0});
    holder->GetTransform().SetLocalScale({2, 2, 2});

    SceneObject* kept = SceneObject::Create("Kept");
    kept->GetTransform().SetPosition({1, 2, 3});
    kept->GetTransform().SetEulerAngles({0, 10, 0});
    kept->GetTransform().SetParent(&holder->GetTransform(), true);
    ExpectNear(kept->GetTransform().Position(), {1, 2, 3});
    EXPECT_NEAR(kept->GetTransform().EulerAngles().y, 10.0f, 1e-3f);
    // The world scale stays 1 under a holder scaled by 2, so the local scale has to become 0.5.
    ExpectNear(kept->GetTransform().LossyScale(), {1, 1, 1});

    SceneObject* moved = SceneObject::Create("Moved");
    moved->GetTransform().SetPosition({1, 2, 3});
    moved->GetTransform().SetParent(&holder->GetTransform(), false);
    ExpectNear(moved->GetTransform().LocalPosition(), {1, 2, 3});
    // With false the numbers (1, 2, 3) are kept and read in the holder's space, so the object
    // jumps in the world.
    ExpectNear(moved->GetTransform().Position(), holder->GetTransform().TransformPoint({1, 2, 3}));

    kept->GetTransform().SetParent(nullptr, true);
    ExpectNear(kept->GetTransform().Position(), {1, 2, 3});
    EXPECT_EQ(kept->Parent(), nullptr);
    // Detaching makes the object a root but leaves it in the holder's scene.
    EXPECT_EQ(kept->GetScene(), holder->GetScene());
}

// World placements are kept between changes: whatever changes above a transform, what it
// reports is what working it out afresh from every local placement gives, to the bit.
TEST(Transform, AWorldPlacementFollowsEveryChangeAboveIt) {
    Engine engine;
    SceneObject* top = SceneObject::Create("Top");
    SceneObject* middle = SceneObject::Create("Middle", &top->GetTransform());
    SceneObject* leaf = SceneObject::Create("Leaf", &middle->GetTransform());
    SceneObject* other = SceneObject::Create("Other");
    other->GetTransform().SetLocalPosition({5, 0, -2});
    Transform& t = top->GetTransform();
    Transform& m = middle->GetTransform();
    Transform& l = leaf->GetTransform();
    l.SetLocalPosition({0.5f, 1, 2});
    // The matrices act from right to left: scale first, then rotation, then translation.
    auto local = [](const Transform& x) {
        return glm::translate(Mat4(1.0f), x.LocalPosition()) * glm::mat4_cast(x.LocalRotation()) *
               glm::scale(Mat4(1.0f), x.LocalScale());
    };
    // From the top down, each level's matrix times the local one below it.
    auto fresh = [&](const Transform& x) {
        std::vector<const Transform*> chain;
        // Inserting at the front puts the root first, so the product below runs from the root
        // down.
        for (const Transform* p = &x; p; p = p->Parent()) chain.insert(chain.begin(), p);
        Mat4 world = local(*chain.front());
        for (size_t k = 1; k < chain.size(); ++k) world = world * local(*chain[k]);
        return world;
    };
    auto freshRotation = [&](const Transform& x) {
        std::vector<const Transform*> chain;
        for (const Transform* p = &x; p; p = p->Parent()) chain.insert(chain.begin(), p);
        Quat rotation = chain.front()->LocalRotation();
        // Normalised after each product and not once at the end, since the comparison is exact and
        // the rounding would differ.
        for (size_t k = 1; k < chain.size(); ++k) rotation = glm::normalize(rotation * chain[k]->LocalRotation());
        return rotation;
    };
    // The changes pile up, so their order matters: the middle object hangs under Other before
    // Other moves, then becomes a root, then returns to Top. The leaf stays a child of the middle
    // one throughout.
    const std::function<void()> changes[] = {
        [&] { t.SetLocalPosition({1, 2, 3}); },
        [&] { m.SetLocalEulerAngles({0, 90, 0}); },
        [&] { t.SetLocalScale({2, 2, 2}); },
        [&] { t.SetLocalEulerAngles({10, 20, 30}); },
        [&] { m.SetParent(&other->GetTransform(), false); },
        [&] { other->GetTransform().SetPosition({-1, 4, 7}); },
        [&] { m.SetParent(nullptr, true); },
        [&] { m.SetParent(&t, true); },
        [&] { l.SetPosition({3, 3, 3}); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // worked out and kept before the change
        l.Position();
        l.Rotation();
        l.WorldToLocalMatrix();
        // The reads above have to come first: with nothing kept yet, a change that fails to drop
        // old values would go unnoticed.
        changes[i]();
        EXPECT_EQ(l.LocalToWorldMatrix(), fresh(l)) << "after change " << i;
        EXPECT_EQ(l.WorldToLocalMatrix(), glm::inverse(fresh(l))) << "after change " << i;
        EXPECT_EQ(l.Rotation(), freshRotation(l)) << "after change " << i;
        EXPECT_EQ(m.Rotation(), freshRotation(m)) << "after change " << i;
        // The expected value is the parent's world matrix times the local position, not the last
        // column of the leaf's own matrix. Parent() is not null here, as no change detaches the
        // leaf.
        EXPECT_EQ(l.Position(), Vec3(fresh(*l.Parent()) * Vec4(l.LocalPosition(), 1.0f))) << "after change " << i;
    }
}

TEST(Transform, LookAtTurnsLocalForwardTowardsTheTarget) {
    Engine engine;
    SceneObject* trailer = SceneObject::Create("NextCar 1");
    trailer->GetTransform().SetPosition({0, 0, 0});
    trailer->GetTransform().LookAt(Vec3(3, 0, 4));
    // (3, 0, 4) has length 5, so the unit direction is (0.6, 0, 0.8).
    ExpectNear(trailer->GetTransform().Forward(), {0.6f, 0, 0.8f});
    ExpectNear(trailer->GetTransform().Up(), {0, 1, 0});
}

TEST(Transform, ActiveInHierarchyFollowsTheParentsAndParentingCannotLoop) {
    Engine engine;
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B", &a->GetTransform());
    a->SetActive(false);
    // Switching off the parent leaves the child's own flag on; it is the combined state that turns
    // false.
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_FALSE(b->ActiveInHierarchy());
    b->GetTransform().SetParent(nullptr);
    EXPECT_TRUE(b->ActiveInHierarchy());
    b->GetTransform().SetParent(&a->GetTransform());
    // B already sits under A, so this request would close a loop and has to be refused, leaving A
    // a root.
    a->GetTransform().SetParent(&b->GetTransform());
    EXPECT_EQ(a->Parent(), nullptr) << "a transform cannot become its own descendant";
}

TEST(Queries, ComponentsOnChildrenParentsAndByTag) {
    struct Marker : Behaviour {};
    Engine engine;
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* off = SceneObject::Create("Off", &root->GetTransform());
    off->SetActive(false);
    off->AddComponent<Marker>();
    SceneObject* on = SceneObject::Create("On", &root->GetTransform());
    auto* m = on->AddComponent<Marker>();
    on->SetTag("Finish");
    // Off was created first and also holds a Marker, so a search that ignored activity would
    // return that one instead of m.
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    // The upward search starts at the object itself, so On's own Transform comes back rather than
    // Root's.
    EXPECT_EQ(on->GetComponentInParent<Transform>(), &on->GetTransform());
    SceneObject* leaf = SceneObject::Create("Leaf", &on->GetTransform());
    EXPECT_EQ(leaf->GetComponentInParent<Marker>(), m);
    EXPECT_EQ(SceneObject::FindWithTag("Finish"), on);
    EXPECT_EQ(SceneObject::FindWithTag("VFXcollector"), nullptr);
    EXPECT_EQ(SceneObject::FindObjectsWithTag("Finish").size(), 1u);
}

// Tags are looked up through the objects that wear them; what is found is what a walk over the
// loaded scenes in order would find.
TEST(Queries, AFindByTagGivesWhatAWalkOverTheScenesGives) {
    Engine engine;
    SceneObject* first = SceneObject::Create("First");
    SceneObject* second = SceneObject::Create("Second");
    SceneObject* inner = SceneObject::Create("Inner", &first->GetTransform());
    second->SetTag("Gem");
    inner->SetTag("Gem");  // tagged last, yet met second in the walk
    using List = std::vector<SceneObject*>;
    EXPECT_EQ(SceneObject::FindWithTag("Gem"), inner);
    // The walk finishes one root's tree before the next root: First, Inner, Second.
    EXPECT_EQ(SceneObject::FindObjectsWithTag("Gem"), (List{inner, second}));
    // Hides Inner through its parent; Inner's own flag is untouched.
    first->SetActive(false);
    EXPECT_EQ(SceneObject::FindWithTag("Gem"), second) << "a hidden object is not found";
    first->SetActive(true);
    inner->SetTag("Other");
    EXPECT_EQ(SceneObject::FindWithTag("Gem"), second);
    EXPECT_EQ(SceneObject::FindWithTag("Other"), inner);
    // The lookup has to skip the whole subtree right after this call, before a frame has run.
    Destroy(first);
    EXPECT_EQ(SceneObject::FindWithTag("Other"), nullptr) << "on its way out with its parent";
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(SceneObject::FindObjectsWithTag("Other").empty());
    second->SetTag("Untagged");
    EXPECT_EQ(SceneObject::FindWithTag("Gem"), nullptr);
    // Untagged can be looked up like the other tag names, and setting it took Second out of the
    // Gem results.
    EXPECT_EQ(SceneObject::FindWithTag("Untagged"), second);
}

}  // namespace
