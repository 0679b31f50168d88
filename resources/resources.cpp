#include "resources/resources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitOrrindelResources() {
    Q_INIT_RESOURCE(orrindel);
}

static void InitFennickResources() {
    Q_INIT_RESOURCE(fennick);
}

static void InitSapphelResources() {
    Q_INIT_RESOURCE(sapphel);
}

void InitVelquinResources() {
    InitOrrindelResources();
    InitFennickResources();
    InitSapphelResources();
}
