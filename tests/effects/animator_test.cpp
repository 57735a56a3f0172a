/*
 * Steps an Engine by fixed frames and reads bone transforms back to check how an Animator plays,
 * switches and blends clips. The first tests use a small rig whose clips move a bone by their own
 * clip time, so a position shows which clip ran and for how long. Later tests use the character
 * and car set-ups, and the last two compare whole runs bit for bit. The Engine is made before the
 * scene objects, and after a Play that succeeds at least one frame runs before a bone is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/engine.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/time.h"

namespace {

// One frame in seconds. A Slide clip moves one unit a second, so a frame is worth about 0.0167,
// and the 0.02 tolerances below leave room for a run to be one frame out.
constexpr double kFrame = 1.0 / 60.0;

// A clip that slides one bone along x by its own time in seconds.
SharedClip Slide(const char* bone, float length = 1.0f, bool loop = true) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string("Slide") + bone;
    clip->length = length;
    clip->loop = loop;
    // The sample function refers to bones by their place in this list, so its index 0 is `bone`.
    clip->bones = {bone};
    // With x equal to the clip time, a bone at x = 0.5 is half a second into its clip; at the
    // default length of 1 that is also normalized time 0.5.
    clip->sample = [](float t, AnimationPose& pose) { pose.Move(0, {t, 0, 0}); };
    return clip;
}

// The rig does not own what it points to. A test that destroys one of these objects must not
// follow its pointer afterwards.
struct Rig {
    SceneObject* root;
    SceneObject* arm;
    SceneObject* leg;
    Animator* animator;
};

// The bones get their places before the Animator is added, so the rest it returns them to is (0,
// 2, 0) for the arm and (0, 1, 0) for the leg. Those heights differ from zero so that an offset
// added to rest can be told from a position that replaces it. MoveArm goes in first, which makes
// it the starting state.
Rig MakeRig() {
    Rig r;
    r.root = SceneObject::Create("Model");
    r.arm = SceneObject::Create("Arm", &r.root->GetTransform());
    r.arm->GetTransform().SetLocalPosition({0, 2, 0});
    r.leg = SceneObject::Create("Leg", &r.root->GetTransform());
    r.leg->GetTransform().SetLocalPosition({0, 1, 0});
    r.animator = r.root->AddComponent<Animator>();
    r.animator->AddState("MoveArm", Slide("Arm"));
    r.animator->AddState("MoveLeg", Slide("Leg"));
    return r;
}

// Nothing calls Play here: the first state added starts by itself. After half a second the arm has
// x = 0 + 0.5, while y keeps its rest height of 2 because the clip's offset there is 0.
TEST(Animator, TheFirstStatePlaysFromTheStartAndMovesItsBoneFromRest) {
    Engine engine;
    Rig r = MakeRig();
    EXPECT_EQ(r.animator->CurrentState(), "MoveArm");
    engine.RunSeconds(0.5, kFrame);
    EXPECT_NEAR(r.arm->GetTransform().LocalPosition().x, 0.5f, 0.02f);
    EXPECT_NEAR(r.arm->GetTransform().LocalPosition().y, 2.0f, 1e-5f) << "offsets are added to the rest placement";
    EXPECT_NEAR(r.animator->NormalizedTime(), 0.5f, 0.02f);
}

TEST(Animator, PlayJumpsToANormalizedTimeAndBonesLeftBehindReturnToRest) {
    Engine engine;
    Rig r = MakeRig();
    engine.RunSeconds(0.5, kFrame);
    // The last argument is a fraction of the clip, not seconds: 0.25 of a one second clip is 0.25
    // s, and the single frame that follows brings x to about 0.267.
    ASSERT_TRUE(r.animator->Play("MoveLeg", 0, 0.25f));
    engine.RunFrame(kFrame);
    EXPECT_EQ(r.animator->CurrentState(), "MoveLeg");
    EXPECT_NEAR(r.leg->GetTransform().LocalPosition().x, 0.25f + kFrame, 1e-3f);
    // The arm was at about x = 0.5 when Play left its state, so an exact match shows that it was
    // put back and not just left where it stood.
    EXPECT_EQ(r.arm->GetTransform().LocalPosition(), Vec3(0, 2, 0));
}

TEST(Animator, UnknownStatesAndLayersAreReportedAndChangeNothing) {
    Engine engine;
    Rig r = MakeRig();
    // Made before the calls so that it holds the warnings they log.
    LogCapture log;
    struct Case {
        const char* state;
        int layer;
        const char* line;
    };
    // State names match by exact case, so 'moveleg' is unknown. The layer cases use a state that
    // does exist, which leaves the layer as the one reason to refuse, tried both above the range
    // and below it.
    const Case cases[] = {
        {"Dance", 0, "Animator on 'Model' has no state 'Dance' on layer 0"},
        {"moveleg", 0, "Animator on 'Model' has no state 'moveleg' on layer 0"},
        {"MoveLeg", 3, "Animator on 'Model' has no layer 3"},
        {"MoveLeg", -1, "Animator on 'Model' has no layer -1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(r.animator->Play(c.state, c.layer));
        EXPECT_TRUE(log.Contains(c.line, LogLevel::Warning)) << c.line;
        EXPECT_EQ(r.animator->CurrentState(), "MoveArm");
    }
}

// Playing 0.7 s of a 0.5 s clip tells the two apart: a loop comes round to 0.7 - 0.5 = 0.2, and a
// clip that does not loop stays at 0.5.
TEST(Animator, ALoopWrapsAndAClipThatDoesNotLoopHoldsItsEnd) {
    for (bool loop : {true, false}) {
        Engine engine;
        SceneObject* root = SceneObject::Create("Model");
        SceneObject* arm = SceneObject::Create("Arm", &root->GetTransform());
        auto* animator = root->AddComponent<Animator>();
        animator->AddState("Once", Slide("Arm", 0.5f, loop));
        engine.RunSeconds(0.7, kFrame);
        EXPECT_NEAR(arm->GetTransform().LocalPosition().x, loop ? 0.2f : 0.5f, 0.02f) << loop;
        // Normalized time keeps counting past the end in both cases, here to about 0.7 / 0.5 =
        // 1.4, so it must not be taken for a position within the clip.
        EXPECT_GT(animator->NormalizedTime(), 1.0f);
    }
}

TEST(Animator, IntegerParametersSwitchStatesThroughTransitions) {
    struct Case {
        const char* what;
        std::string from;
        ParameterCondition condition;
        int threshold;
        int value;
        std::string expected;
    };
    // The two numbers are the threshold and then the parameter's value. Greater is strict, so 2
    // against 2 stays put. The rig starts in MoveArm, so a transition from MoveLeg cannot fire,
    // while an empty `from` matches whatever state is current.
    const Case cases[] = {
        {"equals met", "MoveArm", ParameterCondition::Equals, 2, 2, "MoveLeg"},
        {"equals not met", "MoveArm", ParameterCondition::Equals, 2, 3, "MoveArm"},
        {"not equals", "MoveArm", ParameterCondition::NotEquals, 0, 1, "MoveLeg"},
        {"greater met", "MoveArm", ParameterCondition::Greater, 1, 2, "MoveLeg"},
        {"greater at the threshold", "MoveArm", ParameterCondition::Greater, 2, 2, "MoveArm"},
        {"less", "MoveArm", ParameterCondition::Less, 0, -1, "MoveLeg"},
        {"from another state", "MoveLeg", ParameterCondition::Equals, 1, 1, "MoveArm"},
        {"from any state", "", ParameterCondition::Equals, 1, 1, "MoveLeg"},
    };
    for (const Case& c : cases) {
        Engine engine;
        Rig r = MakeRig();
        r.animator->AddIntParameter("Mode");
        // In order: layer, state left, state entered, parameter, condition, threshold and blend
        // time in seconds. A blend time of 0 switches at once.
        r.animator->AddTransition({0, c.from, "MoveLeg", "Mode", c.condition, c.threshold, 0.0f});
        r.animator->SetInteger("Mode", c.value);
        engine.RunFrames(2, kFrame);
        EXPECT_EQ(r.animator->CurrentState(), c.expected) << c.what;
        // Taking a transition does not use the parameter up; it keeps its value until it is set
        // again.
        EXPECT_EQ(r.animator->GetInteger("Mode"), c.value);
    }
}

// Mode stays at 1 after the switch, so the any-state condition still holds while MoveLeg itself
// plays. Entering MoveLeg anew each frame would pin its time near 0; reaching 0.5 shows that it
// was entered once.
TEST(Animator, AnAnyStateTransitionFiresOnceAndLetsPlayTakeOverAgain) {
    Engine engine;
    Rig r = MakeRig();
    r.animator->AddIntParameter("Mode");
    r.animator->AddTransition({0, "", "MoveLeg", "Mode", ParameterCondition::Equals, 1, 0.0f});
    r.animator->SetInteger("Mode", 1);
    engine.RunSeconds(0.5, kFrame);
    EXPECT_NEAR(r.animator->NormalizedTime(), 0.5f, 0.03f) << "not restarted every frame";
    // Cleared before Play, since a Mode still at 1 would let the any-state transition pull the
    // animator back to MoveLeg in the frames that follow.
    r.animator->SetInteger("Mode", 0);
    r.animator->Play("MoveArm");
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(r.animator->CurrentState(), "MoveArm");
}

TEST(Animator, SettingAParameterItDoesNotHaveIsReported) {
    Engine engine;
    Rig r = MakeRig();
    LogCapture log;
    r.animator->SetInteger("Speed", 3);
    EXPECT_TRUE(log.Contains("Animator on 'Model' has no parameter 'Speed'", LogLevel::Warning));
    // The refused set does not create the parameter, and reading a name the animator lacks gives
    // 0.
    EXPECT_EQ(r.animator->GetInteger("Speed"), 0);
}

TEST(Animator, ATransitionBlendsTheOldStateOutOverItsTime) {
    Engine engine;
    Rig r = MakeRig();
    r.animator->AddIntParameter("Mode");
    r.animator->AddTransition({0, "MoveArm", "MoveLeg", "Mode", ParameterCondition::Equals, 1, 0.5f});
    engine.RunSeconds(0.5, kFrame);
    float armBefore = r.arm->GetTransform().LocalPosition().x;
    r.animator->SetInteger("Mode", 1);
    // Half of the 0.5 s blend, so both states have a share in the pose.
    engine.RunSeconds(0.25, kFrame);
    float armMid = r.arm->GetTransform().LocalPosition().x;
    EXPECT_GT(armMid, 0.05f) << "the arm is still partly where the old state had it";
    // The arm stood at about 0.5, and the old state at full weight would carry it on to about 0.75
    // by now. Staying below that shows its share is shrinking.
    EXPECT_LT(armMid, armBefore + 0.25f);
    // Brings the time since the switch to 0.6 s, past the end of the blend. The arm is then
    // exactly at rest, and the leg is at 0.6 because the new state's clock started with the
    // transition, not when the blend ended.
    engine.RunSeconds(0.35, kFrame);
    EXPECT_EQ(r.arm->GetTransform().LocalPosition().x, 0.0f);
    EXPECT_NEAR(r.leg->GetTransform().LocalPosition().x, 0.6f, 0.03f);
}

// A clip that holds a bone at one fixed angle: the same turn every frame, however it is weighted.
SharedClip Hold(const char* bone, Vec3 euler) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string("Hold") + bone;
    // Three kinds of bone: one that is turned, one the model lacks, and one that is listed but
    // never touched by the sample function.
    clip->bones = {bone, "NoSuchBone", "Leg"};
    // The angle is captured by value because the clip keeps this function and calls it after Hold
    // has returned.
    clip->sample = [euler](float, AnimationPose& pose) {
        pose.Rotate(0, euler);
        pose.Rotate(1, euler);  // a bone the model lacks moves nothing
        pose.Scale(7, Vec3(3));  // nor does one the clip does not list
    };
    return clip;
}

TEST(Animator, AFixedTurnFadesInWithItsStateAndBonesTheClipLacksAreLeftAlone) {
    Engine engine;
    Rig r = MakeRig();
    r.animator->AddState("Raise", Hold("Arm", {0, 0, 90}));
    r.animator->AddIntParameter("Mode");
    r.animator->AddTransition({0, "MoveArm", "Raise", "Mode", ParameterCondition::Equals, 1, 0.5f});
    r.animator->SetInteger("Mode", 1);
    std::vector<float> angles;
    // Four steps of 0.125 s cover the 0.5 s blend. Spread evenly over it, the 90 degree turn gains
    // about 22.5 degrees a step, so asking for more than 10 allows for frame rounding but catches
    // a turn that jumps or stalls.
    for (int i = 0; i < 4; ++i) {
        engine.RunSeconds(0.125, kFrame);
        angles.push_back(math::Angle(r.arm->GetTransform().LocalRotation(), Quat(1, 0, 0, 0)));
    }
    for (size_t i = 1; i < angles.size(); ++i) EXPECT_GT(angles[i], angles[i - 1] + 10.0f) << "still turning at step " << i;
    engine.RunSeconds(0.2, kFrame);
    EXPECT_NEAR(math::Angle(r.arm->GetTransform().LocalRotation(), math::Euler(0, 0, 90)), 0.0f, 0.01f);
    // The leg is listed by the clip but given no offset, and the scale was asked for at an index
    // outside the list, so neither its turn nor its size may change.
    EXPECT_EQ(r.leg->GetTransform().LocalRotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(r.leg->GetTransform().LocalScale(), Vec3(1));
}

TEST(Animator, APauseHoldsItAndRemovingBonesOrTheModelIsSafe) {
    Engine engine;
    Rig r = MakeRig();
    engine.RunSeconds(0.3, kFrame);
    // Frames still run at time scale 0 but add no time to the clip, so the position must match
    // exactly.
    Time::SetTimeScale(0.0f);
    float held = r.arm->GetTransform().LocalPosition().x;
    engine.RunSeconds(0.5, kFrame);
    EXPECT_EQ(r.arm->GetTransform().LocalPosition().x, held);
    // Time must move again before the removals, so that the animator is really advancing its clip
    // when its bone is gone.
    Time::SetTimeScale(1.0f);
    // MoveArm is the state playing, so this takes away the very bone it drives. The root goes
    // next, and the Animator with it. Getting through the frames after each removal is the check.
    Destroy(r.arm);
    engine.RunFrames(3, kFrame);
    Destroy(r.root);
    engine.RunFrames(3, kFrame);
    SUCCEED();
}

// A character as the content layer builds one: limbs on pivots under the root.
SceneObject* MakeCharacter(const char* name, Transform* parent = nullptr) {
    SceneObject* root = SceneObject::Create(name, parent);
    SceneObject* body = SceneObject::Create("Body", &root->GetTransform());
    body->GetTransform().SetLocalPosition({0, 0.5f, 0});
    // The limbs hang under Body, so whatever turns or lifts the body carries them along.
    for (const char* limb : {"Head", "ArmL", "ArmR", "LegL", "LegR"}) {
        SceneObject::Create(limb, &body->GetTransform());
    }
    SetupCharacterAnimator(*root->AddComponent<Animator>());
    return root;
}

// Gives the first match by name below `root`, or null when there is none; callers use the result
// unchecked, so the name must exist. A car and its driver both have a Body, so to reach the
// driver's, search from the driver.
Transform* Bone(SceneObject* root, const char* name) {
    for (Transform* t : root->GetComponentsInChildren<Transform>(true)) {
        if (t->Owner().Name() == name) return t;
    }
    return nullptr;
}

TEST(CharacterClips, RunningSwingsTheLegsOppositeAndTheOtherStatesPoseTheBody) {
    Engine engine;
    SceneObject* c = MakeCharacter("Character");
    auto* animator = c->GetComponent<Animator>();
    for (const char* state : {"Running", "StartFly", "Dance", "Drive"}) EXPECT_TRUE(animator->HasState(state)) << state;
    EXPECT_EQ(animator->CurrentState(), "Running");

    animator->Play("Running", 0, 0.25f);  // a quarter cycle: one leg forward, the other back
    engine.RunFrame(kFrame);
    // A limb hangs down from its pivot, so turning (0, -1, 0) by the bone shows where its far end
    // points. For the legs z tells forward from back, and a negative product of the two means they
    // are on opposite sides.
    Vec3 footL = Bone(c, "LegL")->TransformDirection({0, -1, 0});
    Vec3 footR = Bone(c, "LegR")->TransformDirection({0, -1, 0});
    EXPECT_GT(std::fabs(footL.z - footR.z), 0.5f);
    EXPECT_LT(footL.z * footR.z, 0.0f);

    animator->Play("StartFly", 0, 1.0f);
    engine.RunFrame(kFrame);
    EXPECT_GT(Bone(c, "ArmL")->TransformDirection({0, -1, 0}).y, 0.5f) << "arms thrown up";
    EXPECT_GT(Bone(c, "ArmR")->TransformDirection({0, -1, 0}).y, 0.5f);
    EXPECT_LT(Bone(c, "ArmL")->TransformDirection({0, -1, 0}).x, 0.0f) << "the left arm goes up on the left";

    animator->Play("Drive");
    engine.RunFrame(kFrame);
    EXPECT_GT(Bone(c, "LegL")->TransformDirection({0, -1, 0}).z, 0.9f) << "seated: legs forward";
}

TEST(CharacterClips, TheSeatedPoseLooksTheSameOnAModelBuiltStandingOrAlreadySitting) {
    // At -80 degrees a hanging leg already points forward, with z = sin 80 = 0.98. Adding the
    // seated turn to that rest would carry it well past forward, so the seated pose has to come
    // out the same from either rest.
    for (float restPitch : {0.0f, -80.0f}) {
        Engine engine;
        SceneObject* c = MakeCharacter("Passenger");
        Bone(c, "LegL")->SetLocalEulerAngles({restPitch, 0, 0});
        auto* animator = c->GetComponent<Animator>();
        // The leg was turned after MakeCharacter had set the animator up, so Rebind is needed to
        // make the new angle its rest.
        animator->Rebind();
        animator->Play("Drive");
        engine.RunFrame(kFrame);
        Vec3 foot = Bone(c, "LegL")->TransformDirection({0, -1, 0});
        EXPECT_GT(foot.z, 0.95f) << "legs forward, built at " << restPitch;
        // Back to running: the leg swings about its own rest again.
        animator->Play("Running", 0, 0.0f);
        engine.RunFrame(kFrame);
        Vec3 rest = math::Euler(restPitch, 0, 0) * Vec3(0, -1, 0);
        Vec3 now = Bone(c, "LegL")->LocalRotation() * Vec3(0, -1, 0);
        // A dot product above 0.9 keeps the leg within about 26 degrees of its own rest, so a
        // model built sitting does not drop to a standing leg.
        EXPECT_GT(glm::dot(rest, now), 0.9f) << restPitch;
    }
}

TEST(CharacterClips, APassengerCanStartSeated) {
    Engine engine;
    auto* animator = SceneObject::Create("Passenger")->AddComponent<Animator>();
    // The second argument names the starting state. It takes effect without a frame being run, and
    // on a model that has none of the bones.
    SetupCharacterAnimator(*animator, "Drive");
    EXPECT_EQ(animator->CurrentState(), "Drive");
    EXPECT_TRUE(animator->HasState("Running"));
}

TEST(CharacterClips, DancersStartedAtDifferentTimesMoveOutOfStep) {
    Engine engine;
    SceneObject* a = MakeCharacter("A");
    SceneObject* b = MakeCharacter("B");
    // Both run the same clip for the same three frames, so starting half a cycle apart is the one
    // thing that can make their poses differ.
    a->GetComponent<Animator>()->Play("Dance", 0, 0.1f);
    b->GetComponent<Animator>()->Play("Dance", 0, 0.6f);
    engine.RunFrames(3, kFrame);
    EXPECT_NE(Bone(a, "Body")->LocalRotation(), Bone(b, "Body")->LocalRotation());
    EXPECT_NE(Bone(a, "ArmL")->LocalRotation(), Bone(b, "ArmL")->LocalRotation());
}

TEST(CarClips, DriveSpinsEveryWheelAndBobsTheBodyButLeavesPassengersToTheirOwnAnimator) {
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    SceneObject* body = SceneObject::Create("Body", &car->GetTransform());
    std::vector<SceneObject*> wheels;
    for (const char* w : {"WheelFL", "WheelFR", "WheelBL", "WheelBR"}) {
        wheels.push_back(SceneObject::Create(w, &car->GetTransform()));
        // A size other than 1 shows up a spin that writes over the scale.
        wheels.back()->GetTransform().SetLocalScale(Vec3(0.5f));
    }
    SceneObject* seat = SceneObject::Create("Seat", &car->GetTransform());
    SceneObject* driver = MakeCharacter("Driver", &seat->GetTransform());
    driver->GetComponent<Animator>()->Play("Drive");
    SetupCarAnimator(*car->AddComponent<Animator>());

    engine.RunSeconds(0.125, kFrame);  // a quarter turn of the wheels
    for (SceneObject* w : wheels) {
        Vec3 up = w->GetTransform().TransformDirection({0, 1, 0});
        // A quarter turn brings the wheel's up direction to y = 0; anything under 0.5 means it has
        // turned at least 60 degrees from upright.
        EXPECT_LT(std::fabs(up.y), 0.5f) << w->Name() << " turned";
        EXPECT_EQ(w->GetTransform().LocalScale(), Vec3(0.5f)) << "a part's own scale is left alone";
    }
    float y1 = body->GetTransform().LocalPosition().y;
    engine.RunSeconds(0.1, kFrame);
    EXPECT_NE(body->GetTransform().LocalPosition().y, y1) << "the body bobs";
    EXPECT_NEAR(Bone(driver, "Body")->LocalPosition().y, 0.5f, 0.05f)
        << "the driver's body follows the driver's animator, not the car's bob";
    EXPECT_EQ(driver->GetComponent<Animator>()->CurrentState(), "Drive");
}

// An animator's poses follow from its own clock and clips alone. A model that starts later beside
// an earlier one, going through the very clip times the earlier one did, blends included, comes
// out exactly as when its animators are stepped one by one: the same bits in every bone.
TEST(Animator, AModelStartedLaterMovesExactlyAsOneWorkingOutItsOwnPoses) {
    // One model holds three animators, the car's and two characters' nested in it. The runner's
    // any-state transition gives it a 0.15 s blend, nine frames, to go through during the run.
    auto make = [](const char* name) {
        SceneObject* car = SceneObject::Create(name);
        SceneObject::Create("Body", &car->GetTransform());
        for (const char* w : {"WheelL", "WheelR"}) SceneObject::Create(w, &car->GetTransform());
        MakeCharacter("Driver", &car->GetTransform())->GetComponent<Animator>()->Play("Drive");
        SetupCarAnimator(*car->AddComponent<Animator>());
        Animator* runner = MakeCharacter("Runner", &car->GetTransform())->GetComponent<Animator>();
        runner->AddIntParameter("Mode");
        runner->AddTransition({0, "", "Dance", "Mode", ParameterCondition::Equals, 1, 0.15f});
        return car;
    };
    // Goes depth first and adds ten floats per bone as raw bits, since comparing floats would let
    // 0 and -0 pass as equal. It is a std::function because it calls itself.
    std::function<void(const Transform&, std::vector<uint32_t>&)> walk = [&](const Transform& t, std::vector<uint32_t>& out) {
        const Vec3 p = t.LocalPosition(), s = t.LocalScale();
        const Quat r = t.LocalRotation();
        for (float v : {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z}) {
            uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            out.push_back(b);
        }
        for (const Transform* c : t.Children()) walk(*c, out);
    };
    // The later model's bones over its first frames, an earlier model running beside it. On its
    // own, its animators are left out of the engine's pass and stepped one by one instead.
    auto run = [&](bool onItsOwn) {
        Engine engine;
        SceneObject* early = make("Early");
        // The head start lets the earlier model reach the clip times first that the later one then
        // goes through.
        engine.RunFrames(20, kFrame);
        SceneObject* late = make("Late");
        std::vector<Animator*> animators = late->GetComponentsInChildren<Animator>();
        if (onItsOwn) {
            for (Animator* a : animators) a->enabled = false;
        }
        std::vector<uint32_t> poses;
        for (int frame = 0; frame < 60; ++frame) {
            if (frame == 10) {
                for (SceneObject* model : {early, late}) model->GetTransform().Find("Runner")->Owner().GetComponent<Animator>()->SetInteger("Mode", 1);
            }
            engine.RunFrames(1, kFrame);
            if (onItsOwn) {
                // Each animator is enabled just for its own step, so the engine's pass does not
                // advance it a second time. The step is the frame time the engine has just used,
                // which keeps both runs on the same clock.
                for (Animator* a : animators) {
                    a->enabled = true;
                    a->Update(Time::DeltaTime());
                    a->enabled = false;
                }
            }
            walk(late->GetTransform(), poses);
        }
        return poses;
    };
    const std::vector<uint32_t> own = run(true);
    const std::vector<uint32_t> shared = run(false);
    ASSERT_EQ(shared.size(), own.size());
    // The bone number runs on through all frames. A model has 18 bones, so value 1805 is value 5,
    // the rotation's z, of bone 180, which is the root in frame 10.
    for (size_t i = 0; i < own.size(); ++i) ASSERT_EQ(shared[i], own[i]) << "value " << i % 10 << " of bone " << i / 10;
}

// A frame's picture that is drawn or not, as a window or a headless run would have it.
struct Screen : Presenter {
    // A field and not a constant, so that a test can switch drawing off and on in the middle of a
    // run.
    bool drawing = true;
    int ScreenWidth() const override { return 540; }
    int ScreenHeight() const override { return 960; }
    bool DrawsFrames() const override { return drawing; }
};

// A script that reads where its object is: what a part of a car is.
struct Reader : Behaviour {};

// The values are local, so a bone carried along by its parent still counts as unmoved. As bits,
// two poses are equal only when they match exactly.
std::vector<uint32_t> PoseBits(const Transform& t) {
    const Vec3 p = t.LocalPosition(), s = t.LocalScale();
    const Quat r = t.LocalRotation();
    std::vector<uint32_t> out;
    for (float v : {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z}) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        out.push_back(b);
    }
    return out;
}

// When nothing draws, bones whose subtrees hold only meshes keep their placement and the others
// move; a script joining a bone, or drawing starting again, gives it at once the very pose a run
// drawn all along has, since a pose follows from the animator's clock alone.
TEST(Animator, InARunThatDrawsNothingOnlyBonesSomethingReadsArePosed) {
    const char* bones[] = {"Body", "WheelL", "WheelR", "Driver/Body", "Driver/ArmL", "Driver/LegR"};
    struct Step {
        int frame;
        const char* readerJoins;  // a script joins this bone's subtree before the frame
        bool drawing;
    };
    // Must be in rising order with no two on the same frame: the loop below takes at most one step
    // a frame, and a step whose frame has gone by would hold up those after it.
    const Step steps[] = {{0, nullptr, false}, {20, "WheelL", false}, {40, nullptr, true}};
    auto run = [&](bool drawnAllAlong) {
        Engine engine;
        Screen screen;
        engine.SetPresenter(&screen);
        SceneObject* car = SceneObject::Create("Car");
        SceneObject* body = SceneObject::Create("Body", &car->GetTransform());
        // With a script below it, the car's Body is read from the start, while the wheels begin
        // with meshes alone.
        SceneObject::Create("Part", &body->GetTransform())->AddComponent<Reader>();
        for (const char* w : {"WheelL", "WheelR"}) {
            SceneObject* wheel = SceneObject::Create(w, &car->GetTransform());
            wheel->AddComponent<MeshHolder>();
            wheel->AddComponent<MeshRenderer>();
        }
        MakeCharacter("Driver", &car->GetTransform())->GetComponent<Animator>()->Play("Drive");
        SetupCarAnimator(*car->AddComponent<Animator>());
        // Takes a bone name or one 'model/bone' pair. The prefix makes the search start at the
        // driver, whose Body would otherwise be mistaken for the car's.
        auto bone = [&](const std::string& path) {
            size_t slash = path.find('/');
            return slash == std::string::npos ? Bone(car, path.c_str())
                                              : Bone(&Bone(car, path.substr(0, slash).c_str())->Owner(),
                                                     path.substr(slash + 1).c_str());
        };
        std::vector<std::vector<std::vector<uint32_t>>> frames;
        std::vector<std::vector<uint32_t>> rest;
        // Recorded before the first frame, while no clip has moved anything yet.
        for (const char* b : bones) rest.push_back(PoseBits(*bone(b)));
        size_t next = 0;
        for (int frame = 0; frame < 60; ++frame) {
            if (next < std::size(steps) && steps[next].frame == frame) {
                if (const char* joins = steps[next].readerJoins) {
                    SceneObject::Create("Light", bone(joins))->AddComponent<Reader>();
                }
                // The run drawn all along ignores this part of the step but still gets the joining
                // script, so the two scenes stay alike and differ in drawing alone.
                screen.drawing = drawnAllAlong || steps[next].drawing;
                ++next;
            }
            engine.RunFrames(1, kFrame);
            std::vector<std::vector<uint32_t>> pose;
            for (const char* b : bones) pose.push_back(PoseBits(*bone(b)));
            frames.push_back(pose);
        }
        return std::make_pair(frames, rest);
    };
    const auto [drawn, rest] = run(true);
    const auto [undrawn, unused] = run(false);
    for (int frame = 0; frame < 60; ++frame) {
        for (size_t b = 0; b < std::size(bones); ++b) {
            const std::string name = bones[b];
            // WheelL, for example, must be at rest in frame 19 and in frame 20 hold the full drawn
            // pose, not one that starts its clip late. The driver's bones and WheelR wait for
            // frame 40. The name 'Body' is the car's; 'Driver/Body' does not match it.
            const bool read = name == "Body" || (name == "WheelL" && frame >= 20) || frame >= 40;
            EXPECT_EQ(undrawn[frame][b], read ? drawn[frame][b] : rest[b])
                << name << " at frame " << frame << (read ? ": posed as in a drawn run" : ": left at rest");
            // Guards the comparison above: if these bones did not move in the drawn run either,
            // rest and posed would be the same and the test would prove nothing.
            if (name != "Body" && frame > 0) {
                EXPECT_NE(drawn[frame][b], rest[b]) << name << " moves when drawn";
            }
        }
    }
}

}  // namespace
