// Reading and writing an SQLite file as another program would, for the
// tests of --records.
#pragma once

#include <string>
#include <vector>

namespace sqltest {

using Rows = std::vector<std::vector<std::string>>;

// Every row `query` gives, each value as text ("NULL" for none), through a
// read-only connection of its own; a failure is added to the test's.
Rows rows(const std::string& path, const std::string& query);

// Runs `text` (no parameters) through a connection of its own.
void exec(const std::string& path, const std::string& text);

}  // namespace sqltest
