#pragma once

// What the harnesses share. Each harness defines libFuzzer's two entry points; libFuzzer drives them in
// the fuzzing build, replay_main.cpp over the checked-in corpus in every other build.

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A broken invariant: reported, then the process ends as a crash would, so that libFuzzer keeps the
// input and a replay fails.
[[noreturn]] inline void finding(const QString& what) {
    std::fprintf(stderr, "FINDING: %s\n", qPrintable(what));
    std::abort();
}

// A key found in the input: eight characters of the key alphabet, upper case, or none.
inline void checkKey(const std::optional<QString>& code, const QString& source) {
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    if (!code)
        return;
    bool canonical = code->size() == 8;
    for (const QChar c : *code)
        canonical = canonical && alphabet.contains(c);
    if (!canonical)
        finding(QStringLiteral("%1 gave \"%2\"").arg(source, *code));
}

// Timers, files and image plugins want an application object; it lives as long as the process. Qt's
// messages (the preference store logs every value of an unexpected type) would bury libFuzzer's; a
// fatal one still ends the process.
inline void startApplication(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace fuzz
