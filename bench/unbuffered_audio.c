/* Preloaded into solnika for the sound figures. SDL's disk driver writes
 * its file through stdio, whose buffer would hold one buffer of sound back
 * until the next; unbuffered, each reaches the benchmark's FIFO the moment
 * SDL hands it over. Only the file named by SDL_DISKAUDIOFILE is touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef FILE* (*Open)(const char*, const char*);

static FILE* unbuffered(FILE* f, const char* path) {
  const char* tap = getenv("SDL_DISKAUDIOFILE");
  if (f && path && tap && strcmp(path, tap) == 0) setvbuf(f, NULL, _IONBF, 0);
  return f;
}

FILE* fopen(const char* path, const char* mode) {
  static Open real;
  if (!real) real = (Open)dlsym(RTLD_NEXT, "fopen");
  return unbuffered(real(path, mode), path);
}

FILE* fopen64(const char* path, const char* mode) {
  static Open real;
  if (!real) real = (Open)dlsym(RTLD_NEXT, "fopen64");
  return unbuffered(real(path, mode), path);
}
