// The garage screen's buttons as a player taps them, with the ad service going through each ad
// at once: an item too dear cannot be bought, the item ad gives the cheapest item not owned, the
// diamonds ad pays the garage's amount, and each offer shows only while an ad is ready.
#include "flow/flow_fixture.h"

#include "content/car_templates.h"
#include "content/character_templates.h"
#include "content/garage_scene.h"
#include "content/publisher_services.h"
#include "engine/services/ad_mediation_service.h"
#include "shop/Garage.h"
#include "shop/RewardedAds.h"
#include "ui/GarageMenu.h"

namespace {

class GarageScreen : public FlowTest {
protected:
    void TearDown() override {
        RewardedAds::Reset();
        FlowTest::TearDown();
    }
    void Open(const std::string& outcome = "reward") {
        std::ofstream(folder.File("services.json"))
            << nlohmann::json({{"ads", {{"consentDialogState", "doesNotApply"}, {"initializeDelay", 0.1}, {"loadDelay", 0.1},
                                        {"headlessOutcome", outcome}}}})
                   .dump();
        RegisterCharacterTemplates();
        RegisterCarTemplates();
        RegisterGarageScene();
        StartPublisherServices();
        engine.LoadSceneNow(kGarageSceneName);
        engine.RunSeconds(1.0);
    }
    static GarageMenu& Menu() { return *FindComponent<GarageMenu>(); }
    static std::string Caption(const std::string& name) { return Find(name)->GetComponent<TextLabel>()->Text(); }
};

TEST_F(GarageScreen, TooDearCannotBeBoughtAndTheAdsGiveTheCheapestItemAndDiamonds) {
    PlayerPrefsWrapper::SetDiamonds(20);
    Open();
    Tap("Item paint.grape");
    EXPECT_EQ(Menu().Previewed(), "paint.grape");
    EXPECT_EQ(Menu().PreviewLook().paint.id, "paint.grape") << "the stand shows the item looked at";
    EXPECT_FALSE(Find("GarageActionButton")->GetComponent<Button>()->Interactable()) << "160 diamonds, 20 held";
    EXPECT_FALSE(Shown("GarageGiftButton")) << "the ad gives the cheapest item, not this one";
    Menu().Act();
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 20);
    EXPECT_FALSE(Garage::Owns(GarageCatalogue::Current(), "paint.grape"));

    Tap("Item paint.ocean");
    ASSERT_TRUE(Shown("GarageGiftButton"));
    Tap("GarageGiftButton");
    engine.RunSeconds(0.5);
    EXPECT_TRUE(Garage::Owns(GarageCatalogue::Current(), "paint.ocean"));
    EXPECT_EQ(Garage::ChosenLook().paint.id, "paint.ocean") << "put on the car";
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 20) << "for nothing";
    EXPECT_EQ(Caption("GarageActionButton Caption"), "ON YOUR CAR");
    EXPECT_FALSE(Shown("GarageGiftButton")) << "owned now";

    ASSERT_TRUE(Shown("GarageShopCoinsButton"));
    EXPECT_EQ(Caption("GarageShopCoinsButton Caption"), "+50");
    Tap("GarageShopCoinsButton");
    engine.RunSeconds(0.5);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 70);
    EXPECT_EQ(Caption("GarageBalance Count Text"), "70");
}

TEST_F(GarageScreen, AnAdClosedEarlyGivesNothingAndWithoutAnAdTheOffersHide) {
    PlayerPrefsWrapper::SetDiamonds(20);
    Open("closedEarly");
    Tap("Item paint.ocean");
    Tap("GarageGiftButton");
    Tap("GarageShopCoinsButton");
    engine.RunSeconds(0.5);
    EXPECT_FALSE(Garage::Owns(GarageCatalogue::Current(), "paint.ocean"));
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 20);

    AdMediationService::Get().SetFillRate(0);
    AdMediationService::Get().SetHeadlessOutcome("noFill");
    // The ad loaded before the network ran dry still shows, unwatched; none loads after it.
    Tap("GarageShopCoinsButton");
    engine.RunSeconds(0.5);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 20);
    EXPECT_FALSE(Shown("GarageShopCoinsButton"));
    EXPECT_FALSE(Shown("GarageGiftButton"));
}

}  // namespace
