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
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kSlots = 64, kSize = 4096 };

static unsigned char slots[kSlots][kSize];
static long sizes[kSlots];
/* Counts from the start, each side's own, looked at by the other without a
 * lock; a side that runs out says what it waits for and sleeps. */
static atomic_uint filled, emptied;
static atomic_int ended;
static atomic_uint waiting_for_filled, waiting_for_emptied; /* 0: none */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wakes = PTHREAD_COND_INITIALIZER;
static int fd;
static long long to_write;

static int reached(unsigned now, unsigned want) { return (int)(now - want) >= 0; }

/* Sleeps until `*count` reaches `want` (or the ring ends). */
static void wait_for(atomic_uint* count, atomic_uint* waiting, unsigned want) {
  pthread_mutex_lock(&lock);
  atomic_store(waiting, want);
  while (!reached(atomic_load(count), want) && !atomic_load(&ended)) {
    pthread_cond_wait(&wakes, &lock);
  }
  atomic_store(waiting, 0);
  pthread_mutex_unlock(&lock);
}

/* Raises `*count` to `now`, and wakes the other side where it waits for
 * that. */
static void raise_to(atomic_uint* count, atomic_uint* waiting, unsigned now) {
  atomic_store(count, now);
  if (atomic_load(waiting) == now) {
    pthread_mutex_lock(&lock);
    pthread_cond_signal(&wakes);
    pthread_mutex_unlock(&lock);
  }
}

static void end_ring(void) {
  atomic_store(&ended, 1);
  pthread_mutex_lock(&lock);
  pthread_cond_signal(&wakes);
  pthread_mutex_unlock(&lock);
}

static void* read_all(void* unused) {
  (void)unused;
  for (unsigned n = 0;; ++n) {
    if (n - atomic_load(&emptied) >= kSlots) {
      wait_for(&emptied, &waiting_for_emptied, n - kSlots / 2);
    }
    const long got = read(fd, slots[n % kSlots], kSize);
    sizes[n % kSlots] = got;
    raise_to(&filled, &waiting_for_filled, n + 1);
    if (got <= 0) break;
  }
  end_ring();
  return NULL;
}

static void* write_all(void* unused) {
  (void)unused;
  for (unsigned n = 0;; ++n) {
    if (atomic_load(&filled) == n) wait_for(&filled, &waiting_for_filled, n + kSlots / 2);
    if (atomic_load(&filled) == n) break; /* ended with nothing more */
    const long size = sizes[n % kSlots];
    if (write(fd, slots[n % kSlots], (size_t)size) != size) exit(1);
    raise_to(&emptied, &waiting_for_emptied, n + 1);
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
    if (atomic_load(&filled) == n) wait_for(&filled, &waiting_for_filled, n + kSlots / 2);
    const long got = sizes[n % kSlots];
    if (got <= 0) break;
    for (long i = 0; i < got; ++i) sum += slots[n % kSlots][i];
    raise_to(&emptied, &waiting_for_emptied, n + 1);
  }
  pthread_join(thread, NULL);
  close(fd);

  fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return perror(argv[2]), 1;
  atomic_store(&filled, 0);
  atomic_store(&emptied, 0);
  atomic_store(&ended, 0);
  to_write = atoll(argv[3]);
  if (pthread_create(&thread, NULL, write_all, NULL) != 0) return 1;
  for (unsigned n = 0; to_write > 0; ++n) {
    if (n - atomic_load(&emptied) >= kSlots) {
      wait_for(&emptied, &waiting_for_emptied, n - kSlots / 2);
    }
    const long size = to_write < kSize ? (long)to_write : kSize;
    memset(slots[n % kSlots], (int)(sum + n), (size_t)size);
    sizes[n % kSlots] = size;
    to_write -= size;
    raise_to(&filled, &waiting_for_filled, n + 1);
  }
  end_ring();
  pthread_join(thread, NULL);
  return close(fd) == 0 ? 0 : 1;
}
