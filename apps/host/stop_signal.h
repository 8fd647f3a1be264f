#pragma once
// SIGTERM, SIGINT, SIGHUP and SIGQUIT ask a session to stop: the app ends its loop
// at the next frame or line, saves and exits (128 + the signal). A second signal
// of the kind ends the process at once, as if nothing had been installed (a stuck
// save must not trap it). SIGPIPE is ignored: a closed output is a failed write.
namespace dw::stopsignal {

// Installs the handlers once; later calls do nothing.
void install();
// The signal that asked to stop, 0 while none has.
int received();
// A descriptor that becomes readable once a signal came (a blocking read can
// wait on it beside its input); -1 before install().
int wakeFd();
// "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT", else "signal N".
const char* name(int signal);

}  // namespace dw::stopsignal
