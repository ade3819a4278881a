// Adds one, so the result differs from a.cpp's int overload.
long decimal(long value) {
  return value + 1;
}
