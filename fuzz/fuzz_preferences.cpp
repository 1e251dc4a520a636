// A preference file as an older version, a hand edit or a damaged disk may leave it, read at start-up:
// the routing state, with and without a profile, and the theme.
#include "harness.h"

#include "core/json_reader.h"
#include "model/kiv_profile.h"
#include "platform/preference_store.h"
#include "ui/theme/kiv_theme.h"
#include "engine/routing_prefs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* folder = nullptr;
const KivProfile* sample = nullptr;

// A fresh folder holding only the file: a file that cannot be read is moved aside next to it.
QString freshFile(const std::uint8_t* data, std::size_t size) {
    QDir(folder->path()).removeRecursively();
    QDir().mkpath(folder->path());
    const QString path = folder->filePath(QStringLiteral("preferences.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The stores write nowhere: only their reading of the file is under test, and a write synced to disk
// at every change would slow the fuzzer a hundredfold.
void discard(const QString&, const QByteArray&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startApplication(argc, argv);
    folder = new QTemporaryDir;
    QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/profile-sample.json"));
    if (!folder->isValid() || !file.open(QIODevice::ReadOnly))
        qFatal("no folder or no sample profile");
    sample = new KivProfile(KivProfile::fromJson(readJson(file.readAll().toStdString())));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::optional<KivProfile>& profile :
         {std::optional<KivProfile>(), std::optional<KivProfile>(*sample)}) {
        PreferenceStore store(freshFile(data, size), discard);
        RoutingPrefs::load(store, profile);
        RoutingPrefs::loadSelectedEndpointId(store);
    }
    PreferenceStore store(freshFile(data, size), discard);
    KivThemeController theme(store);
    theme.load();
    return 0;
}
