// The finish: the car parked on the platform, the passengers set out one by one, a diamond
// each, and the win two seconds after the last one.
#include "car/game_fixture.h"

#include "assembly/CharacterSpawner.h"
#include "car/CarMovement.h"
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"
#include "track/Character.h"
#include "track/CubeForFog.h"
#include "track/Finish.h"

namespace {

// Adds ways to look at the finish from outside to the game fixture: the characters now loaded and
// the diamond count as drawn. Most tests drive the car into the finish and then measure time from
// the moment it loses control.
class FinishTest : public GameFixture {
protected:
    // Searches afresh on each call, so the size of the result tells how many have set out so far.
    // The pointers are meant for use at once, not for keeping across frames.
    static std::vector<Character*> Characters() {
        std::vector<Character*> out;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (auto* c = o.GetComponent<Character>()) out.push_back(c);
        });
        return out;
    }
    // Gives the text of the first label below the finish, or an empty string if it has none.
    // Inactive children are included, so the count can still be read after its canvas is hidden. A
    // finish must be loaded.
    static std::string Label() {
        for (auto* label : SceneObject::FindFirstObjectOfType<Finish>()->Owner().GetComponentsInChildren<TextLabel>(true)) {
            return label->Text();
        }
        return "";
    }
};

TEST_F(FinishTest, SetsThePassengersOutOneByOneAndWins) {
    LevelDescription level = EmptyLevel(40);
    PlayInMain(level);
    PlayerPrefsWrapper::SetDiamonds(10);
    for (int i = 0; i < 4; ++i) Car()->EnablePart();
    ASSERT_EQ(Car()->TotalCaharcters(), 3) << "driver and two passengers";
    // A Ref tests false once its object is gone, which lets the end of this test see that the seat
    // was removed.
    Ref<SceneObject> firstSeat = Car()->CarParts()[5];
    GameMonitor* monitor = GameMonitor::Instance();
    Finish* finish = SceneObject::FindFirstObjectOfType<Finish>();
    SceneObject* canvas = finish->Owner().GetTransform().Find("DiamondsCanvas") ? &finish->Owner().GetTransform().Find("DiamondsCanvas")->Owner() : nullptr;
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(canvas->ActiveSelf()) << "hidden until the finish is entered";

    auto* movement = Car()->GetComponent<CarMovement>();
    // At most 1000 frames, about 16.7 s, so a car that never arrives fails the assertion below and
    // does not hang the test.
    for (int i = 0; i < 1000 && movement->Interactable(); ++i) Frames(1);
    ASSERT_FALSE(movement->Interactable()) << "the finish stops the car";
    double entered = Time::GameTimeExact();
    EXPECT_TRUE(canvas->ActiveSelf());
    EXPECT_EQ(Label(), "10");

    // Character n at 1.5 + 0.15 (n - 1) s, each one diamond; the win 2 s after the last.
    std::vector<double> setOut;
    double won = -1;
    size_t seen = 0;
    // Samples the clock after each frame, so a measured time can be late by a frame or so. The
    // limit of 6 s leaves room beyond the expected win at 3.95 s.
    while (Time::GameTimeExact() - entered < 6 && won < 0) {
        Frames(1);
        // A loop and not a single check, so that several characters appearing in one frame would
        // each get an entry.
        while (Characters().size() > seen) {
            setOut.push_back(Time::GameTimeExact() - entered);
            ++seen;
        }
        if (monitor->IsGameWinned()) won = Time::GameTimeExact() - entered;
    }
    ASSERT_EQ(setOut.size(), 3u);
    const double frame = 1.0 / 60.0;
    // Expects 1.50, 1.65 and 1.80 s. The tolerance of 2.5 frames is about 0.04 s, well under the
    // spacing of 0.15 s, so a missing or doubled wait is noticed.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(setOut[i], 1.5 + 0.15 * static_cast<double>(i), 2.5 * frame) << i;
    // The spacing is waited out after the last character too: 1.5 + 3 x 0.15 + 2 = 3.95 s.
    EXPECT_NEAR(won, 3.8 + 0.15, 3 * frame);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 13);
    EXPECT_EQ(Label(), "13");
    EXPECT_FALSE(canvas->ActiveSelf()) << "the win card takes over the count";
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 2) << "the win moves the stored level on";

    Vec3 platform = finish->_ploshadkaTranform->Position();
    EXPECT_NEAR(CarTransform().Position().x, platform.x, 1e-3f);
    EXPECT_NEAR(CarTransform().Position().z, platform.z, 1e-3f);
    EXPECT_NEAR(CarTransform().EulerAngles().y, 330, 0.1f);

    // This position is the low corner of an area 4 long in x and 1 deep in z. Characters may stand
    // anywhere within it, so only the bounds are checked.
    Vec3 corner = finish->_pedestalParentTr->Position();
    for (Character* c : Characters()) {
        Vec3 p = c->GetTransform().Position();
        EXPECT_GE(p.x, corner.x - 1e-4f);
        EXPECT_LE(p.x, corner.x + 4 + 1e-4f);
        EXPECT_GE(p.z, corner.z - 1e-4f);
        EXPECT_LE(p.z, corner.z + 1 + 1e-4f);
        EXPECT_NEAR(p.y, corner.y, 1e-4f);
        EXPECT_NEAR(c->GetTransform().EulerAngles().y, 180, 0.01f);
        EXPECT_EQ(c->Owner().Parent(), &finish->Owner());
        EXPECT_NEAR(c->GetTransform().LossyScale().x, 0.5f, 1e-4f) << "back to size after the pop";
    }
    // Passengers leave the chain oldest first: the driver's seat went first.
    EXPECT_FALSE(firstSeat);
    for (const auto& part : Decompositor()->AllOpennedPartsFromAllCar()) {
        EXPECT_EQ(part->GetComponent<CharacterSpawner>(), nullptr) << "every passenger part was set out";
    }
}

TEST_F(FinishTest, AnEmptyChainWinsTwoSecondsAfterArriving) {
    LevelDescription level = EmptyLevel(40);
    PlayInMain(level);
    // A single part brings no passengers, so the sequence has nobody to set out.
    Car()->EnablePart();
    auto* movement = Car()->GetComponent<CarMovement>();
    for (int i = 0; i < 1000 && movement->Interactable(); ++i) Frames(1);
    double entered = Time::GameTimeExact();
    GameMonitor* monitor = GameMonitor::Instance();
    while (!monitor->IsGameWinned() && Time::GameTimeExact() - entered < 6) Frames(1);
    // The first wait and the last one remain, with no spacing between them: 1.5 + 2 = 3.5 s.
    EXPECT_NEAR(Time::GameTimeExact() - entered, 3.5, 3.0 / 60.0);
    EXPECT_TRUE(Characters().empty());
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 2) << "one win, one step up";
    // The car stays in the trigger: no second sequence, no second win.
    Seconds(5);
    // The five seconds before this are longer than the whole 3.5 s sequence, so a second run would
    // have raised the level again.
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 2);
}

TEST_F(FinishTest, ThePauseHoldsTheSequence) {
    LevelDescription level = EmptyLevel(40);
    PlayInMain(level);
    for (int i = 0; i < 4; ++i) Car()->EnablePart();
    auto* movement = Car()->GetComponent<CarMovement>();
    for (int i = 0; i < 1000 && movement->Interactable(); ++i) Frames(1);
    // Stops between the first character at 1.50 s and the second at 1.65 s, so the pause falls in
    // the middle of the sequence.
    Seconds(1.55);
    size_t before = Characters().size();
    GameMonitor::Instance()->Pause();
    // Without the pause the remaining 2.4 s would have passed here, bringing both the other
    // characters and the win.
    Seconds(5);
    EXPECT_EQ(Characters().size(), before);
    EXPECT_FALSE(GameMonitor::Instance()->IsGameWinned());
    GameMonitor::Instance()->UnPause();
    // From 1.55 s to the win at 3.95 s is 2.4 s of play, so three seconds are enough if the
    // sequence resumes where it stopped.
    Seconds(3);
    EXPECT_EQ(Characters().size(), 3u);
    EXPECT_TRUE(GameMonitor::Instance()->IsGameWinned());
}

TEST_F(FinishTest, FogBlocksTurnStretchAndShiftOnce) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        // Gives every seed a fresh game. Taking down first and setting up again keeps the calls
        // paired with the framework's own SetUp before the body and TearDown after it.
        TearDown();
        SetUp();
        // Seeded after the set-up, so random draws made there do not affect what the seed
        // produces.
        Random::Seed(seed);
        LevelDescription level = EmptyLevel(40);
        LoadLevel(level);
        SceneObject* block = Instantiate(Templates::Find("Track/FogBlock"), Vec3(0, 10, 50), Quat(1, 0, 0, 0));
        Frames(2);
        Transform& t = block->GetTransform();
        Vec3 e = t.EulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3f);
        EXPECT_NEAR(e.z, 0, 1e-3f);
        EXPECT_NEAR(e.y, std::round(e.y), 1e-2f) << "a whole number of degrees";
        Vec3 s = t.LocalScale();
        EXPECT_GE(s.x, 1);
        EXPECT_LE(s.x, 1.5f);
        EXPECT_GE(s.z, 1);
        EXPECT_LE(s.z, 1.5f);
        EXPECT_FLOAT_EQ(s.y, 1);
        // Offsets are measured from the spawn point (0, 10, 50): up to 2 sideways and along the
        // track, up to 3 in height. The position is kept to compare exactly five frames later.
        Vec3 p = t.Position();
        EXPECT_LE(std::abs(p.x), 2);
        EXPECT_LE(std::abs(p.y - 10), 3);
        EXPECT_LE(std::abs(p.z - 50), 2);
        Frames(5);
        EXPECT_EQ(t.Position(), p) << "changed once";
    }
}

TEST_F(FinishTest, TheTutorialHandSwingsUntilTheFirstPress) {
    LevelDescription level = EmptyLevel(60);
    level.tutorialHand = true;
    LoadLevel(level);
    Frames(1);
    SceneObject* hand = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (o.Name() == "Hand") hand = &o;
    });
    ASSERT_NE(hand, nullptr);
    // The press below removes the hand, so its end is watched through this Ref; the raw pointer
    // must not be used after that.
    Ref<SceneObject> held(hand);
    float x0 = hand->GetTransform().LocalPosition().x;
    float lo = x0, hi = x0;
    // These 90 frames, 1.5 s, must be long enough for the hand to reach the far side at least
    // once.
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        lo = std::min(lo, hand->GetTransform().LocalPosition().x);
        hi = std::max(hi, hand->GetTransform().LocalPosition().x);
    }
    // The swing runs between x0 and -x0. The far end may fall between two frames, hence the wide
    // tolerance, while the near end is the starting point and is already among the samples.
    EXPECT_NEAR(lo, -x0, 1.0f);
    EXPECT_NEAR(hi, x0, 1e-3f);
    float z = CarTransform().Position().z;
    Input().Down({400, 300});
    Frames(1);
    Frames(1);
    EXPECT_FALSE(held) << "the first press removes the hand";
    // The finger is still down, so this is a drag of 100 to the right, and it must steer even
    // though the same press removed the hand.
    Input().Move({500, 300});
    Frames(30);
    EXPECT_GT(CarTransform().Position().x, 0.1f) << "and still steers the car";
    EXPECT_GT(CarTransform().Position().z, z);
}

// A level lost or paused before the first press: the hand and its help line do not show from
// under the menu's card, and come back when play goes on.
TEST_F(FinishTest, TheTutorialHandHidesWhileAMenuIsUp) {
    LevelDescription level = EmptyLevel(60);
    level.tutorialHand = true;
    PlayInMain(level);
    Frames(1);
    GameMonitor* monitor = GameMonitor::Instance();
    ASSERT_NE(monitor, nullptr);
    // True if some object of that name is active together with its parents. A name that is not
    // loaded also counts as not shown, so the hint is first asserted to be visible, to give the
    // later checks meaning.
    auto shown = [](const char* name) {
        bool found = false;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) { found |= o.Name() == name && o.ActiveInHierarchy(); });
        return found;
    };
    ASSERT_TRUE(shown("HintText"));
    monitor->Pause();
    Frames(1);
    EXPECT_FALSE(shown("HintText")) << "paused";
    EXPECT_FALSE(shown("Hand")) << "paused";
    monitor->UnPause();
    Frames(1);
    EXPECT_TRUE(shown("HintText")) << "resumed";
    // Play has to be resumed and the hint seen again before the loss, otherwise its absence
    // afterwards could still be the effect of the pause.
    monitor->Fail();
    Frames(1);
    EXPECT_FALSE(shown("HintText")) << "lost";
}

}  // namespace
