// Values from 10 up become 4; the variable decimal conflicts with d.cpp's function in one
// translation unit.
constexpr int limit = 10, decimal = 4;
int bounded(int value) {
  return value < limit ? value : decimal;
}
