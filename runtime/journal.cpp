/*
 * Compares the device and inode in JOURNAL_STREAM with those of the stream itself, afresh for each
 * line written, to choose between a prefixed and a bare line.
 */
#include "runtime/journal.h"

#include <sys/stat.h>

#include <cstdlib>

namespace rt {

bool goes_to_journal(std::FILE* to) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (!stream || !to) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  // The variable alone proves nothing: it stays set when the stream is redirected to a file.
  struct stat st {};
  if (fstat(fileno(to), &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
}

void write_line(std::FILE* to, Priority priority, const std::string& text) {
  if (goes_to_journal(to))
    std::fprintf(to, "<%d>%s\n", static_cast<int>(priority), text.c_str());
  else
    std::fprintf(to, "%s\n", text.c_str());
  std::fflush(to);
}

}  // namespace rt
