// The player's consent answer as the services keep it: both flags stored together, so that no
// kill can keep half an answer.
#include <sys/wait.h>
#include <unistd.h>

#include "platform/consent_answer.h"
#include "service_fixture.h"

namespace {
std::string ConsentFile(const std::string& folder) {
    std::string text;
    Files::ReadAll(Files::Join(folder, services::kConsentFileName), text);
    return text;
}
}  // namespace

using ConsentAnswerTest = ServiceTest;

TEST_F(ConsentAnswerTest, BothFlagsOfAnAnswerAreStoredInOneWrite) {
    StartRun();
    services::ConsentFlags::SetAnalyticsSubmission(false);   // before the form: the flag as the form finds it
    const std::string before = ConsentFile(folder_);
    {
        ConsentAnswer answer;
        services::ConsentFlags::SetAdHasUserConsent(true);
        EXPECT_EQ(services::ConsentFlags::AdHasUserConsent(), std::optional<bool>(true)) << "read at once";
        EXPECT_EQ(ConsentFile(folder_), before) << "nothing stored between the two flags";
        services::ConsentFlags::SetAnalyticsSubmission(true);
        EXPECT_EQ(ConsentFile(folder_), before);
    }
    services::ConsentFlags::Reload();
    EXPECT_EQ(services::ConsentFlags::AdHasUserConsent(), std::optional<bool>(true));
    EXPECT_TRUE(services::ConsentFlags::AnalyticsSubmission());
}

// Killed at any point of the answer: the next run finds the old answer or the whole new one.
TEST_F(ConsentAnswerTest, AKillDuringTheAnswerKeepsNoHalfOfIt) {
    StartRun();
    services::ConsentFlags::SetAnalyticsSubmission(false);
    for (int killAfter = 0; killAfter < 3; ++killAfter) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* answer = new ConsentAnswer;
            if (killAfter > 0) services::ConsentFlags::SetAdHasUserConsent(true);
            if (killAfter > 1) services::ConsentFlags::SetAnalyticsSubmission(true);
            (void)answer;
            ::_exit(0);   // killed before the answer ends
        }
        ::waitpid(child, nullptr, 0);
        services::ConsentFlags::Reload();
        EXPECT_EQ(services::ConsentFlags::AdHasUserConsent(), std::nullopt) << killAfter;
        EXPECT_FALSE(services::ConsentFlags::AnalyticsSubmission()) << killAfter;
    }
}
