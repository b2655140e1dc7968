#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "macsim: not built yet\n");
  return 2;
}
