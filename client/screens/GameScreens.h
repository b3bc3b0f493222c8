// The game's own widgets and menus join the interface's factories here,
// before the menu files are read.
#pragma once

void registerGameScreens();
