#pragma once

// Loads the packaged fonts and makes "Cairo" the application font.
// Returns false when a font is missing from the resources.
bool loadPackagedFonts();
