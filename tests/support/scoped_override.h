#pragma once

#include <functional>
#include <utility>

// Puts a stand-in in place of a production service for the life of the
// object, through the service's setter (one that returns what it replaced),
// and puts back what was there when it goes, however the test ends:
//
//     const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) { ... });
//     const ScopedOverride hooks(&SetHooks, &fakeHooks);
class ScopedOverride {
  public:
    template <typename Replaced, typename Arg, typename Value>
    ScopedOverride(Replaced (*set)(Arg), Value&& value) {
        Replaced previous = set(std::forward<Value>(value));
        restore_ = [set, previous = std::move(previous)]() mutable { set(std::move(previous)); };
    }
    ~ScopedOverride() { restore_(); }

    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

  private:
    std::function<void()> restore_;
};
