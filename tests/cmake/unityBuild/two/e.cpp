/*
 * Count is unsigned here, which conflicts with g.cpp's within one translation unit.
 */
#include <string>
using namespace std;
using Count = unsigned;
string name() {
  return "e";
}
