/* What the file rules cost when the calls are made on a second thread, as
 * tintgrove makes a long file's: the floor's reads and writes (bench/floor.c),
 * 4096 bytes a call, with each buffer handed between two threads through a
 * ring of 64, and no other work. The reads are made on the second thread
 * while the first takes each buffer and sums its bytes; then the first fills
 * each buffer and the second writes it. Each side sleeps when it has run out
 * and is woken when half the ring is ready for it. bench/run.sh's large row
 * set beside it tells how much of tintgrove's time beyond the floor is the
 * handing over alone.
 *   handoff_floor GRADIENT OUT BYTES-TO-WRITE */
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kSlots = 64, kSize = 4096 };

static unsigned char slots[kSlots][kSize];
static long sizes[kSlots];
static unsigned filled, emptied; /* counts from the start, under the lock */
static int ended;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wakes = PTHREAD_COND_INITIALIZER;
static int fd;
static long long to_write;

/* Waits until `*count` reaches `want` (or the ring ends). */
static void wait_for(const unsigned* count, unsigned want) {
  pthread_mutex_lock(&lock);
  while ((int)(*count - want) < 0 && !ended) pthread_cond_wait(&wakes, &lock);
  pthread_mutex_unlock(&lock);
}

/* Raises `*count` to `now`; wakes the other side when it has waited for
 * half a ring. */
static void raise_to(unsigned* count, unsigned now) {
  pthread_mutex_lock(&lock);
  *count = now;
  pthread_mutex_unlock(&lock);
  if (now % (kSlots / 2) == 0) pthread_cond_signal(&wakes);
}

static unsigned seen(const unsigned* count) {
  pthread_mutex_lock(&lock);
  const unsigned value = *count;
  pthread_mutex_unlock(&lock);
  return value;
}

static void* read_all(void* unused) {
  (void)unused;
  for (unsigned n = 0;; ++n) {
    if (n - seen(&emptied) >= kSlots) wait_for(&emptied, n - kSlots / 2);
    const long got = read(fd, slots[n % kSlots], kSize);
    sizes[n % kSlots] = got;
    raise_to(&filled, n + 1);
    if (got <= 0) break;
  }
  pthread_mutex_lock(&lock);
  ended = 1;
  pthread_mutex_unlock(&lock);
  pthread_cond_signal(&wakes);
  return NULL;
}

static void* write_all(void* unused) {
  (void)unused;
  for (unsigned n = 0;; ++n) {
    if (seen(&filled) == n) wait_for(&filled, n + kSlots / 2);
    if (seen(&filled) == n) break; /* ended with nothing more */
    const long size = sizes[n % kSlots];
    if (write(fd, slots[n % kSlots], (size_t)size) != size) exit(1);
    raise_to(&emptied, n + 1);
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: handoff_floor GRADIENT OUT BYTES-TO-WRITE\n");
    return 2;
  }
  fd = open(argv[1], O_RDONLY);
  if (fd < 0) return perror(argv[1]), 1;
  pthread_t thread;
  if (pthread_create(&thread, NULL, read_all, NULL) != 0) return 1;
  unsigned long sum = 0;
  for (unsigned n = 0;; ++n) {
    if (seen(&filled) == n) wait_for(&filled, n + kSlots / 2);
    const long got = sizes[n % kSlots];
    if (got <= 0) break;
    for (long i = 0; i < got; ++i) sum += slots[n % kSlots][i];
    raise_to(&emptied, n + 1);
  }
  pthread_join(thread, NULL);
  close(fd);

  fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return perror(argv[2]), 1;
  filled = emptied = 0;
  ended = 0;
  to_write = atoll(argv[3]);
  if (pthread_create(&thread, NULL, write_all, NULL) != 0) return 1;
  for (unsigned n = 0; to_write > 0; ++n) {
    if (n - seen(&emptied) >= kSlots) wait_for(&emptied, n - kSlots / 2);
    const long size = to_write < kSize ? (long)to_write : kSize;
    memset(slots[n % kSlots], (int)(sum + n), (size_t)size);
    sizes[n % kSlots] = size;
    to_write -= size;
    raise_to(&filled, n + 1);
  }
  pthread_mutex_lock(&lock);
  ended = 1;
  pthread_mutex_unlock(&lock);
  pthread_cond_signal(&wakes);
  pthread_join(thread, NULL);
  return close(fd) == 0 ? 0 : 1;
}
