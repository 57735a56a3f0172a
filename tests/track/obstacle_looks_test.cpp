// The kerbs, the bollard and the long walls wear each scenery theme's own look (hay bales,
// sandbags, ice blocks, hedges...) and nothing else: their colliders, their place, their swing and
// what a touch costs are the same in every theme, and every look shows the player where the
// collider is.
#include "car/game_fixture.h"

#include <algorithm>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "platform/physics.h"
#include "platform/rendering.h"
#include "track/ObstacleCylinder.h"
#include "track/ObstacleDevider.h"
#include "track/ObstaclePorebrik.h"
#include "track/ObstacleTrafaret.h"
#include "track/TrackHazard.h"

namespace {

constexpr SceneryTheme kThemes[] = {SceneryTheme::Meadow, SceneryTheme::Desert, SceneryTheme::Snow, SceneryTheme::Dusk};

struct LookCase {
    const char* what;
    LevelObstacle obstacle;
};

LevelObstacle Ordinary(ObstacleKind kind, float x, float width = 0, bool swings = false) {
    LevelObstacle o;
    o.kind = kind;
    o.x = x;
    o.z = 12;
    o.width = width;
    o.sideMover = swings;
    return o;
}

LevelObstacle Wall(ObstacleKind kind, float x, float length, float gap = 0) {
    LevelObstacle o = Ordinary(kind, x);
    o.length = length;
    o.gap = gap;
    return o;
}

LevelObstacle Sliding(float travel, float width) {
    LevelObstacle o = Ordinary(ObstacleKind::Slider, 0, width);
    o.travel = travel;
    o.period = 4;
    return o;
}

// Straight ahead of the car, so it is hit; a narrowed and a widened kerb, whose scale must not
// reach the collider differently from the look; the swing, whose path must not change; and the
// moving block and the walls along the road, built in the theme's own way.
const LookCase kCases[] = {
    {"bollard", Ordinary(ObstacleKind::Cylinder, 0)},
    {"kerb", Ordinary(ObstacleKind::Porebrik, 0)},
    {"barrier", Ordinary(ObstacleKind::Devider, 0)},
    {"sign", Ordinary(ObstacleKind::Trafaret, 0)},
    {"narrow kerb", Ordinary(ObstacleKind::Porebrik, 0.3f, 0.8f)},
    {"wide barrier", Ordinary(ObstacleKind::Devider, -0.4f, 2.6f)},
    {"swinging bollard", Ordinary(ObstacleKind::Cylinder, 0, 0, true)},
    {"swinging kerb", Ordinary(ObstacleKind::Porebrik, 0, 0, true)},
    {"sliding block", Sliding(0.2f, 1.2f)},
    {"lane split", Wall(ObstacleKind::LaneSplit, 0.2f, 12)},
    {"narrowing road", Wall(ObstacleKind::Narrows, 0.34f, 14.5f, 1.71f)},
};

SceneObject* Obstacle(ObstacleKind kind) {
    Component* c = nullptr;
    switch (kind) {
        case ObstacleKind::Cylinder: c = SceneObject::FindFirstObjectOfType<ObstacleCylinder>(); break;
        case ObstacleKind::Porebrik: c = SceneObject::FindFirstObjectOfType<ObstaclePorebrik>(); break;
        case ObstacleKind::Devider: c = SceneObject::FindFirstObjectOfType<ObstacleDevider>(); break;
        case ObstacleKind::Trafaret: c = SceneObject::FindFirstObjectOfType<ObstacleTrafaret>(); break;
        default: c = SceneObject::FindFirstObjectOfType<TrackHazard>(); break;
    }
    return c ? &c->Owner() : nullptr;
}

// Everything about the obstacle that play could feel: its components, colliders and placement.
std::string Body(const SceneObject& o) {
    std::ostringstream out;
    out.precision(9);
    for (const auto& c : o.Components()) {
        out << typeid(*c).name() << ";";
        if (auto* box = dynamic_cast<const BoxCollider*>(c.get())) {
            out << "box " << box->Size().x << " " << box->Size().y << " " << box->Size().z << " at " << box->Center().x << " "
                << box->Center().y << " " << box->Center().z << " trigger " << box->IsTrigger() << ";";
        }
        if (auto* capsule = dynamic_cast<const CapsuleCollider*>(c.get())) {
            out << "capsule " << capsule->Radius() << " " << capsule->Height() << " " << static_cast<int>(capsule->Direction())
                << " at " << capsule->Center().y << " trigger " << capsule->IsTrigger() << ";";
        }
    }
    const Transform& t = o.GetTransform();
    out << "at " << t.Position().x << " " << t.Position().y << " " << t.Position().z << " scale " << t.LocalScale().x << " "
        << t.LocalScale().y << " " << t.LocalScale().z << " children " << t.ChildCount();
    return out.str();
}

class ObstacleLooks : public GameFixture {
protected:
    // Builds the case in `theme`, drives into it on a fixed seed and writes down all that happened.
    std::string Play(const LookCase& c, SceneryTheme theme, SharedMesh& shown) {
        TearDown();
        SetUp();
        Random::Seed(5);
        LevelDescription level = EmptyLevel();
        level.scenery.theme = theme;
        level.obstacles.push_back(c.obstacle);
        LoadLevel(level);
        Frames(1);
        SceneObject* o = Obstacle(c.obstacle.kind);
        if (!o) return "no obstacle";
        shown = o->GetComponent<MeshHolder>() ? o->GetComponent<MeshHolder>()->GetMesh() : nullptr;
        for (int i = 0; i < 8; ++i) Car()->EnablePart();
        std::ostringstream out;
        out.precision(9);
        out << Body(*o) << "\n";
        for (int i = 0; i < 400 && CarTransform().Position().z < 16; ++i) {
            Frames(1);
            if (i % 20 == 0) out << o->GetTransform().Position().x << " " << PartsOn() << " " << CarTransform().Position().z << "\n";
        }
        out << "parts " << PartsOn() << " car " << CarTransform().Position().x << " next draw " << Random::Range(0, 1000000);
        return out.str();
    }
};

bool SameShape(const Mesh& a, const Mesh& b) { return a.vertices == b.vertices && a.colors == b.colors; }

TEST_F(ObstacleLooks, ALookNeverChangesTheColliderOrThePlay) {
    for (const LookCase& c : kCases) {
        SharedMesh dusk;
        const std::string expected = Play(c, SceneryTheme::Dusk, dusk);
        std::vector<SharedMesh> looks{dusk};
        for (SceneryTheme theme : kThemes) {
            if (theme == SceneryTheme::Dusk) continue;
            SharedMesh shown;
            EXPECT_EQ(Play(c, theme, shown), expected) << c.what << " in " << SceneryThemeName(theme);
            ASSERT_TRUE(shown && !shown->Empty()) << c.what << " in " << SceneryThemeName(theme);
            for (const SharedMesh& other : looks) {
                EXPECT_FALSE(SameShape(*shown, *other)) << c.what << " in " << SceneryThemeName(theme) << " looks as in another theme";
            }
            looks.push_back(shown);
        }
    }
}

// A hazard's look lies where its colliders block, at most a few centimetres off: a hedge or a
// snow bank that reached into the open lane, or a wagon wider than its block, would show a way
// shut that is not.
TEST_F(ObstacleLooks, AHazardIsSeenOnlyWhereItBlocks) {
    for (const LookCase& c : kCases) {
        if (!IsHazardKind(c.obstacle.kind)) continue;
        for (SceneryTheme theme : kThemes) {
            TearDown();
            SetUp();
            LevelDescription level = EmptyLevel();
            level.scenery.theme = theme;
            level.obstacles.push_back(c.obstacle);
            LoadLevel(level);
            const std::string what = std::string(c.what) + " in " + SceneryThemeName(theme);
            SceneObject* o = Obstacle(c.obstacle.kind);
            ASSERT_NE(o, nullptr) << what;
            const std::vector<BoxCollider*> blocks = o->GetComponents<BoxCollider>();
            ASSERT_FALSE(blocks.empty()) << what;
            int outside = 0;
            Vec3 first{0};
            for (const Vec3& v : o->GetComponent<MeshHolder>()->GetMesh()->vertices) {
                const bool covered = std::any_of(blocks.begin(), blocks.end(), [&](const BoxCollider* b) {
                    const Vec3 d = glm::abs(v - b->Center()) - 0.5f * b->Size();
                    return d.x <= 0.03f && d.z <= 0.05f;
                });
                if (!covered && outside++ == 0) first = v;
            }
            EXPECT_EQ(outside, 0) << what << ": the first shown outside its colliders is at " << first.x << ", " << first.z;
        }
    }
}

struct Extent {
    Vec3 lo{1e9f}, hi{-1e9f};
};

Extent MeshExtent(const Mesh& mesh) {
    Extent e;
    for (const Vec3& v : mesh.vertices) {
        e.lo = Vec3(std::min(e.lo.x, v.x), std::min(e.lo.y, v.y), std::min(e.lo.z, v.z));
        e.hi = Vec3(std::max(e.hi.x, v.x), std::max(e.hi.y, v.y), std::max(e.hi.z, v.z));
    }
    return e;
}

// What decides a hit is the collider's reach across the road: every look spans exactly the width
// across the road that the road works' look spans (a player who has learnt a kerb's width in one
// theme judges it right in the next, and the bots, who aim by what they see, play alike), lies
// within a few centimetres of the collider, stands on the road (or sits a little into it) and
// reaches most of the collider's height without towering over it.
TEST_F(ObstacleLooks, EveryLookShowsWhereItsColliderIs) {
    for (ObstacleKind kind : {ObstacleKind::Cylinder, ObstacleKind::Trafaret, ObstacleKind::Porebrik, ObstacleKind::Devider}) {
        Extent roadWorks;
        for (SceneryTheme theme : {SceneryTheme::Dusk, SceneryTheme::Meadow, SceneryTheme::Desert, SceneryTheme::Snow}) {
            TearDown();
            SetUp();
            LevelDescription level = EmptyLevel();
            level.scenery.theme = theme;
            level.obstacles.push_back(Ordinary(kind, 0));
            LoadLevel(level);
            const std::string what = std::string(ObstacleKindName(kind)) + " in " + SceneryThemeName(theme);
            SceneObject* o = Obstacle(kind);
            ASSERT_NE(o, nullptr) << what;
            float half = 0, height = 0;
            if (auto* box = o->GetComponent<BoxCollider>()) {
                half = 0.5f * box->Size().x;
                height = box->Center().y + 0.5f * box->Size().y;
            } else if (auto* capsule = o->GetComponent<CapsuleCollider>()) {
                half = capsule->Radius();
                height = capsule->Center().y + 0.5f * capsule->Height();
            }
            ASSERT_GT(half, 0) << what;
            const Extent e = MeshExtent(*o->GetComponent<MeshHolder>()->GetMesh());
            if (theme == SceneryTheme::Dusk) roadWorks = e;
            EXPECT_TRUE(e.lo.x == roadWorks.lo.x && e.hi.x == roadWorks.hi.x)
                << what << " spans " << std::hexfloat << e.lo.x << " to " << e.hi.x << " across the road, the road works' look "
                << roadWorks.lo.x << " to " << roadWorks.hi.x;
            EXPECT_LE(e.hi.x, half + 0.05f) << what;
            EXPECT_GE(e.lo.x, -half - 0.05f) << what;
            EXPECT_LE(e.lo.y, 0.02f) << what << " stands on the road";
            EXPECT_GE(e.lo.y, -0.2f) << what;
            EXPECT_GE(e.hi.y, 0.6f * height) << what;
            EXPECT_LE(e.hi.y, 1.1f * height) << what;
        }
    }
}

}  // namespace
