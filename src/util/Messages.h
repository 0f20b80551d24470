#pragma once

#include <string>

namespace planex
{

/// Chooses where warnings go. Hosts that show the viewer switch this on; warnings then go to
/// standard error, where an interactive front end collects them, instead of standard output.
/// The switch is process-wide and starts off.
void setMessageBoxMode(bool enabled);
bool messageBoxMode();

/// Sends warnings to standard error whatever the message-box mode: for hosts whose standard
/// output is a result (a measurement table) that warnings must not be mixed into.
/// Process-wide, starts off.
void setWarningsToStandardError(bool enabled);

/// Reports a problem that lets the process continue: "Warning: " + text and a line feed, on
/// standard error in message-box mode or when a host asked for it, on standard output
/// otherwise.
void warning(const std::string& text);

/// Reports a broken invariant or a caller error and ends the process with a failure status.
/// The text names the operation first ("addConnection, connection already exists"); it is
/// written as "Error: " + text and a line feed to standard error.
[[noreturn]] void fatalError(const std::string& text);

/// Truncates toward zero, then adds one when the dropped fraction exceeds one half: 2.5
/// gives 2, 2.6 gives 3, and negative values are truncated (-1.7 gives -1). Values beyond
/// the range of int saturate and NaN gives 0.
int round(float value);

} // namespace planex
