// The moving and long hazards, met by driving the car into them on a real level: what a touch
// costs, that a scrape along one is one hit, that each moves as it tells the bots it will, and
// the card that names a new one the first time it is met.
#include "car/game_fixture.h"

#include "content/new_thing_card.h"
#include "platform/stored_settings.h"
#include "track/HazardMotion.h"
#include "track/TrackHazard.h"

namespace {

class HazardTest : public GameFixture {
protected:
    void DriveTo(float z) {
        for (int i = 0; i < 3000 && CarTransform().Position().z < z; ++i) Frames(1);
    }
};

LevelObstacle Hazard(ObstacleKind kind, float z) {
    LevelObstacle o;
    o.kind = kind;
    o.z = z;
    return o;
}

struct HitCase {
    const char* what;
    LevelObstacle hazard;
    float passedAt;  // z the car is past it at
    int fewest, most;
};

std::vector<HitCase> HitCases() {
    LevelObstacle slider = Hazard(ObstacleKind::Slider, 12);
    slider.travel = 0.2f;
    slider.width = 1.2f;
    slider.period = 4;
    LevelObstacle pendulum = Hazard(ObstacleKind::Pendulum, 12);
    pendulum.travel = 0.3f;
    pendulum.period = 4;
    // Down from a little before the car arrives until well after it has passed.
    LevelObstacle gate = Hazard(ObstacleKind::Gate, 12);
    gate.side = -1;
    gate.width = 3.4f;
    gate.x = -(kLevelRoadEdge - 1.7f);
    gate.period = 12;
    gate.open = 0.2f;
    gate.phase = 0.4f;
    LevelObstacle wall = Hazard(ObstacleKind::LaneSplit, 12);
    wall.length = 20;
    LevelObstacle narrows = Hazard(ObstacleKind::Narrows, 12);
    narrows.x = 1.2f;
    narrows.gap = 1.5f;
    narrows.length = 24;
    return {
        {"a sliding block", slider, 15, 2, 4},
        {"a wrecking ball", pendulum, 15, 2, 5},
        {"a gate that is down", gate, 15, 2, 4},
        // Two seconds along the wall: one hit, then the scrape costs nothing more for a while.
        {"a wall driven along", wall, 34, 1, 3},
        {"a road that narrows past the car, scraped for two seconds", narrows, 38, 2, 6},
    };
}

TEST_F(HazardTest, ATouchKnocksAFewPartsAndAScrapeIsNotEndless) {
    for (const HitCase& c : HitCases()) {
        int fewest = 100, most = 0;
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            TearDown();
            SetUp();
            Random::Seed(seed);
            LevelDescription level = EmptyLevel();
            level.obstacles.push_back(c.hazard);
            LoadLevel(level);
            Frames(1);
            for (int i = 0; i < 12; ++i) Car()->EnablePart();
            int before = PartsOn();
            DriveTo(c.passedAt);
            int knocked = before - PartsOn();
            fewest = std::min(fewest, knocked);
            most = std::max(most, knocked);
        }
        EXPECT_GE(fewest, c.fewest) << c.what;
        EXPECT_LE(most, c.most) << c.what;
    }
}

TEST_F(HazardTest, AGateUpLetsTheCarPassAndAGateDownDoesNot) {
    for (float phase : {0.85f, 0.05f}) {
        TearDown();
        SetUp();
        LevelObstacle gate = Hazard(ObstacleKind::Gate, 12);
        gate.side = -1;
        gate.width = 3.4f;
        gate.period = 12;
        gate.open = 0.7f;
        gate.phase = phase;
        LevelDescription level = EmptyLevel();
        level.obstacles.push_back(gate);
        LoadLevel(level);
        Frames(1);
        for (int i = 0; i < 6; ++i) Car()->EnablePart();
        int before = PartsOn();
        DriveTo(15);
        bool down = phase > 0.5f;
        EXPECT_EQ(before > PartsOn(), down) << "phase " << phase;
    }
}

// What a moving hazard tells the bots about a moment ahead is where it stands at that moment.
TEST_F(HazardTest, AMovingHazardIsWhereItSaidItWouldBe) {
    LevelObstacle slider = Hazard(ObstacleKind::Slider, 80);
    slider.travel = 1.2f;
    slider.width = 1.0f;
    slider.period = 3;
    slider.phase = 0.3f;
    LevelObstacle pendulum = Hazard(ObstacleKind::Pendulum, 90);
    pendulum.travel = 1.8f;
    pendulum.period = 2.5f;
    LevelDescription level = EmptyLevel();
    level.obstacles = {slider, pendulum};
    LoadLevel(level);
    Frames(2);
    std::vector<TrackHazard*> hazards;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (auto* h = o.GetComponent<TrackHazard>()) hazards.push_back(h);
    });
    ASSERT_EQ(hazards.size(), 2u);
    std::vector<float> said;
    for (TrackHazard* h : hazards) said.push_back(h->BlockingXAt(1.0f));
    Frames(60);
    for (size_t i = 0; i < hazards.size(); ++i) EXPECT_NEAR(hazards[i]->BlockingXAt(0), said[i], 0.02f);
    // The ball itself is there, not just the figure.
    for (TrackHazard* h : hazards) {
        if (!dynamic_cast<Pendulum*>(h)) continue;
        SceneObject* ball = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) { if (o.Name() == "Ball") ball = &o; });
        ASSERT_TRUE(ball);
        EXPECT_NEAR(ball->GetTransform().Position().x, h->BlockingXAt(0), 0.05f);
    }
}

TEST(HazardMotion, MovesWithinItsTravelAndRestsAtTheEnds) {
    for (float c = 0; c < 1.0f; c += 0.01f) {
        EXPECT_LE(std::abs(hazard_motion::SlideOffset(c)), 1.0f + 1e-5f);
        float lift = hazard_motion::GateLift(c, 0.5f);
        EXPECT_GE(lift, 0.0f);
        EXPECT_LE(lift, 1.0f);
    }
    EXPECT_FLOAT_EQ(hazard_motion::SlideOffset(0), -1);
    EXPECT_FLOAT_EQ(hazard_motion::SlideOffset(0.5f), 1);
    // A slide rests near its ends: a tenth of the cycle either side of an end moves it little.
    EXPECT_LT(1.0f - hazard_motion::SlideOffset(0.45f), 0.05f);
    EXPECT_FLOAT_EQ(hazard_motion::GateLift(0.3f, 0.5f), 1);
    EXPECT_FLOAT_EQ(hazard_motion::GateLift(0.9f, 0.5f), 0);
    EXPECT_NEAR(hazard_motion::CycleAt(5.0f, 4.0f, 0.9f), 0.15f, 1e-5f);
}

TEST_F(HazardTest, TheNewCardComesTheFirstTimeAKindIsMetAndNeverAgain) {
    StoredSettings::DeleteKey(NewThingSeenKey(ObstacleKind::Slider));
    StoredSettings::DeleteKey(NewThingSeenKey(ObstacleKind::Pendulum));
    LevelObstacle slider = Hazard(ObstacleKind::Slider, 60);
    slider.travel = 1.0f;
    slider.width = 1.0f;
    LevelObstacle pendulum = Hazard(ObstacleKind::Pendulum, 40);
    pendulum.travel = 1.0f;
    auto cardShown = [] {
        bool shown = false;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) { shown = shown || o.Name() == "NewThingCanvas"; });
        return shown;
    };
    LevelDescription level = EmptyLevel();
    level.obstacles = {slider};
    LoadLevel(level);
    Frames(2);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(StoredSettings::GetInt(NewThingSeenKey(ObstacleKind::Slider)), 1);
    engine_->RunFrames(300, 1.0 / 60);
    EXPECT_FALSE(cardShown()) << "the card goes after a few seconds";
    LoadLevel(level);
    Frames(2);
    EXPECT_FALSE(cardShown()) << "a kind met before gets no card";
    // With two kinds new in one level, the card names the one met first; the other waits.
    StoredSettings::DeleteKey(NewThingSeenKey(ObstacleKind::Slider));
    level.obstacles = {slider, pendulum};
    LoadLevel(level);
    Frames(2);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(StoredSettings::GetInt(NewThingSeenKey(ObstacleKind::Pendulum)), 1);
    EXPECT_EQ(StoredSettings::GetInt(NewThingSeenKey(ObstacleKind::Slider)), 0);
}

}  // namespace
