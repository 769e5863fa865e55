/* What the file rules alone cost for a whole library in one run: the table
 * read once, then for each gradient: open it and read it with 4096-byte
 * read calls, create a new file beside its include, write as many bytes as
 * the include has with 4096-byte write calls, close it and rename it over
 * NAME.inc. With -f, a new file that replaces an include already there is
 * flushed (fsync) before the rename, as a safe replacement must; whether one
 * is there is asked once (lstat). bench/batch_rows.sh times it beside
 * tintgrove.
 *   floor_batch [-f] TABLE LIST
 * LIST holds one "BYTES-TO-WRITE GRADIENT.json" line per gradient. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[4096];

static int read_all(const char* path) {
  const int in = open(path, O_RDONLY);
  if (in < 0) return perror(path), -1;
  ssize_t got;
  while ((got = read(in, buffer, sizeof buffer)) > 0) {
  }
  close(in);
  if (got < 0) return perror(path), -1;
  return 0;
}

int main(int argc, char** argv) {
  int flush = 0;
  if (argc == 4 && strcmp(argv[1], "-f") == 0) {
    flush = 1;
    ++argv;
    --argc;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: floor_batch [-f] TABLE LIST\n");
    return 2;
  }
  if (read_all(argv[1]) != 0) return 1;
  FILE* list = fopen(argv[2], "r");
  if (!list) return perror(argv[2]), 1;

  char line[4200], include[4200], temporary[4300];
  while (fgets(line, sizeof line, list)) {
    char* path;
    const long long bytes = strtoll(line, &path, 10);
    while (*path == ' ') ++path;
    path[strcspn(path, "\n")] = '\0';
    const size_t length = strlen(path);
    if (length < 6 || strcmp(path + length - 5, ".json") != 0) {
      fprintf(stderr, "floor_batch: not a .json path: %s\n", path);
      return 1;
    }
    if (read_all(path) != 0) return 1;

    memcpy(include, path, length - 5);
    strcpy(include + length - 5, ".inc");
    /* The temporary name beside the include: ".NAME.inc.new" in its folder. */
    const char* slash = strrchr(include, '/');
    const int folder = slash ? (int)(slash - include + 1) : 0;
    snprintf(temporary, sizeof temporary, "%.*s.%s.new", folder, include, include + folder);

    const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return perror(temporary), 1;
    for (long long left = bytes; left > 0;) {
      const long long piece = left < (long long)sizeof buffer ? left : (long long)sizeof buffer;
      if (write(out, buffer, (size_t)piece) != piece) return perror(temporary), 1;
      left -= piece;
    }
    struct stat old;
    if (flush && lstat(include, &old) == 0 && fsync(out) != 0) return perror(temporary), 1;
    if (close(out) != 0) return perror(temporary), 1;
    if (rename(temporary, include) != 0) return perror(include), 1;
  }
  fclose(list);
  return 0;
}
