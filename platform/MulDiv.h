// a * b / c in 64 bits, rounded to the nearest integer with halves away from zero.
#pragma once

namespace vel {

constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long n = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -c) / 2;
  bool negative = (n < 0) != (c < 0);
  long long magnitude = ((n < 0 ? -n : n) + half) / (c > 0 ? c : -c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace vel
