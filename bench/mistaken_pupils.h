// The load run's pupils who answer as pupils do (solnika_load --mistakes):
// each in the (x＋a)(x＋b) drill reads its problem off the screen and
// answers it rightly or with one of the mistakes pupils make, typing the
// answer key by key; the server keeps every 展開 in its record, which then
// tells which share of the wrong answers it named by a pattern.
#pragma once

#include <string>

namespace load {

struct MistakesRun {
  std::string binary;  // solnika
  int sessions = 100;
  int rate = 5;  // keys a second, each pupil
  int seconds = 30;
  unsigned seed = 7;
};

// Runs it, prints what the pupils made and what the record named; 0 when
// every pupil typed to the end and every 展開 is in the record.
int run_mistaken_pupils(const MistakesRun& run);

}  // namespace load
