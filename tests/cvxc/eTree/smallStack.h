// Runs a test body on a thread whose stack is only 256 KB: a walk that recursed once per level of
// a deep term would overrun it, so deep-input tests fail loudly instead of passing on a big stack.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>

namespace cvx::compiler::eTree::testing {

inline void onSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* p) -> void* {
                  (*static_cast<const std::function<void()>*>(p))();
                  return nullptr;
                },
                const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

inline void onSmallStack(void (*body)(void*), void* argument) {
  onSmallStack([&] { body(argument); });
}

} // namespace cvx::compiler::eTree::testing
