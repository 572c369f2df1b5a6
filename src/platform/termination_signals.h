#pragma once

// SIGTERM and SIGINT, which would end the process on the spot, quit the application's event
// loop instead, with the exit code 128 + the signal's number. The program then leaves main as
// after a normal end, and what is removed at exit (the capture directory with the card and
// face pictures) is removed. A second such signal before the first was handled takes the
// default way out at once, so that a program that does not get back to its event loop can
// still be stopped.
namespace TerminationSignals {

// Call once the application object exists, before its event loop runs (a signal that arrives
// meanwhile is handled when it starts). False when the handler could not be set up.
bool quitEventLoop();

}  // namespace TerminationSignals
