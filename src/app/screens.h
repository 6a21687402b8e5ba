#pragma once

class Navigator;

// Tells the navigator where each kind of screen is defined.
void registerScreens(Navigator &navigator);
