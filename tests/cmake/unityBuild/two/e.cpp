#include <string>
using namespace std;
string name() {
  return "e";
}
