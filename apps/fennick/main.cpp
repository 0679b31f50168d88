#include <memory>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"

int main(int argc, char** argv) {
    return RunAutoInputProgram(argc, argv, FennickIdentity(),
                               [] { return std::make_unique<ClickerWindow>(); });
}
