/*
 * Count is long here, which conflicts with e.cpp and h.cpp in one translation unit.
 */
#include <string>
using namespace std;
using Count = long;
string longName() {
  return "g";
}
