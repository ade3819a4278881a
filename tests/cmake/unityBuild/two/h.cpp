/*
 * Repeats e.cpp's Count identically, which one translation unit allows.
 */
#include <string>
using namespace std;
using Count = unsigned;
string shortName() {
  return "h";
}
