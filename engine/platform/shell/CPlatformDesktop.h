#pragma once
#include <string>

// Hands a web address or a file to the desktop's handler (xdg-open). The
// handler is started directly with `target` as its one argument: no shell
// ever reads the text, so nothing in it can become a command. Callers decide
// what may be opened (the frontend accepts only http/https addresses and
// files inside the program folder); this layer still refuses an empty
// target, one beginning with "-" (it would read as an option) and one holding
// a control character. Returns false, with a log line, when the target was
// refused or the handler could not be started; the handler's own outcome is
// not awaited. Main thread.
bool OpenWithDesktop(const std::string& target);
