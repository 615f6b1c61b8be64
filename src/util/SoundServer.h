#pragma once

#include <string>
#include <vector>

// Whether a sound server answers for this session: PulseAudio, or PipeWire standing in for it.
// Qt's audio asks the server through libpulse, which says on standard error (into the terminal
// the app was started from) when none answers; the app's sounds are cues nobody misses when
// there is nobody to hear them, so where no server answers they are not asked for at all.
namespace corvantis::SoundServer {

// Looked for where libpulse looks, without starting one: the servers PULSE_SERVER names (an
// address that is not a local socket is taken at its word), else the session's sockets. A
// socket file is not enough: a server that died leaves its socket file behind, and an installed
// pulseaudio program says nothing of one running. A socket systemd holds for a server it starts
// on demand answers.
bool reachable();

// Where a session's server listens, in the order they are tried (PULSE_SERVER aside).
std::vector<std::string> sessionSockets();
// Whether something accepts connections on the Unix socket at `path`.
bool socketAnswers(const std::string& path);

} // namespace corvantis::SoundServer
