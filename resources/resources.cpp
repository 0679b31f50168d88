#include "resources/resources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitOrrindelResources() {
    Q_INIT_RESOURCE(orrindel);
}

void InitVelquinResources() {
    InitOrrindelResources();
}
