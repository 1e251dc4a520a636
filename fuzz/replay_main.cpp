// Replays a harness over a corpus, as libFuzzer does when given files: every file of the folders named
// on the command line (or the files themselves) goes to the harness once. A finding ends the process;
// an empty corpus fails too, as a mistake in the test's set-up.
#include "harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo named(QString::fromLocal8Bit(argv[i]));
        if (!named.isDir()) {
            inputs << named.filePath();
            continue;
        }
        const QDir folder(named.filePath());
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            inputs << folder.filePath(name);
    }
    for (const QString& input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        // Exactly as large as the input, as libFuzzer hands it over: a sanitizer sees a read past its end.
        const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
        const std::uint8_t none = 0;
        std::printf("%s\n", qPrintable(input));
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(exact.empty() ? &none : exact.data(), exact.size());
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
    return inputs.isEmpty() ? 1 : 0;
}
