// Returns its argument unchanged, unlike the long overload in b.cpp.
int decimal(int value) {
  return value;
}
