// SIGTERM, SIGHUP and SIGQUIT end a program by their default action, where
// no exit handler runs: a program on the simulated board would end without
// the board's record of its run. Where such a signal still has its default
// action, the board takes it first: the handler only writes the signal's
// number to a pipe; a thread of the board's reads it, runs what the board
// needs done (which may lock and allocate, as no handler may), restores the
// default action and raises the signal again, so that the process ends by
// it as it would have. A signal the program handles or ignores is left as
// the program set it.
#pragma once

namespace sim {

// Installs the handlers and the thread, once for the process; before_end
// runs on that thread before the process ends by one of the signals.
void run_before_ending_signals(void (*before_end)());
// From here on, nothing runs before such a signal ends the process (the
// board is going away); waits for a before_end that is running to finish.
void stop_running_before_ending_signals();

}  // namespace sim
