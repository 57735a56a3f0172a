// The chain's parts on a real level: switched on two at a time in order, passed to trailing
// cars one at a time, knocked off newest first across the chain.
#include "car/game_fixture.h"

#include "assembly/CarPart.h"
#include "assembly/CharacterSpawner.h"
#include "assembly/NextCarCompositor.h"
#include "assembly/NextCarMovement.h"
#include "assembly/Ragdoll.h"
#include "car/CameraController.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace {

// Plays pickups and knocks against a live engine on an empty level, where nothing but the test
// changes the cars. Pickups enter through the main car's EnablePart, which fills its own nine
// parts and then hands parts down a linked chain of trailing cars; the decompositor undoes them
// from one list that spans all the cars. Removal takes effect in two stages, pending at once and
// gone after a frame, so the tests check counts on both sides of a Frames call.
class AssemblyTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        LoadLevel(EmptyLevel());
        Frames(1);
    }

    std::vector<std::string> OnNames() const {
        std::vector<std::string> names;
        for (const auto& p : Decompositor()->AllOpennedPartsFromAllCar()) {
            names.push_back(p ? p->Parent()->Parent()->Name() + "/" + p->Name() : "gone");
        }
        return names;
    }

    // A car on its way out stays loaded until a frame has run, so it is filtered out here;
    // otherwise a dying car would be counted beside its replacement.
    static std::vector<NextCarCompositor*> TrailingCars() {
        std::vector<NextCarCompositor*> cars;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (auto* c = o.GetComponent<NextCarCompositor>(); c && !o.IsPendingRemoval()) cars.push_back(c);
        });
        return cars;
    }

    static SceneObject* Named(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && !o.IsPendingRemoval()) found = &o;
        });
        return found;
    }

    // Nothing pending removal is filtered out here, unlike in TrailingCars, so let time pass
    // before expecting zero.
    static int Ragdolls() {
        int n = 0;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) { n += o.GetComponent<Ragdoll>() ? 1 : 0; });
        return n;
    }

    // Matches the end of the name, so AxlesSimulakrum counts for the suffix Simulakrum. The length
    // check comes first because the subtraction would wrap round for a name shorter than the
    // suffix.
    static int CountNamed(const std::string& suffix) {
        int n = 0;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            const std::string& name = o.Name();
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
        });
        return n;
    }
};

TEST_F(AssemblyTest, FillsTheMainCarTwoPartsAPickupThenGrowsTheChain) {
    CarCompositor& car = *Car();
    // The place in this list is the order of switching on, and Index() is the number of parts on,
    // so it also points at the next part to come.
    const char* order[] = {"Hood",       "Trunk",      "Doors",        "FrontAxle",    "RearAxle",
                           "SeatDriver", "SeatFront", "SeatBackLeft", "SeatBackRight"};
    ASSERT_EQ(car.CarParts().size(), 9u) << "body pieces, wheels, seats";
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(car.CarParts()[i]->Name(), order[i]);
    for (const auto& part : car.CarParts()) EXPECT_FALSE(part->ActiveSelf()) << "the level starts with every part off";

    for (int pickup = 1; pickup <= 4; ++pickup) {
        car.EnablePart();
        EXPECT_EQ(car.Index(), 2 * pickup);
        // After pickup 1 the index is 2: part 1 is on and part 2 still off. After pickup 4 it is
        // 8, with only part 8, the last seat, left.
        EXPECT_TRUE(car.CarParts()[static_cast<size_t>(2 * pickup - 1)]->ActiveSelf());
        EXPECT_FALSE(car.CarParts()[static_cast<size_t>(2 * pickup)]->ActiveSelf());
    }
    EXPECT_EQ(car.TotalCaharcters(), 3) << "the driver and two passengers so far";
    EXPECT_EQ(car.NextCarsCount(), 0);
    EXPECT_TRUE(TrailingCars().empty());

    // One place left: the pickup switches the last seat on and passes its second part to the
    // chain, which creates the first trailing car 2.4 behind.
    LogCapture log;
    car.EnablePart();
    EXPECT_EQ(car.Index(), 9);
    EXPECT_EQ(car.TotalCaharcters(), 4);
    auto cars = TrailingCars();
    ASSERT_EQ(cars.size(), 1u);
    NextCarCompositor& first = *cars[0];
    EXPECT_EQ(first.Owner().Name(), "NextCar 1");
    EXPECT_EQ(first.Owner().Parent(), car.Owner().Parent()) << "trailing cars share the main car's parent";
    EXPECT_NEAR(car.GetTransform().Position().z - first.GetTransform().Position().z, 2.4f, 1e-4f);
    EXPECT_EQ(first.Index(), 1) << "the pickup that creates the first trailing car fills its first part";
    EXPECT_EQ(car.NextCarsCount(), 1);

    // The trailing car goes from one part to its full four. Two of the four are seats, which takes
    // the passengers from 4 to 6.
    for (int i = 0; i < 3; ++i) car.EnablePart();
    EXPECT_EQ(first.Index(), 4);
    EXPECT_EQ(car.TotalCaharcters(), 6);
    // The first trailing car is full, so this pickup is spent on making the second one and
    // switches no part on.
    car.EnablePart();
    EXPECT_TRUE(log.Contains("NextCar 1 creates new nextCar"));
    cars = TrailingCars();
    ASSERT_EQ(cars.size(), 2u);
    NextCarCompositor* second = first.NextCar() ? first.NextCar()->GetComponent<NextCarCompositor>() : nullptr;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Owner().Name(), "NextCar 2");
    EXPECT_EQ(second->Index(), 0) << "a car made by a trailing car gets its first part with the next pickup";
    EXPECT_FALSE(first.NeedToEnableParts());
    // The search for a car to fill passes over the full first car and ends at the second.
    EXPECT_EQ(car.AppropriateNextCarCompositor(), second);
    car.EnablePart();
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(Decompositor()->AllOpennedPartsFromAllCar().size(), 9u + 4u + 1u);

    // One physics step puts the second car 2.4 behind the first, facing it.
    engine_->RunFrames(1, 0.02);
    Vec3 ahead = first.GetTransform().Position();
    Vec3 behind = second->GetTransform().Position();
    EXPECT_NEAR(ahead.z - behind.z, 2.4f, 1e-3f);
    Vec3 facing = second->GetTransform().Forward();
    EXPECT_GT(glm::dot(glm::normalize(ahead - behind), facing), 0.999f);
}

TEST_F(AssemblyTest, KnocksOffNewestFirstAndRemovesAnEmptiedTrailingCar) {
    CarCompositor& car = *Car();
    // Four pickups switch on 8 of the main car's 9 parts, the fifth adds the last one and gives
    // the trailing car its first, and three more bring that car to 4.
    for (int i = 0; i < 8; ++i) car.EnablePart();  // main car full, first trailing car full (4 parts)
    ASSERT_EQ(TrailingCars().size(), 1u);
    NextCarCompositor& first = *TrailingCars()[0];
    ASSERT_EQ(first.Index(), 4);
    int passengers = car.TotalCaharcters();
    ASSERT_EQ(passengers, 6);

    // Newest first: the trailing car's seats (passengers: ragdolls), then its wheels and tub
    // (loose copies), then the main car's last seat.
    Decompositor()->DecomposeAppropriatePart();
    EXPECT_EQ(car.TotalCaharcters(), 5);
    EXPECT_EQ(first.Index(), 3);
    Decompositor()->DecomposeAppropriatePart();
    // Both knocks so far took seats, the last two of the trailing car's four parts, so there is
    // one ragdoll for each.
    EXPECT_EQ(Ragdolls(), 2) << "a passenger part throws a ragdoll";
    EXPECT_EQ(CountNamed("Simulakrum"), 0) << "and no loose copy";
    Decompositor()->DecomposeAppropriatePart();
    EXPECT_EQ(CountNamed("Simulakrum"), 1) << "a plain part throws a loose copy of itself";
    EXPECT_EQ(Ragdolls(), 2);
    EXPECT_NE(Named("AxlesSimulakrum"), nullptr);
    EXPECT_EQ(car.TotalCaharcters(), 4);
    Decompositor()->DecomposeAppropriatePart();
    // The count drops as soon as the car is marked for removal, while the object itself stays
    // loaded until the next frame.
    EXPECT_TRUE(first.IsPendingRemoval()) << "a trailing car with no part left goes";
    EXPECT_EQ(car.NextCarsCount(), 0);
    Frames(1);
    EXPECT_TRUE(TrailingCars().empty());
    EXPECT_EQ(CountNamed("Simulakrum"), 2) << "the last part's copy outlives its car";

    Decompositor()->DecomposeAppropriatePart();
    EXPECT_FALSE(car.CarParts()[8]->ActiveSelf());
    EXPECT_EQ(car.Index(), 8);
    EXPECT_EQ(car.TotalCaharcters(), 3);

    // Copies and ragdolls are gone 3 s later.
    Seconds(3.1);
    EXPECT_EQ(CountNamed("Simulakrum"), 0);
    EXPECT_EQ(Ragdolls(), 0);

    // The knocked-off seat comes back on with the next pickup, with the same passenger, and
    // the pickup's second part starts a new first trailing car, named 1 again.
    SceneObject* seat = car.CarParts()[8].Get();
    // The seat keeps its passenger as a child while switched off. The pointer is noted before the
    // pickup so that a second passenger, or a replaced one, would show up below.
    Transform* passenger = seat->GetTransform().ChildCount() ? seat->GetTransform().Child(0) : nullptr;
    ASSERT_NE(passenger, nullptr);
    car.EnablePart();
    EXPECT_TRUE(seat->ActiveSelf());
    ASSERT_EQ(seat->GetTransform().ChildCount(), 1) << "a seat is given its passenger once";
    EXPECT_EQ(seat->GetTransform().Child(0), passenger);
    ASSERT_EQ(TrailingCars().size(), 1u);
    EXPECT_EQ(TrailingCars()[0]->Owner().Name(), "NextCar 1");
}

TEST_F(AssemblyTest, AnEmptyMainCarIsThrown) {
    CarCompositor& car = *Car();
    car.EnablePart();
    // One pickup gave two parts, so these two knocks leave the car bare but still driven by the
    // game. Only the next knock, with nothing left to take, hands the body over to physics.
    for (int i = 0; i < 2; ++i) Decompositor()->DecomposeAppropriatePart();
    auto* body = car.GetComponent<RigidBody>();
    ASSERT_TRUE(body->IsKinematic()) << "two knocks took the two parts; the car drives on";
    Decompositor()->DecomposeAppropriatePart();
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_EQ(body->Constraints(), RigidBodyConstraints::None);
    EXPECT_FALSE(car.GetComponent<Collider>()->IsTrigger());
    float y0 = car.GetTransform().Position().y;
    // Ten steps of 0.02 cover the first 0.2 seconds, while the car is still on its way up.
    engine_->RunFrames(10, 0.02);
    EXPECT_GT(car.GetTransform().Position().y, y0) << "thrown into the air";
}

TEST_F(AssemblyTest, APickupInTheFrameOfARemovalStartsANewCarInsteadOfFillingTheDyingOne) {
    CarCompositor& car = *Car();
    for (int i = 0; i < 5; ++i) car.EnablePart();  // main car full, first trailing car with one part
    // This pointer is used only before Frames(1) below, while the removed car is still loaded.
    NextCarCompositor* dying = TrailingCars().at(0);
    Decompositor()->DecomposeAppropriatePart();
    ASSERT_TRUE(dying->IsPendingRemoval());
    car.EnablePart();
    auto cars = TrailingCars();
    ASSERT_EQ(cars.size(), 1u) << "a new first car, not the one going away";
    EXPECT_NE(cars[0], dying);
    EXPECT_EQ(cars[0]->Index(), 1);
    EXPECT_EQ(car.NextCarsCount(), 1);
    // The removal is carried out in this frame. The part just given belongs to the new car, so its
    // entry at the end of the list must still refer to a living object.
    Frames(1);
    ASSERT_FALSE(Decompositor()->AllOpennedPartsFromAllCar().empty());
    EXPECT_TRUE(Decompositor()->AllOpennedPartsFromAllCar().back()) << "the part given is still there";
}

TEST_F(AssemblyTest, AnEmptyCarBehindAnEmptiedCarStaysWhereItIs) {
    CarCompositor& car = *Car();
    for (int i = 0; i < 9; ++i) car.EnablePart();  // first trailing car full, second just made, empty
    ASSERT_EQ(TrailingCars().size(), 2u);
    // The car to be filled next is the empty second one, so the car before it in the chain is the
    // first.
    NextCarCompositor& first = *car.AppropriateNextCarCompositor()->PreviousCarNextCompositor();
    SceneObject* second = first.NextCar();
    // The second car has no parts to lose, so all four knocks fall on the first and empty it.
    for (int i = 0; i < 4; ++i) Decompositor()->DecomposeAppropriatePart();
    EXPECT_TRUE(first.IsPendingRemoval());
    EXPECT_EQ(car.NextCarsCount(), 1) << "the empty car still counts";
    Frames(1);
    ASSERT_TRUE(second && second->IsAlive());
    Vec3 stood = second->GetTransform().Position();
    engine_->RunFrames(20, 0.02);
    // Exact equality is meant here: over 20 steps the car must not move at all.
    EXPECT_EQ(second->GetTransform().Position(), stood) << "it no longer follows anything";
    car.EnablePart();
    EXPECT_EQ(second->GetComponent<NextCarCompositor>()->Index(), 0) << "and is never filled";
}

TEST_F(AssemblyTest, DebugKeysPickUpFeedTheChainAndKnockOff) {
    CarCompositor& car = *Car();
    TapKey(Key::K);
    EXPECT_EQ(car.Index(), 2);
    TapKey(Key::L);
    ASSERT_EQ(TrailingCars().size(), 1u) << "L passes a part to the chain even with the main car incomplete";
    EXPECT_EQ(TrailingCars()[0]->Index(), 1);
    TapKey(Key::K);
    EXPECT_EQ(car.Index(), 4) << "later pickups still fill the main car first";
    // Newest means last switched on, not furthest back: the K pickup came after the L one, so the
    // main car loses a part, going from 4 to 3, and the trailing car keeps its own.
    TapKey(Key::D);
    EXPECT_EQ(car.Index(), 3);
}

TEST_F(AssemblyTest, WithoutTheDebugSwitchThePartKeysDoNothing) {
    engine_->SetDebugControls(false);
    CarCompositor& car = *Car();
    const int index = car.Index();
    for (::Key key : {Key::K, Key::L, Key::D}) TapKey(key);
    EXPECT_EQ(car.Index(), index);
    EXPECT_TRUE(TrailingCars().empty());
}

TEST_F(AssemblyTest, TheCameraBacksOffPerTrailingCarAndComesBack) {
    CarCompositor& car = *Car();
    auto* rig = SceneObject::FindFirstObjectOfType<CameraController>();
    ASSERT_NE(rig, nullptr);
    Vec3 start = rig->StartOffsets();
    // Three trailing cars, each built more than a second after the last.
    for (int i = 0; i < 5; ++i) car.EnablePart();
    Seconds(1.2);
    for (int built = 1; built < 3; ++built) {
        for (int i = 0; i < 5; ++i) car.EnablePart();
        Seconds(1.2);
    }
    ASSERT_EQ(car.NextCarsCount(), 3);
    // Each trailing car moves the camera by 1 in z and by -1 in y, so three cars give +3 and -3,
    // and x stays as it was.
    EXPECT_NEAR(rig->Offsets().z, start.z + 3, 1e-3f);
    EXPECT_NEAR(rig->Offsets().y, start.y - 3, 1e-3f);
    EXPECT_NEAR(rig->Offsets().x, start.x, 1e-6f);
    // Knocking the newest car empty brings it one step in.
    Decompositor()->DecomposeAppropriatePart();
    Seconds(1.2);
    EXPECT_EQ(car.NextCarsCount(), 2);
    EXPECT_NEAR(rig->Offsets().z, start.z + 2, 1e-3f);
    // This goes back to the starting offsets even though two trailing cars remain.
    car.ReturnCameraOffsets();
    Seconds(1.2);
    EXPECT_NEAR(rig->Offsets().z, start.z, 1e-3f);
    EXPECT_NEAR(rig->Offsets().y, start.y, 1e-3f);
}

}  // namespace
