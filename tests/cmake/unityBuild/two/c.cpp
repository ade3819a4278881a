// Returns the constant 2 and depends on no other declaration.
int other() {
  return 2;
}
