#pragma once

// Compiled-in resources live in static libraries; the linker keeps them only
// when something refers to them, so programs call this once at start.
void InitVelquinResources();
