#include <cstdio>

int main(int, char**)
{
  std::printf("tarnok: nothing to start yet\n");
  return 0;
}
