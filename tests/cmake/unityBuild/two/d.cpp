// Converts to int before adding, so 4u gives a signed 7.
int decimal(unsigned value) {
  return int(value) + 3;
}
