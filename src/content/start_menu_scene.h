// The start menu scene "StartMenuScene": the stored level and the play button.
#pragma once

void RegisterStartMenuScene();
