// The garage scene "GarageScene": the player's car turning on a stand under a spotlight, with
// the paints and wheel sets to buy and choose, opened from the start menu.
#pragma once

constexpr const char* kGarageSceneName = "GarageScene";

void RegisterGarageScene();
