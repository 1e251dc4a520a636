#pragma once

#include <QObject>

// Reports, on the event loop, that the user asked the program to end: SIGINT or SIGTERM, or Ctrl+C,
// Ctrl+Break and closing the console on Windows. While one exists those requests no longer end the process at
// once, so the program can tidy up first. One at a time.
class TerminationRequest : public QObject {
    Q_OBJECT
public:
    TerminationRequest();
    ~TerminationRequest() override;

Q_SIGNALS:
    void requested();
};
