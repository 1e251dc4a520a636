#pragma once

// The environment variables that drive the stand-in engine and the stand-in Windows tools.
namespace standin {

inline constexpr char stateDirVar[] = "KIV_STANDIN_STATE"; // the per-test state directory

// Engine.
inline constexpr char versionTextVar[] = "KIV_STANDIN_VERSION_TEXT"; // printed by "version"
inline constexpr char versionExitVar[] = "KIV_STANDIN_VERSION_EXIT"; // exit code of "version"
inline constexpr char imageNameVar[] = "KIV_STANDIN_IMAGE_NAME";     // name tasklist reports for the engine
inline constexpr char stdoutVar[] = "KIV_STANDIN_STDOUT";            // printed at once by "run"
inline constexpr char stderrVar[] = "KIV_STANDIN_STDERR";
inline constexpr char delayVar[] = "KIV_STANDIN_DELAY_MS";          // before the ports open
inline constexpr char noPortVar[] = "KIV_STANDIN_NO_PORT";          // "1": never open the mixed port
inline constexpr char exitAfterVar[] = "KIV_STANDIN_EXIT_AFTER_MS"; // end by itself after this long
inline constexpr char exitCodeVar[] = "KIV_STANDIN_EXIT_CODE";      // with this code (default 1)
// "UP,DOWN" served on /traffic; unset: rates that change every second.
inline constexpr char trafficVar[] = "KIV_STANDIN_TRAFFIC";
// Server hosts, comma-separated, through which the delay test finds no answer (504); others answer.
inline constexpr char silentHostsVar[] = "KIV_STANDIN_SILENT_HOSTS";
// From the run of this number on (counting every "run" in the state directory's engine log, from 1),
// the engine ends at once after it was started: a crash loop that begins after a first good start.
inline constexpr char crashFromRunVar[] = "KIV_STANDIN_CRASH_FROM_RUN";

// Files of the state directory.
inline constexpr char toolLog[] = "tools.log";    // one line per tool run: name and arguments, tab-separated
inline constexpr char engineLog[] = "engine.log"; // one line per engine run: pid, working dir, arguments
inline constexpr char trafficLog[] = "traffic.log"; // one line per /traffic request: "200" or "401"
inline constexpr char probeLog[] = "probes.log"; // one line per delay test: "200", "504" or "401", the server
inline constexpr char enginesDir[] = "engines";  // <pid>: image name, then the mixed port once open
inline constexpr char namesDir[] = "names";      // <pid>: image name tasklist reports for a declared pid
inline constexpr char netstatExtra[] = "netstat.txt"; // lines netstat prints besides the engines' own
inline constexpr char whereAnswer[] = "where.txt";    // where prints this and exits 0; absent: exit 1
inline constexpr char hangsSuffix[] = "_hangs"; // <tool>_hangs: that tool sleeps for a minute before acting
inline constexpr char powershellExit[] = "powershell_exit"; // exit code, default 0
inline constexpr char powershellStdout[] = "powershell_stdout";
inline constexpr char powershellStderr[] = "powershell_stderr";
inline constexpr char powershellScripts[] = "powershell"; // <n>.ps1: the script each run found, if any

} // namespace standin
