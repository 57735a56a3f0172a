// The publisher layer's managers at start-up: the privacy manager, the advertising manager and an
// analytics manager join every scene the game loads as a whole (the start menu first).
#pragma once

// Holds analytics submission until the player's consent answer where the consent rules apply.
// From then on, at each single-mode scene load: the privacy and advertising managers are made
// when none exists yet (they keep themselves across loads), and the loaded scene gets an analytics
// manager of its own unless it already holds one. Call once per engine, after RegisterContent.
void StartPublisherServices();
