/* The least a start can cost: a static C program that prints one line, as `volmo -x` prints its
 * "Unknown command: -x", and fails as it does. bench/run.sh links it as volmo is linked: a
 * static PIE, with packed relative relocations where the toolchain has them. */
#include <stdio.h>

int main(int argc, char* argv[]) {
  printf("Unknown command: %s", argc > 1 ? argv[1] : "");
  return 1;
}
