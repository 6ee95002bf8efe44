// `solnika --teacher-url`: the teacher's addresses of the service, with the
// key from its key file, for whoever may read that file.
#pragma once

#include <string>

namespace app {

// Prints the addresses of class `class_code`'s teacher's page ("" the
// default class) of the service set up by `settings` ("" the settings file
// the service reads, in /etc/default); returns the exit
// status (1 when the key cannot be read, 2 when the settings do not parse).
int print_teacher_urls(const std::string& settings, const std::string& class_code);

}  // namespace app
