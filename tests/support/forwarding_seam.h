#pragma once

#include <utility>

#include "platform/input_seam.h"

// An input seam that passes every call on to another; a benchmark's seam
// overrides the calls it times and calls the base after.
class ForwardingSeam : public InputSeam {
  public:
    explicit ForwardingSeam(InputSeam* real) : real_(real) {}

    void MovePointer(QPoint to) override { real_->MovePointer(to); }
    bool ReadPointer(QPoint* pos) override { return real_->ReadPointer(pos); }
    void SendButton(MouseButton button, bool down) override { real_->SendButton(button, down); }
    void TurnWheel(int delta) override { real_->TurnWheel(delta); }
    void SendKey(unsigned vk, bool down) override { real_->SendKey(vk, down); }
    ScreenGeometry Screen() override { return real_->Screen(); }
    bool ButtonsSwapped() override { return real_->ButtonsSwapped(); }
    bool KeyIsDown(unsigned vk) override { return real_->KeyIsDown(vk); }
    void PrepareThread() override { real_->PrepareThread(); }
    bool StartPointerWatch(std::function<void()> onMotion) override {
        return real_->StartPointerWatch(std::move(onMotion));
    }
    void StopPointerWatch() override { real_->StopPointerWatch(); }

  protected:
    InputSeam* real_;
};
