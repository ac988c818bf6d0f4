// Helpers shared by the game's screens.
#pragma once

// Has the patch list fetch, in the background, each map and picture texture of a fixed
// list that is out of date, so that the first screens of a session find them current.
void PreloadGameData();
