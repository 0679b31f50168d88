#include <memory>

#include "apps/sapphel/presser_window.h"
#include "frames/autoinput/autoinput_app.h"

int main(int argc, char** argv) {
    return RunAutoInputProgram(argc, argv, SapphelIdentity(),
                               [] { return std::make_unique<PresserWindow>(); });
}
