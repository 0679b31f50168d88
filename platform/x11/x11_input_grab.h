#pragma once

#include <memory>

class InputGrab;

// Point capture's grab on X: active pointer and keyboard grabs on the root
// window, made on a connection of their own that is read from the event
// loop of the thread that created it.
std::unique_ptr<InputGrab> CreateX11InputGrab();
