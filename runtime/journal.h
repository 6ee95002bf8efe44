// Lines for whoever runs the program, with the priority a journal reads:
// under systemd, whose journal takes a line's "<N>" prefix as its priority
// (sd-daemon's convention), each line on a stream connected to the journal
// begins with it; on a terminal or into a file the line is written as it is.
#pragma once

#include <cstdio>
#include <string>

namespace rt {

// syslog's levels, as the journal knows them.
enum class Priority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6 };

// Whether `to` is the stream systemd connected to the journal
// (JOURNAL_STREAM names its device and inode).
bool goes_to_journal(std::FILE* to);

// Writes `text` and a line feed to `to`, with `priority`'s prefix where
// `to` goes to the journal, and flushes it.
void write_line(std::FILE* to, Priority priority, const std::string& text);

}  // namespace rt
