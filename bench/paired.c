/* Times commands paired and interleaved: each round runs every command once,
 * in an order rotated from round to round, so that a machine whose load
 * changes while it runs (other builds) weighs on all of them alike. Before
 * each run FILE is removed (the include the run creates; FILE:FILE... names
 * several, for commands that create different ones; "sh:COMMAND" runs a
 * shell command instead, such as one that removes many files and syncs).
 * ROUNDS+WARM sets the warm-up rounds, untimed (10 unless given). Prints each
 * command's median wall-clock time and its median CPU time (user + system),
 * and each median's ratio to the last command's. A benchmark, never a test.
 *   paired ROUNDS[+WARM] FILE COMMAND [ARGUMENT]... [';' COMMAND [ARGUMENT]...]...
 * A COMMAND is a path (it is not looked up); its output goes to /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMostCommands = 16, kWarmRounds = 10 };

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, compare);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* Removes each of the files named in `list`, separated by ':'. */
static void remove_all(const char* list) {
  char name[4096];
  while (*list) {
    size_t length = strcspn(list, ":");
    if (length < sizeof name) {
      memcpy(name, list, length);
      name[length] = 0;
      unlink(name);
    }
    list += length + (list[length] == ':');
  }
}

/* Before each run: the files named in `list` removed, or its shell command
 * ("sh:...") run. */
static void prepare(const char* list) {
  if (strncmp(list, "sh:", 3) != 0) {
    remove_all(list);
  } else if (system(list + 3) == -1) {
    perror("paired: sh");
  }
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr,
            "usage: paired ROUNDS[+WARM] FILE COMMAND [ARGUMENT]... [';' COMMAND ...]...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const char* plus = strchr(argv[1], '+');
  const int warm = plus != NULL ? atoi(plus + 1) : kWarmRounds;
  const char* removed = argv[2];
  char** commands[kMostCommands];
  int count = 0;
  commands[count++] = &argv[3];
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], ";") == 0 && count < kMostCommands) {
      argv[i] = NULL;
      commands[count++] = &argv[i + 1];
    }
  }
  if (rounds < 1) return 2;
  double* wall[kMostCommands];
  double* cpu[kMostCommands];
  for (int c = 0; c < count; ++c) {
    wall[c] = malloc(sizeof(double) * (size_t)rounds);
    cpu[c] = malloc(sizeof(double) * (size_t)rounds);
    if (wall[c] == NULL || cpu[c] == NULL || commands[c][0] == NULL) return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (int round = -warm; round < rounds; ++round) {
    for (int k = 0; k < count; ++k) {
      const int c = ((round + k) % count + count) % count;
      prepare(removed);
      struct timespec start, end;
      struct rusage usage;
      pid_t pid;
      int status;
      clock_gettime(CLOCK_MONOTONIC, &start);
      if (posix_spawn(&pid, commands[c][0], &actions, NULL, commands[c], environ) != 0) {
        fprintf(stderr, "paired: cannot run %s\n", commands[c][0]);
        return 1;
      }
      if (wait4(pid, &status, 0, &usage) != pid) return 1;
      clock_gettime(CLOCK_MONOTONIC, &end);
      // A run that failed would time the wrong work.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "paired: %s failed (status %d)\n", commands[c][0], status);
        return 1;
      }
      if (round < 0) continue;
      wall[c][round] =
          (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) / 1e6;
      cpu[c][round] = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
  }
  double wallMedian[kMostCommands], cpuMedian[kMostCommands];
  for (int c = 0; c < count; ++c) {
    wallMedian[c] = median(wall[c], rounds);
    cpuMedian[c] = median(cpu[c], rounds);
  }
  for (int c = 0; c < count; ++c) {
    char label[200] = "";
    for (char** word = commands[c]; *word != NULL; ++word) {
      if (word != commands[c]) strncat(label, " ", sizeof label - strlen(label) - 1);
      strncat(label, *word, sizeof label - strlen(label) - 1);
    }
    printf("%-50s wall %7.3f ms (%.2fx)  cpu %7.3f ms (%.2fx)\n", label, wallMedian[c],
           wallMedian[c] / wallMedian[count - 1], cpuMedian[c],
           cpuMedian[c] / cpuMedian[count - 1]);
  }
  return 0;
}
