// What the widgets read of the game: the client's rows of the interface's bindings.
#pragma once

// Fills UIBindings with the client's selectors, colour sources, conditions and
// text sources; each row reads gGameClient when asked, so it may run before a game.
void registerClientBindings();

// The text sources' part of it (UIGameTexts.cpp).
void registerClientTextSources();
