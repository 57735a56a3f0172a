/*
 * Checks a message bus that files callbacks under a command type and calls them when a command of
 * that type is published. The tests subscribe callbacks that append to a list, publish, and
 * compare the whole list, which shows the order and the number of calls together. Callbacks are
 * kept in variables because deletion needs the same callback that was subscribed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/DoubleClickCommand.h"
#include "toolkit/Mediator.h"
#include "toolkit/SingleClickCommand.h"

namespace {

// The bus is class-wide; each test removes what it subscribed so the next one starts clean.
class MediatorFixture : public ::testing::Test {
protected:
    // The callback copies the name but holds a pointer to the fixture, so it must be off the bus
    // before the fixture ends.
    MediatorCallback<SingleClickCommand> Named(const std::string& name) {
        return MediatorCallback<SingleClickCommand>([this, name](const SingleClickCommand&) { calls.push_back(name); });
    }
    std::vector<std::string> calls;
};

TEST_F(MediatorFixture, CallbacksRunInSubscriptionOrderAndDeleteTakesTheLastRegistration) {
    auto a = Named("A");
    auto b = Named("B");
    Mediator::Subscribe(a);
    Mediator::Subscribe(b);
    Mediator::Subscribe(a);
    Mediator::Publish(SingleClickCommand{});
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "A"}));

    calls.clear();
    // The list stands at A, B, A. Removing the last A leaves A, B, while removing the first would
    // leave B, A.
    Mediator::DeleteSubscriber(a);
    Mediator::Publish(SingleClickCommand{});
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));

    // Deleting a callback that was never subscribed neither throws nor disturbs the others.
    Mediator::DeleteSubscriber(Named("Stranger"));
    Mediator::DeleteSubscriber(a);
    Mediator::DeleteSubscriber(b);
    EXPECT_FALSE(Mediator::HasSubscribers<SingleClickCommand>()) << "the last deletion drops the type's entry";
    calls.clear();
    Mediator::Publish(SingleClickCommand{});
    EXPECT_TRUE(calls.empty());
}

TEST_F(MediatorFixture, TheKeyIsTheTypeNamedAtTheCall) {
    std::vector<std::string> seen;
    MediatorCallback<ICommand> any([&](const ICommand&) { seen.push_back("ICommand"); });
    MediatorCallback<DoubleClickCommand> twice([&](const DoubleClickCommand&) { seen.push_back("Double"); });
    Mediator::Subscribe(any);
    Mediator::Subscribe(twice);

    SingleClickCommand click;
    // The key is deduced as SingleClickCommand, and a subscriber to its base ICommand is not
    // called. Naming ICommand in the next publication selects that list, though the object is the
    // same.
    Mediator::Publish(click);
    EXPECT_TRUE(seen.empty());
    Mediator::Publish<ICommand>(click);
    EXPECT_EQ(seen, std::vector<std::string>{"ICommand"});

    // Both callbacks refer to the local list, so they have to leave the bus before this test
    // returns.
    Mediator::DeleteSubscriber(any);
    Mediator::DeleteSubscriber(twice);
}

TEST_F(MediatorFixture, APublicationCallsTheListAsItStoodWhenItBegan) {
    auto late = Named("Late");
    MediatorCallback<SingleClickCommand> joiner;
    joiner = MediatorCallback<SingleClickCommand>([&](const SingleClickCommand&) {
        calls.push_back("Joiner");
        // This adds to the list while it is being published. Late is not called in that round; it
        // was added once, so it is heard once in the next.
        Mediator::Subscribe(late);
    });
    Mediator::Subscribe(joiner);
    Mediator::Publish(SingleClickCommand{});
    EXPECT_EQ(calls, std::vector<std::string>{"Joiner"});
    calls.clear();
    Mediator::DeleteSubscriber(joiner);
    Mediator::Publish(SingleClickCommand{});
    EXPECT_EQ(calls, std::vector<std::string>{"Late"});
    Mediator::DeleteSubscriber(late);
}

TEST_F(MediatorFixture, AFailingCallbackStopsThePublicationAndReachesThePublisher) {
    MediatorCallback<SingleClickCommand> thrower([](const SingleClickCommand&) { throw std::runtime_error("boom"); });
    auto after = Named("After");
    Mediator::Subscribe(thrower);
    Mediator::Subscribe(after);
    EXPECT_THROW(Mediator::Publish(SingleClickCommand{}), std::runtime_error);
    // The thrower was subscribed first, so an empty list shows that the callback behind it was not
    // reached.
    EXPECT_TRUE(calls.empty());
    Mediator::DeleteSubscriber(thrower);
    Mediator::DeleteSubscriber(after);
}

TEST_F(MediatorFixture, AnAbsentCallbackIsAMissingArgument) {
    EXPECT_THROW(Mediator::Subscribe(MediatorCallback<SingleClickCommand>{}), std::invalid_argument);
    EXPECT_THROW(Mediator::DeleteSubscriber(MediatorCallback<SingleClickCommand>(nullptr)), std::invalid_argument);
    // The refused subscription must not leave an empty entry for the type behind.
    EXPECT_FALSE(Mediator::HasSubscribers<SingleClickCommand>());
}

}  // namespace
