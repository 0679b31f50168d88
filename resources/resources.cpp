#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitOrrindelResources() {
    Q_INIT_RESOURCE(orrindel);
}

// Compiled-in resources live in static libraries; the linker keeps them only
// when something refers to them, so programs call this once at start.
void InitVelquinResources() {
    // Q_INIT_RESOURCE lines are added here as .qrc files are added.
    InitOrrindelResources();
}
