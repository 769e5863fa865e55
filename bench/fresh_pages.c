/* Touches N fresh pages of anonymous memory and exits: timed against N = 1,
 * what one fresh page costs a process here (the fault, the zeroing, and on a
 * VM whatever the host adds). bench/fresh_pages.sh runs it. */
#include <stdlib.h>
#include <sys/mman.h>

int main(int argc, char** argv) {
  long pages = argc > 1 ? atol(argv[1]) : 1;
  if (pages < 1) pages = 1;
  char* memory =
      mmap(NULL, (size_t)pages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 1;
  for (long page = 0; page < pages; ++page) memory[page * 4096] = 1;
  return memory[(pages / 2) * 4096] == 1 ? 0 : 1;
}
