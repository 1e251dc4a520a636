#pragma once

class LogFile;

// Sends every message of the process to a log file, one line each ("<UTC time with milliseconds> <level>
// <category>: <message>"), and on to the handler installed before, for as long as it lives. One at a
// time.
class FileLogging {
public:
    explicit FileLogging(LogFile& file);
    // Writes what is queued and puts the previous handler back.
    ~FileLogging();
    FileLogging(const FileLogging&) = delete;
    FileLogging& operator=(const FileLogging&) = delete;
};
