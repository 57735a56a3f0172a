/*
 * Drives the privacy screens with simulated taps and checks what each choice does to the panels,
 * the stored settings, the service flags and the recorded calls. Start brings up a run with the
 * given consent rules, Tap presses the named controls, and Records or Calls read back what the
 * services wrote. Stored choices and record files carry over from one run to the next within a
 * test, so a test can end a run, start another and see what was remembered. That is also why many
 * checks count the records first and look only at what came after. ConsentFirst builds on this by
 * playing short, identical runs that differ in the rules and the answer.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "content/privacy_ui_template.h"
#include "content/publisher_services.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "publisher/QuenfallPrivacyManager.h"
#include "publisher/QuenfallPrivacyUIManager.h"
#include "publisher/publisher_fixture.h"

namespace {

using QuenfallSDK::QuenfallAnalyticsManager;
using QuenfallSDK::QuenfallPrivacyManager;
using QuenfallSDK::QuenfallPrivacyUIManager;

// A finger: each tap is a press on one frame and a release on the next, at an element's centre.
class Finger : public InputSource {
public:
    void Poll(long long, std::vector<InputEvent>& out) override {
        // At most one event leaves the queue per poll, which is what puts the press and the
        // release on separate frames; two queued taps take four polls, in order.
        if (queue_.empty()) return;
        out.push_back(queue_.front());
        queue_.pop_front();
    }
    void Tap(Vec2 at) {
        queue_.push_back({InputEvent::Type::PointerDown, at});
        queue_.push_back({InputEvent::Type::PointerUp, at});
    }

private:
    std::deque<InputEvent> queue_;
};

class PrivacyScreens : public PublisherTest {
protected:
    // A run of the game's start: the managers join the first scene, the screens' template is known.
    Engine& Start(const char* consentRules = "applies") {
        // The run handed back is the second one: the first is begun and ended around writing the
        // settings, so the caller's run starts with them already in place.
        Engine& engine = StartRun();
        WriteSettings({{"ads", {{"initializeDelay", 0.1}, {"loadDelay", 0.1}, {"consentDialogState", consentRules}}},
                       {"analytics", {{"remoteConfigsDelay", 0.1}}}});
        StoredSettings::Reopen();
        EndRun();
        Engine& fresh = StartRun();
        RegisterPrivacyUiTemplate();
        StartPublisherServices();
        Scenes::Register("Menu", [](Scene&) {
            RectTransform* canvas = RectTransform::Create("Menu Canvas");
            canvas->Owner().AddComponent<Canvas>();
            AddPrivacySettingsButton(canvas);
        });
        // The engine gets a bare pointer while finger_ owns the object, and this assignment frees
        // the finger of an earlier run. A test that starts twice therefore calls EndRun before the
        // second Start.
        finger_ = std::make_unique<Finger>();
        fresh.AddInputSource(finger_.get());
        fresh.LoadSceneNow("Menu");
        (void)engine;
        return fresh;
    }
    void TearDown() override {
        // The finger is unhooked while the engine still exists and freed only after the base class
        // has torn down, so the engine is not left polling a freed object. Either pointer may be
        // null here.
        if (engine_ && finger_) engine_->RemoveInputSource(finger_.get());
        PublisherTest::TearDown();
        finger_.reset();
    }

    // Inactive objects are found too, unlike what Shown reports, so Tap can tell a control that
    // does not exist from one that is merely hidden.
    SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name) found = &o;
        });
        return found;
    }
    bool Shown(const std::string& name) {
        SceneObject* o = Find(name);
        return o && o->ActiveInHierarchy();
    }
    // Taps the named button or switch where it is drawn, as a player would.
    void Tap(const std::string& name) {
        SceneObject* target = Find(name);
        // A failed ASSERT leaves only this helper, not the test that called it, so the lines after
        // a failed Tap still run and may fail in turn.
        ASSERT_NE(target, nullptr) << name;
        ASSERT_TRUE(target->ActiveInHierarchy()) << name << " is not on screen";
        finger_->Tap(RectTransform::Of(*target)->ScreenRect().Center());
        // The press and the release take one poll each; the third frame leaves time for what the
        // tap set off before the caller checks it.
        engine_->RunFrames(3);
    }
    std::vector<std::string> Panels() {
        std::vector<std::string> out;
        // The result follows this fixed order, not the order in which the panels opened, so the
        // tests can compare it with an exact list.
        for (const char* p : {"BG", "ConsentForm", "ManageDataSettings", "FixSettings"}) {
            if (Shown(p)) out.push_back(p);
        }
        return out;
    }
    // Pass the record count taken earlier: with 5 records then and 7 now, index 5 returns the
    // calls of records 5 and 6. An index at or past the end returns an empty list.
    std::vector<std::string> AnalyticsCallsAfter(size_t index) {
        std::vector<std::string> out;
        auto records = Records("analytics.jsonl");
        for (size_t i = index; i < records.size(); ++i) out.push_back(records[i]["call"]);
        return out;
    }

    std::unique_ptr<Finger> finger_;
};

TEST_F(PrivacyScreens, FirstRunShowsTheConsentFormAndAcceptingGrantsBoth) {
    Engine& engine = Start();
    LogCapture log;
    EXPECT_TRUE(Panels().empty());
    // Long enough to pass the 0.1 second initialise delay written by Start; the form is not up
    // before that.
    engine.RunSeconds(0.3);
    EXPECT_TRUE(log.Contains("SHOWING CONSENT PROMPT", LogLevel::Warning));
    EXPECT_EQ(Panels(), (std::vector<std::string>{"BG", "ConsentForm"}));
    Tap("AcceptButton");
    EXPECT_TRUE(Panels().empty());
    EXPECT_TRUE(AdMediation::HasUserConsent());
    EXPECT_TRUE(Analytics::IsEventSubmissionEnabled());
    EXPECT_EQ(Calls("analytics.jsonl", "setEnabledEventSubmission").back()["args"]["enabled"], true);
    // The default of -1 is neither on nor off, so a 1 or 0 read back proves that the choice was
    // really stored.
    EXPECT_EQ(StoredSettings::GetInt("AdvertisingTracking", -1), 1) << "accepting all is stored as the choice it is";
    EXPECT_EQ(StoredSettings::GetInt("AnalyticsTracking", -1), 1);

    EndRun();
    LogCapture second;
    Engine& next = Start();
    next.RunSeconds(0.5);
    EXPECT_FALSE(second.Contains("SHOWING CONSENT PROMPT")) << "the ad service remembers the consent";
}

// What the analytics service sends and what attribution collects, run by run, as the records
// show them: nothing before the player's answer where the consent rules apply, then the answer.
class ConsentFirst : public PrivacyScreens {
protected:
    // An empty submissionSwitches means that nothing switched submission in the run, which differs
    // from a single false, the mark of a refusal.
    struct Run {
        std::vector<std::string> events;         // every event record, "call status level"
        std::vector<bool> submissionSwitches;    // setEnabledEventSubmission, in order
        std::vector<bool> idCollection;          // setCollectAndroidID and setCollectIMEI
        bool prompted = false;
    };
    // One run of the game's start: a level starts at once, as the main scene reports its first
    // level while it loads, and another once the form has had time to show.
    Run PlayARun(const char* rules, const std::function<void()>& answer) {
        // The record files keep growing over the runs of one test, so these counts mark where this
        // run's records begin.
        size_t analyticsBefore = Records("analytics.jsonl").size();
        size_t attributionBefore = Records("attribution.jsonl").size();
        LogCapture log;
        Engine& engine = Start(rules);
        // Raised before any simulated time has passed, so where the rules apply and no answer is
        // stored, this event has to wait for the form.
        QuenfallAnalyticsManager::StartLevel(1);
        engine.RunSeconds(0.3);
        QuenfallAnalyticsManager::CustomTrackingEvent("before the answer", 1);
        // A null answer means that the player does nothing: either no form is expected or it is
        // left unanswered. Otherwise it runs 0.3 seconds in, after the first two events and before
        // level 2 starts.
        if (answer) answer();
        QuenfallAnalyticsManager::StartLevel(2);
        engine.RunSeconds(0.2);
        Run run;
        auto analytics = Records("analytics.jsonl");
        for (size_t i = analyticsBefore; i < analytics.size(); ++i) {
            const auto& r = analytics[i];
            if (r["call"] == "setEnabledEventSubmission") run.submissionSwitches.push_back(r["args"]["enabled"]);
            // Each event is cut down to a short text: level 1 becomes "progression 1" and a design
            // event carries its event id. The status is not kept, so only the level tells
            // progression events apart.
            if (r["call"] == "progressionEvent") run.events.push_back("progression " + r["args"]["progression01"].get<std::string>());
            if (r["call"] == "designEvent") run.events.push_back("design " + r["args"]["eventId"].get<std::string>());
            if (r["call"] == "adImpression") run.events.push_back("adImpression");
        }
        auto attribution = Records("attribution.jsonl");
        for (size_t i = attributionBefore; i < attribution.size(); ++i) {
            const auto& r = attribution[i];
            // The two calls share one list, so a run that makes each of them once gives two
            // entries, such as {false, false}.
            if (r["call"] == "setCollectAndroidID" || r["call"] == "setCollectIMEI") run.idCollection.push_back(r["args"]["collect"]);
        }
        run.prompted = log.Contains("SHOWING CONSENT PROMPT", LogLevel::Warning);
        EndRun();
        return run;
    }
    void Accept() { Tap("AcceptButton"); }
    // Nothing is ticked before the first answer: DONE with the switches untouched refuses both.
    void RefuseBoth() {
        // Opens the data settings from the form; DONE then applies the switches as they stand, and
        // both are off before a first answer.
        Tap("ChooseButton");
        Tap("DoneButton");
    }
};

TEST_F(ConsentFirst, AcceptingSendsFromTheAnswerOnAndCollectsIdsFromTheNextStart) {
    Run first = PlayARun("applies", [this] { Accept(); });
    EXPECT_TRUE(first.prompted);
    EXPECT_EQ(first.submissionSwitches, (std::vector<bool>{true})) << "switched once, by the answer";
    EXPECT_EQ(first.events,
              (std::vector<std::string>{"progression 1", "adImpression", "design before the answer", "progression 2"}))
        << "what waited for the answer goes after it, in the order raised: Level1's start counts";
    // Attribution is told about id collection while the run starts, before the form is answered,
    // so accepting shows only in the second run's {true, true}.
    EXPECT_EQ(first.idCollection, (std::vector<bool>{false, false})) << "no consent when attribution started";

    Run second = PlayARun("applies", nullptr);
    EXPECT_FALSE(second.prompted);
    EXPECT_TRUE(second.submissionSwitches.empty()) << "the answer holds: nothing is switched";
    EXPECT_EQ(second.events,
              (std::vector<std::string>{"progression 1", "adImpression", "design before the answer", "progression 2"}));
    EXPECT_EQ(second.idCollection, (std::vector<bool>{true, true}));
}

TEST_F(ConsentFirst, RefusingSendsNothingAndCollectsNoIdsInThisRunOrTheNext) {
    Run first = PlayARun("applies", [this] { RefuseBoth(); });
    // A refusal still leaves one record, the switch to false, while the events raised before it
    // are dropped and not sent later.
    EXPECT_EQ(first.submissionSwitches, (std::vector<bool>{false})) << "DONE answered";
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(first.idCollection, (std::vector<bool>{false, false}));

    Run second = PlayARun("applies", nullptr);
    EXPECT_FALSE(second.prompted) << "a refusal is not asked again";
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(second.idCollection, (std::vector<bool>{false, false}));
}

// A run ended before the answer (closed, or killed: nothing waits on the disk) sends nothing,
// and the next start asks again; its answer sends that run's events only.
TEST_F(ConsentFirst, ARunEndedBeforeTheAnswerSendsNothingAndTheNextStartAsksAgain) {
    // The callback runs while the form is up, with level 1 and the design event already raised,
    // and gives no answer. Level 2 is then started as well before the run ends.
    Run first = PlayARun("applies", [this] {
        EXPECT_TRUE(Records("analytics.jsonl").empty()) << "nothing on the disk while the answer is owed";
    });
    EXPECT_TRUE(first.prompted);
    EXPECT_TRUE(first.events.empty());
    EXPECT_TRUE(first.submissionSwitches.empty());
    EXPECT_TRUE(Records("analytics.jsonl").empty()) << "not even the service's initialisation";
    Run second = PlayARun("applies", [this] { Accept(); });
    EXPECT_TRUE(second.prompted) << "asked again";
    // The list must match exactly, so an event kept from the unanswered first run would show up
    // here as an extra entry.
    EXPECT_EQ(second.events,
              (std::vector<std::string>{"progression 1", "adImpression", "design before the answer", "progression 2"}));
    EXPECT_EQ(second.idCollection, (std::vector<bool>{false, false}));
}

// The records the answer releases: the service's own calls too, each as it was raised.
TEST_F(ConsentFirst, HeldRecordsKeepTheirOrderAndTheTimeTheyWereRaised) {
    Engine& engine = Start();
    QuenfallAnalyticsManager::StartLevel(1);
    engine.RunSeconds(0.3);
    Accept();
    auto records = Records("analytics.jsonl");
    ASSERT_FALSE(records.empty());
    // The file order is not the order in time: the answer is written first, and the records held
    // back until then follow it with their earlier times.
    EXPECT_EQ(records.front()["call"], "setEnabledEventSubmission") << "the answer first";
    std::vector<std::string> held;
    double last = 0;
    for (const auto& r : records) {
        // Records without the field count as not held, which leaves out the answer itself and
        // whatever was raised after it.
        if (!r.value("held", false)) continue;
        held.push_back(r["call"]);
        EXPECT_GE(r["time"].get<double>(), last) << "in the order raised";
        last = r["time"].get<double>();
    }
    // Stops the test before front() is called on an empty list; initialize,
    // subscribeToAdImpressions and progressionEvent make up the three.
    ASSERT_GE(held.size(), 3u);
    EXPECT_EQ(held.front(), "initialize");
    EXPECT_NE(std::find(held.begin(), held.end(), "subscribeToAdImpressions"), held.end());
    EXPECT_NE(std::find(held.begin(), held.end(), "progressionEvent"), held.end());
    // After the loop, last is the time of the latest held record, so being below the answer's time
    // covers the earlier ones too.
    EXPECT_LT(last, records.front()["time"].get<double>()) << "stamped when raised, before the answer";
}

// Advertising switched off in the settings and the form left before DONE is no answer.
TEST_F(ConsentFirst, AnIncompleteAnswerIsAskedAgainAtTheNextStart) {
    Run first = PlayARun("applies", [this] {
        Tap("ChooseButton");
        // Opening the data settings already stores advertising as 0, though DONE was not pressed.
        // The next start must therefore go by whether consent was answered, not by this stored
        // value.
        EXPECT_EQ(StoredSettings::GetInt("AdvertisingTracking", -1), 0);
    });
    EXPECT_TRUE(first.prompted);
    EXPECT_TRUE(first.events.empty());
    Run second = PlayARun("applies", nullptr);
    EXPECT_TRUE(second.prompted) << "asked again, though advertising is stored as off";
}

TEST_F(ConsentFirst, WhereTheRulesDoNotApplyEventsAndIdsGoAsBefore) {
    // The second run shows that the first left nothing behind that changes the outcome.
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        Run run = PlayARun("doesNotApply", nullptr);
        EXPECT_FALSE(run.prompted) << "run " << runNumber;
        EXPECT_TRUE(run.submissionSwitches.empty()) << "run " << runNumber;
        EXPECT_EQ(run.events,
                  (std::vector<std::string>{"progression 1", "adImpression", "design before the answer", "progression 2"}))
            << "run " << runNumber;
        EXPECT_EQ(run.idCollection, (std::vector<bool>{true, true})) << "run " << runNumber;
    }
}

TEST_F(PrivacyScreens, NothingIsTickedBeforeTheFirstAnswerAndDoneUntouchedRefusesBoth) {
    Engine& engine = Start();
    engine.RunSeconds(0.3);
    Tap("ChooseButton");
    EXPECT_EQ(Panels(), (std::vector<std::string>{"BG", "ManageDataSettings"}));
    auto* ui = QuenfallPrivacyUIManager::Instance();
    EXPECT_FALSE(ui->analyticsToggle->IsOn());
    EXPECT_FALSE(ui->advertisingToggle->IsOn());
    EXPECT_FALSE(AdMediation::IsUserConsentSet()) << "opening the settings answers nothing";
    Tap("DoneButton");
    EXPECT_TRUE(AdMediation::IsUserConsentSet());
    EXPECT_FALSE(AdMediation::HasUserConsent());
    EXPECT_FALSE(Analytics::IsEventSubmissionEnabled());
    // DONE with anything refused does not close the screens but leads to the FixSettings panel,
    // where KeepButton confirms the refusal and AllowButton grants both.
    EXPECT_EQ(Panels(), (std::vector<std::string>{"BG", "FixSettings"}));

    // After the answer the switches show what was chosen.
    Tap("KeepButton");
    Tap("PrivacyButton");
    EXPECT_FALSE(ui->analyticsToggle->IsOn());
    EXPECT_FALSE(ui->advertisingToggle->IsOn());
    // Turns advertising on and leaves analytics off. One refusal is enough to bring up FixSettings
    // again, hence the second KeepButton tap.
    Tap("AdvertisingRow Switch");
    Tap("DoneButton");
    Tap("KeepButton");
    EndRun();
    Engine& next = Start();
    next.RunSeconds(0.5);
    Tap("PrivacyButton");
    // The screens of the ended run are gone, so the pointer is fetched again before its switches
    // are read.
    ui = QuenfallPrivacyUIManager::Instance();
    EXPECT_FALSE(ui->analyticsToggle->IsOn());
    EXPECT_TRUE(ui->advertisingToggle->IsOn()) << "the stored choice, not a fresh start";
}

TEST_F(PrivacyScreens, AnalyticsRefusedAndConfirmedStopsEveryAnalyticsRecord) {
    Engine& engine = Start();
    engine.RunSeconds(0.3);
    Tap("ChooseButton");
    size_t before = Records("analytics.jsonl").size();
    // Only advertising is switched on; analytics stays at its untouched off state, and that is the
    // refusal DONE goes on to apply.
    Tap("AdvertisingRow Switch");
    EXPECT_EQ(StoredSettings::GetInt("AdvertisingTracking", -1), 1);
    EXPECT_EQ(StoredSettings::GetInt("AnalyticsTracking", -1), 0);
    EXPECT_TRUE(AnalyticsCallsAfter(before).empty()) << "a switch alone tells the services nothing";
    Tap("DoneButton");
    EXPECT_EQ(Panels(), (std::vector<std::string>{"BG", "FixSettings"}));
    Tap("KeepButton");
    EXPECT_TRUE(Panels().empty());
    EXPECT_FALSE(Analytics::IsEventSubmissionEnabled());
    EXPECT_TRUE(AdMediation::HasUserConsent());

    // This mark is used again after the restart, so the last check covers the rest of this run and
    // the whole start of the next.
    size_t revoked = Records("analytics.jsonl").size();
    QuenfallAnalyticsManager::StartLevel(4);
    QuenfallAnalyticsManager::FailLevel(4, 0);
    QuenfallAnalyticsManager::CustomTrackingEvent("tapped", 1);
    engine.RunSeconds(1.0);
    EXPECT_TRUE(AnalyticsCallsAfter(revoked).empty());

    EndRun();
    Engine& next = Start();
    next.RunSeconds(1.0);
    QuenfallAnalyticsManager::StartLevel(5);
    next.RunSeconds(0.5);
    EXPECT_TRUE(AnalyticsCallsAfter(revoked).empty()) << "nor at the next start";
}

TEST_F(PrivacyScreens, AdvertisingRefusedAndConfirmedHoldsNoConsentIntoTheNextRun) {
    Engine& engine = Start();
    engine.RunSeconds(0.3);
    Tap("ChooseButton");
    // The mirror of the test above: analytics is switched on and advertising stays off.
    Tap("AnalyticsRow Switch");
    EXPECT_EQ(StoredSettings::GetInt("AdvertisingTracking", -1), 0);
    Tap("DoneButton");
    Tap("KeepButton");
    EXPECT_TRUE(AdMediation::IsUserConsentSet());
    EXPECT_FALSE(AdMediation::HasUserConsent());
    EXPECT_TRUE(Analytics::IsEventSubmissionEnabled());

    EndRun();
    LogCapture log;
    Engine& next = Start();
    // Read before any time is stepped, so the refusal must already be in force when the run
    // starts, not only once the ad service has initialised.
    EXPECT_FALSE(AdMediation::HasUserConsent()) << "before anything loads";
    EXPECT_TRUE(AdMediation::IsUserConsentSet());
    next.RunSeconds(0.5);
    EXPECT_FALSE(log.Contains("SHOWING CONSENT PROMPT")) << "a refusal is not asked again";
    EXPECT_FALSE(AdMediation::HasUserConsent());
    // The consent flag was already false when the first load went out.
    auto records = Records("ads.jsonl");
    // Once set, loadSeen stays set for the rest of the file, which holds the records of both runs.
    // A consent of false after a load passes, a consent of true after one fails, and a true before
    // the first load would pass.
    bool loadSeen = false;
    for (auto& r : records) {
        if (r["call"] == "setHasUserConsent") {
            EXPECT_FALSE(loadSeen && r["args"]["hasUserConsent"] == true);
        }
        if (r["call"] == "loadInterstitial") loadSeen = true;
    }
}

TEST_F(PrivacyScreens, AllowAllInTheFixPanelGrantsBothButKeepsTheStoredRefusal) {
    Engine& engine = Start();
    engine.RunSeconds(0.3);
    Tap("ChooseButton");
    Tap("AdvertisingRow Switch");
    Tap("DoneButton");
    // Allowing here switches both services on but does not rewrite the stored choices, so from now
    // on the analytics service is on while its stored value is 0.
    Tap("AllowButton");
    EXPECT_TRUE(Panels().empty());
    EXPECT_TRUE(Analytics::IsEventSubmissionEnabled());
    EXPECT_TRUE(AdMediation::HasUserConsent());
    EXPECT_EQ(StoredSettings::GetInt("AnalyticsTracking", -1), 0);

    Tap("PrivacyButton");
    EXPECT_EQ(Panels(), (std::vector<std::string>{"BG", "ManageDataSettings"}));
    auto* ui = QuenfallPrivacyUIManager::Instance();
    EXPECT_FALSE(ui->analyticsToggle->IsOn()) << "the switches show the stored choices";
    EXPECT_TRUE(ui->advertisingToggle->IsOn());
}

TEST_F(PrivacyScreens, SwitchingOffAndOnStoresEachChoiceAndTellsNoService) {
    Engine& engine = Start("doesNotApply");
    engine.RunSeconds(0.3);
    // Where the rules do not apply the services may have been called during the start, so the test
    // compares counts before and after the switches instead of expecting none.
    size_t adsBefore = Calls("ads.jsonl", "setHasUserConsent").size();
    size_t analyticsBefore = Calls("analytics.jsonl", "setEnabledEventSubmission").size();
    Tap("PrivacyButton");
    // The analytics switch starts out on here, so the first tap stores 0 and the second brings it
    // back to 1.
    Tap("AnalyticsRow Switch");
    EXPECT_EQ(StoredSettings::GetInt("AnalyticsTracking", -1), 0);
    Tap("AnalyticsRow Switch");
    EXPECT_EQ(StoredSettings::GetInt("AnalyticsTracking", -1), 1);
    EXPECT_EQ(Calls("ads.jsonl", "setHasUserConsent").size(), adsBefore);
    EXPECT_EQ(Calls("analytics.jsonl", "setEnabledEventSubmission").size(), analyticsBefore);
    Tap("DoneButton");
    EXPECT_TRUE(Panels().empty()) << "both allowed: the panel closes";
    // DONE is what passes the choices on: the consent flag is checked only after it, as the
    // switches alone made no call.
    EXPECT_TRUE(AdMediation::HasUserConsent());
}

TEST_F(PrivacyScreens, WhereConsentRulesDoNotApplyNothingIsAskedOrTouched) {
    Engine& engine = Start("doesNotApply");
    LogCapture log;
    engine.RunSeconds(1.0);
    EXPECT_FALSE(log.Contains("SHOWING CONSENT PROMPT"));
    EXPECT_TRUE(Panels().empty());
    // Not even a default may be written: a missing key is how the settings show that the player
    // has made no choice.
    EXPECT_FALSE(StoredSettings::HasKey("AdvertisingTracking"));
    EXPECT_FALSE(AdMediation::IsUserConsentSet());
    EXPECT_TRUE(Calls("analytics.jsonl", "setEnabledEventSubmission").empty());
}

TEST_F(PrivacyScreens, ConsentWhileTheSettingsAreOpenLeavesBothPanelsUp) {
    Engine& engine = Start("doesNotApply");
    engine.RunSeconds(0.3);
    Tap("PrivacyButton");
    // Called directly, because the form does not come up by itself under these rules. Neither
    // panel closes the other.
    QuenfallPrivacyUIManager::Instance()->ShowConsent();
    EXPECT_EQ(Panels(), (std::vector<std::string>{"BG", "ConsentForm", "ManageDataSettings"}));
}

TEST_F(PrivacyScreens, UpdateTrackingLogsEachGrantTwice) {
    Engine& engine = Start("doesNotApply");
    engine.RunFrames(2);
    // Capturing starts only after the first frames, so the exact list below holds nothing from the
    // start of the run.
    LogCapture log;
    QuenfallPrivacyManager::Instance()->UpdateTracking();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"GRANTING ADVERTISING CONSENT", "GRANTING ADVERTISING CONSENT",
                                                     "GRANTING ANALYTICS CONSENT", "GRANTING ANALYTICS CONSENT"}));
    QuenfallPrivacyManager::Instance()->SetAdvertisingTrackingOn(false);
    EXPECT_TRUE(AdMediation::HasUserConsent()) << "a setter alone changes no service flag";
}

TEST_F(PrivacyScreens, SecondManagersDestroyThemselvesAndNeverReplaceTheFirst) {
    Engine& engine = Start("doesNotApply");
    engine.RunFrames(2);
    QuenfallPrivacyManager* privacy = QuenfallPrivacyManager::Instance();
    QuenfallPrivacyUIManager* ui = QuenfallPrivacyUIManager::Instance();
    ASSERT_NE(privacy, nullptr);
    ASSERT_NE(ui, nullptr);
    // A Ref turns false once its object is destroyed, so it can still be tested afterwards, where
    // a plain pointer would dangle.
    Ref<QuenfallPrivacyUIManager> firstUi(ui);
    Ref<SceneObject> extraPrivacy(SceneObject::Create("Extra privacy"));
    extraPrivacy->AddComponent<QuenfallPrivacyManager>();
    SceneObject* extraUi = Instantiate(Resources::Load(QuenfallPrivacyUIManager::TemplatePath));
    Ref<SceneObject> extraUiRef(extraUi);
    // The surplus managers are checked after one frame, and the instances must still be the
    // pointers taken at the beginning.
    engine.RunFrames(1);
    EXPECT_FALSE(extraPrivacy);
    EXPECT_FALSE(extraUiRef);
    EXPECT_EQ(QuenfallPrivacyManager::Instance(), privacy);
    EXPECT_EQ(QuenfallPrivacyUIManager::Instance(), ui);

    // The screens do not survive a scene load; the next request makes new ones. A freed
    // manager's address may be reused by the new one, so the old one is told apart by its Ref.
    engine.LoadSceneNow("Menu");
    engine.RunFrames(1);
    // The privacy manager outlives the scene load as the same object, while the screens it shows
    // do not.
    EXPECT_EQ(QuenfallPrivacyManager::Instance(), privacy);
    EXPECT_FALSE(firstUi);
    ASSERT_NE(QuenfallPrivacyUIManager::Instance(), nullptr);
}

TEST_F(PrivacyScreens, TemplateWithoutTheScreensIsAnErrorNotACrash) {
    // A bare scene is used instead of Start, so the manager added here is the test's own and no
    // screens have been made from the real template.
    StartScene();
    auto* privacy = SceneObject::Create("Privacy")->AddComponent<QuenfallPrivacyManager>();
    // This template builds an empty object, so making it succeeds but leaves no UI manager
    // instance. ShowPrivacySettings has to notice that and log an error.
    Templates::Register(QuenfallPrivacyUIManager::TemplatePath, [](SceneObject&) {});
    LogCapture log;
    privacy->ShowPrivacySettings();
    EXPECT_EQ(QuenfallPrivacyUIManager::Instance(), nullptr) << "nothing registered itself";
    // Puts the real template back under the same path in place of the empty one.
    RegisterPrivacyUiTemplate();
    EXPECT_TRUE(log.Contains("The privacy settings cannot be shown: the privacy screens could not be created", LogLevel::Error));
}

// The data-settings panel says whether the browser keeps the player's progress, and follows the
// browser's answer while it is open; the desktop, whose progress is on its disk, says nothing.
TEST_F(PrivacyScreens, TheDataSettingsSayWhetherTheBrowserKeepsTheProgress) {
    Engine& engine = Start("doesNotApply");
    engine.RunSeconds(0.3);
    Tap("PrivacyButton");
    ASSERT_EQ(Panels(), (std::vector<std::string>{"BG", "ManageDataSettings"}));
    const std::pair<ProgressKeeping, std::string> cases[] = {
        {ProgressKeeping::OnDisk, ""},
        {ProgressKeeping::MayBeCleared, "Progress kept on this device: the browser may clear it"},
        {ProgressKeeping::ForGood, "Progress kept on this device: yes"},
        {ProgressKeeping::NotKept, "Progress kept on this device: no, the browser keeps none"},
    };
    // The label is looked up once and kept, because the panel stays open through the cases and
    // only its text changes.
    TextLabel* line = Find("KeepingLine")->GetComponent<TextLabel>();
    for (const auto& [keeping, text] : cases) {
        engine.SetPageReport({keeping, false, false});
        // One frame is enough for the open panel to pick up the new report; it is not closed and
        // opened again between cases.
        engine.RunFrames(1);
        EXPECT_EQ(line->Text(), text);
        // The longer texts may need more height than the box has, so the height the text asks for
        // is checked against the box for each case.
        EXPECT_LE(line->PreferredHeight(), RectTransform::Of(line->Owner())->Size().y) << text << " runs out of its box";
    }
}

}  // namespace
